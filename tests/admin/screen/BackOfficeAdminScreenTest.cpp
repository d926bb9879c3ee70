#include "admin/ManagementPage.h"
#include "common/Text.h"
#include "common/exui/ExuiInspector.h"
#include "common/exui/GridInspector.h"
#include "common/exui/Notification.h"
#include "common/platform/ProgramFolder.h"
#include "common/report/ReportDesignCanvas.h"
#include "common/report/ReportDesigner.h"
#include "common/report/ReportDocument.h"
#include "common/report/ReportObject.h"
#include "core/AppGlobals.h"
#include "designer/ReportDesignerWindow.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicJson.h"
#include "support/screen/BackOfficeScreenFixture.h"
#include "support/screen/ScreenShots.h"
#include "support/ui/PageOf.h"

#include <QApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <gtest/gtest.h>
#include <string>

// The management page as the clinic's owner works it with the mouse and the keyboard, against the scripted
// clinic: a department, a staff member and one item of each fee list added, and a print template's box moved
// in the designer on the first entry, applied and printed moved. Pictures: <size>-BackOfficeAdminScreen-*.png.

namespace {

constexpr int kManagementItem = 8;

class BackOfficeAdminScreen : public BackOfficeScreenFixture
{
protected:
    void TearDown() override
    {
        closeReportDesigner();
        BackOfficeScreenFixture::TearDown();
    }

    ManagementPage& page() const { return PageOf<ManagementPage>(*window); }

    void openManagement()
    {
        clickDrawn(barItem(window->mainNavBar, kManagementItem));
        ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(page().managementPages); }));
    }

    // Clicks the save button of an editor and waits until the list shows `rows` data rows.
    void saveAndWaitForRows(const char* saveButton, AdvancedGridEx& grid, int rows)
    {
        clickDrawn(centreOf(saveButton));
        ASSERT_TRUE(eventually([&] { return grid.GetItemCount() == rows + 1; }))
            << "rows shown: " << grid.GetItemCount() - 1;
    }

    // The delete button of a row lies wholly on the screen: the grid ends inside it and its columns inside
    // the grid's view.
    void expectDeleteDrawn(AdvancedGridEx& grid, int row)
    {
        const int last = grid.GetColumnCount() - 1;
        EXPECT_EQ(cellText(grid, row, last, 2), "删除");
        // The caption, centred in its button, is on the screen: half its width lies right of the point.
        const QPoint at = gridElement(grid, row, last, 2);
        EXPECT_LE(at.x() + 18, screenW) << grid.LayoutName().ToUtf8() << ": 删除 is cut by the screen's right edge";
        int columns = 0;
        for (int c = 0; c <= last; ++c) {
            columns += GridInspector::ColumnWidth(grid, c);
        }
        EXPECT_LE(columns, GridInspector::MouseTarget(grid)->width()) << "the last column is cut by the grid";
    }
};

// Where pdftotext finds the left edge of the first word that starts with `word`; -1 when none.
double pdfWordLeft(const QString& pdf, const QString& word)
{
    QProcess run;
    run.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!run.waitForFinished(30000)) {
        return -1;
    }
    const QString html = QString::fromUtf8(run.readAllStandardOutput());
    const QRegularExpression pattern(QStringLiteral(R"re(<word xMin="([0-9.]+)"[^>]*>([^<]*)</word>)re"));
    for (auto it = pattern.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.captured(2).startsWith(word)) {
            return match.captured(1).toDouble();
        }
    }
    return -1;
}

// The record template as printed, without a visit's data, written as a PDF.
bool printRecordTemplate(const Text& file, const QString& pdf)
{
    ReportObject report;
    if (!report.LoadFromFile(file)) {
        return false;
    }
    return ReportDocument::Build(report, QDateTime(QDate(2026, 12, 17), QTime(10, 0, 0))).WritePdf(pdf);
}

