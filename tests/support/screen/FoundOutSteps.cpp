/*
 * Builds rows of the found-out table and the steps a person takes in them. The functions in Person
 * do nothing when called: each returns a closure that acts on the screen it is handed later. The
 * closures copy the pointers of their `const char*` arguments, not the characters, so those texts
 * must live until the step has run, as literals and texts from Kept do. FoundOutRow joins such
 * steps with the words FoundOutWords expects for the same request. An ASSERT in a step ends that
 * step only.
 */
#include "support/screen/FoundOutSteps.h"

#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ExuiControl.h"
#include "common/exui/ExuiInspector.h"
#include "common/exui/GridInspector.h"
#include "common/exui/TreeListEx.h"
#include "core/StoringRequests.h"
#include "support/screen/ScreenKeys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <deque>
#include <optional>
#include <utility>

const char* Kept(std::string text)
{
    // A deque keeps its elements where they are as it grows.
    static std::deque<std::string> kept;
    // A vector would move its strings when it grows, and a short string holds its characters
    // inside itself, so pointers handed out earlier would dangle. Nothing is ever removed, and
    // equal texts are kept twice.
    kept.push_back(std::move(text));
    return kept.back().c_str();
}

// With the action 删除, the list 列表 and `done` set, the result is "先前结果未知的删除，诊所已经办理，列表已刷新。".
// Otherwise the middle comes from the program's own table, so a change of wording there is
// followed here, while the text around it is spelled out in this function.
std::string FoundOutWords(const char* type, const char* action, const char* list, bool done)
{
    const std::string what = std::string("先前结果未知的") + action;
    if (done) {
        return what + "，诊所已经办理，" + list + "已刷新。";
    }
    // What the list shows while the clinic has not done it is the request's own, in the table of storing requests.
    const StoringRequest* request = FindStoringRequest(type);
    const std::string notYet = request != nullptr ? std::string(request->notYet) : std::string();
    return what + "，" + notYet + "；诊所可能仍会办理，请先核对" + list + "再决定是否重新" + action + "。";
}

FoundOutCase FoundOutRow(const char* stem,
                         const char* type,
                         const char* listType,
                         bool done,
                         std::vector<PersonStep> reach,
                         const char* press,
                         const char* action,
                         const char* list,
                         PersonStep follows)
{
    FoundOutCase c;
    // A stem "x" becomes "x_done" or "x_not_shown", so both outcomes of one request can stand in
    // the table under different names. The name and the words are put together here and need Kept;
    // `type` and `listType` are stored as the pointers they came as.
    c.name = Kept(std::string(stem) + (done ? "_done" : "_not_shown"));
    c.type = type;
    c.listType = listType;
    c.done = done;
    c.reach = std::move(reach);
    c.press = {Person::Click(press)};
    c.words = Kept(FoundOutWords(type, action, list, done));
    c.follows = std::move(follows);
    return c;
}

QPoint BarItemAt(const ExuiControl& bar, const char* caption)
{
    const QWidget* widget = bar.Widget();
    if (widget == nullptr) {
        return {-1, -1};
    }
    // Spaces are taken out of the drawn caption only. "患者" finds an item drawn as "患  者", but a
    // caption passed with spaces in it matches nothing.
    const QString wanted = QString::fromUtf8(caption);
    for (const QToolButton* item : widget->findChildren<QToolButton*>()) {
        // Captions may be spaced out on the bar ("患  者"); a person reads the word.
        QString shown = item->property("exuiCaption").toString();
        // The property is asked first, and the button's own text counts only when the property is
        // empty or not set.
        if (shown.isEmpty()) {
            shown = item->text();
        }
        shown.remove(QLatin1Char(' '));
        if (shown == wanted && item->isVisible()) {
            return item->mapToGlobal(item->rect().center());
        }
    }
    return {-1, -1};
}

