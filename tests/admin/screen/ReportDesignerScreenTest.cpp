#include "admin/ManagementPage.h"
#include "common/exui/ExuiOperations.h"
#include "common/report/ReportDesignCanvas.h"
#include "common/report/ReportDesigner.h"
#include "core/AppGlobals.h"
#include "core/LoginSession.h"
#include "designer/rg_BaoBiaoSheJiQiChuangKou.h"
#include "shell/rg_ExuiQiDongChuangKou.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/ScreenClinicFixture.h"
#include "support/screen/ScreenShots.h"
#include "support/ui/PageOf.h"

#include <QTest>
#include <QWidget>

#include <algorithm>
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

class ReportDesignerScreen : public ScreenClinicFixture
{
protected:
    void TearDown() override
    {
        printTemplateKind = Text();
        ScreenClinicFixture::TearDown();
    }
};

} // namespace

TEST_F(ReportDesignerScreen, ThePrescriptionTemplateInTheDesigner)
{
    showWindow();
    logInBySms(kOwner);
    ASSERT_FALSE(HasFatalFailure());

    window->mainNavBar.ChooseButton(8);
    ManagementPage& p = PageOf<ManagementPage>(*window);
    p.managementTree.SetAttribute(TreeListEx::kAttributeCurrentItem, 5);
    p.managementPages.SetAttribute(TabPanelEx::kCurrentPage, 5);
    p.templateKindNavBar.ChooseButton(1);
    ASSERT_EQ(printTemplateKind, Text("处方笺"));
    clickAt(onScreen("按钮EX_管理_模版设置_设计模版").center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->reportDesigner && window->reportDesigner->IsOpen(); }, 5000));
    rg_BaoBiaoSheJiQiChuangKou& designerWindow = *window->reportDesigner;
    QWidget* form = designerWindow.Form();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    // A larger window than the default, as a user would make it to work on a whole sheet.
    form->resize(std::min(1200, screenW), std::min(820, screenH - 40));
    ReportDesigner& designer = *designerWindow.designer;
    ReportSection* band = designerWindow.report.ReportHeader(Text("标题"));
    ASSERT_NE(band, nullptr);
    designer.canvas->Select(band, band->Controls.Item(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return designer.width() == form->contentsRect().width(); }, 5000));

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
    const std::string name =
        std::to_string(screenW) + "x" + std::to_string(screenH) + "-ThePrescriptionTemplateInTheDesigner-prescription";
    EXPECT_FALSE(ScreenShots::Save(form->grab().toImage(), name).empty());
    designer.SetDirty(false);
    form->close();
}
