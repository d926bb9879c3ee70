/*
 * Connects the kit's grid calls to an ElementGridWidget and the GridModel inside it, where rows,
 * columns, elements and the current cell are kept. A call that changes the grid first sees to its
 * thread: off the UI thread it hands itself to deferToUi and returns without a real result. The
 * getters read directly, with no such check. Edits go to the model first and Changed() then tells
 * the widget, while the widget's signals travel the other way, through onCreated, and become the
 * control's events. Until the widget exists, changes do nothing and getters give 0, -1 or an empty
 * value.
 */
#include "common/exui/AdvancedGridEx.h"

#include "common/exui/ElementGridWidget.h"
#include "common/exui/ExuiLayout.h"

#include <QWidget>

AdvancedGridEx::AdvancedGridEx()
    : ExuiControl(ControlType::AdvancedGridEx, kOwnEventCount)
{}

AdvancedGridEx::~AdvancedGridEx() = default;

ElementGridWidget* AdvancedGridEx::GridWidget() const
{
    // The cast is unchecked and holds because createWidget makes nothing but an ElementGridWidget.
    // Null passes through it, so callers test the result.
    return static_cast<ElementGridWidget*>(Widget());
}

QWidget* AdvancedGridEx::createWidget(QWidget* parent)
{
    return new ElementGridWidget(parent);
}

void AdvancedGridEx::onCreated()
{
    // The widget must exist by now: the pointer is used without a null test.
    ElementGridWidget* grid = GridWidget();
    // Mouse input lands on the painted viewport; the common mouse events come from there.
    watchWidget(grid->viewport());
    // Qt drops these connections when context() is destroyed, which limits how long the captured
    // `this` can be called.
    QObject::connect(grid, &ElementGridWidget::itemSelected, context(), [this](int row, int column) {
        raiseOwn(kOwnItemSelected, row, column, 0, kItemPickCode);
    });
    QObject::connect(grid, &ElementGridWidget::itemDoubleClicked, context(), [this](int row, int column) {
        raiseOwn(kOwnItemDoubleClicked, row, column, 0, kItemPickCode);
    });
    QObject::connect(grid, &ElementGridWidget::elementClicked, context(), [this](int row, int column, int element) {
        raiseElement({kElementClickCode, row, column, element, 0, 0, 0, 0});
    });
}

// The base class handles the change first, then the widget is locked or unlocked to match.
void AdvancedGridEx::onUpdateLockChanged(bool locked)
{
    ExuiControl::onUpdateLockChanged(locked);
    if (ElementGridWidget* grid = GridWidget()) {
        if (locked) {
            grid->LockUpdate();
        } else {
            grid->UnlockUpdate();
        }
    }
}

int32_t AdvancedGridEx::InsertItem(int32_t index, int32_t count, int32_t data, int32_t height)
{
    // On the UI thread the first test fails and the call goes straight on. Elsewhere the lambda
    // holds copies of the arguments, since it may run after this call has returned, and calls the
    // same method again. The -1 given then says nothing about whether the rows get inserted. If
    // deferToUi returns false, the work is done right here. The other changing methods follow the
    // same pattern.
    if (!onUiThread() && deferToUi([=, this] { InsertItem(index, count, data, height); })) {
        return -1;
    }
    ElementGridWidget* grid = GridWidget();
    if (!grid) {
        return -1;
    }
    const int first = grid->Model().InsertRows(index, count, height);
    // A negative result means that no row was added, so there is nothing to refresh.
    if (first >= 0) {
        grid->Changed();
    }
    return first;
}

void AdvancedGridEx::DeleteItem(int32_t index, int32_t count)
{
    if (!onUiThread() && deferToUi([=, this] { DeleteItem(index, count); })) {
        return;
    }
    if (ElementGridWidget* grid = GridWidget()) {
        grid->Model().DeleteRows(index, count);
        grid->Changed();
    }
}

int32_t AdvancedGridEx::GetItemCount() const
{
    const ElementGridWidget* grid = GridWidget();
    return grid ? grid->Model().RowCount() : 0;
}

void AdvancedGridEx::SetItemHeight(int32_t row, int32_t height)
{
    if (!onUiThread() && deferToUi([=, this] { SetItemHeight(row, height); })) {
        return;
    }
    // Changed() runs only when the model answers true, so a height it turns down causes no
    // refresh.
    if (ElementGridWidget* grid = GridWidget(); grid && grid->Model().SetRowHeight(row, height)) {
        grid->Changed();
    }
}

