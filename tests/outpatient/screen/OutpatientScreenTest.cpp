/*
 * Shows an outpatient visit and checks it both by the values of its controls and by counting
 * pixels in pictures of the screen. The first test writes the visit straight into the page's state
 * and lets the page draw it. The other two drive the page by navigation, clicks and typing and
 * play the server themselves, waiting for a request before sending its reply; a frame count taken
 * before an action marks which requests came after it. Saved pictures are written before their
 * check is asserted, so a failed run leaves them too.
 */
#include "common/exui/ElementHost.h"
#include "common/exui/ExuiOperations.h"
#include "common/exui/GridInspector.h"
#include "core/AppGlobals.h"
#include "outpatient/OutpatientPage.h"
#include "shell/MainWindow.h"
#include "support/screen/ScreenShots.h"
#include "support/screen/ScreenWindowFixture.h"
#include "support/ui/PageOf.h"

#include <QAbstractAnimation>
#include <QColor>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>
#include <optional>
#include <string>

// The outpatient page with a visit filled in, as a doctor sees it: the waiting list on the left, the form in
// the middle (patient, record modules, fee items, herb tiles with their doses and methods, usage, advice) and
// the history column on the right.

namespace {

using ScreenShots::CountPixels;

// Green separates magenta from light backgrounds: (255, 0, 255) passes, white (255, 255, 255)
// fails on green, and black text fails on red. The margins leave room for edges that are blended
// with the background.
bool magenta(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) < 110 && qBlue(pixel) > 200;
}

class OutpatientScreen : public ScreenWindowFixture
{
protected:
    OutpatientPage& page() { return PageOf<OutpatientPage>(*window); }

    void fillRecordModules()
    {
        AdvancedGridEx& grid = page().form.recordModuleGrid;
        // Updates stay locked until the rows are in; the UnlockUpdate below must be reached on
        // every path, so nothing in between may return early.
        grid.LockUpdate();
        // The old columns and rows go first, because the code below addresses the new columns as 0
        // and 1 and sizes the grid for its own four rows.
        grid.DeleteColumn(-1, 0);
        grid.DeleteItem(-1, 0);
        const int32_t width = grid.GetWidth();
        for (int32_t c = 0; c < 2; ++c) {
            // The two columns share the full width: a grid 600 wide gets 99 for the module's name
            // and 501 for its text.
            grid.InsertColumn(-1, 1, c == 0 ? 99 : width - 99);
            ControlInsertElement(grid, c, -1, 1);
            ControlSetElementAttribute_Text(grid, c, 0, 10, 0, c == 0 ? 89 : width - 110, 45, fontYaHei16, 1);
        }
        const char* modules[][2] = {{"主诉", "头痛三天，恶寒发热，"},
                                    {"望闻问切", "舌淡红，苔薄白，脉浮紧，"},
                                    {"诊断", "感冒（风寒束表证）"},
                                    {"治法", "辛温解表"}};
        for (const auto& m : modules) {
            // The returned index places both cells in the row just added.
            const int32_t r = grid.InsertItem(-1, 1, 0, 45);
            ControlSetElementData_Text(grid, kCellElement, r, 0, 0, 0, 0, 0, Text(m[0]), 0xFF606060u);
            ControlSetElementData_Text(grid, kCellElement, r, 1, 0, 0, 0, 0, Text(m[1]), 0xFF000000u);
        }
        grid.UnlockUpdate();
        // Four rows of 45 make 180, and the surrounding area gets 50 more, 230. The 4 is written
        // out, so a module added to the array above needs it changed in both lines.
        grid.SetHeight(4 * 45);
        page().form.recordArea.SetHeight(4 * 45 + 50);
    }

