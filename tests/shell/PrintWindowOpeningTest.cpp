#include "charge/ChargePage.h"
#include "charge/PharmacyPage.h"
#include "core/AppGlobals.h"
#include "print/PrintWindow.h"
#include "print/PrintWindowForm.h"
#include "support/ui/ExuiTestDriver.h"
#include "support/ui/MainWindowFixture.h"
#include "support/ui/PageOf.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

class PrintWindowOpeningTest : public MainWindowFixture
{
protected:
    void TearDown() override
    {
        PrintData = Text();
        MainWindowFixture::TearDown();
    }
};

} // namespace

// The pages' print buttons ask the host; the window keeps one print window, previewing the templates that the
// working files wrote.
TEST_F(PrintWindowOpeningTest, TheHostOpensOnePrintWindowOnTheShippedTemplates)
{
    open();
    PrintData = Text(R"({"name":"张秀英","gender":"1","medical_record_number":"MZ20261217001"})") + Text("\r\n分割\r\n")
                + Text(R"({"type":"outpatient_2001","state":"1","data":{"diagnosis":"胃痞病"}})");
    PageHost& host = *window;
    host.OpenPrintWindow();
    ASSERT_TRUE(window->printWindow && window->printWindow->IsOpen());
    PrintWindowForm* form = window->printWindow->Form();
    EXPECT_EQ(window->printWindow->report.Title, Text("模版_门诊_病历表"));
    const QString page = form->viewer->Document().PageText(0);
    EXPECT_TRUE(page.contains(QStringLiteral("姓名：张秀英"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("胃痞病")));

    // Its layout gives it no title: it carries the main window's, not the program's file name.
    const QString mainTitle = window->TopWidget()->windowTitle();
    EXPECT_FALSE(mainTitle.isEmpty());
    EXPECT_EQ(form->windowTitle(), mainTitle);

    host.OpenPrintWindow();
    EXPECT_EQ(window->printWindow->Form(), form) << "a second click neither reloads nor opens another";
}

// The charge desk's and the pharmacy's print buttons open the same window on the visit picked last.
TEST_F(PrintWindowOpeningTest, TheDesksPrintButtonsOpenIt)
{
    open();
    PrintData = Text(R"({"name":"黄文斌","gender":"0","medical_record_number":"MZ20261217004"})");
    for (ButtonEx* button : {static_cast<ButtonEx*>(&PageOf<ChargePage>(*window).printButton),
                             static_cast<ButtonEx*>(&PageOf<PharmacyPage>(*window).printButton)}) {
        ASSERT_FALSE(window->printWindow && window->printWindow->IsOpen());
        ExuiTestDriver::Click(*button);
        ASSERT_TRUE(window->printWindow && window->printWindow->IsOpen());
        EXPECT_TRUE(window->printWindow->Form()->viewer->Document().PageText(0).contains(QStringLiteral("黄文斌")));
        window->printWindow->Form()->close();
        ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return !window->printWindow->IsOpen(); }));
    }
}
