#include "common/exui/ElementPainter.h"
#include "common/exui/GridInspector.h"
#include "common/exui/Notification.h"
#include "outpatient/OutpatientPage.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/clinic/ClinicState.h"
#include "support/screen/OutpatientScreenFixture.h"
#include "support/screen/ScreenShots.h"
#include "support/ui/ExuiTestDriver.h"
#include "support/ui/PageOf.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>

// The consultation form in a doctor's hands, on the real screen by clicks and keys: fee items added one after
// another, the wheel over the form's combo boxes, a second visit opened after a scrolled first one, where the
// keyboard goes after a pick, a closed symptom panel or a refused herb, and the action bar's stamp.

namespace {

using ScreenShots::CountPixels;

// The grey of the grid's rule lines.
bool ruleLine(QRgb pixel)
{
    return ScreenShots::Near(pixel, qRgb(0xE4, 0xE4, 0xE4), 10);
}

// Text as typed: darker than the grey of a box's placeholder.
bool ink(QRgb pixel)
{
    return qGray(pixel) < 100;
}

// How many pixels of two pictures of one size differ clearly.
int differentPixels(const QImage& a, const QImage& b)
{
    int count = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            count += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 48 ? 1 : 0;
        }
    }
    return count;
}

// What a scroll bar is drawn in: greys between the white of a cell and the dark of a text, of no hue.
bool barGrey(QRgb pixel)
{
    const int grey = qGray(pixel);
    return grey > 120 && grey < 248 && std::abs(qRed(pixel) - qBlue(pixel)) < 12
           && std::abs(qGreen(pixel) - qBlue(pixel)) < 12;
}

class ConsultationFormScreen : public OutpatientScreenFixture
{
protected:
    static QRect drawn(const ExuiControl& control)
    {
        const QWidget* w = control.Widget();
        return {w->mapToGlobal(QPoint(0, 0)), w->size()};
    }

    QPoint elementOnScreen(AdvancedGridEx& grid, int row, int column, int element)
    {
        const std::optional<QPoint> at = GridInspector::ElementPoint(grid, row, column, element);
        EXPECT_TRUE(at.has_value()) << "element " << row << "," << column << "," << element << " is not drawn";
        return at ? GridInspector::MouseTarget(grid)->mapToGlobal(*at) : QPoint();
    }

