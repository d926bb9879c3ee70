/*
 * Drives the program's real windows the way a user does: it works out where something is drawn,
 * clicks that point on the screen and sends keys to whatever has the focus. The methods that look
 * up a point return global coordinates, meant for clickDrawn, which refuses points off the work
 * area or outside the program's widgets. Anything the program does with a delay is awaited through
 * eventually. Problems are recorded as GoogleTest failures, and a fatal one ends only the helper
 * it occurs in, so a caller that depends on a helper has to check for it.
 */
#include "support/screen/BackOfficeScreenFixture.h"

#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ExuiControl.h"
#include "common/exui/GridInspector.h"
#include "common/exui/MessageBox.h"
#include "common/exui/ToolBarEx.h"
#include "common/exui/TreeListEx.h"
#include "common/report/ReportDesigner.h"
#include "core/AppGlobals.h"
#include "designer/ReportDesignerWindow.h"
#include "outpatient/OutpatientPage.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/clinic/ClinicState.h"
#include "support/screen/ScreenKeys.h"
#include "support/ui/PageOf.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <gtest/gtest.h>

namespace {

constexpr const char* kOwner = "13800138000";

bool isAscii(const std::string& text)
{
    // The cast is needed where char is signed: the byte 0xC3 would otherwise be -61 and pass as
    // below 0x80.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

void BackOfficeScreenFixture::logInAsOwner()
{
    showWindow();
    // A fatal failure in showWindow returns only from showWindow; without this check the log-in
    // would go on without a usable window.
    ASSERT_FALSE(HasFatalFailure());
    logInBySms(kOwner);
}

void BackOfficeScreenFixture::openWaitingVisit()
{
    clickPage(1);
    OutpatientPage& p = PageOf<OutpatientPage>(*window);
    ASSERT_TRUE(eventually([&] { return p.waitingListGrid.GetItemCount() > 0; }));
    int row = -1;
    // The loop stops at the first visit whose status reads as waiting; row stays -1 when there is
    // none, which the assertion below reports.
    for (int r = 0; r < GridInspector::RowCount(p.waitingListGrid) && row < 0; ++r) {
        row = GridInspector::ElementText(p.waitingListGrid, r, 0, 3) == Text("待诊") ? r : -1;
    }
    ASSERT_GE(row, 0);
    clickDrawn(gridCell(p.waitingListGrid, row, 0));
    // The template button becoming visible is taken as the sign that the visit is open, so callers
    // can use the prescription as soon as this returns.
    ASSERT_TRUE(eventually([&] { return p.prescription.prescriptionTemplateButton.GetVisual(); }));
}

void BackOfficeScreenFixture::closeReportDesigner()
{
    if (window != nullptr && window->reportDesigner && window->reportDesigner->IsOpen()) {
        // The unsaved mark is cleared before the close, so the form does not close with changes
        // still pending. The conditions above let this be called even when no designer was ever
        // opened.
        window->reportDesigner->designer->SetDirty(false);
        window->reportDesigner->Form()->close();
    }
    printTemplateKind = Text();
}

void BackOfficeScreenFixture::pressInActiveWindow(Qt::Key key)
{
    QWindow* active = QGuiApplication::focusWindow();
    ASSERT_NE(active, nullptr) << "no window has the keyboard";
    QTest::keyClick(active, key);
    // Lets the events caused by the key run before the caller looks at the result.
    QTest::qWait(0);
}

// The key may open a modal box that does not return until it is answered, so the answer is
// prepared first: a timer keeps ticking in the box's own event loop, reads its text, runs `seen`
// while it is still open and clicks the button. Returns the box's text, or an empty string when no
// box appeared while the key was handled.
std::string BackOfficeScreenFixture::pressAndAnswer(Qt::Key key, const char* answer, const std::function<void()>& seen)
{
    std::string text;
    auto* timer = new QTimer(qApp);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [&, timer] {
        // Until the box is exposed its buttons are not on the screen to be clicked, so the tick is
        // skipped and the next one, 20 ms later, tries again.
        auto* box = MessageBox::Front();
        if (box == nullptr || box->objectName() != QString::fromLatin1(MessageBox::kObjectName)
            || box->windowHandle() == nullptr || !box->windowHandle()->isExposed()) {
            return;
        }
        // Stopped before anything else, since `seen` and the click can process events and a
        // further tick would answer a second time.
        timer->stop();
        text = box->text().toStdString();
        if (seen) {
            seen();
        }
        for (const QAbstractButton* button : box->buttons()) {
            if (button->text() == QString::fromUtf8(answer)) {
                clickDrawn(button->mapToGlobal(button->rect().center()));
                return;
            }
        }
        ADD_FAILURE() << "the box has no button " << answer;
        // Without closing the box the key press below would never return, and the test would hang
        // instead of failing.
        box->reject();
    });
    timer->start();
    pressInActiveWindow(key);
    // A box opened later than the key's own handling is not this key's.
    delete timer;
    return text;
}

void BackOfficeScreenFixture::clickDrawn(QPoint global)
{
    ASSERT_TRUE(workArea().contains(global))
        << "(" << global.x() << ", " << global.y() << ") is off the screen or under its panel";
    ASSERT_NE(QApplication::widgetAt(global), nullptr)
        << "nothing of the program is drawn at (" << global.x() << ", " << global.y() << ")";
    clickAt(global);
}

QPoint BackOfficeScreenFixture::centreOf(const char* layoutName)
{
    const QRect rect = onScreen(layoutName);
    // A non-fatal check, because GoogleTest's ASSERT macros cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(workArea().contains(rect)) << layoutName << " is cut by the screen's edge or its panel";
    return rect.center();
}

// The index only serves to look up the caption; the drawn button is then found by that caption, so
// two visible items with the same caption cannot be told apart.
QPoint BackOfficeScreenFixture::barItem(const ToolBarEx& bar, int index)
{
    const QString caption = QString::fromStdString(bar.GetButtonCaption(index).ToUtf8());
    const QToolButton* found = nullptr;
    eventually([&] {
        for (const QToolButton* item : bar.Widget()->findChildren<QToolButton*>()) {
            if (item->property("exuiCaption").toString() == caption && item->isVisible()) {
                found = item;
            }
        }
        return found != nullptr;
    });
    if (found != nullptr) {
        return found->mapToGlobal(found->rect().center());
    }
    ADD_FAILURE() << "no item " << caption.toStdString() << " is drawn";
    // A placeholder for the caller; the failure has already been recorded.
    return {-1, -1};
}

QPoint BackOfficeScreenFixture::gridElement(AdvancedGridEx& grid, int row, int column, int element)
{
    const std::optional<QPoint> at = GridInspector::ElementPoint(grid, row, column, element);
    QWidget* target = GridInspector::MouseTarget(grid);
    if (!at || target == nullptr) {
        ADD_FAILURE() << "element " << element << " of cell (" << row << ", " << column << ") is not drawn";
        return {-1, -1};
    }
    // Only records a failure; the point is still returned, so the caller goes on with it.
    EXPECT_TRUE(target->rect().contains(*at)) << "cell (" << row << ", " << column << ") lies outside its grid";
    return target->mapToGlobal(*at);
}

QPoint BackOfficeScreenFixture::gridCell(AdvancedGridEx& grid, int row, int column)
{
    const std::optional<QPoint> at = GridInspector::CellPoint(grid, row, column);
    QWidget* target = GridInspector::MouseTarget(grid);
    if (!at || target == nullptr) {
        ADD_FAILURE() << "cell (" << row << ", " << column << ") is not drawn";
        return {-1, -1};
    }
    return target->mapToGlobal(*at);
}

QPoint BackOfficeScreenFixture::treeItem(TreeListEx& tree, int index)
{
    const std::optional<QPoint> at = GridInspector::ItemPoint(tree, index);
    QWidget* target = GridInspector::MouseTarget(tree);
    if (!at || target == nullptr) {
        ADD_FAILURE() << "tree item " << index << " is not drawn";
        return {-1, -1};
    }
    return target->mapToGlobal(*at);
}

QPoint BackOfficeScreenFixture::centreOf(const ExuiControl& control)
{
    // A control that the last click opens is drawn once the program has answered it, which a loaded machine
    // delays.
    EXPECT_TRUE(eventually([&] { return drawnWhole(control); })) << control.LayoutName().ToUtf8() << " is cut";
    const QWidget* w = control.Widget();
    return w->mapToGlobal(w->rect().center());
}

bool BackOfficeScreenFixture::drawnWhole(const ExuiControl& control) const
{
    const QWidget* w = control.Widget();
    if (w == nullptr || !w->isVisible()) {
        return false;
    }
    const QRect rect(w->mapToGlobal(QPoint(0, 0)), w->size());
    // Every ancestor clips what it holds.
    QRect visible = rect;
    // A control 100 pixels wide that starts at 50 inside a parent 120 wide keeps only 70 of them,
    // so the comparison below finds it cut. Going up to the top-level window also catches scroll
    // areas further out.
    for (const QWidget* up = w->parentWidget(); up != nullptr; up = up->parentWidget()) {
        visible = visible.intersected(QRect(up->mapToGlobal(QPoint(0, 0)), up->size()));
    }
    return visible == rect && workArea().contains(rect);
}

void BackOfficeScreenFixture::typeInto(const char* layoutName, const char* utf8)
{
    const QPoint at = centreOf(layoutName);
    clickDrawn(at);
    // Without an active window (the window manager gives it back late) the keys go to the box clicked.
    typeKeys(utf8, QApplication::widgetAt(at));
}

// Replaces the whole content of the focused control with the text. With no clicked widget given,
// it waits for any widget to have the focus.
void BackOfficeScreenFixture::typeKeys(const char* utf8, QWidget* clicked)
{
    QWidget* focus = nullptr;
    // The click gives the box the focus once the window system has activated the window; until then the keys
    // go to the box clicked, not to the control that had the focus before.
    if (clicked != nullptr) {
        // The outcome is ignored on purpose: after half a second the keys are sent to the clicked
        // box anyway.
        static_cast<void>(QTest::qWaitFor([&] { return QApplication::focusWidget() == clicked; }, 500));
    }
    ASSERT_TRUE(eventually([&] {
        focus = clicked != nullptr ? clicked : QApplication::focusWidget();
        return focus != nullptr;
    }));
    // Selects what is already there, so that the typed text replaces it; for an empty text Delete
    // then clears the selection.
    QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
    const std::string text(utf8);
    if (text.empty()) {
        QTest::keyClick(focus, Qt::Key_Delete);
    } else if (isAscii(text)) {
        QTest::keyClicks(focus, QString::fromStdString(text));
    } else {
        // Characters such as Chinese ones have no key of their own, so the text arrives as an
        // input method would commit it. One such character is enough to send the entire text this
        // way, in a single event.
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromStdString(text));
        QApplication::sendEvent(focus, &commit);
    }
    QTest::qWait(0);
}

