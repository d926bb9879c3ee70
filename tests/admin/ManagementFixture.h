#pragma once

#include "admin/ManagementPage.h"
#include "shell/MainWindow.h"
#include "support/ui/ClinicWindowFixture.h"
#include "support/ui/PageOf.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

// The program in-process against the scripted clinic on a 1920 by 1080 screen, logged in by SMS code as the
// clinic's owner, with the management page shown.
class ManagementFixture : public ClinicWindowFixture
{
protected:
    ManagementFixture();

    void SetUp() override;
    // The print template chosen on the page is process-wide: the next test starts without it.
    void TearDown() override;

    // Started, logged in (the log-in's department and staff lists have arrived) and page 8 chosen.
    void openManagementPage();

    ManagementPage& page() const { return PageOf<ManagementPage>(*window); }

    // The event the kit raises for the control.
    void serve(ControlEventKind kind, ExuiControl& control, std::initializer_list<int32_t> values = {});
    // A click on element `element` of data row `row` of an administration list (on its last column).
    void clickElement(AdvancedGridEx& grid, int32_t row, int32_t element);
    static void type(EditBoxEx& box, const char* utf8);
    static void setText(ComboBoxEx& combo, const char* utf8);
    static std::string cell(const AdvancedGridEx& grid, int32_t row, int32_t column);
    static std::string caption(const ButtonEx& button);
    // The texts of the notices open now.
    static std::vector<std::string> notices();
};