    // Clicks the fee grid's row `row` where its name is drawn and waits for the entry box there.
    void clickItemRow(int row)
    {
        OutpatientPage& p = page();
        scrollFormTo([&] { return QRect(cellOnScreen(p.fees.itemGrid, row, 1), QSize(1, 1)); });
        clickAt(cellOnScreen(p.fees.itemGrid, row, 1));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return p.fees.itemEntryEdit.GetVisual() && p.fees.itemEntryEdit.Widget()->hasFocus(); },
            lookUpPromisedMs()))
            << "the click on row " << row << " did not open its entry box";
    }

    // Types the search into whatever has the focus, waits for the pick list and takes its first row with Enter.
    void searchAndTake(const char* search, int rowsBefore)
    {
        OutpatientPage& p = page();
        feeSearchShown(search);
        ASSERT_FALSE(HasFatalFailure());
        AdvancedGridEx& list = p.fees.itemPickerGrid;
        // The list's close cross leaves its last heading readable.
        const std::optional<QRect> heading = GridInspector::ElementTextRect(list, 0, 5, 0);
        ASSERT_TRUE(heading.has_value());
        const QRect headingOnScreen(GridInspector::MouseTarget(list)->mapToGlobal(heading->topLeft()), heading->size());
        EXPECT_FALSE(onScreen("图片框EX_门诊_关闭_搜索诊疗项目表").intersects(headingOnScreen))
            << "the close cross lies on " << GridInspector::ElementText(list, 0, 5, 0).ToUtf8();
        EXPECT_TRUE(QRect(QPoint(0, 0), GridInspector::MouseTarget(list)->size()).contains(*heading))
            << "the last heading is cut";
        if (rowsBefore == 2) {
            shot("pick-list");
        }
        pressKey(Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return GridInspector::RowCount(p.fees.itemGrid) == rowsBefore + 1; },
                                    lookUpPromisedMs()))
            << search << " added no row";
    }

    // What the fee grid shows on the screen: every row whole (each one's foot line drawn where it belongs, inside
    // the form's view) and no scroll bar along its right or bottom edge.
    void expectItemGridWhole(const std::string& when)
    {
        OutpatientPage& p = page();
        AdvancedGridEx& grid = p.fees.itemGrid;
        scrollFormTo([&] { return drawn(grid); });
        const QImage picture = shot(when);
        QRect area = drawn(grid);
        const int rows = GridInspector::RowCount(grid);
        ASSERT_LE(area.top() + rows * FeeItemPart::kRowHeight, formView().bottom()) << when << ": rows below the view";
        // The header row's foot and the last row's, drawn where they belong: the rows are neither scrolled nor cut.
        // Read in the columns 数量 to 状态, where neither the entry box nor a text reaches a row's foot.
        const int left = area.left() + GridInspector::ColumnWidth(grid, 0) + GridInspector::ColumnWidth(grid, 1) + 4;
        int width = -8;
        for (int column = 2; column <= 5; ++column) {
            width += GridInspector::ColumnWidth(grid, column);
        }
        for (const int row : {0, rows - 1}) {
            const int foot = area.top() + (row + 1) * FeeItemPart::kRowHeight - 1;
            EXPECT_GT(CountPixels(picture, QRect(left, foot, width, 1), ruleLine), width * 9 / 10)
                << when << ": row " << row << " is not drawn whole";
        }
        area = area.intersected(formView());
        const QRect rightEdge(area.right() - 10, area.top() + 2, 8, area.height() - 4);
        const QRect bottomEdge(area.left() + 2, area.bottom() - 10, area.width() - 4, 8);
        EXPECT_LT(CountPixels(picture, rightEdge, barGrey), rightEdge.width() * rightEdge.height() / 4)
            << when << ": a scroll bar is drawn at the grid's right";
        EXPECT_LT(CountPixels(picture, bottomEdge, barGrey), bottomEdge.width() * bottomEdge.height() / 4)
            << when << ": a scroll bar is drawn at the grid's foot";
    }
};

TEST_F(ConsultationFormScreen, FeeItemsAddedOneAfterAnotherShowWholeAndTheNextRowTakesTheKeys)
{
    openHerVisit();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();
    AdvancedGridEx& items = p.fees.itemGrid;
    expectItemGridWhole("empty");

    const char* searches[] = {"挂号", "针灸", "推拿"};
    for (int i = 0; i < 3; ++i) {
        const int entry = i + 1;
        clickItemRow(entry);
        ASSERT_FALSE(HasFatalFailure());
        searchAndTake(searches[i], entry + 1);
        ASSERT_FALSE(HasFatalFailure());
        expectItemGridWhole("item-" + std::to_string(entry));
    }
    EXPECT_EQ(GridInspector::ElementText(items, 1, 1, 0).ToUtf8(), "医生挂号费");
    EXPECT_EQ(GridInspector::ElementText(items, 2, 1, 0).ToUtf8(), "针灸");
    EXPECT_EQ(GridInspector::ElementText(items, 3, 1, 0).ToUtf8(), "推拿");

    // After the pick the next empty row has the keys: typing, with no click, searches there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.fees.itemEntryEdit.Widget()->hasFocus(); }, lookUpPromisedMs()))
        << "the keys went elsewhere after the pick";
    searchAndTake("拔罐", 5);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(GridInspector::ElementText(items, 4, 1, 0).ToUtf8(), "拔罐");
    EXPECT_TRUE(p.waitingSearchBox.GetAttribute(EditBoxEx::kText).ToText().IsEmpty());
    expectItemGridWhole("four-items");
}

