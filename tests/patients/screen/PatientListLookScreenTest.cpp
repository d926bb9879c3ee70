#include "common/exui/ElementPainter.h"
#include "common/exui/GridInspector.h"
#include "patients/PatientsPage.h"
#include "support/screen/ScreenClinicFixture.h"
#include "support/screen/ScreenShots.h"
#include "support/ui/PageOf.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>
#include <optional>

// The patients list as a person finds their way in it on this screen size: the patient they clicked stays
// marked as the 门诊 and 药房 queues mark theirs, and the list's scroll handle stands out from its groove. The
// picture is kept as <size>-...-patient-list.png.

namespace {

using ScreenShots::CountPixels;
using ScreenShots::Near;

constexpr const char* kOwner = "13800138000";

class PatientListLookScreen : public ScreenClinicFixture
{
protected:
    PatientsPage& page() const { return PageOf<PatientsPage>(*window); }

    // A row of the list as drawn on the screen.
    QRect rowOnScreen(int row) const
    {
        AdvancedGridEx& grid = page().patientListGrid;
        const std::optional<QPoint> point = GridInspector::CellPoint(grid, row, 0);
        EXPECT_TRUE(point.has_value());
        const QWidget* target = GridInspector::MouseTarget(grid);
        const int height = GridInspector::RowHeight(grid, row);
        return QRect(target->mapToGlobal(QPoint(0, point->y() - height / 2)), QSize(target->width(), height));
    }
};

} // namespace

TEST_F(PatientListLookScreen, ThePickedPatientIsMarkedAndTheScrollHandleStandsOut)
{
    showWindow();
    ASSERT_FALSE(HasFatalFailure());
    logInBySms(kOwner);
    ASSERT_FALSE(HasFatalFailure());
    clickPage(4);
    PatientsPage& p = page();
    ASSERT_TRUE(QTest::qWaitFor([&] { return GridInspector::RowCount(p.patientListGrid) == 20; }, lookUpPromisedMs()));
    const QRect picked = rowOnScreen(2);
    clickAt(picked.center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.profile.nameBox.GetAttribute(EditBoxEx::kText).ToText().IsEmpty(); },
                                lookUpPromisedMs()));
    const QRgb shading = ElementPainter::PickedRowShading();
    const auto shaded = [shading](QRgb px) { return Near(px, shading, 12); };
    QImage picture;
    ASSERT_TRUE(ScreenShots::WaitUntilShown(
        [&](const QImage& shown) { return CountPixels(shown, picked, shaded) > picked.width() * picked.height() / 2; },
        5000,
        &picture))
        << ScreenShots::Save(picture, "patient-not-marked");
    picture = shot("patient-list");
    // Only the picked patient is marked.
    for (int row : {1, 3}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(CountPixels(picture, rowOnScreen(row), shaded), 0);
    }

    // The scroll bar the list shows for its twenty patients: its handle (a quarter down, the list not scrolled)
    // and the groove around it (at the bar's edge beside it) differ by at least the 3:1 asked of a control's parts.
    const auto* area =
        qobject_cast<const QAbstractScrollArea*>(GridInspector::MouseTarget(p.patientListGrid)->parentWidget());
    ASSERT_NE(area, nullptr);
    const QScrollBar* bar = area->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    const QRect barRect(bar->mapToGlobal(QPoint(0, 0)), bar->size());
    ASSERT_TRUE(picture.rect().contains(barRect));
    const int y = barRect.top() + barRect.height() / 4;
    const QRgb handle = picture.pixel(barRect.center().x(), y);
    const QRgb groove = picture.pixel(barRect.left() + 1, y);
    EXPECT_GE(ElementPainter::Contrast(handle, groove), 3.0)
        << "handle " << qGray(handle) << " on groove " << qGray(groove);
}