bool BackOfficeScreenFixture::eventually(const std::function<bool()>& condition)
{
    // Events keep being processed between the checks, so the program can make progress. A timeout
    // only returns false; recording the failure is left to the caller.
    return QTest::qWaitFor(condition, lookUpPromisedMs());
}

std::string BackOfficeScreenFixture::cellText(const AdvancedGridEx& grid, int row, int column, int element)
{
    return GridInspector::ElementText(grid, row, column, element).ToUtf8();
}

// Searches everything printed so far without waiting, so a line from an earlier step also counts.
// For output still to come, call it inside eventually.
bool BackOfficeScreenFixture::clinicPrinted(const std::string& text) const
{
    const std::vector<std::string> lines = clinic->ConsoleLines();
    return std::any_of(
        lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

void BackOfficeScreenFixture::leaveAndComeBack(const char* elsewhere, const char* back)
{
    for (const char* caption : {elsewhere, back}) {
        // Read anew for each of the two clicks, before the click, since only a change of page
        // counts as arrival. `elsewhere` must therefore differ from the page shown at the start,
        // or the first wait runs out.
        const int before = window->CurrentPage();
        const QPoint item = ScreenKeys::BarItem(control("工具条EX_综合导航"), QString::fromUtf8(caption));
        ASSERT_GE(item.x(), 0) << "no navigation item " << caption;
        clickAt(item);
        ASSERT_TRUE(eventually([&] { return window->CurrentPage() != before; })) << caption << " not shown";
    }
}