// After a pick the next empty row has the keys; an Enter there with nothing typed charges nothing more.
TEST_F(ConsultationFormScreen, AStrayEnterOnTheNextEmptyFeeRowChargesNothing)
{
    openHerVisit();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();
    AdvancedGridEx& items = p.fees.itemGrid;
    clickItemRow(1);
    ASSERT_FALSE(HasFatalFailure());
    // 挂号 lists the two doctors' fees; Down and Enter take the one of 20.00.
    typeText("挂号");
    AdvancedGridEx& list = p.fees.itemPickerGrid;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return list.GetVisual() && GridInspector::RowCount(list) == 3 && GridInspector::CurrentRow(list) == 1; },
        lookUpPromisedMs()));
    pressKey(Qt::Key_Down);
    ASSERT_EQ(GridInspector::ElementText(list, 2, 0, 0).ToUtf8(), "医生挂号费");
    ASSERT_EQ(GridInspector::ElementText(list, 2, 1, 0).ToUtf8(), "20.00");
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return GridInspector::RowCount(items) == 3; }, lookUpPromisedMs()));
    ASSERT_EQ(GridInspector::ElementText(items, 1, 1, 0).ToUtf8(), "医生挂号费");
    const std::string total = p.consultationTotalBox.GetAttribute(EditBoxEx::kText).ToText().ToUtf8();
    EXPECT_EQ(total, "20.00");
    EditBoxEx& entry = p.fees.itemEntryEdit;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return entry.Widget()->hasFocus() && p.consultation.itemCellRow == 2 && !p.fees.itemPickerGrid.GetVisual();
        },
        lookUpPromisedMs()));

    pressKey(Qt::Key_Return);
    pressKey(Qt::Key_Return);
    EXPECT_EQ(GridInspector::RowCount(items), 3) << "the stray Enter added a row";
    EXPECT_EQ(GridInspector::ElementText(items, 2, 1, 0).ToUtf8(), "");
    EXPECT_EQ(p.consultationTotalBox.GetAttribute(EditBoxEx::kText).ToText().ToUtf8(), total);
    // The row still takes what the doctor types next.
    EXPECT_TRUE(entry.Widget()->hasFocus());
    shot("fee-stray-enter");
    searchAndTake("针灸", 3);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(GridInspector::ElementText(items, 2, 1, 0).ToUtf8(), "针灸");
    EXPECT_EQ(GridInspector::ElementText(items, 1, 1, 0).ToUtf8(), "医生挂号费");
}

// A herb taken and its dose entered, the box waits on the next tile for a name; an Enter there with nothing typed
// takes no herb again, tells of no duplicate and leaves the keys in the box.
TEST_F(ConsultationFormScreen, AStrayEnterOnTheNextHerbTileTakesNothing)
{
    openHerVisit();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();
    AdvancedGridEx& tiles = p.prescription.prescriptionGrid;
    scrollFormTo([&] { return drawn(tiles); });
    const size_t before = p.consultation.herbLines.size();
    addHerb("黄芪", "30");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(p.consultation.herbLines.size(), before + 1);
    EditBoxEx& herb = p.prescription.herbEntryEdit;
    AdvancedGridEx& list = p.prescription.herbPickerGrid;
    ASSERT_TRUE(herb.GetVisual());
    ASSERT_TRUE(herb.GetAttribute(EditBoxEx::kText).ToText().IsEmpty());

    pressKey(Qt::Key_Return);
    // What is typed next reaches the box (the queued key of a list pick would have been served before it).
    typeText("当归");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return list.GetVisual() && GridInspector::CurrentRow(list) == 1; }, lookUpPromisedMs()))
        << "the keys went elsewhere after the stray Enter";
    EXPECT_EQ(herb.GetAttribute(EditBoxEx::kText).ToText().ToUtf8(), "当归");
    EXPECT_EQ(p.consultation.herbLines.size(), before + 1);
    for (const Notification::Shown& shown : Notification::Open()) {
        EXPECT_FALSE(shown.text.Contains(Text("药材重复"))) << shown.text.ToUtf8();
    }
    shot("herb-stray-enter");
}