int32_t AdvancedGridEx::GetItemHeight(int32_t row) const
{
    const ElementGridWidget* grid = GridWidget();
    // 0 stands for a missing widget, so it need not be a real height.
    return grid ? grid->Model().RowHeight(row) : 0;
}

void AdvancedGridEx::SetItemSelected(
    int32_t firstRow, int32_t firstColumn, int32_t lastRow, int32_t lastColumn, int32_t selected)
{
    if (!onUiThread()
        && deferToUi([=, this] { SetItemSelected(firstRow, firstColumn, lastRow, lastColumn, selected); })) {
        return;
    }
    ElementGridWidget* grid = GridWidget();
    if (!grid) {
        return;
    }
    GridModel& model = grid->Model();
    // Any non-zero value selects, and then only the first row and column count; the last ones
    // matter just for clearing.
    if (selected != 0) {
        model.SetCurrent(firstRow, firstColumn);
    } else if (model.CurrentRow() >= firstRow && model.CurrentRow() <= lastRow) {
        const int column = model.CurrentColumn();
        // The row is cleared whenever it lies in the range, the column only if it does too. With
        // the current cell at (4, 2), clearing rows 3 to 5 and columns 0 to 1 gives (-1, 2); with
        // columns 0 to 3 it gives (-1, -1). A current row outside the range leaves both as they
        // are.
        model.SetCurrent(-1, column >= firstColumn && column <= lastColumn ? -1 : column);
    }
    grid->Changed();
}

void AdvancedGridEx::GuaranteeVisible(int32_t row, int32_t column, int32_t /*mode*/)
{
    // The mode has no effect, so the deferred call simply passes 0.
    if (!onUiThread() && deferToUi([=, this] { GuaranteeVisible(row, column, 0); })) {
        return;
    }
    if (ElementGridWidget* grid = GridWidget()) {
        // This only scrolls and edits nothing in the model, so Changed() is not called.
        grid->EnsureVisible(row, column);
    }
}

int32_t AdvancedGridEx::InsertColumn(int32_t index, int32_t count, int32_t width)
{
    if (!onUiThread() && deferToUi([=, this] { InsertColumn(index, count, width); })) {
        return -1;
    }
    ElementGridWidget* grid = GridWidget();
    if (!grid) {
        return -1;
    }
    const int first = grid->Model().InsertColumns(index, count, width);
    // Runs whatever the model answered, unlike in InsertItem, where a negative result skips it.
    grid->Changed();
    return first;
}

void AdvancedGridEx::DeleteColumn(int32_t index, int32_t count)
{
    if (!onUiThread() && deferToUi([=, this] { DeleteColumn(index, count); })) {
        return;
    }
    if (ElementGridWidget* grid = GridWidget()) {
        grid->Model().DeleteColumns(index, count);
        grid->Changed();
    }
}

void AdvancedGridEx::SetColumnAttribute(int32_t column, int32_t width)
{
    if (!onUiThread() && deferToUi([=, this] { SetColumnAttribute(column, width); })) {
        return;
    }
    if (ElementGridWidget* grid = GridWidget(); grid && grid->Model().SetColumnWidth(column, width)) {
        grid->Changed();
    }
}

int32_t AdvancedGridEx::GetColumnWidth(int32_t column) const
{
    const ElementGridWidget* grid = GridWidget();
    return grid ? grid->Model().ColumnWidth(column) : 0;
}

int32_t AdvancedGridEx::GetColumnCount() const
{
    const ElementGridWidget* grid = GridWidget();
    return grid ? grid->Model().ColumnCount() : 0;
}

void AdvancedGridEx::MergeCell(int32_t firstRow, int32_t firstColumn, int32_t lastRow, int32_t lastColumn)
{
    if (!onUiThread() && deferToUi([=, this] { MergeCell(firstRow, firstColumn, lastRow, lastColumn); })) {
        return;
    }
    // A merge for which the model answers false brings no refresh.
    if (ElementGridWidget* grid = GridWidget();
        grid && grid->Model().Merge(firstRow, firstColumn, lastRow, lastColumn)) {
        grid->Changed();
    }
}

