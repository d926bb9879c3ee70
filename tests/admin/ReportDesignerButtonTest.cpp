/*
 * Checks that the design button loads the template kind chosen last, and that a designer already
 * open keeps its report until it is closed. The choice travels from the navigation bar through the
 * process-wide printTemplateKind, so the fixture clears it around each test's end.
 */
#include "admin/ManagementFixture.h"
#include "common/report/ReportDesigner.h"
#include "core/AppGlobals.h"
#include "designer/ReportDesignerWindow.h"
#include "support/ui/ExuiTestDriver.h"

#include <QListWidget>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class ReportDesignerButton : public ManagementFixture
{
protected:
    void TearDown() override
    {
        // Cleared before the base teardown runs; ManagementFixture clears it again afterwards.
        printTemplateKind = Text();
        ManagementFixture::TearDown();
    }
};

} // namespace

// The template page's design button opens the designer on the kind chosen last, with that kind's fields;
// a second click while it is open does nothing.
TEST_F(ReportDesignerButton, OpensTheChosenKindWithItsFields)
{
    openManagementPage();
    ManagementPage& p = page();
    p.templateKindNavBar.ChooseButton(1);
    ASSERT_EQ(printTemplateKind, Text("处方笺"));
    ExuiTestDriver::Click(p.designTemplateButton);
    ASSERT_TRUE(window->reportDesigner && window->reportDesigner->IsOpen());
    // This reference is used again after the form is closed and reopened, so the designer object
    // has to outlive its form.
    ReportDesignerWindow& designerWindow = *window->reportDesigner;
    EXPECT_EQ(designerWindow.report.Title, Text("模版_门诊_处方笺"));
    EXPECT_EQ(designerWindow.Caption(), QStringLiteral("Vantiro_报表设计器_模版_门诊_处方笺"));
    ASSERT_EQ(designerWindow.designer->fieldList->count(), 19);
    // With 19 fields the indexes run from 0 to 18, so this is the last one.
    EXPECT_TRUE(designerWindow.designer->fieldList->item(18)->text().contains(QStringLiteral("#参数_药品金额")));

    // Kept to show by pointer identity that the second click builds no new form.
    QWidget* form = designerWindow.Form();
    p.templateKindNavBar.ChooseButton(2);
    ExuiTestDriver::Click(p.designTemplateButton);
    EXPECT_EQ(designerWindow.Form(), form);
    EXPECT_EQ(designerWindow.report.Title, Text("模版_门诊_处方笺")) << "the open designer is not reloaded";

    form->close();
    // A click made while IsOpen still holds would be ignored like the second one, so the reopening
    // waits for the close.
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return !designerWindow.IsOpen(); }));
    ExuiTestDriver::Click(p.designTemplateButton);
    ASSERT_TRUE(designerWindow.IsOpen());
    EXPECT_EQ(designerWindow.report.Title, Text("模版_门诊_消费单"));
    EXPECT_EQ(designerWindow.designer->fieldList->count(), 12);
    designerWindow.Form()->close();
}