// The clinic's catalogue holds a herb without its ID: its row in the pick list is taken neither by Enter nor by a
// double click, the doctor is told, and the record saved carries no herb line of it.
TEST_F(ConsultationFormScreen, AHerbRowWithoutAnIdIsNotPrescribed)
{
    clinic->Change([](ClinicState& state) {
        Json::Value herb(Json::objectValue);
        herb["herbid"] = "";
        herb["name"] = "荆芥";
        herb["acronym"] = "JJ";
        herb["sale_unit"] = "g";
        herb["sale_price"] = "0.10";
        herb["stock_quantity"] = "500";
        herb["origin"] = "江苏";
        herb["expiration_date"] = "1843660800";
        state.Data().Root()["herbs"].append(herb);
    });
    openHerVisit();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();
    AdvancedGridEx& tiles = p.prescription.prescriptionGrid;
    scrollFormTo([&] { return drawn(tiles); });
    ASSERT_TRUE(p.consultation.herbLines.empty());
    clickAt(elementOnScreen(tiles, 0, 0, 0));
    EditBoxEx& herb = p.prescription.herbEntryEdit;
    ASSERT_TRUE(QTest::qWaitFor([&] { return herb.GetVisual() && herb.Widget()->hasFocus(); }, lookUpPromisedMs()));
    typeText("荆芥");
    AdvancedGridEx& list = p.prescription.herbPickerGrid;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return list.GetVisual() && GridInspector::RowCount(list) == 2 && GridInspector::CurrentRow(list) == 1
                   && GridInspector::ElementText(list, 1, 1, 0) == Text("荆芥");
        },
        lookUpPromisedMs()));
    ASSERT_TRUE(GridInspector::ElementText(list, 1, 0, 0).IsEmpty());

    const char* const refusal = "（荆芥）缺少药品ID，无法添加，请到库存核对该药品！";
    const auto told = [&] { return ExuiTestDriver::NoticesContaining(Text(refusal)) > 0; };
    pressKey(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor(told, lookUpPromisedMs())) << "Enter: no notice";
    EXPECT_TRUE(p.consultation.herbLines.empty()) << "Enter: " << p.consultation.herbLines[0].ToUtf8();
    EXPECT_EQ(p.consultation.herbCellElement, 0);
    EXPECT_EQ(GridInspector::ElementText(tiles, 0, 0, 0), Text("药名"));
    shot("herb-without-id");

    for (const Notification::Shown& open : Notification::Open()) {
        Notification::Close(open.handle);
    }
    ASSERT_TRUE(list.GetVisual());
    doubleClickAt(cellOnScreen(list, 1, 1));
    EXPECT_TRUE(QTest::qWaitFor(told, lookUpPromisedMs())) << "double click: no notice";
    EXPECT_TRUE(p.consultation.herbLines.empty()) << "double click: " << p.consultation.herbLines[0].ToUtf8();
    EXPECT_EQ(p.consultation.herbCellElement, 0);

    // 保存退出 saves the visit: no herb line goes with it.
    const Json::Value save = saveAndLeave("MZ20261217010");
    ASSERT_FALSE(HasFailure());
    const Json::Value record = ParseJsonObject(TextMember(save, "data")).value_or(Json::Value());
    EXPECT_EQ(TextMember(record, "project_2").find("荆芥"), std::string::npos) << TextMember(record, "project_2");
}

