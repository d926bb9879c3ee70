#include "common/exui/ElementHost.h"
#include "common/exui/ExuiOperations.h"
#include "core/AppGlobals.h"
#include "outpatient/OutpatientPage.h"
#include "shell/rg_ExuiQiDongChuangKou.h"
#include "support/screen/ScreenShots.h"
#include "support/screen/ScreenWindowFixture.h"
#include "support/ui/PageOf.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

// The outpatient page with a visit filled in, as a doctor sees it: the waiting list on the left, the form in
// the middle (patient, record modules, fee items, herb tiles with their doses and methods, usage, advice) and
// the history column on the right.

namespace {

using ScreenShots::CountPixels;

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
        grid.LockUpdate();
        grid.DeleteColumn(-1, 0);
        grid.DeleteItem(-1, 0);
        const int32_t width = grid.GetWidth();
        for (int32_t c = 0; c < 2; ++c) {
            grid.InsertColumn(-1, 1, c == 0 ? 99 : width - 99);
            ControlInsertElement(grid, c, -1, 1);
            ControlSetElementAttribute_Text(grid, c, 0, 10, 0, c == 0 ? 89 : width - 110, 45, fontYaHei16, 1);
        }
        const char* modules[][2] = {{"主诉", "头痛三天，恶寒发热，"},
                                    {"望闻问切", "舌淡红，苔薄白，脉浮紧，"},
                                    {"诊断", "感冒（风寒束表证）"},
                                    {"治法", "辛温解表"}};
        for (const auto& m : modules) {
            const int32_t r = grid.InsertItem(-1, 1, 0, 45);
            ControlSetElementData_Text(grid, kCellElement, r, 0, 0, 0, 0, 0, Text(m[0]), 0xFF606060u);
            ControlSetElementData_Text(grid, kCellElement, r, 1, 0, 0, 0, 0, Text(m[1]), 0xFF000000u);
        }
        grid.UnlockUpdate();
        grid.SetHeight(4 * 45);
        page().form.recordArea.SetHeight(4 * 45 + 50);
    }

    void openFilledVisit()
    {
        start();
        logIn();
        SetAttribute_TabPanelEx(window->pageContainer, TabPanelEx::kCurrentPage, 1);
        OutpatientPage& p = page();
        p.LayoutOutpatientPage();
        p.ResetConsultationForm();
        p.consultation.currentRecordNumber = Text("MR20261214001");
        p.outpatientHintLabel.SetVisual(false);
        p.form.patientNameBox.SetAttribute(EditBoxEx::kText, Text("张秀英"));
        p.form.patientAgeBox.SetAttribute(EditBoxEx::kText, Text("58"));
        p.form.patientPhoneBox.SetAttribute(EditBoxEx::kText, Text("13805710321"));
        p.form.patientGenderCombo.SetAttribute(ComboBoxEx::kChosenIndex, 1);
        p.form.doctorCombo.SetAttribute(ComboBoxEx::kText, Text("沈济仁"));
        fillRecordModules();
        p.consultation.itemLines = {Text(R"({"1":"医生挂号费","2":"1","3":"次","4":"30","5":"-","6":""})"),
                                    Text(R"({"1":"针灸治疗","2":"2","3":"次","4":"45","5":"充值","6":""})")};
        p.fees.FillItemGridFromRecord();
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
        p.prescription.doseCountEdit.SetAttribute(EditBoxEx::kText, Text("7"));
        p.prescription.AddHerbRows();
        p.form.adviceCombo.SetAttribute(ComboBoxEx::kText, Text("注意休息、减少疲劳，避免剧烈运动"));
        p.LayoutOutpatientPage();
    }
};

TEST_F(OutpatientScreen, AFilledVisitShowsItsTilesItemsAndTotals)
{
    openFilledVisit();
    shot("top");
    // The form scrolls down to its prescription.
    OutpatientPage& p = page();
    p.outpatientScrollBox.SendMessage(
        ScrollLayoutBoxEx::kMessageScroll, 0, p.prescription.prescriptionArea.GetTop() - 200, 0, 1);
    const QRect tiles = onScreen("高级表格EX_门诊_中药处方");
    QImage picture;
    // The decoction methods are drawn in magenta in the tiles of the first row.
    const bool shown = ScreenShots::WaitUntilShown(
        [&](const QImage& shown) {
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
    EXPECT_EQ(p.prescription.prescriptionTotalLabel.GetAttribute(LabelEx::kText).ToText(), Text("¥  90.30 元"));
}

} // namespace