ReportControl* boxWithText(ReportObject& report, const char* section, const char* text)
{
    ReportSection* band = report.ReportHeader(Text::FromUtf8(section));
    for (size_t i = 0; band != nullptr && i < band->Controls.Count(); ++i) {
        ReportControl* control = band->Controls.Item(i);
        if (control->AsStaticBox() != nullptr && control->AsStaticBox()->Text == Text::FromUtf8(text)) {
            return control;
        }
    }
    return nullptr;
}

} // namespace

// First entry: the kind bar shows 病历表 chosen, and so do the field grid and the designer, which opens centred
// at a working size. A box dragged with the mouse and applied is printed moved.
TEST_F(BackOfficeAdminScreen, TheRecordTemplateOnFirstEntryIsDesignedAndPrintedMoved)
{
    logInAsOwner();
    ASSERT_FALSE(HasFatalFailure());
    openManagement();
    ASSERT_FALSE(HasFatalFailure());
    ManagementPage& p = page();
    clickDrawn(treeItem(p.managementTree, 5));
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(p.templateFieldGrid); }));
    EXPECT_TRUE(p.templateKindNavBar.GetButtonSelected(0));
    ASSERT_EQ(p.templateFieldGrid.GetItemCount(), 17) << "the fields of the kind the bar shows chosen";
    EXPECT_EQ(cellText(p.templateFieldGrid, 1, 1), "*门诊名称");
    EXPECT_EQ(cellText(p.templateFieldGrid, 16, 2), "#数据_诊断");
    gridElement(p.templateFieldGrid, 16, 1, 0);
    shot("template-fields");

    clickDrawn(centreOf("按钮EX_管理_模版设置_设计模版"));
    ASSERT_TRUE(eventually([&] { return window->reportDesigner && window->reportDesigner->IsOpen(); }));
    ReportDesignerWindow& designerWindow = *window->reportDesigner;
    QWidget* form = designerWindow.Form();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    EXPECT_EQ(designerWindow.report.Title, Text("模版_门诊_病历表"));
    EXPECT_EQ(designerWindow.designer->fieldList->count(), 16);
    // Centred on the free screen and large enough for a sheet.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_TRUE(eventually([&] { return std::abs(form->frameGeometry().center().x() - area.center().x()) < 40; }))
        << form->frameGeometry().x() << "," << form->frameGeometry().y();
    EXPECT_LT(std::abs(form->frameGeometry().center().y() - area.center().y()), 40);
    EXPECT_GE(form->width(), area.width() * 3 / 4);
    EXPECT_GE(form->height(), std::min(area.height() * 3 / 4, 600));
    EXPECT_TRUE(area.contains(form->geometry()));

    ReportDesigner& designer = *designerWindow.designer;
    ReportControl* title = boxWithText(designerWindow.report, "标题", "病历表");
    ASSERT_NE(title, nullptr);
    const double left = title->Left;
    ReportDesignCanvas& canvas = *designer.canvas;
    ASSERT_TRUE(eventually([&] { return canvas.isVisible() && canvas.ControlRect(*title).width() > 10; }));
    const QPoint from = canvas.ControlRect(*title).center();
    // The box is drawn where it is grabbed: the canvas is on top there.
    ASSERT_EQ(QApplication::widgetAt(canvas.mapToGlobal(from)), &canvas);
    QTest::mousePress(&canvas, Qt::LeftButton, {}, from);
    QTest::mouseMove(&canvas, from + QPoint(38, 0));
    QTest::mouseMove(&canvas, from + QPoint(76, 0));
    QTest::mouseRelease(&canvas, Qt::LeftButton, {}, from + QPoint(76, 0));
    EXPECT_NEAR(title->Left, left + 2.01, 1e-9) << "76 pixels are 2.01 cm";
    EXPECT_TRUE(designer.Dirty());
    const std::string name = sizeName() + "-BackOfficeAdminScreen-designer-moved";
    ScreenShots::Save(ScreenShots::Grab(), name);

    clickDrawn(designer.applyButton->mapToGlobal(designer.applyButton->rect().center()));
    ASSERT_TRUE(eventually([&] { return !designer.Dirty(); })) << "applied";

    const Text file = ProgramFolder::Path() + Text("data/templates/模版_门诊_病历表.grf");
    ReportObject saved;
    ASSERT_TRUE(saved.LoadFromFile(file));
    ReportControl* moved = boxWithText(saved, "标题", "病历表");
    ASSERT_NE(moved, nullptr);
    EXPECT_NEAR(moved->Left, left + 2.01, 1e-9);

    // Printed, the title stands 2.01 cm (57 points) to the right of where the program's own template prints it.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString before = folder.filePath(QStringLiteral("before.pdf"));
    const QString after = folder.filePath(QStringLiteral("after.pdf"));
    ReportObject shipped;
    ASSERT_TRUE(shipped.LoadFromText(std::string(window->ReportTemplateDefaults().at(0).bytes.View())));
    ASSERT_TRUE(ReportDocument::Build(shipped, QDateTime(QDate(2026, 12, 17), QTime(10, 0, 0))).WritePdf(before));
    ASSERT_TRUE(printRecordTemplate(file, after));
    const double x0 = pdfWordLeft(before, QStringLiteral("病"));
    const double x1 = pdfWordLeft(after, QStringLiteral("病"));
    ASSERT_GE(x0, 0);
    ASSERT_GE(x1, 0);
    EXPECT_NEAR(x1 - x0, 2.01 / 2.54 * 72, 1.0);
    form->close();
}

