#include "support/screen/PatientsScreenFixture.h"

#include "common/exui/GridInspector.h"
#include "patients/PatientsPage.h"
#include "shell/MainWindow.h"
#include "support/ui/PageOf.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr const char* kOwner = "13800138000";

} // namespace

PatientsPage& PatientsScreenFixture::page() const
{
    return PageOf<PatientsPage>(*window);
}

void PatientsScreenFixture::openPatientsPage()
{
    openPageAs(kOwner, "患者");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QTest::qWaitFor([&] { return GridInspector::RowCount(page().patientListGrid) == 20; }, 5000));
}
