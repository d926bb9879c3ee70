/*
 * Plays the doctor at the outpatient page: opens or receives a visit, writes its record, adds fees
 * and herbs, then saves or finishes it. openOutpatientPage comes first, then openVisit or
 * receiveWalkIn, since the writing steps need a form that is open. Those steps share one pattern:
 * scrollFormTo brings the target into view, a click opens the entry box over it, typed text brings
 * up a list, and Return takes the current row. Functions that return a value report with EXPECT,
 * because ASSERT needs a void function, so their callers must look at what comes back. The
 * remaining functions read the page or the clinic's received requests.
 */
#include "support/screen/OutpatientScreenFixture.h"

#include "common/exui/AdvancedGridEx.h"
#include "common/exui/GridInspector.h"
#include "common/exui/KeyHold.h"
#include "common/exui/MessageBox.h"
#include "core/RequestsInFlight.h"
#include "outpatient/OutpatientPage.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/ui/PageOf.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <gtest/gtest.h>
#include <json/value.h>
#include <optional>

namespace {

constexpr const char* kOwner = "13800138000";
// Kept input is served within the look-up bound of what it waits for, and a margin.
const int kInputServedMs = static_cast<int>(RequestsInFlight::LookUpBound().count()) + 5000;

} // namespace

void OutpatientScreenFixture::TearDown()
{
    // The base class goes first, so a shortened bound still holds while it tears down and is given
    // back only afterwards.
    ScreenClinicFixture::TearDown();
    m_lookUpBound.reset();
}

void OutpatientScreenFixture::shortenLookUpBound(std::chrono::milliseconds bound)
{
    // emplace destroys the earlier value before it makes the new one, so a second call in one test
    // replaces the first bound and does not stack on it.
    m_lookUpBound.emplace(bound);
}

OutpatientPage& OutpatientScreenFixture::page() const
{
    return PageOf<OutpatientPage>(*window);
}

QRect OutpatientScreenFixture::formView() const
{
    return onScreen("滚动布局框EX_门诊_中间布局");
}

QPoint OutpatientScreenFixture::cellOnScreen(AdvancedGridEx& grid, int row, int column)
{
    const std::optional<QPoint> at = GridInspector::CellPoint(grid, row, column);
    EXPECT_TRUE(at.has_value()) << "cell " << row << "," << column << " is not drawn";
    // When the cell is not drawn the test has already failed, and the point returned is (0, 0).
    // That is a real place on the screen, so a caller must not take it for a sign of failure.
    return at ? GridInspector::MouseTarget(grid)->mapToGlobal(*at) : QPoint();
}

void OutpatientScreenFixture::openOutpatientPage()
{
    openPageAs(kOwner, "门诊");
    ASSERT_FALSE(HasFatalFailure());
    // Twelve rows with the header at row 0, so the visits are rows 1 to 11. receiveWalkIn builds
    // on this number.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return GridInspector::RowCount(page().waitingListGrid) == 12; }, lookUpPromisedMs()));
}

void OutpatientScreenFixture::openVisit(int row, const char* number)
{
    OutpatientPage& p = page();
    clickAt(cellOnScreen(p.waitingListGrid, row, 0));
    // The record number alone is not enough. The steps that follow click into the form, so the
    // relay panel must be gone, the stamp shown and the module rows filled as well.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // What the person did while the record came (the click's own release) has been served too.
            return p.consultation.currentRecordNumber == Text(number) && !p.scrollRelayPanel.GetVisual()
                   && p.inConsultationStamp.GetVisual() && GridInspector::RowCount(p.form.recordModuleGrid) > 0
                   && !KeyHold::KeysWait();
        },
        lookUpPromisedMs()))
        << "visit " << number << " did not open";
}

void OutpatientScreenFixture::receiveWalkIn(const char* number)
{
    OutpatientPage& p = page();
    clickBox("按钮EX_门诊_左布局_接诊");
    // The walk-in makes 13 rows out of 12 and is opened as row 12, the last one. The grid must
    // hold no lock before the place of that row is read.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return GridInspector::RowCount(p.waitingListGrid) == 13 && p.waitingListGrid.LockCount() == 0; },
        lookUpPromisedMs()));
    openVisit(12, number);
}