// A new visit: the patients of a phone number are listed under the number and Enter takes the one shown; an Enter
// again, the list gone, takes nothing more (the age the doctor then corrected stays).
TEST_F(ConsultationFormScreen, ThePatientsOfAPhoneNumberAreShownAndTakenWithEnterOnce)
{
    openOutpatientPage();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();
    clickAt(onScreen("按钮EX_门诊_左布局_接诊").center());
    int newVisit = -1;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (int row = 0; row < GridInspector::RowCount(p.waitingListGrid); ++row) {
                if (GridInspector::ElementText(p.waitingListGrid, row, 0, 0).Contains(Text("匿名"))) {
                    newVisit = row;
                }
            }
            return newVisit >= 0;
        },
        lookUpPromisedMs()));
    clickAt(cellOnScreen(p.waitingListGrid, newVisit, 0));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !p.consultation.currentRecordNumber.IsEmpty() && p.consultation.currentPatientId.IsEmpty()
                   && !p.scrollRelayPanel.GetVisual() && p.inConsultationStamp.GetVisual()
                   && GridInspector::RowCount(p.form.recordModuleGrid) > 0;
        },
        lookUpPromisedMs()));
    scrollFormTo([&] { return drawn(p.form.patientPhoneBox); });
    clickAt(drawn(p.form.patientPhoneBox).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.form.patientPhoneBox.Widget()->hasFocus(); }, lookUpPromisedMs()));
    typeKeys("1390");
    AdvancedGridEx& list = p.form.patientSearchGrid;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return list.GetVisual() && GridInspector::RowCount(list) == 2
                   && GridInspector::ElementText(list, 1, 1, 0) == Text("李建国");
        },
        lookUpPromisedMs()))
        << "no list under the number";
    // The list is drawn under the number, on the screen.
    const QRect shown = drawn(list);
    EXPECT_GE(shown.top(), drawn(p.form.patientPhoneBox).bottom());
    EXPECT_TRUE(workArea().contains(QRect(shown.topLeft(), QSize(shown.width(), 90))));
    shot("phone-pick-list");
    pressKey(Qt::Key_Return);
    EXPECT_EQ(p.consultation.currentPatientId, Text("P1002"));
    EXPECT_EQ(p.form.patientNameBox.GetAttribute(EditBoxEx::kText).ToText(), Text("李建国"));
    EXPECT_EQ(p.form.patientAgeBox.GetAttribute(EditBoxEx::kText).ToText(), Text("63"));
    EXPECT_FALSE(list.GetVisual());

    clickAt(drawn(p.form.patientAgeBox).center());
    pressKey(Qt::Key_A, Qt::ControlModifier);
    typeKeys("64");
    clickAt(drawn(p.form.patientPhoneBox).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.form.patientPhoneBox.Widget()->hasFocus(); }, lookUpPromisedMs()));
    pressKey(Qt::Key_Return);
    EXPECT_EQ(p.form.patientAgeBox.GetAttribute(EditBoxEx::kText).ToText(), Text("64"))
        << "the hidden list's patient was taken again";
    shot("phone-picked");
}

TEST_F(ConsultationFormScreen, TheWheelOverAUsageComboScrollsTheFormAndLeavesItsValue)
{
    openHerVisit();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();
    ComboBoxEx& usage = p.form.timesPerDayCombo;
    scrollFormTo([&] { return drawn(usage); });
    // The combo's text as drawn, without its frame and its arrow.
    const auto textArea = [](const QRect& combo) {
        return QRect(combo.left() + 4, combo.top() + 4, combo.width() - 28, combo.height() - 8);
    };
    const QRect before = drawn(usage);
    ASSERT_TRUE(formView().contains(before));
    const QImage shownBefore = ScreenShots::Grab().copy(textArea(before));
    ASSERT_GT(CountPixels(shownBefore, shownBefore.rect(), ScreenShots::Dark), 20);

    wheelAt(before.center(), 1);
    const QImage picture = shot("after-wheel");
    const QRect after = drawn(usage);
    EXPECT_LT(after.top(), before.top()) << "the form did not scroll";
    EXPECT_LE(differentPixels(shownBefore, picture.copy(textArea(after))), 6) << "the combo shows another value";
    EXPECT_EQ(usage.GetAttribute(ComboBoxEx::kText).ToText().ToUtf8(), "1日3次");
    EXPECT_FALSE(usage.Widget()->hasFocus());
}