void AdvancedGridEx::SetAttribute(int32_t attribute, const ExuiValue& value)
{
    // Capturing by value copies the ExuiValue behind the reference, so the deferred call does not
    // depend on the caller's object.
    if (!onUiThread() && deferToUi([=, this] { SetAttribute(attribute, value); })) {
        return;
    }
    ElementGridWidget* grid = GridWidget();
    if (!grid) {
        return;
    }
    const auto number = static_cast<int>(value.ToInt());
    switch (attribute) {
    // The current row and column belong to the model, so Changed() must follow; the display style
    // and scroll bar flags are set on the widget itself.
    case kAttributeCurrentRow:
        grid->Model().SetCurrentRow(number);
        grid->Changed();
        break;
    case kAttributeCurrentColumn:
        grid->Model().SetCurrentColumn(number);
        grid->Changed();
        break;
    case kAttributeDisplayStyle:
        grid->SetDisplayStyle(number);
        break;
    case kAttributeScrollBars:
        grid->SetScrollBarFlags(number);
        break;
    default:
        break;
    }
}

void AdvancedGridEx::ApplyLayout(const ExuiLayoutEntry& entry)
{
    ExuiControl::ApplyLayout(entry);
    if (ElementGridWidget* grid = GridWidget()) {
        // The present style is the fallback, so a layout without "display" leaves it alone.
        grid->SetDisplayStyle(static_cast<int>(entry.OptionInt("display", grid->DisplayStyle())));
        // Here the fallback is 0: a layout without "tiles" turns tiles off, even if they were on.
        grid->SetTiles(entry.OptionInt("tiles", 0) != 0);
    }
}

ExuiValue AdvancedGridEx::GetAttribute(int32_t attribute) const
{
    const ElementGridWidget* grid = GridWidget();
    if (!grid) {
        // An unknown attribute gives the same empty value as a missing widget.
        return {};
    }
    switch (attribute) {
    case kAttributeCurrentRow:
        return ExuiValue(grid->Model().CurrentRow());
    case kAttributeCurrentColumn:
        return ExuiValue(grid->Model().CurrentColumn());
    case kAttributeDisplayStyle:
        return ExuiValue(grid->DisplayStyle());
    case kAttributeScrollBars:
        return ExuiValue(grid->ScrollBarFlags());
    default:
        return {};
    }
}

// Elements are added by column, with no row given. This method does not call Changed() itself;
// SetElementLook and SetElementContent do.
int32_t AdvancedGridEx::InsertElements(int32_t column, int32_t position, int32_t count)
{
    if (!onUiThread() && deferToUi([=, this] { InsertElements(column, position, count); })) {
        return -1;
    }
    ElementGridWidget* grid = GridWidget();
    return grid ? grid->Model().InsertElements(column, position, count) : -1;
}

void AdvancedGridEx::SetElementLook(int32_t column, int32_t element, const ElementLook& look)
{
    if (!onUiThread() && deferToUi([=, this] { SetElementLook(column, element, look); })) {
        return;
    }
    ElementGridWidget* grid = GridWidget();
    if (!grid) {
        return;
    }
    // The style is found by column and element alone, so a look is not tied to one row. A null
    // pointer means there is no such style, and nothing is changed or refreshed.
    if (ElementStyle* style = grid->Model().Style(column, element)) {
        applyLook(*style, look);
        grid->Changed();
    }
}

void AdvancedGridEx::SetElementContent(
    int32_t row, int32_t column, int32_t element, int32_t properties, const ElementContent& content)
{
    if (!onUiThread() && deferToUi([=, this] { SetElementContent(row, column, element, properties, content); })) {
        return;
    }
    ElementGridWidget* grid = GridWidget();
    if (!grid) {
        return;
    }
    // Content, unlike a look, is addressed by row as well. When the model gives null, the content
    // is dropped silently.
    if (ElementData* data = grid->Model().Element(row, column, element)) {
        applyContent(*data, properties, content);
        grid->Changed();
    }
}

Text AdvancedGridEx::GetElementContent(int32_t row, int32_t column, int32_t element, int32_t property) const
{
    const ElementGridWidget* grid = GridWidget();
    // Without a widget the answer is an empty Text, which a caller cannot tell from content that
    // is empty.
    return grid ? readContent(grid->Model().FindElement(row, column, element), property) : Text();
}