    // Puts a complete visit on the page without any reply from the server. The form is reset
    // before it is filled, and each list of lines is stored in the consultation before the call
    // that turns it into rows.
    void openFilledVisit()
    {
        start();
        logIn();
        SetAttribute_TabPanelEx(window->pageContainer, TabPanelEx::kCurrentPage, 1);
        OutpatientPage& p = page();
        p.LayoutOutpatientPage();
        p.ResetConsultationForm();
        p.consultation.currentRecordNumber = Text("MR20261214001");
        // Hidden by hand, since the label would otherwise cover the column whose pixels the test
        // counts.
        p.outpatientHintLabel.SetVisual(false);
        p.form.patientNameBox.SetAttribute(EditBoxEx::kText, Text("张秀英"));
        p.form.patientAgeBox.SetAttribute(EditBoxEx::kText, Text("58"));
        p.form.patientPhoneBox.SetAttribute(EditBoxEx::kText, Text("13805710321"));
        p.form.patientGenderCombo.SetAttribute(ComboBoxEx::kChosenIndex, 1);
        p.form.doctorCombo.SetAttribute(ComboBoxEx::kText, Text("沈济仁"));
        fillRecordModules();
        // Key "2" is the quantity and "4" the unit price: 1 × 30 + 2 × 45 = 120, the part of the
        // visit's total that does not come from herbs.
        p.consultation.itemLines = {Text(R"({"1":"医生挂号费","2":"1","3":"次","4":"30","5":"-","6":""})"),
                                    Text(R"({"1":"针灸治疗","2":"2","3":"次","4":"45","5":"充值","6":""})")};
        p.fees.FillItemGridFromRecord();
        // One dose costs 1.80 + 3.00 + 1.20 + 3.00 + 0.30 + 3.60 = 12.90, price times quantity in
        // the order listed. The last herb is marked 自备 and its 3.60 still counts. Three of the six
        // carry a method, which gives the test its magenta text to look for.
        p.consultation.herbLines = {
            Text(R"({"ID":"H0001","price_per_unit":"0.12","qty":"15","sale_unit":"克","tcmname":"黄芪","tisane":""})"),
            Text(
                R"({"ID":"H0002","price_per_unit":"0.30","qty":"10","sale_unit":"克","tcmname":"麻黄","tisane":"先煎"})"),
            Text(R"({"ID":"H0003","price_per_unit":"0.20","qty":"6","sale_unit":"克","tcmname":"桂枝","tisane":""})"),
            Text(
                R"({"ID":"H0004","price_per_unit":"0.50","qty":"6","sale_unit":"克","tcmname":"杏仁","tisane":"后下"})"),
            Text(R"({"ID":"H0005","price_per_unit":"0.10","qty":"3","sale_unit":"克","tcmname":"甘草","tisane":""})"),
            Text(
                R"({"ID":"H0006","price_per_unit":"0.40","qty":"9","sale_unit":"克","tcmname":"生姜","tisane":"自备"})")};
        // The dose count multiplies the price of one dose: 7 × 12.90 = 90.30.
        p.prescription.doseCountEdit.SetAttribute(EditBoxEx::kText, Text("7"));
        p.prescription.AddHerbRows();
        p.form.adviceCombo.SetAttribute(ComboBoxEx::kText, Text("注意休息、减少疲劳，避免剧烈运动"));
        // Laid out a second time because the record modules, items and herbs have changed what the
        // form has to hold since the first layout.
        p.LayoutOutpatientPage();
    }
};

