#include "charge/ChargePage.h"
#include "common/exui/GridInspector.h"
#include "core/AppGlobals.h"
#include "print/PrintWindow.h"
#include "print/PrintWindowForm.h"
#include "shell/MainWindow.h"
#include "support/screen/ScreenClinicFixture.h"
#include "support/ui/PageOf.h"

#include <QTest>

#include <gtest/gtest.h>
#include <optional>

// The charge desk prints a visit's 病历表: what the doctor wrote on two lines stands on two lines of the sheet.

namespace {

class RecordSheetScreen : public ScreenClinicFixture
{
};

TEST_F(RecordSheetScreen, TheSheetBreaksARecordTextWhereTheFormDoes)
{
    openPageAs("13800138000", "收费");
    ASSERT_FALSE(HasFatalFailure());
    ChargePage& charge = PageOf<ChargePage>(*window);
    AdvancedGridEx& queue = charge.chargeQueueGrid;
    ASSERT_TRUE(QTest::qWaitFor([&] { return GridInspector::RowCount(queue) > 0; }, lookUpPromisedMs()));
    // 张秀英's visit, whose 望闻问切 was written on two lines.
    int row = -1;
    for (int r = 0; r < GridInspector::RowCount(queue); ++r) {
        row = GridInspector::ElementText(queue, r, 0, 0) == Text("张秀英") ? r : row;
    }
    ASSERT_GE(row, 0);
    const std::optional<QPoint> at = GridInspector::CellPoint(queue, row, 0);
    ASSERT_TRUE(at.has_value());
    clickAt(GridInspector::MouseTarget(queue)->mapToGlobal(*at));
    ASSERT_TRUE(QTest::qWaitFor([&] { return PrintData.Contains(Text("outpatient_2001")); }, lookUpPromisedMs()));
    clickAt(onScreen("按钮EX_收费_打印表").center());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return window->printWindow && window->printWindow->IsOpen(); }, lookUpPromisedMs()));
    PrintWindow& printing = *window->printWindow;
    const ReportParameter* look = printing.report.ParameterByName(Text("数据_望闻问切"));
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->AsString.ToUtf8(), "舌淡红，苔薄白\r\n脉浮");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(printing.Form()));
    shot("record-sheet");
    printing.Form()->close();
}

} // namespace
