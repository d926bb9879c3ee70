#include "admin/ManagementPage.h"
#include "common/exui/ExuiOperations.h"
#include "common/platform/ProgramFolder.h"
#include "common/report/ReportDesignCanvas.h"
#include "common/report/ReportDesigner.h"
#include "common/report/ReportObject.h"
#include "core/AppGlobals.h"
#include "core/LoginSession.h"
#include "designer/ReportDesignerWindow.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/ScreenClinicFixture.h"
#include "support/screen/ScreenShots.h"
#include "support/ui/PageOf.h"

#include <QTest>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

// The report designer opened from the management page on the prescription template, its title box selected,
// as the clinic's owner sees it. The picture is kept as <size>-...-prescription.png.

namespace {

using ScreenShots::CountPixels;
using ScreenShots::Near;

constexpr const char* kOwner = "13800138000";

// Puts a band with a chart of two series (bars and a line) first in the program's prescription template.
bool addChartBand()
{
    const Text path = ProgramFolder::Path() + Text("data/templates/模版_门诊_处方笺.grf");
    ReportObject report;
    if (!report.LoadFromFile(path)) {
        return false;
    }
    auto band = std::make_unique<ReportSection>(&report);
    band->Name = "统计";
    band->Height = 6.5;
    ReportChart& chart = *band->Controls.Add(ReportControl::Chart)->AsChart();
    chart.Left = 1;
    chart.Top = 0.25;
    chart.Width = 12;
    chart.Height = 6;
    chart.Title = "门诊收入";
    chart.Categories = {"一月", "二月", "三月", "四月"};
    chart.XAxis.Title = "月份";
    ReportChartSeries& bars = *chart.Series.Add();
    bars.Name = "收入";
    bars.Values = {1200, 980, 1430, 1610};
    ReportChartSeries& line = *chart.Series.Add();
    line.Name = "人次";
    line.SeriesType = ReportChartSeries::Kind::Line;
    line.OnY2Axis = true;
    line.Values = {31, 27, 40, 45};
    report.Sections.insert(report.Sections.begin(), std::move(band));
    return report.SaveToFile(path);
}

class ReportDesignerScreen : public ScreenClinicFixture
{
protected:
    void TearDown() override
    {
        printTemplateKind = Text();
        ScreenClinicFixture::TearDown();
    }

    // Logged in as the owner, the prescription kind chosen on the management page and its design button clicked
    // where it is drawn; the designer's window opened and made larger than the default, as a user would make it
    // to work on a whole sheet. Null (with a test failure) when it did not open.
    ReportDesignerWindow* openPrescriptionDesigner(const std::function<bool()>& beforeOpening = {})
    {
        showWindow();
        logInBySms(kOwner);
        if (HasFatalFailure() || (beforeOpening && !beforeOpening())) {
            ADD_FAILURE() << "not ready to open the designer";
            return nullptr;
        }
        window->mainNavBar.ChooseButton(8);
        ManagementPage& p = PageOf<ManagementPage>(*window);
        p.managementTree.SetAttribute(TreeListEx::kAttributeCurrentItem, 5);
        p.managementPages.SetAttribute(TabPanelEx::kCurrentPage, 5);
        p.templateKindNavBar.ChooseButton(1);
        EXPECT_EQ(printTemplateKind, Text("处方笺"));
        clickAt(onScreen("按钮EX_管理_模版设置_设计模版").center());
        if (!QTest::qWaitFor([&] { return window->reportDesigner && window->reportDesigner->IsOpen(); }, 5000)) {
            ADD_FAILURE() << "the designer did not open";
            return nullptr;
        }
        QWidget* form = window->reportDesigner->Form();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
        form->resize(std::min(1200, screenW), std::min(820, screenH - 40));
        ReportDesigner& designer = *window->reportDesigner->designer;
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return designer.width() == form->contentsRect().width(); }, lookUpPromisedMs()));
        return window->reportDesigner.get();
    }
};

} // namespace