TEST_F(OutpatientScreen, AFilledVisitShowsItsTilesItemsAndTotals)
{
    openFilledVisit();
    shot("top");
    // The form scrolls down to its prescription.
    OutpatientPage& p = page();
    // The target is 200 above the prescription's own top, so some of the form before it stays in
    // view.
    p.outpatientScrollBox.SendMessage(
        ScrollLayoutBoxEx::kMessageScroll, 0, p.prescription.prescriptionArea.GetTop() - 200, 0, 1);
    // Read after the scroll, since the pixel checks need the place where the tiles lie on the
    // screen now.
    const QRect tiles = onScreen("高级表格EX_门诊_中药处方");
    QImage picture;
    // The decoction methods are drawn in magenta in the tiles of the first row.
    const bool shown = ScreenShots::WaitUntilShown(
        [&](const QImage& shown) {
            // Only a strip 60 high from the top of the tiles is counted, so methods drawn in lower
            // rows cannot satisfy the check.
            return CountPixels(shown, QRect(tiles.left(), tiles.top(), tiles.width(), 60), magenta) > 20;
        },
        10000,
        &picture);
    ScreenShots::Save(picture, "OutpatientScreen-filled");
    ASSERT_TRUE(shown);
    // The hint no longer covers the middle column: the tiles' names are drawn there.
    EXPECT_GT(CountPixels(picture, QRect(tiles.left(), tiles.top(), tiles.width() / 5, 50), ScreenShots::Dark), 30);
    // The charge box shows the items and the seven doses of the herbs: 120 + 7 × 12.90.
    EXPECT_EQ(p.consultationTotalBox.GetAttribute(EditBoxEx::kText).ToText(), Text("210.30"));
    // The label carries the herbs alone, 90.30 without the 120 of fees, and has two spaces after
    // the currency sign.
    EXPECT_EQ(p.prescription.prescriptionTotalLabel.GetAttribute(LabelEx::kText).ToText(), Text("¥  90.30 元"));
}

} // namespace

