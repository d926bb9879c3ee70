#include "core/AppGlobals.h"
#include "print/PrintWindowForm.h"
#include "print/rg_BaoBiaoDaYinXianShiQiChuangKou.h"
#include "support/ui/MainWindowFixture.h"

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

    host.OpenPrintWindow();
    EXPECT_EQ(window->printWindow->Form(), form) << "a second click neither reloads nor opens another";
}