namespace Person {

PersonStep ClickElement(const char* gridLayoutName, int row, int column, int element)
{
    return [=](ResultFoundOutScreen& t) {
        auto* grid = dynamic_cast<AdvancedGridEx*>(&t.control(gridLayoutName));
        ASSERT_NE(grid, nullptr) << gridLayoutName << " is no grid";
        const std::optional<QPoint> at = GridInspector::ElementPoint(*grid, row, column, element);
        QWidget* target = GridInspector::MouseTarget(*grid);
        ASSERT_TRUE(at.has_value() && target != nullptr)
            << gridLayoutName << ": element " << element << " of cell " << row << "," << column << " is not drawn";
        t.clickAt(target->mapToGlobal(*at));
    };
}

PersonStep ClickBarItem(const char* barLayoutName, const char* caption)
{
    return [=](ResultFoundOutScreen& t) {
        QPoint at(-1, -1);
        // The condition stores the point it finds, so the click goes to the very place that ended
        // the wait.
        t.waitFor([&] { return (at = BarItemAt(t.control(barLayoutName), caption)) != QPoint(-1, -1); },
                  std::string(barLayoutName) + " draws no item " + caption,
                  ScreenWindowFixture::lookUpPromisedMs());
        // After a wait that ran out `at` is still (-1, -1), which is no place to click.
        if (at != QPoint(-1, -1)) {
            t.clickAt(at);
        }
    };
}

PersonStep ClickTreeItem(const char* treeLayoutName, int index)
{
    return [=](ResultFoundOutScreen& t) {
        auto* tree = dynamic_cast<TreeListEx*>(&t.control(treeLayoutName));
        ASSERT_NE(tree, nullptr) << treeLayoutName << " is no tree";
        // Looked up once, without waiting as ClickBarItem does: the item must be there already, so
        // a step that fills or shows the tree has to come before this one.
        const std::optional<QPoint> at = GridInspector::ItemPoint(*tree, index);
        ASSERT_TRUE(at.has_value()) << treeLayoutName << ": item " << index << " is not drawn";
        t.clickAt(GridInspector::MouseTarget(*tree)->mapToGlobal(*at));
    };
}

PersonStep TypeInto(const char* layoutName, const char* utf8)
{
    return [=](ResultFoundOutScreen& t) {
        t.clickAt(t.onScreen(layoutName).center());
        ExuiControl& box = t.control(layoutName);
        // The focus may sit on a widget inside the box, so both cases count. Without this wait
        // Ctrl+A and the text could go to whatever had the focus before.
        t.waitFor([&] { return box.Widget()->hasFocus() || box.Widget()->isAncestorOf(QApplication::focusWidget()); },
                  std::string(layoutName) + " took no keys",
                  ScreenWindowFixture::lookUpPromisedMs());
        t.pressKey(Qt::Key_A, Qt::ControlModifier);
        ScreenKeys::Type(QString::fromUtf8(utf8));
        t.waitFor([&] { return ExuiInspector::TextOf(box) == Text::FromUtf8(utf8); },
                  std::string(layoutName) + " does not read " + utf8,
                  ScreenWindowFixture::lookUpPromisedMs());
    };
}

PersonStep Choose(const char* comboLayoutName, const char* utf8)
{
    return [=](ResultFoundOutScreen& t) {
        const QRect box = t.onScreen(comboLayoutName);
        // Eight pixels in from the right edge lies the drop-down arrow. An editable combo opens
        // its list from there, while a click further left only puts the cursor into its text.
        t.clickAt(QPoint(box.right() - 8, box.center().y()));
        auto* combo = qobject_cast<QComboBox*>(t.control(comboLayoutName).Widget());
        ASSERT_NE(combo, nullptr) << comboLayoutName;
        t.waitFor([&] { return combo->view()->isVisible(); },
                  std::string(comboLayoutName) + " did not drop down",
                  ScreenWindowFixture::lookUpPromisedMs());
        const int index = combo->findText(QString::fromUtf8(utf8));
        ASSERT_GE(index, 0) << utf8 << " is not offered by " << comboLayoutName;
        // The dropped-down list has the keyboard: the arrow keys walk to the entry and Enter takes it.
        const int from = std::max(0, combo->view()->currentIndex().row());
        for (int step = from; step < index; ++step) {
            t.pressKey(Qt::Key_Down);
        }
        for (int step = from; step > index; --step) {
            t.pressKey(Qt::Key_Up);
        }
        t.pressKey(Qt::Key_Return);
        // Both must hold: the list is closed, so it no longer lies over the next step's target,
        // and the combo reads the entry.
        t.waitFor([&] { return !combo->view()->isVisible() && combo->currentText() == QString::fromUtf8(utf8); },
                  std::string(comboLayoutName) + " did not take " + utf8,
                  ScreenWindowFixture::lookUpPromisedMs());
    };
}

PersonStep WaitForRows(const char* gridLayoutName, int rows)
{
    return [=](ResultFoundOutScreen& t) {
        // A grid can have its rows and still be disabled, and the next step's click would then do
        // nothing. For three entries `rows` is 4, the header being one.
        t.waitFor([&] { return t.rowCount(gridLayoutName) == rows && !t.control(gridLayoutName).GetDisabled(); },
                  std::string(gridLayoutName) + " did not list " + std::to_string(rows) + " rows; it lists "
                      + std::to_string(t.rowCount(gridLayoutName)),
                  ScreenWindowFixture::lookUpPromisedMs());
    };
}

PersonStep WaitShown(const char* layoutName, bool shown)
{
    return [=](ResultFoundOutScreen& t) {
        // With `shown` false this waits for the control to go away, for instance a box that must
        // be closed before what lies beneath it is clicked.
        t.waitFor([&] { return ExuiInspector::IsShown(t.control(layoutName)) == shown; },
                  std::string(layoutName) + (shown ? " is not shown" : " is still shown"),
                  ScreenWindowFixture::lookUpPromisedMs());
    };
}

} // namespace Person