namespace {

// The day's waiting list with a visit open: the list reply and the record as the server sends them.
class WaitingListScreen : public ScreenWindowFixture
{
protected:
    OutpatientPage& page() { return PageOf<OutpatientPage>(*window); }
};

// Returns UTF-8 bytes instead of Text because the callers join several visits with "|" before
// putting them into one reply.
std::string visitJson(const char* number, const char* name, const char* gender, const char* doctor, const char* status)
{
    JsonObject visit;
    visit.SetString("medical_record_number", Text(number));
    // The patient's id is derived from the record number, M5 giving PM5, so each visit in a list
    // belongs to a different patient.
    visit.SetString("patient_id", Text("P") + Text(number));
    visit.SetString("name", Text(name));
    visit.SetString("gender", Text(gender));
    visit.SetString("age", Text("45"));
    visit.SetString("phone_number", Text("13805710321"));
    visit.SetString("doctor", Text(doctor));
    visit.SetString("time_appointment", Text("2026-12-17 09:10:00"));
    visit.SetString("reception_status_data", Text(status));
    return visit.ToUtf8();
}

TEST_F(WaitingListScreen, TheDaysListWithAVisitOpen)
{
    start();
    logIn();
    // Counted before the navigation, so that a frame sent earlier cannot be taken for the request
    // this step has to cause.
    const size_t before = server.FrameCount();
    ControlEventArgs nav;
    nav.values[0] = 1;
    window->ServeControlEvent(ControlEventKind::ToolBarButtonSelected, &window->mainNavBar, nav);
    ASSERT_TRUE(waitForRequest("outpatient_1001", before).has_value());
    // The rows differ where the list has cases to handle: several payment and waiting states, a
    // visit with no doctor (M6), and an anonymous patient with gender -1 (M7).
    const std::string rows[] = {visitJson("M1", "张秀英", "1", "王若兰", "已发药"),
                                visitJson("M2", "李建国", "0", "沈济仁", "已收"),
                                visitJson("M3", "黄文斌", "0", "王若兰", "欠费"),
                                visitJson("M4", "吴俊杰", "0", "王若兰", "待收"),
                                visitJson("M5", "孙海涛", "0", "沈济仁", "待诊"),
                                visitJson("M6", "何秀珍", "1", "", "待诊"),
                                visitJson("M7", "匿名患者", "-1", "沈济仁", "待诊")};
    std::string data;
    for (const std::string& row : rows) {
        // The separator also follows the last visit. The wait below expects exactly seven rows, so
        // the empty piece after it must not become an eighth.
        data += row + "|";
    }
    JsonObject list;
    list.SetString("type", Text("outpatient_1001"));
    list.SetString("state", Text("1"));
    list.SetString("data", Text::FromUtf8(data));
    serverSends(list.ToUtf8());
    OutpatientPage& p = page();
    // The reply is handled asynchronously; the rows have to exist before a point inside one of
    // them can be looked up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.waitingListGrid.GetItemCount() == 7; }, lookUpPromisedMs()));

    const size_t picked = server.FrameCount();
    // The doctor clicks the row.
    const std::optional<QPoint> row = GridInspector::CellPoint(p.waitingListGrid, 4, 0);
    ASSERT_TRUE(row.has_value());
    QTest::mouseClick(GridInspector::MouseTarget(p.waitingListGrid), Qt::LeftButton, Qt::NoModifier, *row);
    ASSERT_TRUE(waitForRequest("outpatient_1008", picked).has_value());
    JsonObject record;
    // Five names, each ended by "-", must give five module rows. 辨证 has no value in this record
    // and still counts as one.
    record.SetString("module_list", Text("发病日期-主诉-望闻问切-辨证-诊断-"));
    record.SetString("onset_date", Text("2026-12-14"));
    record.SetString("chief_complaint", Text("头痛三天，恶寒发热，"));
    record.SetString("look", Text("舌淡红，苔薄白，//脉浮紧，"));
    record.SetString("diagnosis", Text("感冒（风寒束表证）"));
    // Fee items end with "|" while the herbs below end with "//"; the two lists do not share a
    // separator.
    record.SetString("project_1", Text(R"({"1":"医生挂号费","2":"1","3":"次","4":"30","5":"-","6":""}|)"));
    record.SetString(
        "project_2",
        Text(
            R"({"ID":"H0001","price_per_unit":"0.12","qty":"15","sale_unit":"克","tcmname":"黄芪","tisane":""}//)"
            R"({"ID":"H0002","price_per_unit":"0.30","qty":"10","sale_unit":"克","tcmname":"麻黄","tisane":"先煎"}//)"));
    // One dose costs 0.12 × 15 + 0.30 × 10 = 4.80, so three cost 14.40. With the fee of 30 that
    // makes 44.40, the charge_amount sent below.
    record.SetString("project_2_number", Text("3"));
    record.SetString("project_2_med_instr",
                     Text(R"({"1":"1日1剂","2":"1日3次","3":"每次100ml","4":"饭前服用","5":"注意休息"})"));
    record.SetString("amount_details", Text(R"({"charge_amount":"44.40"})"));
    JsonObject load;
    load.SetString("type", Text("outpatient_1008"));
    load.SetString("state", Text("1"));
    load.SetString("data", record.ToText());
    serverSends(load.ToUtf8());
    // The stamp appearing is the sign that the record's reply has been taken in; the values
    // checked further down are not read before it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.inConsultationStamp.GetVisual(); }, lookUpPromisedMs()));
    // A fixed wait that keeps the event loop running, so that drawing which follows the stamp
    // still gets into the picture.
    QTest::qWait(1500);
    shot("open");
    // The test sends no second list, so the page itself must have changed the row from 待诊 to 正在接诊.
    EXPECT_EQ(GridInspector::ElementText(p.waitingListGrid, 4, 0, 3), Text("正在接诊"));
    EXPECT_EQ(p.form.recordModuleGrid.GetItemCount(), 5);
    // Three doses of 4.80 and the 30.00 fee: the prescription's label and the visit's total agree.
    EXPECT_EQ(p.prescription.prescriptionTotalLabel.GetAttribute(LabelEx::kText).ToText(), Text("¥  14.40 元"));
    EXPECT_EQ(p.consultationTotalBox.GetAttribute(EditBoxEx::kText).ToText(), Text("44.40"));

    // Typing a herb's first character drops its pick list with stock and expiry under the entry.
    const size_t searched = server.FrameCount();
    type("编辑框EX_门诊_输入_中药处方", "黄");
    ASSERT_TRUE(waitForRequest("outpatient_1002", searched).has_value());
    // "data" is again a string holding JSON objects, each ended by "|". The raw literals keep the
    // backslashes, so the inner quotes arrive escaped and the outer object stays valid.
    serverSends(R"({"type":"outpatient_1002","state":"1","data":")"
                R"({\"herbid\":\"H0001\",\"name\":\"黄芪\",\"sale_price\":\"0.12\",\"sale_unit\":\"克\",)"
                R"(\"stock_quantity\":\"5000\",\"origin\":\"甘肃\",\"expiration_date\":\"1893456000\"}|)"
                R"({\"herbid\":\"H0003\",\"name\":\"黄芩\",\"sale_price\":\"0.20\",\"sale_unit\":\"克\",)"
                R"(\"stock_quantity\":\"1200\",\"origin\":\"河北\",\"expiration_date\":\"1924992000\"}|"})");
    // Two herbs are sent and three rows expected: the grid's count includes one row besides the
    // matches.
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.prescription.herbPickerGrid.GetItemCount() == 3; }, lookUpPromisedMs()));
    ASSERT_TRUE(p.prescription.herbPickerGrid.GetVisual());
    // Only the full-height screen shows the prescription without scrolling; smaller ones keep the picture.
    if (screenH < 1080) {
        shot("herb-pick-list");
        return;
    }
    const QRect pickList = onScreen("高级表格EX_门诊_搜索药品表");
    QImage picture;
    // Being visible does not prove that the list was painted, so dark pixels are counted where it
    // lies on the screen.
    const bool shown = ScreenShots::WaitUntilShown(
        [&](const QImage& screen) { return ScreenShots::CountPixels(screen, pickList, ScreenShots::Dark) > 100; },
        10000,
        &picture);
    ScreenShots::Save(picture, "OutpatientScreen-herb-pick-list");
    ASSERT_TRUE(shown);
}

} // namespace

