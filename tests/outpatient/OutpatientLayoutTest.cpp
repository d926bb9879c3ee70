#include "common/exui/GridInspector.h"
#include "core/AppGlobals.h"
#include "outpatient/OutpatientPage.h"
#include "support/ui/MainWindowFixture.h"
#include "support/ui/PageOf.h"

#include <array>
#include <tuple>

namespace {

struct Rect
{
    int32_t left, top, width, height;
    bool operator==(const Rect&) const = default;
};

Rect rectOf(const ExuiControl& c)
{
    return {c.GetLeft(), c.GetTop(), c.GetWidth(), c.GetHeight()};
}

void PrintTo(const Rect& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.width << ", " << r.height << ")";
}

class OutpatientLayoutTest : public MainWindowFixture
{
protected:
    OutpatientPage& layOut(int32_t width, int32_t height)
    {
        open();
        screenWidth = width;
        screenHeight = height;
        window->mainNavBar.SetHeight(60);
        OutpatientPage& page = PageOf<OutpatientPage>(*window);
        page.LayoutOutpatientPage();
        page.ResetConsultationForm();
        return page;
    }
};

struct ScreenCase
{
    const char* name;
    int32_t width, height;
    Rect leftColumn, scroll, rightColumn;
    int32_t tiles, tile, nameWidth, doseWidth;
};

TEST_F(OutpatientLayoutTest, ColumnsAndTilesFollowTheScreen)
{
    const ScreenCase cases[] = {
        // The columns reach the foot of the screen below the 60-pixel bar; the form ends a pixel above them.
        {"1920x1080", 1920, 1080, {0, 0, 310, 1020}, {309, 49, 1147, 970}, {1455, 0, 465, 1020}, 5, 225, 119, 56},
        // Narrower forms take fewer, wider tiles; the name gives the dose room for "剂量" (34 pixels).
        {"1366x768", 1366, 768, {0, 0, 310, 708}, {309, 49, 593, 658}, {901, 0, 465, 708}, 4, 143, 59, 34},
        {"1280x800", 1280, 800, {0, 0, 310, 740}, {309, 49, 507, 690}, {815, 0, 465, 740}, 3, 162, 77, 35},
        // Three tiles at the least; tiles too narrow for the dose's room keep seven tenths for the name.
        {"grid of 200", 993, 768, {0, 0, 310, 708}, {309, 49, 220, 658}, {528, 0, 465, 708}, 3, 66, 7, 9},
    };
    for (const ScreenCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        OutpatientPage& page = layOut(c.width, c.height);
        EXPECT_EQ(rectOf(page.leftColumn), c.leftColumn);
        // The list ends with its column, under the 50-pixel search bar.
        EXPECT_EQ(rectOf(page.waitingListGrid), (Rect{0, 50, 309, c.leftColumn.height - 50}));
        EXPECT_EQ(rectOf(page.outpatientScrollBox), c.scroll);
        EXPECT_EQ(rectOf(page.consultationActionBar), (Rect{309, 0, c.width - 773, 50}));
        EXPECT_EQ(rectOf(page.outpatientHintLabel), (Rect{310, 1, c.width - 775, c.height}));
        EXPECT_TRUE(page.outpatientHintLabel.GetVisual());
        EXPECT_EQ(rectOf(page.rightColumn), c.rightColumn);
        EXPECT_EQ(rectOf(page.outpatientSubPages).height, c.rightColumn.height - 50);
        EXPECT_EQ(rectOf(page.visitHistoryTree), (Rect{0, -1, 465, c.rightColumn.height - 50}));
        EXPECT_EQ(rectOf(page.form.outpatientMask), (Rect{0, 0, c.width, c.height - 80}));
        EXPECT_EQ(page.consultation.herbTilesPerRow, c.tiles);
        EXPECT_EQ(page.consultation.herbCellWidth, c.tile);
        EXPECT_EQ(page.consultation.herbNameWidth, c.nameWidth);
        EXPECT_EQ(page.consultation.herbDoseWidth, c.doseWidth);
        EXPECT_EQ(page.prescription.herbPickerGrid.GetWidth(), page.prescription.prescriptionGrid.GetWidth());
        EXPECT_EQ(page.form.bottomSpacer.GetHeight(), 350);

        // The operation bar's controls stand right-aligned while no visit is open.
        const int32_t bar = page.consultationActionBar.GetWidth();
        const int32_t deleteLeft = bar - page.deleteVisitButton.GetWidth() - 20;
        const int32_t finishLeft = deleteLeft - page.finishConsultationButton.GetWidth() - 10;
        const int32_t saveLeft = finishLeft - page.consultationOpenButton.GetWidth() - 10;
        EXPECT_EQ(page.deleteVisitButton.GetLeft(), deleteLeft);
        EXPECT_EQ(page.finishConsultationButton.GetLeft(), finishLeft);
        EXPECT_EQ(page.consultationOpenButton.GetLeft(), saveLeft);
        EXPECT_EQ(page.consultationTotalBox.GetLeft(), saveLeft - page.consultationTotalBox.GetWidth() - 10);
    }
}

TEST_F(OutpatientLayoutTest, TheGridsAndPanelsTakeTheirHeightsFromTheirRows)
{
    OutpatientPage& page = layOut(1920, 1080);
    page.LayoutOutpatientPage();
    // The layout gives the fee-item grid its rows' height, as its reset does (two rows of 45): no blank band.
    EXPECT_EQ(page.fees.itemGrid.GetHeight(), 2 * 45);
    EXPECT_EQ(page.fees.itemArea.GetHeight(), 2 * 45 + 50);
    EXPECT_EQ(page.prescription.prescriptionGrid.GetHeight(), 340);
    EXPECT_EQ(page.prescription.prescriptionArea.GetHeight(), 340 + 148);
    EXPECT_EQ(page.prescription.usageGroup.GetTop(), 340 + 98);
    const int32_t panel = page.prescription.prescriptionArea.GetWidth();
    EXPECT_EQ(page.prescription.prescriptionTotalLabel.GetLeft(),
              panel - page.prescription.prescriptionTotalLabel.GetWidth() - 10);
    EXPECT_EQ(page.form.adviceCombo.GetWidth(), page.form.adviceArea.GetWidth() - 110);
    EXPECT_EQ(page.consultation.pickColumnCount, (page.form.recordModuleGrid.GetWidth() - 99) / 100);
    // The form's panels stand one below the other.
    EXPECT_EQ(page.form.recordArea.GetTop(),
              page.form.patientInfoGroup.GetTop() + page.form.patientInfoGroup.GetHeight() + 10);
    EXPECT_EQ(page.fees.itemArea.GetTop(), page.form.recordArea.GetTop() + page.form.recordArea.GetHeight() + 10);
}

// The usage row: where the row and the total do not fit side by side, the row's fields shrink to the panel and
// the total takes a line of its own under them; the prescription's panel grows by that line.
TEST_F(OutpatientLayoutTest, TheUsageRowKeepsItsFieldsAndTheTotalClearOfEachOther)
{
    for (const auto& [width, height, ownLine] : {std::tuple{1920, 1080, false}, {1366, 768, true}, {1280, 800, true}}) {
        SCOPED_TRACE(width);
        TearDown();
        SetUp();
        OutpatientPage& page = layOut(width, height);
        page.LayoutOutpatientPage();
        PrescriptionPart& p = page.prescription;
        const Rect total = rectOf(p.prescriptionTotalLabel);
        const Rect last = rectOf(page.form.whenToTakeCombo);
        const int32_t panel = p.usageGroup.GetWidth();
        EXPECT_EQ(total.left + total.width, panel - 10);
        EXPECT_LE(last.left + last.width, panel - 10);
        if (ownLine) {
            EXPECT_GE(total.top, last.top + last.height);
            EXPECT_EQ(p.usageGroup.GetHeight(), 90);
        } else {
            EXPECT_EQ(last, (Rect{475, 10, 100, 30}));
            EXPECT_EQ(total.top, last.top);
            EXPECT_EQ(p.usageGroup.GetHeight(), 50);
        }
        EXPECT_EQ(p.prescriptionArea.GetHeight(), p.usageGroup.GetTop() + p.usageGroup.GetHeight());
        // Each field keeps its place in the row, left of the next one.
        const std::array<const ExuiControl*, 7> row{&p.doseCountEdit,
                                                    &p.doseUnitLabel,
                                                    &page.form.decoctionWayBox,
                                                    &page.form.dosesPerDayCombo,
                                                    &page.form.timesPerDayCombo,
                                                    &page.form.amountPerTakeCombo,
                                                    &page.form.whenToTakeCombo};
        for (size_t i = 1; i < row.size(); ++i) {
            EXPECT_LE(row[i - 1]->GetLeft() + row[i - 1]->GetWidth(), row[i]->GetLeft()) << i;
        }
        // A new herb row keeps the usage row under the grid and the panel around both.
        p.prescriptionGrid.InsertItem(-1, 1, 0, PrescriptionPart::kTileRowHeight);
        p.FitPanels();
        EXPECT_EQ(p.prescriptionArea.GetHeight(), p.usageGroup.GetTop() + p.usageGroup.GetHeight());
    }
}

TEST_F(OutpatientLayoutTest, AnOpenVisitHidesTheHintAndKeepsTheBarsControls)
{
    OutpatientPage& page = layOut(1920, 1080);
    page.consultation.currentRecordNumber = Text("MR1");
    page.deleteVisitButton.SetLeft(7);
    page.consultationTotalBox.SetLeft(9);
    page.LayoutOutpatientPage();
    EXPECT_FALSE(page.outpatientHintLabel.GetVisual());
    EXPECT_EQ(page.deleteVisitButton.GetLeft(), 7);
    EXPECT_EQ(page.consultationTotalBox.GetLeft(), 9);
}

} // namespace
