/*
 * Passes the kit's tree calls on to the painted TreeListWidget that holds the items, and turns
 * that widget's signals into own events. The public calls that change the tree check the thread
 * first: off the UI thread they offer deferToUi a copy of the call and return at once if it is
 * taken. Otherwise they fetch the widget and do nothing, or give an empty result, when there is
 * none.
 */
#include "common/exui/TreeListEx.h"

#include "common/exui/ExuiFont.h"
#include "common/exui/TreeListWidget.h"

TreeListEx::TreeListEx()
    : ExuiControl(ControlType::TreeListEx, kOwnEventCount)
{}

TreeListEx::~TreeListEx() = default;

TreeListWidget* TreeListEx::TreeWidget() const
{
    // The cast relies on createWidget making a TreeListWidget and nothing else. Callers test the
    // result for null.
    return static_cast<TreeListWidget*>(Widget());
}

QWidget* TreeListEx::createWidget(QWidget* parent)
{
    return new TreeListWidget(parent);
}

void TreeListEx::onCreated()
{
    TreeListWidget* tree = TreeWidget();
    // In a QAbstractScrollArea the mouse works on the viewport, not on the outer widget, so the
    // viewport is the one to watch.
    watchWidget(tree->viewport());
    // With context() as the receiver, Qt drops the connection when that object is destroyed, so
    // the lambda's captured `this` is not used after that.
    QObject::connect(tree, &TreeListWidget::itemSelected, context(), [this](int index) {
        raiseOwn(kOwnItemSelected, index, 0, 0, kItemPickCode);
    });
    QObject::connect(tree, &TreeListWidget::itemDoubleClicked, context(), [this](int index) {
        raiseOwn(kOwnItemDoubleClicked, index, 0, 0, kItemPickCode);
    });
}

void TreeListEx::onUpdateLockChanged(bool locked)
{
    // The widget counts its locks, so each true passed on here needs one matching false before it
    // redraws again.
    ExuiControl::onUpdateLockChanged(locked);
    if (TreeListWidget* tree = TreeWidget()) {
        if (locked) {
            tree->LockUpdate();
        } else {
            tree->UnlockUpdate();
        }
    }
}

int32_t TreeListEx::InsertItem(
    int32_t index, const ExuiValue& caption, uint32_t colour, int32_t width, int32_t height, int32_t level)
{
    // The lambda copies the arguments because it may run after this call has returned. The index
    // the later insert produces is lost, hence -1 here.
    if (!onUiThread() && deferToUi([=, this] { InsertItem(index, caption, colour, width, height, level); })) {
        return -1;
    }
    TreeListWidget* tree = TreeWidget();
    return tree ? tree->InsertItem(index, toQString(caption.ToText()), colour, width, height, level) : -1;
}

void TreeListEx::DeleteItem(int32_t index, int32_t count)
{
    if (!onUiThread() && deferToUi([=, this] { DeleteItem(index, count); })) {
        return;
    }
    if (TreeListWidget* tree = TreeWidget()) {
        tree->DeleteItems(index, count);
    }
}

int32_t TreeListEx::GetItemCount() const
{
    const TreeListWidget* tree = TreeWidget();
    return tree ? tree->ItemCount() : 0;
}

void TreeListEx::SetItemSelected(int32_t index, int32_t selected)
{
    if (!onUiThread() && deferToUi([=, this] { SetItemSelected(index, selected); })) {
        return;
    }
    TreeListWidget* tree = TreeWidget();
    if (!tree) {
        return;
    }
    // An index outside the list clears the current item, since SetCurrentItem turns it into -1,
    // and EnsureVisible then does nothing. No own event is raised on this path; only a mouse press
    // emits itemSelected.
    if (selected != 0) {
        tree->SetCurrentItem(index);
        // Deselecting an item that is not current must leave the current one alone: with item 4
        // current, (2, 0) changes nothing and (4, 0) clears it.
        tree->EnsureVisible(index);
    } else if (tree->CurrentItem() == index) {
        tree->SetCurrentItem(-1);
    }
}

