/*
 * Drives the in-process program to the management page and gives tests short ways to raise control
 * events, fill inputs and read texts back. SetUp empties the shared row caches, which
 * openManagementPage then watches to learn that the log-in's lists have arrived. Clicks go through
 * the window's event dispatch, while the input helpers write control attributes directly.
 */
#include "admin/ManagementFixture.h"

#include "common/exui/ElementHost.h"
#include "common/exui/Notification.h"
#include "common/platform/ProgramFolder.h"
#include "core/AppGlobals.h"
#include "core/LoginSession.h"
#include "core/PasswordEncryption.h"
#include "core/RowCaches.h"
#include "home/HomePage.h"
#include "support/ui/ExuiTestDriver.h"

#include <unistd.h>

ManagementFixture::ManagementFixture()
    : ClinicWindowFixture("admin")
{}

void ManagementFixture::TearDown()
{
    ClinicWindowFixture::TearDown();
    printTemplateKind = Text();
}

void ManagementFixture::SetUp()
{
    ClinicWindowFixture::SetUp();
    // Rows left by an earlier test would satisfy the wait in openManagementPage before this
    // log-in's own answers came.
    for (TextArray* cache :
         {&departmentRows, &staffRows, &registrationFeeRows, &treatmentFeeRows, &otherFeeRows, &cardPackageRows}) {
        cache->Clear();
    }
}

// A failed ASSERT leaves only this function, so a caller that must not go on has to check
// HasFatalFailure.
void ManagementFixture::openManagementPage()
{
    startProgram();
    PageOf<HomePage>(*window).FillHomePage();
    logInBySms();
    // The log-in asks for the departments and the staff, which the doctor pickers need.
    ASSERT_TRUE(ExuiTestDriver::WaitFor([] { return departmentRows.Count() == 4 && staffRows.Count() == 6; }));

    window->mainNavBar.ChooseButton(8);
    ASSERT_EQ(window->CurrentPage(), 8);
}

void ManagementFixture::serve(ControlEventKind kind, ExuiControl& control, std::initializer_list<int32_t> values)
{
    ControlEventArgs args;
    // Values fill the slots from index 0 in the order given, so the list must not be longer than
    // args.values.
    size_t i = 0;
    for (int32_t value : values) {
        args.values[i++] = value;
    }
    window->ServeControlEvent(kind, &control, args);
}

void ManagementFixture::clickElement(AdvancedGridEx& grid, int32_t row, int32_t element)
{
    // Columns count from 0: in a grid of 6 columns, row 2 and element 1 send the code, 2, 5, 1.
    serve(ControlEventKind::GridElementClicked,
          grid,
          {AdvancedGridEx::kElementClickCode, row, grid.GetColumnCount() - 1, element});
}

void ManagementFixture::type(EditBoxEx& box, const char* utf8)
{
    box.SetAttribute(EditBoxEx::kText, ExuiValue(Text::FromUtf8(utf8)));
}

void ManagementFixture::setText(ComboBoxEx& combo, const char* utf8)
{
    combo.SetAttribute(ComboBoxEx::kText, ExuiValue(Text::FromUtf8(utf8)));
}

std::string ManagementFixture::cell(const AdvancedGridEx& grid, int32_t row, int32_t column)
{
    return ControlGetElementData_Text(grid, kCellElement, row, column, 0).ToUtf8();
}

std::string ManagementFixture::caption(const ButtonEx& button)
{
    return button.GetAttribute(ButtonEx::kCaption).ToText().ToUtf8();
}

std::vector<std::string> ManagementFixture::notices()
{
    std::vector<std::string> texts;
    for (const Notification::Shown& shown : Notification::Open()) {
        texts.push_back(shown.text.ToUtf8());
    }
    return texts;
}