void OutpatientScreenFixture::openHerVisit()
{
    openOutpatientPage();
    ASSERT_FALSE(HasFatalFailure());
    openVisit(kHeXiuzhen, "MZ20261217010");
}

// Turns the wheel one notch at a time until the target's top lies between 10 pixels below the
// view's top and the view's middle. For a view from 100 with height 600 that is 110 to 400: a
// target at 700 is wheeled with 1, one at 50 with -1. `target` is asked again each round, because
// every notch moves it.
void OutpatientScreenFixture::scrollFormTo(const std::function<QRect()>& target, const std::string& what)
{
    const QRect view = formView();
    std::optional<QRect> last;
    for (int notch = 0; notch < 40; ++notch) {
        // A person looks once the form has taken what they did: a turn that waits behind kept input moves nothing yet.
        EXPECT_TRUE(inputServed(kInputServedMs)) << "input still waits";
        const QRect now = target();
        // A target that stayed where it was after a notch means the form has reached its end. That
        // is accepted without a failure, so a target near the bottom may rest lower than the
        // middle. In the first round `last` is empty and equals nothing.
        if ((now.top() >= view.top() + 10 && now.top() <= view.top() + view.height() / 2) || last == now) {
            return;
        }
        last = now;
        // Over the strip between the panels and the form's own bar, where nothing of the form takes the wheel, at a
        // height where the form is drawn: not under an open pick list.
        wheelAt(formWheelPoint(), now.top() > view.top() + 10 ? 1 : -1);
    }
    ADD_FAILURE() << "the form does not scroll " << what << " into view";
}

QPoint OutpatientScreenFixture::formWheelPoint() const
{
    const QRect view = formView();
    const QWidget* form = control("滚动布局框EX_门诊_中间布局").Widget();
    // Searches outwards from the middle in steps of 30, each height paired with its mirror image.
    // In a view from 100 to 699 the order is 399, 400, 369, 430 and so on. A point counts only if
    // the form or something inside it is on top there, which passes over a list that has popped
    // up.
    for (int y = view.center().y(); y > view.top() + 10; y -= 30) {
        for (const int at : {y, view.bottom() - (y - view.top())}) {
            const QPoint point(view.right() - 17, at);
            const QWidget* under = QApplication::widgetAt(point);
            if (under != nullptr && (under == form || form->isAncestorOf(under))) {
                return point;
            }
        }
    }
    // No free point was found, so the middle of the strip is used all the same.
    return QPoint(view.right() - 17, view.center().y());
}

void OutpatientScreenFixture::scrollFormTo(const char* layoutName)
{
    scrollFormTo([&] { return onScreen(layoutName); }, layoutName);
}

// Types into whatever has the focus, so the entry box must have it already. Row 0 of the list is
// the header; row 1 must hold the search text and be the current row, because the Return that
// addFee presses next takes the current row.
void OutpatientScreenFixture::feeSearchShown(const char* search)
{
    typeText(search);
    AdvancedGridEx& list = page().fees.itemPickerGrid;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return list.GetVisual() && GridInspector::RowCount(list) > 1
                   && GridInspector::ElementText(list, 1, 0, 0).Contains(Text::FromUtf8(search))
                   && GridInspector::CurrentRow(list) == 1;
        },
        lookUpPromisedMs()))
        << "no pick list for " << search;
}

// Returns the module's row, or -1 when there is no such caption or its edit box did not get the
// focus; the test has failed by then. Column 0 holds the captions and column 1 the text. The loop
// runs on after a match, so of two equal captions the last would be taken.
int OutpatientScreenFixture::clickModule(const char* caption)
{
    OutpatientPage& p = page();
    AdvancedGridEx& modules = p.form.recordModuleGrid;
    int row = -1;
    for (int r = 0; r < GridInspector::RowCount(modules); ++r) {
        if (GridInspector::ElementText(modules, r, 0, 0) == Text(caption)) {
            row = r;
        }
    }
    EXPECT_GE(row, 0) << "no module " << caption;
    if (row < 0) {
        return row;
    }
    // A rectangle of one pixel at the cell's point is enough, since scrollFormTo goes by the top
    // edge. The point is read afresh for the click below, because scrolling has moved it.
    scrollFormTo([&] { return QRect(cellOnScreen(modules, row, 1), QSize(1, 1)); }, caption);
    clickAt(cellOnScreen(modules, row, 1));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return p.form.recordModuleEdit.GetVisual() && p.form.recordModuleEdit.Widget()->hasFocus(); },
        lookUpPromisedMs()))
        << caption;
    return p.form.recordModuleEdit.Widget()->hasFocus() ? row : -1;
}

