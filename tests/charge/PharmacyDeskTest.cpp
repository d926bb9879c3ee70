#include "charge/DeskAgainstClinic.h"
#include "common/exui/GridInspector.h"
#include "core/AppGlobals.h"
#include "core/RowCaches.h"
#include "support/clinic/ClinicState.h"
#include "support/ui/ExuiTestDriver.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

// The pharmacy against the scripted clinic: the dispensing queue, a prescription's sheet and the dispensing.

namespace {

class PharmacyDesk : public DeskAgainstClinic
{
};

} // namespace

TEST_F(PharmacyDesk, TheQueueNamesThePharmacysStatuses)
{
    startAt(3);
    const AdvancedGridEx& queue = pharmacy().pharmacyQueueGrid;
    ASSERT_EQ(dispensingQueueRows.Count(), 8u);
    const struct
    {
        int32_t row;
        const char* status;
        uint32_t colour;
    } cases[] = {
        {0, "已发", 0xFF606060u}, {2, "待发药", 0xFF008000u}, {3, "欠费", 0xFFFF0000u}, {6, "待收", 0xFFFF8000u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(cell(queue, c.row, 0, 3), c.status);
        EXPECT_EQ(colour(queue, c.row, 0, 3), c.colour);
    }
}

TEST_F(PharmacyDesk, APickedRowGivesItsStatusColourBackWhenAnotherIsPicked)
{
    startAt(3);
    const AdvancedGridEx& queue = pharmacy().pharmacyQueueGrid;
    // Every row picked once, then the first again: each row left keeps the colour the queue was filled in.
    const struct
    {
        int32_t row;
        uint32_t colour;
    } rows[] = {{0, 0xFF606060u}, {2, 0xFF008000u}, {3, 0xFFFF0000u}, {6, 0xFFFF8000u}};
    for (const auto& picked : rows) {
        SCOPED_TRACE(picked.row);
        openDispensing(picked.row);
        EXPECT_EQ(colour(queue, picked.row, 0, 3), 0xFFFFFFFFu);
        for (const auto& other : rows) {
            if (other.row != picked.row) {
                EXPECT_EQ(colour(queue, other.row, 0, 3), other.colour) << "row " << other.row;
            }
        }
    }
}

TEST_F(PharmacyDesk, TheSheetsPanelsAndColumnsSpanItsWidthWithoutOverflowing)
{
    startAt(3);
    openDispensing(2);
    PharmacyPage& page = pharmacy();
    // The white panels behind the patient's and the delivery fields are as wide as the sheet they lie in.
    EXPECT_EQ(page.patientPanel.GetWidth(), page.sheetPanel.GetWidth());
    EXPECT_EQ(page.deliveryPanel.GetWidth(), page.sheetPanel.GetWidth());
    EXPECT_LE(page.deliveryAddressEdit.GetLeft() + page.deliveryAddressEdit.GetWidth(), page.deliveryPanel.GetWidth());
    // The columns fill the grid without passing its right edge, so it needs no horizontal scroll bar.
    const AdvancedGridEx& grid = page.pharmacyDetailGrid;
    int total = 0;
    for (int c = 0; c < GridInspector::ColumnCount(grid); ++c) {
        total += GridInspector::ColumnWidth(grid, c);
    }
    const QWidget* view = GridInspector::MouseTarget(grid);
    ASSERT_NE(view, nullptr);
    EXPECT_LE(total, view->width());
    EXPECT_GE(total, grid.GetWidth() * 590 / 600);
}

TEST_F(PharmacyDesk, EachStatusHasItsStampAndOnlyAPaidVisitCanBeDispensed)
{
    startAt(3);
    PharmacyPage& page = pharmacy();
    const struct
    {
        int32_t row;
        PictureBoxEx* stamp;
        bool dispensable;
    } cases[] = {{0, &page.dispensedStamp, false},
                 {2, &page.notDispensedStamp, true},
                 {3, &page.dispensingArrearsStamp, false},
                 {6, &page.dispensingBlockedStamp, false}};
    PictureBoxEx* stamps[] = {
        &page.dispensedStamp, &page.notDispensedStamp, &page.dispensingArrearsStamp, &page.dispensingBlockedStamp};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        openDispensing(c.row);
        for (PictureBoxEx* stamp : stamps) {
            EXPECT_EQ(stamp->GetVisual(), stamp == c.stamp);
        }
        EXPECT_EQ(c.stamp->GetLeft(), page.dispensingScrollBox.GetLeft() + 10);
        EXPECT_EQ(page.dispenseButton.GetVisual(), c.dispensable);
    }
}