TEST_F(ReportDesignerScreen, ThePrescriptionTemplateInTheDesigner)
{
    ReportDesignerWindow* opened = openPrescriptionDesigner();
    ASSERT_NE(opened, nullptr);
    ReportDesignerWindow& designerWindow = *opened;
    QWidget* form = designerWindow.Form();
    ReportDesigner& designer = *designerWindow.designer;
    ReportSection* band = designerWindow.report.ReportHeader(Text("标题"));
    ASSERT_NE(band, nullptr);
    designer.canvas->Select(band, band->Controls.Item(1));

    const QRect canvasOnScreen(designer.canvas->mapToGlobal(QPoint(0, 0)), designer.canvas->size());
    const auto designDrawn = [&](const QImage& picture) {
        // The white bands and their teal rules are on the screen.
        const QRect area = canvasOnScreen.intersected(picture.rect());
        return CountPixels(picture, area, [](QRgb px) { return Near(px, 0xFFFFFFFF, 3); }) > area.width() * 20
               && CountPixels(picture, area, [](QRgb px) { return Near(px, 0xFF008080, 40); }) > 100;
    };
    QImage picture;
    ASSERT_TRUE(ScreenShots::WaitUntilShown(designDrawn, 10000, &picture))
        << ScreenShots::Save(picture, "designer-missing");
    shot("screen");
    const std::string name = sizeName() + "-ThePrescriptionTemplateInTheDesigner-prescription";
    EXPECT_FALSE(ScreenShots::Save(form->grab().toImage(), name).empty());
    designer.SetDirty(false);
    form->close();
}

// A chart in the prescription template, taken with the mouse in the designer: it is drawn with its bars, its teal
// axes and the selection's handles. The picture is kept as <size>-...-chart.png.
TEST_F(ReportDesignerScreen, AChartSelectedInTheDesigner)
{
    ReportDesignerWindow* opened = openPrescriptionDesigner(addChartBand);
    ASSERT_NE(opened, nullptr);
    ReportDesignerWindow& designerWindow = *opened;
    QWidget* form = designerWindow.Form();
    ReportDesigner& designer = *designerWindow.designer;
    ReportSection* band = designerWindow.report.Sections.front().get();
    ReportControl* chart = band->Controls.Item(0);
    ASSERT_NE(chart->AsChart(), nullptr);

    const QRect chartOnScreen(designer.canvas->mapToGlobal(designer.canvas->ControlRect(*chart).topLeft()),
                              designer.canvas->ControlRect(*chart).size());
    // The designer is a window of its own over the main one: the click goes to it.
    QWindow* designerScreen = form->windowHandle();
    QTest::mouseClick(
        designerScreen, Qt::LeftButton, Qt::NoModifier, designerScreen->mapFromGlobal(chartOnScreen.center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return designer.canvas->SelectedControl() == chart; }, lookUpPromisedMs()));
    EXPECT_EQ(designer.Property(QStringLiteral("类型")), QStringLiteral("图表"));

    const auto chartDrawn = [&](const QImage& picture) {
        const QRect area = chartOnScreen.intersected(picture.rect());
        return CountPixels(picture, area, [](QRgb px) { return Near(px, 0xFF4080C0, 8); }) > 2000
               && CountPixels(picture, area, [](QRgb px) { return Near(px, 0xFF008080, 40); }) > 100
               && CountPixels(picture, chartOnScreen.adjusted(-5, -5, 5, 5), [](QRgb px) {
                      return Near(px, 0xFF0078D7, 8);
                  }) > 100;
    };
    QImage picture;
    ASSERT_TRUE(ScreenShots::WaitUntilShown(chartDrawn, 10000, &picture))
        << ScreenShots::Save(picture, "chart-missing");
    shot("screen-chart");
    const std::string name = sizeName() + "-AChartSelectedInTheDesigner-chart";
    EXPECT_FALSE(ScreenShots::Save(form->grab().toImage(), name).empty());
    designer.SetDirty(false);
    form->close();
}