void OutpatientScreenFixture::writeModule(const char* caption, const char* text)
{
    OutpatientPage& p = page();
    const int row = clickModule(caption);
    ASSERT_GE(row, 0) << caption;
    typeText(text);
    // Read without a wait: the grid must hold the text as soon as the typing is done, and hold
    // exactly that text.
    ASSERT_EQ(GridInspector::ElementText(p.form.recordModuleGrid, row, 1, 0).ToUtf8(), text) << caption;
    // Not every module brings up this panel. Where it came it is closed, so that the next click
    // meets the form and not the panel.
    if (p.form.symptomPickPanel.GetVisual()) {
        clickAt(onScreen("按钮Ex_门诊_关闭辅助输入").center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !p.form.symptomPickPanel.GetVisual(); }, lookUpPromisedMs()));
    }
}

void OutpatientScreenFixture::addFee(const char* search)
{
    OutpatientPage& p = page();
    AdvancedGridEx& grid = p.fees.itemGrid;
    const int rows = GridInspector::RowCount(grid);
    // The last row is the one for a new entry. With 4 rows that is row 3, and once the fee is
    // taken the grid has 5, so the next call starts from row 4.
    const int entry = rows - 1;
    scrollFormTo([&] { return QRect(cellOnScreen(grid, entry, 1), QSize(1, 1)); }, "the fee entry row");
    clickAt(cellOnScreen(grid, entry, 1));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return p.fees.itemEntryEdit.GetVisual() && p.fees.itemEntryEdit.Widget()->hasFocus(); },
                        lookUpPromisedMs()))
        << "no entry box on the fee row";
    feeSearchShown(search);
    ASSERT_FALSE(HasFatalFailure());
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return GridInspector::RowCount(grid) == rows + 1; }, lookUpPromisedMs()))
        << search;
}

// One entry box serves both parts of a tile: first the name, taken from the list with Return, then
// the dose, taken with a second Return. herbCellElement tells which part it is on, 1 for the dose
// and 0 for the name again.
void OutpatientScreenFixture::addHerb(const char* name, const char* dose)
{
    OutpatientPage& p = page();
    AdvancedGridEx& tiles = p.prescription.prescriptionGrid;
    // The herbs already entered give the number of the next tile, and tiles fill each row from the
    // left. With 6 herbs and 4 tiles to a row it is tile 6, at row 1, column 2.
    const int tile = static_cast<int>(p.consultation.herbLines.size());
    const int perRow = p.consultation.herbTilesPerRow;
    // Gives a null rectangle while the tile is not drawn, where cellOnScreen would fail the test
    // at once. The scrolling may therefore start before the tile can be seen, and the check after
    // it decides.
    const auto herbName = [&] {
        const std::optional<QPoint> at = GridInspector::ElementPoint(tiles, tile / perRow, tile % perRow, 0);
        return at ? QRect(GridInspector::MouseTarget(tiles)->mapToGlobal(*at), QSize(1, 1)) : QRect();
    };
    scrollFormTo(herbName, "the herb tile");
    ASSERT_FALSE(herbName().isNull()) << "the herb tile is not drawn";
    clickAt(herbName().topLeft());
    EditBoxEx& herb = p.prescription.herbEntryEdit;
    ASSERT_TRUE(QTest::qWaitFor([&] { return herb.GetVisual() && herb.Widget()->hasFocus(); }, lookUpPromisedMs()))
        << "no entry box on the herb tile";
    typeText(name);
    AdvancedGridEx& list = p.prescription.herbPickerGrid;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return list.GetVisual() && GridInspector::RowCount(list) > 1 && GridInspector::CurrentRow(list) == 1
                   && GridInspector::ElementText(list, 1, 1, 0) == Text(name);
        },
        lookUpPromisedMs()))
        << name << " is not picked in its list";
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.consultation.herbCellElement == 1 && herb.Widget()->hasFocus(); },
                                lookUpPromisedMs()))
        << name << " was not taken";
    typeKeys(dose);
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.consultation.herbCellElement == 0; }, lookUpPromisedMs()))
        << "the dose of " << name << " was not taken";
}