// Where the day's list is longer than its column, its scroll bar takes the right side of the rows: each visit's
// status ("正在接诊", "已发药") still reads whole beside it.
TEST_F(ConsultationFormScreen, TheDaysListReadsWholeBesideItsScrollBar)
{
    openHerVisit();
    ASSERT_FALSE(HasFatalFailure());
    shot("waiting-list");
    for (const GridInspector::CutText& cut : GridInspector::CutTexts(page().waitingListGrid)) {
        ADD_FAILURE() << "row " << cut.row << " shows \"" << cut.text.ToUtf8() << "\" cut";
    }
}

TEST_F(ConsultationFormScreen, ASecondVisitOpensAtTheTopWithNoneOfTheFirstPatientsFields)
{
    openHerVisit();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();
    // The doctor notes the first patient's weight, ethnic group and work unit.
    const std::pair<EditBoxEx*, const char*> typed[] = {{&p.form.patientWeightBox, "63kg"},
                                                        {&p.form.patientNationalityBox, "汉族"},
                                                        {&p.form.patientEmergencyPhoneBox, "杭州丝绸厂"}};
    for (const auto& entry : typed) {
        EditBoxEx* box = entry.first;
        clickAt(drawn(*box).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->Widget()->hasFocus(); }, lookUpPromisedMs()));
        typeText(entry.second);
    }
    // Then scrolls down to the prescription.
    scrollFormTo([&] { return drawn(p.prescription.prescriptionArea); });
    ASSERT_LT(drawn(p.form.patientInfoGroup).top(), formView().top());

    openVisit(kLinWanqing, "MZ20261217011");
    ASSERT_FALSE(HasFatalFailure());
    const QImage picture = shot("second-visit");
    EXPECT_EQ(drawn(p.form.patientInfoGroup).top(), formView().top()) << "the visit did not open at the top";
    EXPECT_GT(CountPixels(picture, drawn(p.form.patientNameBox), ScreenShots::Dark), 20) << "no name drawn";
    for (const auto& [box, text] : typed) {
        EXPECT_TRUE(box->GetAttribute(EditBoxEx::kText).ToText().IsEmpty()) << text << " stayed in the form";
        const QRect inside = drawn(*box).adjusted(3, 3, -3, -3);
        EXPECT_LT(CountPixels(picture, inside, ink), 5) << text << " is still drawn";
    }
}