// A department, a staff member and one item of each fee list, each typed and chosen as a person does; each
// list shows the new row, with the doctor and two-decimal prices, and the clinic holds the record.
TEST_F(BackOfficeAdminScreen, ADepartmentAStaffMemberAndOneItemOfEachFeeList)
{
    logInAsOwner();
    ASSERT_FALSE(HasFatalFailure());
    openManagement();
    ASSERT_FALSE(HasFatalFailure());
    ManagementPage& p = page();
    StaffPart& s = p.staff;
    FeeListsPart& f = p.fees;

    // Departments.
    clickDrawn(barItem(p.clinicAdminNavBar, 1));
    ASSERT_TRUE(eventually([&] { return s.departmentGrid.GetItemCount() == 5; }));
    expectDeleteDrawn(s.departmentGrid, 4);
    clickDrawn(centreOf("按钮EX_管理_诊所设置_新增科室"));
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(s.departmentWindow); }));
    typeInto("编辑框EX_管理_诊所设置_新增科室_科室名称", "妇科");
    typeInto("编辑框EX_管理_诊所设置_新增科室_负责人", "许清");
    clickDrawn(centreOf("单选框EX_管理_设置科室_职能科室"));
    shot("department-editor");
    saveAndWaitForRows("按钮EX_管理_诊所设置_新增科室_新增科室", s.departmentGrid, 5);
    EXPECT_EQ(cellText(s.departmentGrid, 5, 0), "妇科");
    EXPECT_EQ(cellText(s.departmentGrid, 5, 1), "职能科室");
    EXPECT_EQ(TextMember(clinicRecord("departments", "DepartmentName", "妇科"), "HeadOfDepartment"), "许清");

    // Staff.
    clickDrawn(barItem(p.clinicAdminNavBar, 2));
    ASSERT_TRUE(eventually([&] { return s.staffGrid.GetItemCount() == 7; }));
    expectDeleteDrawn(s.staffGrid, 6);
    clickDrawn(centreOf("按钮EX_管理_诊所设置_新增成员"));
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(s.staffWindow); }));
    typeInto("编辑框EX_管理_诊所设置_新增成员_姓名", "孙思远");
    pickFromCombo("组合框EX_管理_诊所设置_新增成员_角色", "医生");
    pickFromCombo("组合框EX_管理_诊所设置_新增成员_科室", "中医内科");
    typeInto("编辑框EX_管理_诊所设置_新增成员_电话", "13900001111");
    typeInto("编辑框EX_管理_诊所设置_新增成员_权限", "1");
    shot("staff-editor");
    saveAndWaitForRows("按钮EX_管理_诊所设置_新增成员_新增成员", s.staffGrid, 7);
    EXPECT_EQ(cellText(s.staffGrid, 7, 0), "孙思远");
    EXPECT_EQ(cellText(s.staffGrid, 7, 1), "医生");
    EXPECT_EQ(cellText(s.staffGrid, 7, 2), "中医内科");
    const Json::Value member = clinicRecord("staff", "FullName", "孙思远");
    EXPECT_EQ(TextMember(member, "PhoneNumber"), "13900001111");
    EXPECT_EQ(TextMember(member, "Permissions"), "1");
    shot("staff-list");

    // Registration fees: the list names each fee's doctor; a price typed as "25" shows as "25.00".
    clickDrawn(treeItem(p.managementTree, 1));
    ASSERT_TRUE(eventually([&] { return f.registration.grid.GetItemCount() == 3; }));
    EXPECT_EQ(cellText(f.registration.grid, 1, 0), "沈济仁");
    EXPECT_EQ(cellText(f.registration.grid, 2, 0), "王若兰");
    expectDeleteDrawn(f.registration.grid, 2);
    clickDrawn(centreOf("按钮EX_管理_诊疗项目_新增挂号费"));
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(f.registration.window); }));
    pickFromCombo("组合框EX_管理_诊疗项目_挂号费_科室", "针灸推拿科");
    pickFromCombo("组合框EX_管理_诊疗项目_挂号费_医生", "孙思远");
    // A price past the cent is refused over the editor, which stays open, and nothing is added.
    typeInto("编辑框EX_管理_诊疗项目_挂号费_销售价格", "12.345");
    clickDrawn(centreOf("按钮EX_管理_诊疗项目_挂号费_新增"));
    ASSERT_TRUE(eventually([&] {
        return !noticesOver("销售价格最多只能填写两位小数，请重新填写！", "分组框EX_管理_诊疗项目_挂号费窗口").empty();
    }));
    EXPECT_TRUE(ExuiInspector::IsShown(f.registration.window));
    shot("registration-refused");
    EXPECT_TRUE(clinic->Received("outpatient_8008").empty());
    typeInto("编辑框EX_管理_诊疗项目_挂号费_销售价格", "25");
    shot("registration-editor");
    saveAndWaitForRows("按钮EX_管理_诊疗项目_挂号费_新增", f.registration.grid, 3);
    EXPECT_EQ(cellText(f.registration.grid, 3, 0), "孙思远");
    EXPECT_EQ(cellText(f.registration.grid, 3, 1), "针灸推拿科");
    EXPECT_EQ(cellText(f.registration.grid, 3, 3), "25.00");
    EXPECT_EQ(cellText(f.registration.grid, 1, 3), "30.00");
    const Json::Value fee = clinicRecord("fee_items", "FullName", "孙思远");
    EXPECT_EQ(TextMember(fee, "selling_price"), "25") << "the price goes as typed";
    EXPECT_EQ(TextMember(fee, "project_name"), "医生挂号费");
    shot("registration-list");

    // Treatment fees.
    clickDrawn(barItem(p.feeKindNavBar, 1));
    ASSERT_TRUE(eventually([&] { return f.treatment.grid.GetItemCount() == 5; }));
    clickDrawn(centreOf("按钮EX_管理_诊疗项目_新增治疗理疗"));
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(f.treatment.window); }));
    typeInto("编辑框EX_管理_诊疗项目_治疗理疗费_项目名称", "刮痧");
    clickDrawn(centreOf("单选框EX_管理_新增诊疗项目_理疗费"));
    typeInto("编辑框EX_管理_诊疗项目_治疗理疗费_销售价格", "50");
    saveAndWaitForRows("按钮EX_管理_诊疗项目_治疗理疗_新增", f.treatment.grid, 5);
    EXPECT_EQ(cellText(f.treatment.grid, 5, 0), "刮痧");
    EXPECT_EQ(cellText(f.treatment.grid, 5, 1), "理疗费");
    EXPECT_EQ(cellText(f.treatment.grid, 5, 2), "50.00");
    EXPECT_EQ(TextMember(clinicRecord("fee_items", "project_name", "刮痧"), "ServiceType"), "理疗费");

    // Other fees.
    clickDrawn(barItem(p.feeKindNavBar, 2));
    ASSERT_TRUE(eventually([&] { return f.other.grid.GetItemCount() == 3; }));
    clickDrawn(centreOf("按钮EX_管理_诊疗项目_新增其他项目"));
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(f.other.window); }));
    typeInto("编辑框EX_管理_诊疗项目_其他费用_项目名称", "包装费");
    pickFromCombo("组合框EX_管理_诊疗项目_其他费用_销售单位", "袋");
    typeInto("编辑框EX_管理_诊疗项目_其他费用_销售价格", "1");
    saveAndWaitForRows("按钮EX_管理_诊疗项目_其他费用_新增", f.other.grid, 3);
    EXPECT_EQ(cellText(f.other.grid, 3, 0), "包装费");
    EXPECT_EQ(cellText(f.other.grid, 3, 2), "1.00");
    EXPECT_EQ(cellText(f.other.grid, 3, 3), "袋");
    EXPECT_EQ(TextMember(clinicRecord("fee_items", "project_name", "包装费"), "price_unit"), "袋");

    // Card packages.
    clickDrawn(barItem(p.feeKindNavBar, 3));
    ASSERT_TRUE(eventually([&] { return f.card.grid.GetItemCount() == 3; }));
    expectDeleteDrawn(f.card.grid, 2);
    clickDrawn(centreOf("按钮EX_管理_诊疗项目_新增办卡套餐"));
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(f.card.window); }));
    typeInto("编辑框EX_管理_诊疗项目_办卡套餐_项目名称", "艾灸五次卡");
    pickFromCombo("组合框EX_管理_诊疗项目_办卡套餐_扣费单位", "次");
    typeInto("编辑框EX_管理_诊疗项目_办卡套餐_销售价格", "280");
    typeInto("编辑框EX_管理_诊疗项目_办卡套餐_充值数量", "5");
    typeInto("编辑框EX_管理_诊疗项目_办卡套餐_赠送数量", "1");
    typeInto("编辑框EX_管理_诊疗项目_办卡套餐_消费数量", "1");
    shot("card-editor");
    // A gift that is no number is refused by its box's name, and the box under the notice takes the mend.
    typeInto("编辑框EX_管理_诊疗项目_办卡套餐_赠送数量", "abc");
    clickDrawn(centreOf("按钮EX_管理_诊疗项目_办卡套餐_新增"));
    ASSERT_FALSE(Notification::Open().empty());
    EXPECT_EQ(Notification::Open().back().text.ToUtf8(), "赠送数量只能填写数字，请重新填写！");
    EXPECT_TRUE(ExuiInspector::IsShown(f.card.window));
    shot("card-refused");
    typeInto("编辑框EX_管理_诊疗项目_办卡套餐_赠送数量", "1");
    saveAndWaitForRows("按钮EX_管理_诊疗项目_办卡套餐_新增", f.card.grid, 3);
    EXPECT_EQ(cellText(f.card.grid, 3, 0), "艾灸五次卡");
    EXPECT_EQ(cellText(f.card.grid, 3, 1), "280.00");
    EXPECT_EQ(cellText(f.card.grid, 3, 3), "5");
    const Json::Value card = clinicRecord("fee_items", "project_name", "艾灸五次卡");
    EXPECT_EQ(TextMember(card, "recharge_amount"), "5");
    EXPECT_EQ(TextMember(card, "price_unit"), "次");
    shot("card-list");
}