TEST_F(PharmacyDesk, DispensingSendsTheAddressAndStampsTheSheet)
{
    startAt(3);
    PharmacyPage& page = pharmacy();
    // 王芳's herbs went to her home; 李建国 has no address on his record.
    openDispensing(1);
    EXPECT_EQ(text(page.deliveryAddressEdit, EditBoxEx::kText), "浙江省杭州市上城区解放路 210 号 A&B 座 1203 室");
    openDispensing(2);
    EXPECT_EQ(text(page.recipientEdit, EditBoxEx::kText), "");
    EXPECT_EQ(text(page.deliveryAddressEdit, EditBoxEx::kText), "");
    EXPECT_EQ(text(page.dispensingTitleLabel, LabelEx::kText), "发药编号：MZ20261217003");
    // Herbs only, five of them for six doses.
    const AdvancedGridEx& grid = page.pharmacyDetailGrid;
    ASSERT_EQ(grid.GetItemCount(), 6);
    EXPECT_EQ(cell(grid, 1, 2), "黄连");
    EXPECT_EQ(cell(grid, 1, 6), "51.00");
    EXPECT_EQ(text(page.dosesLabel, LabelEx::kText), "剂数：6 剂");
    EXPECT_EQ(page.sheetBox.GetHeight(), 6 * 45 + 99);
    EXPECT_TRUE(PrintData.StartsWith(dispensingQueueRows.Get(2)));

    type(page.recipientEdit, "李建国");
    type(page.recipientPhoneEdit, "13906521874");
    type(page.deliveryAddressEdit, "浙江省杭州市拱墅区湖墅南路 56 号");
    serve(ControlEventKind::ButtonClicked, page.dispenseButton);
    EXPECT_TRUE(page.confirmBox.GetVisual());
    EXPECT_TRUE(page.dispensingFilter.GetVisual());
    EXPECT_EQ(text(page.confirmPatientLabel, LabelEx::kText), "李建国");
    serve(ControlEventKind::ButtonClicked, page.confirmButton);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return page.dispensedStamp.GetVisual(); }));
    EXPECT_FALSE(page.notDispensedStamp.GetVisual());
    EXPECT_FALSE(page.dispenseButton.GetVisual());
    EXPECT_FALSE(page.confirmBox.GetVisual());
    EXPECT_EQ(text(window->noticeLabelPharmacy, LabelEx::kText), "发药完成！");
    EXPECT_EQ(visit("MZ20261217003")["reception_status_data"].asString(), "已发药");
    Json::Value address;
    clinic->Inspect([&](const ClinicState& state) {
        address = state.Data().Root()["visit_records"]["MZ20261217003"]["address_data"];
    });
    EXPECT_EQ(address["name"].asString(), "李建国");
    EXPECT_EQ(address["phone_number"].asString(), "13906521874");
    EXPECT_EQ(address["address"].asString(), "浙江省杭州市拱墅区湖墅南路 56 号");
    // The queue came again with the visit dispensed.
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return cell(page.pharmacyQueueGrid, 2, 0, 3) == "已发"; }));
}

TEST_F(PharmacyDesk, CancellingTheConfirmationSendsNothing)
{
    startAt(3);
    PharmacyPage& page = pharmacy();
    openDispensing(5);
    serve(ControlEventKind::ButtonClicked, page.dispenseButton);
    serve(ControlEventKind::ButtonClicked, page.cancelButton);
    EXPECT_FALSE(page.confirmBox.GetVisual());
    EXPECT_FALSE(page.dispensingFilter.GetVisual());
    EXPECT_FALSE(page.DispensingPending());
    EXPECT_EQ(visit("MZ20261217006")["reception_status_data"].asString(), "已收");
}

TEST_F(PharmacyDesk, TheConfirmationTakesEscapeAsCancelAndEnterAsConfirm)
{
    startAt(3);
    PharmacyPage& page = pharmacy();
    ASSERT_TRUE(ExuiTestDriver::ShowAndActivate(window->TopWidget()));
    openDispensing(5);
    // The box takes the keys when it opens: the person's keys go where the focus is, which is in the box, not on
    // the button under the cover that opened it.
    const auto focused = [&] { return window->TopWidget()->focusWidget(); };
    page.dispenseButton.SetFocus();
    serve(ControlEventKind::ButtonClicked, page.dispenseButton);
    ASSERT_TRUE(page.confirmBox.GetVisual());
    ASSERT_EQ(focused(), page.confirmBox.Widget());
    QTest::keyClick(focused(), Qt::Key_Escape);
    EXPECT_FALSE(page.confirmBox.GetVisual());
    EXPECT_FALSE(page.dispensingFilter.GetVisual());
    EXPECT_FALSE(page.DispensingPending());
    // Closed, the box gives the focus back to the button.
    EXPECT_EQ(focused(), page.dispenseButton.Widget());

    serve(ControlEventKind::ButtonClicked, page.dispenseButton);
    ASSERT_TRUE(page.confirmBox.GetVisual());
    QTest::keyClick(focused(), Qt::Key_Return);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return page.dispensedStamp.GetVisual(); }));
    EXPECT_FALSE(page.confirmBox.GetVisual());
    EXPECT_EQ(visit("MZ20261217006")["reception_status_data"].asString(), "已发药");
}