Json::Value OutpatientScreenFixture::saveAndLeave(const char* number)
{
    const size_t saves = clinic->Received("outpatient_1009").size();
    // Set up before the click, so that it is ready when the click brings up the box.
    BoxAnswerer confirm(*this, "确认");
    clickAt(onScreen("按钮EX_门诊_保存退出接诊").center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return clinic->Received("outpatient_1009").size() > saves; }, lookUpPromisedMs()))
        << "no save came";
    EXPECT_EQ(confirm.Texts().size(), 1u);
    const std::vector<Json::Value> received = clinic->Received("outpatient_1009");
    // EXPECT lets the function run on after a failure. Without this check back() would hand out an
    // earlier save as the new one, or be called on an empty list.
    if (received.size() <= saves) {
        return Json::Value();
    }
    EXPECT_EQ(TextMember(received.back(), "medical_record_number"), number);
    return received.back();
}

void OutpatientScreenFixture::finishByClicks(const char* number)
{
    OutpatientPage& p = page();
    clickAt(onScreen("按钮EX_门诊_完成接诊").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.finishConfirmBox.GetVisual(); }, lookUpPromisedMs()))
        << "no confirmation";
    clickAt(onScreen("按钮EX_门诊_提示框_确认完成接诊").center());
    // The visit's status is waited for first and the stamp on the page second, so both have
    // changed when a test goes on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return visitStatus(number) == "待收"; }, lookUpPromisedMs()))
        << number << " not finished";
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.awaitingPaymentStamp.GetVisual(); }, lookUpPromisedMs()));
}

std::vector<Json::Value> OutpatientScreenFixture::sentFor(const char* number) const
{
    std::vector<Json::Value> sent;
    // All outpatient_1009 requests come before the outpatient_1007 ones, so the result is not in
    // the order of arrival across the two types.
    for (const char* type : {"outpatient_1009", "outpatient_1007"}) {
        for (const Json::Value& request : clinic->Received(type)) {
            if (TextMember(request, "medical_record_number") == number) {
                sent.push_back(request);
            }
        }
    }
    return sent;
}

bool OutpatientScreenFixture::gridHolds(const AdvancedGridEx& grid, const char* part)
{
    // Starts at row 0, so a match in a header caption counts too.
    for (int row = 0; row < GridInspector::RowCount(grid); ++row) {
        for (int column = 0; column < GridInspector::ColumnCount(grid); ++column) {
            for (int element = 0; element < GridInspector::ElementCount(grid, column); ++element) {
                if (GridInspector::ElementText(grid, row, column, element).Contains(Text(part))) {
                    return true;
                }
            }
        }
    }
    return false;
}

Text OutpatientScreenFixture::moduleText(const char* caption) const
{
    const AdvancedGridEx& modules = page().form.recordModuleGrid;
    for (int row = 0; row < GridInspector::RowCount(modules); ++row) {
        if (GridInspector::ElementText(modules, row, 0, 0) == Text(caption)) {
            return GridInspector::ElementText(modules, row, 1, 0);
        }
    }
    // An unknown caption and a module without text both give an empty Text.
    return Text();
}

// A single look without waiting, so a test puts it inside a wait of its own. It goes by
// loadedRecordNumber, whereas openVisit goes by currentRecordNumber.
bool OutpatientScreenFixture::recordShown(const char* number) const
{
    const OutpatientPage& p = page();
    return p.consultation.loadedRecordNumber == Text(number) && p.inConsultationStamp.GetVisual()
           && !p.scrollRelayPanel.GetVisual() && GridInspector::RowCount(p.form.recordModuleGrid) > 0;
}

bool OutpatientScreenFixture::noticeShows(const std::string& text) const
{
    // The transparency must stand at 255, so a panel that is visible but has another value does
    // not count even if its text is already right.
    return window->noticePanelOutpatient.GetVisual() && window->noticePanelOutpatient.GetTransparency() == 255
           && shown("标签EX_195") == text;
}

void OutpatientScreenFixture::waitForTheListAgain()
{
    clickPage(1);
    // The list must hold no lock before a test reads where its rows are drawn.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page().waitingListGrid.LockCount() == 0; }, lookUpPromisedMs()));
}