namespace {

// Pixels of `area` that differ between two pictures of the screen by more than a little.
int differingPixels(const QImage& a, const QImage& b, const QRect& area)
{
    // The area must lie inside both pictures, since each of its pixels is read from both. QRect's
    // bottom and right are the last row and column within it, hence the <=: an area of 80 by 30
    // compares 2400 pixels. An empty area gives 0.
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!ScreenShots::Near(a.pixel(x, y), b.pixel(x, y), 16)) {
                ++count;
            }
        }
    }
    return count;
}

TEST_F(WaitingListScreen, TheListIsDrawnWhileItsRefreshIsAwaited)
{
    start();
    logIn();
    // 门诊 is chosen at once, while the frame still makes its nudge after the log-in.
    QWidget* frame = window->mainFrame.Widget();
    auto* nudges = frame->findChild<QAbstractAnimation*>();
    // A failure here is recorded without ending the test, so nudges may be null from now on; the
    // wait for the animation's end allows for that.
    EXPECT_TRUE(nudges != nullptr && nudges->state() == QAbstractAnimation::Running);
    size_t before = server.FrameCount();
    clickPage(1);
    ASSERT_TRUE(waitForRequest("outpatient_1001", before).has_value());
    JsonObject list;
    list.SetString("type", Text("outpatient_1001"));
    list.SetString("state", Text("1"));
    list.SetString("data",
                   Text::FromUtf8(visitJson("M1", "张秀英", "1", "王若兰", "已收") + "|"
                                  + visitJson("M2", "李建国", "0", "沈济仁", "待诊") + "|"
                                  + visitJson("M3", "黄文斌", "0", "王若兰", "待诊") + "|"));
    serverSends(list.ToUtf8());
    OutpatientPage& p = page();
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.waitingListGrid.GetItemCount() == 3; }, lookUpPromisedMs()));
    // The refresh holds a lock on the list while its answer is awaited. It has to be released
    // first, or the reference picture would show a list still waiting.
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.waitingListGrid.LockCount() == 0; }, lookUpPromisedMs()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return nudges == nullptr || nudges->state() != QAbstractAnimation::Running; },
                                lookUpPromisedMs()));
    // Each row's name is drawn where the row lies, once the nudge is over.
    const auto rowDrawn = [&](const QImage& screen, int row) {
        // No point is found when the row has no cell to show; returning false lets the caller try
        // again with its next picture.
        const std::optional<QPoint> at = GridInspector::CellPoint(p.waitingListGrid, row, 0);
        if (!at) {
            return false;
        }
        // The point is relative to the grid's widget, while the picture is of the whole screen.
        const QPoint centre = GridInspector::MouseTarget(p.waitingListGrid)->mapToGlobal(*at);
        // A box 30 high around the middle of the cell: a centre at y = 300 covers 285 to 314. It
        // starts just inside the grid's left edge, where the name is drawn.
        const QRect name(onScreen("高级表格Ex_门诊_待诊表").left() + 2, centre.y() - 15, 80, 30);
        return ScreenShots::CountPixels(screen, name, ScreenShots::Dark) > 30;
    };
    QImage first;
    // All three rows must be drawn in the same picture, so one painted row cannot stand for the
    // others.
    const bool rowsDrawn = ScreenShots::WaitUntilShown(
        [&](const QImage& screen) { return rowDrawn(screen, 0) && rowDrawn(screen, 1) && rowDrawn(screen, 2); },
        5000,
        &first);
    ScreenShots::Save(first, sizeName() + "-WaitingListScreen-after-log-in");
    ASSERT_TRUE(rowsDrawn);

    // Clipped to the screen because differingPixels reads each pixel of the area, and a part
    // beyond the edge has none in the picture.
    const QRect grid = onScreen("高级表格Ex_门诊_待诊表").intersected(QRect(0, 0, screenW, screenH));
    QImage drawn;
    // This picture of the answered list is the reference for both comparisons below.
    ASSERT_TRUE(ScreenShots::WaitUntilShown(
        [&](const QImage& screen) { return ScreenShots::CountPixels(screen, grid, ScreenShots::Dark) > 200; },
        10000,
        &drawn));

    // To the home page and straight back: the list's refresh is asked for and not yet answered (the server is
    // busy), and the list is drawn as it stands meanwhile, not left with the home page's pixels.
    clickPage(0);
    // The page must really have changed before the home picture is taken, otherwise it could still
    // show the list.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window->pageContainer.GetAttribute(TabPanelEx::kCurrentPage).ToInt() == 0; }, lookUpPromisedMs()));
    // The home page draws something else where the list lies.
    QImage home;
    ASSERT_TRUE(ScreenShots::WaitUntilShown(
        [&](const QImage& screen) { return differingPixels(screen, drawn, grid) > 500; }, 10000, &home));
    // Measures how far the home page is from the list, as the scale for the last check. Being over
    // 500, it leaves a limit of at least 25 pixels after the division by 20.
    const int homeDiffers = differingPixels(home, drawn, grid);
    before = server.FrameCount();
    clickPage(1);
    ASSERT_TRUE(waitForRequest("outpatient_1001", before).has_value());
    // The request is out and the test sends no answer, so the lock of the refresh is still held
    // while the list is looked at.
    EXPECT_EQ(p.waitingListGrid.LockCount(), 1);
    QImage waiting;
    // The list counts as drawn when less than a twentieth of the home page's difference remains:
    // if home differed in 40000 pixels, fewer than 2000 may differ now. Home page pixels left in
    // place would stay near the full number.
    const bool listShown = ScreenShots::WaitUntilShown(
        [&](const QImage& screen) { return differingPixels(screen, drawn, grid) < homeDiffers / 20; }, 5000, &waiting);
    ScreenShots::Save(waiting, sizeName() + "-WaitingListScreen-awaiting-refresh");
    EXPECT_TRUE(listShown) << differingPixels(waiting, drawn, grid) << " pixels differ";
}

} // namespace