void TreeListEx::SetItemSize(int32_t index, int32_t height)
{
    if (!onUiThread() && deferToUi([=, this] { SetItemSize(index, height); })) {
        return;
    }
    if (TreeListWidget* tree = TreeWidget()) {
        tree->SetItemHeight(index, height);
    }
}

int32_t TreeListEx::GetItemSize(int32_t index) const
{
    const TreeListWidget* tree = TreeWidget();
    return tree ? tree->ItemHeight(index) : 0;
}

void TreeListEx::SetAttribute(int32_t attribute, const ExuiValue& value)
{
    if (!onUiThread() && deferToUi([=, this] { SetAttribute(attribute, value); })) {
        return;
    }
    TreeListWidget* tree = TreeWidget();
    if (!tree) {
        return;
    }
    switch (attribute) {
    case kAttributeCurrentItem:
        tree->SetCurrentItem(static_cast<int>(value.ToInt()));
        break;
    case kAttributeFont:
        // The widget paints captions with its own font() and hands the same font to
        // ElementPainter, so setting it here reaches both.
        tree->setFont(ExuiFont::FromValue(value));
        tree->Changed();
        break;
    case kAttributeDisplayStyle:
        tree->SetDisplayStyle(static_cast<int>(value.ToInt()));
        break;
    default:
        break;
    }
}

// The font can be set but is not read back: its attribute gives an empty value, as unknown ones
// do. The current item reads as -1 when there is none.
ExuiValue TreeListEx::GetAttribute(int32_t attribute) const
{
    const TreeListWidget* tree = TreeWidget();
    if (!tree) {
        return {};
    }
    switch (attribute) {
    case kAttributeCurrentItem:
        return ExuiValue(tree->CurrentItem());
    case kAttributeDisplayStyle:
        return ExuiValue(tree->DisplayStyle());
    default:
        return {};
    }
}

int32_t TreeListEx::InsertElements(int32_t /*column*/, int32_t position, int32_t count)
{
    // The ignored column has no name to capture, so the repeated call passes 0 for it.
    if (!onUiThread() && deferToUi([=, this] { InsertElements(0, position, count); })) {
        return -1;
    }
    TreeListWidget* tree = TreeWidget();
    return tree ? tree->InsertElements(position, count) : -1;
}

void TreeListEx::SetElementLook(int32_t /*column*/, int32_t element, const ElementLook& look)
{
    if (!onUiThread() && deferToUi([=, this] { SetElementLook(0, element, look); })) {
        return;
    }
    TreeListWidget* tree = TreeWidget();
    if (!tree) {
        return;
    }
    // Style gives null for an element outside the inserted ones. The write goes straight through
    // the pointer, so without Changed the widget would not repaint.
    if (ElementStyle* style = tree->Style(element)) {
        applyLook(*style, look);
        tree->Changed();
    }
}

void TreeListEx::SetElementContent(
    int32_t row, int32_t /*column*/, int32_t element, int32_t properties, const ElementContent& content)
{
    if (!onUiThread() && deferToUi([=, this] { SetElementContent(row, 0, element, properties, content); })) {
        return;
    }
    TreeListWidget* tree = TreeWidget();
    if (!tree) {
        return;
    }
    // Element makes room in the row for the content when it has none yet, so writing is what
    // brings an element into being for that row.
    if (ElementData* data = tree->Element(row, element)) {
        applyContent(*data, properties, content);
        tree->Changed();
    }
}

Text TreeListEx::GetElementContent(int32_t row, int32_t /*column*/, int32_t element, int32_t property) const
{
    const TreeListWidget* tree = TreeWidget();
    // FindElement, unlike Element, never grows the row's list, so reading leaves the tree as it
    // was.
    return tree ? readContent(tree->FindElement(row, element), property) : Text();
}