TEST_F(ConsultationFormScreen, TheKeysFollowTheModuleBeingWritten)
{
    openHerVisit();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();
    AdvancedGridEx& modules = p.form.recordModuleGrid;
    int complaint = -1;
    int pattern = -1;
    for (int row = 0; row < GridInspector::RowCount(modules); ++row) {
        const Text caption = GridInspector::ElementText(modules, row, 0, 0);
        complaint = caption == Text("主诉") ? row : complaint;
        pattern = caption == Text("辨证") ? row : pattern;
    }
    ASSERT_GE(complaint, 0);
    ASSERT_GE(pattern, 0);
    GroupBoxEx& panel = p.form.symptomPickPanel;
    const auto panelDrawn = [&] {
        const QRect area = drawn(panel);
        QWidget* at = QApplication::widgetAt(area.center());
        return panel.GetVisual() && at != nullptr && (at == panel.Widget() || panel.Widget()->isAncestorOf(at));
    };

    // 主诉 opens its symptom panel; 关闭 closes it and the keys go on into the module.
    scrollFormTo([&] { return QRect(cellOnScreen(modules, complaint, 1), QSize(1, 1)); });
    clickAt(cellOnScreen(modules, complaint, 1));
    ASSERT_TRUE(QTest::qWaitFor(panelDrawn, lookUpPromisedMs()));
    shot("symptom-panel");
    clickAt(onScreen("按钮Ex_门诊_关闭辅助输入").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panelDrawn(); }, lookUpPromisedMs()));
    typeText("头痛");
    EXPECT_EQ(GridInspector::ElementText(modules, complaint, 1, 0).ToUtf8(), "头痛");
    EXPECT_TRUE(p.waitingSearchBox.GetAttribute(EditBoxEx::kText).ToText().IsEmpty());

    // Escape closes the panel too, and a picked word leaves the keys in the module.
    ASSERT_TRUE(QTest::qWaitFor(panelDrawn, lookUpPromisedMs())) << "typing in 主诉 shows its words again";
    pressKey(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panelDrawn(); }, lookUpPromisedMs())) << "Escape left the panel open";
    typeText("，");
    ASSERT_TRUE(QTest::qWaitFor(panelDrawn, lookUpPromisedMs()));
    AdvancedGridEx& words = p.form.symptomPickGrid;
    clickAt(cellOnScreen(words, 0, 1));
    const std::string word = GridInspector::ElementText(words, 0, 1, 0).ToUtf8();
    ASSERT_FALSE(word.empty());
    typeText("三天");
    EXPECT_EQ(GridInspector::ElementText(modules, complaint, 1, 0).ToUtf8(), "头痛，" + word + "，三天");
    pressKey(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panelDrawn(); }, lookUpPromisedMs()));

    // From the module 辨证, a click on the fee grid's empty row takes the keys there.
    scrollFormTo([&] { return QRect(cellOnScreen(modules, pattern, 1), QSize(1, 1)); });
    clickAt(cellOnScreen(modules, pattern, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.form.recordModuleEdit.Widget()->hasFocus(); }, lookUpPromisedMs()));
    typeText("风寒");
    clickItemRow(1);
    ASSERT_FALSE(HasFatalFailure());
    searchAndTake("挂号", 2);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(GridInspector::ElementText(modules, pattern, 1, 0).ToUtf8(), "风寒");
    EXPECT_EQ(GridInspector::ElementText(p.fees.itemGrid, 1, 1, 0).ToUtf8(), "医生挂号费");
}

TEST_F(ConsultationFormScreen, ARefusedHerbKeepsTheCaretAfterWhatWasTyped)
{
    openHerVisit();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();
    AdvancedGridEx& tiles = p.prescription.prescriptionGrid;
    scrollFormTo([&] { return drawn(tiles); });
    clickAt(elementOnScreen(tiles, 0, 0, 0));
    EditBoxEx& herb = p.prescription.herbEntryEdit;
    ASSERT_TRUE(QTest::qWaitFor([&] { return herb.GetVisual() && herb.Widget()->hasFocus(); }, lookUpPromisedMs()));
    typeKeys("zzz");
    AdvancedGridEx& list = p.prescription.herbPickerGrid;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return list.GetVisual() && GridInspector::RowCount(list) == 1; }, lookUpPromisedMs()));
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return herb.Widget()->hasFocus(); }, lookUpPromisedMs()));
    // An Enter that came before the answer to "zzz" waits for it, and the "q" after it with it.
    typeKeys("q");
    EXPECT_TRUE(QTest::qWaitFor([&] { return herb.GetAttribute(EditBoxEx::kText).ToText().ToUtf8() == "zzzq"; },
                                lookUpPromisedMs()))
        << herb.GetAttribute(EditBoxEx::kText).ToText().ToUtf8();
    EXPECT_TRUE(herb.Widget()->hasFocus());
}

// Two herbs typed into the tiles with their doses, then the keys go on to 剂数 as a person clicks there: neither
// while the next name is awaited nor after is the row of tiles shaded, no herb looks picked.
TEST_F(ConsultationFormScreen, TheHerbTilesLookUnpickedOnceTheKeysHaveMovedOn)
{
    openHerVisit();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();
    AdvancedGridEx& tiles = p.prescription.prescriptionGrid;
    EditBoxEx& herb = p.prescription.herbEntryEdit;
    scrollFormTo([&] { return drawn(tiles); });
    clickAt(elementOnScreen(tiles, 0, 0, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return herb.GetVisual() && herb.Widget()->hasFocus(); }, lookUpPromisedMs()));
    const std::pair<const char*, const char*> typed[] = {{"黄芪", "15"}, {"甘草", "6"}};
    for (const auto& entry : typed) {
        const char* name = entry.first;
        const char* dose = entry.second;
        const size_t before = p.consultation.herbLines.size();
        typeText(name);
        AdvancedGridEx& list = p.prescription.herbPickerGrid;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return list.GetVisual() && GridInspector::RowCount(list) > 1
                       && GridInspector::ElementText(list, 1, 1, 0) == Text(name);
            },
            lookUpPromisedMs()))
            << name;
        pressKey(Qt::Key_Return);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return p.consultation.herbLines.size() == before + 1 && herb.Widget()->hasFocus(); },
                            lookUpPromisedMs()))
            << name;
        typeKeys(dose);
        pressKey(Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return GridInspector::ElementText(tiles, 0, static_cast<int>(before), 1) == Text(dose); },
            lookUpPromisedMs()))
            << name;
    }

    const QRgb shading = ElementPainter::PickedRowShading();
    const auto shaded = [shading](QRgb px) { return ScreenShots::Near(px, shading, 12); };
    const auto tilesRow = [&] {
        QRect row = drawn(tiles);
        row.setHeight(PrescriptionPart::kTileRowHeight);
        return row.intersected(formView());
    };
    // While the next herb's name is awaited the herbs already typed do not look picked either.
    ASSERT_TRUE(herb.Widget()->hasFocus());
    QImage picture;
    EXPECT_TRUE(ScreenShots::WaitUntilShown(
        [&](const QImage& shown) { return CountPixels(shown, tilesRow(), shaded) == 0; }, 3000, &picture))
        << CountPixels(picture, tilesRow(), shaded) << " pixels of the tiles' row are shaded while typing";

    // On to the doses of the prescription.
    EditBoxEx& doses = p.prescription.doseCountEdit;
    scrollFormTo([&] { return drawn(doses); });
    clickAt(drawn(doses).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return doses.Widget()->hasFocus(); }, lookUpPromisedMs()));
    // The wheel brings the tiles back into sight; the keys stay in 剂数.
    scrollFormTo([&] { return drawn(tiles); });
    ASSERT_TRUE(doses.Widget()->hasFocus());
    const QRect row = tilesRow();
    ASSERT_GT(row.height(), 20) << "the tiles are out of sight";
    const bool unpicked = ScreenShots::WaitUntilShown(
        [&](const QImage& shown) { return CountPixels(shown, row, shaded) == 0; }, 3000, &picture);
    shot("tiles-after-the-keys-left");
    EXPECT_TRUE(unpicked) << CountPixels(picture, row, shaded) << " pixels of the tiles' row ("
                          << row.width() * row.height() << ") are in the picked row's shading";
}

TEST_F(ConsultationFormScreen, TheStampStandsClearOfTheActionBarsControls)
{
    openHerVisit();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = page();
    shot("action-bar");
    const QRect stamp = drawn(p.inConsultationStamp);
    QWidget* top = QApplication::widgetAt(stamp.center());
    EXPECT_TRUE(top == p.inConsultationStamp.Widget() || p.inConsultationStamp.Widget()->isAncestorOf(top))
        << "something is drawn over the stamp";
    for (const ExuiControl* control : std::initializer_list<const ExuiControl*>{
             &p.consultationTotalBox, &p.consultationOpenButton, &p.finishConsultationButton, &p.deleteVisitButton}) {
        EXPECT_FALSE(drawn(*control).intersects(stamp)) << control->LayoutName().ToUtf8() << " lies on the stamp";
        EXPECT_TRUE(drawn(p.consultationActionBar).contains(drawn(*control)))
            << control->LayoutName().ToUtf8() << " leaves the bar";
    }
}

} // namespace
