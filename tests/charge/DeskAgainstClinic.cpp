/*
 * Drives the real main window through a charge or dispensing scenario and reads back what it shows
 * and what the clinic has stored. A test calls startAt first, then openCharge or openDispensing,
 * and only then works the open sheet. Actions go in as control events handed straight to the
 * window, and waits poll the program's own state rather than sleeping. Results come from grid
 * cells, control attributes, open notices, or the clinic's JSON.
 */
#include "charge/DeskAgainstClinic.h"

#include "common/IniFile.h"
#include "common/exui/ElementHost.h"
#include "common/exui/GridInspector.h"
#include "common/exui/Notification.h"
#include "common/platform/ProgramFolder.h"
#include "core/AppGlobals.h"
#include "core/LoginSession.h"
#include "core/PasswordEncryption.h"
#include "support/clinic/ClinicState.h"
#include "support/ui/ExuiTestDriver.h"
#include "support/ui/PageOf.h"

#include <QWidget>

#include <chrono>
#include <filesystem>
#include <unistd.h>

DeskAgainstClinic::DeskAgainstClinic()
    : ClinicWindowFixture("desk")
{}

void DeskAgainstClinic::SetUp()
{
    ClinicWindowFixture::SetUp();
    // The print data is a global, so text left by an earlier test would otherwise still be there.
    PrintData = Text();
}

void DeskAgainstClinic::startAt(int32_t page)
{
    // The QR log-in was chosen last time and the clinic's phone scans the code the moment it is drawn.
    std::filesystem::create_directories(keys.Folder() / "config");
    // Written before the program starts, so that the choice is already on disk when the log-in
    // comes up.
    ASSERT_TRUE(IniFile::Write(ProgramFolder::Path() + "config/basic.ini", "account", "登录方式", "2"));
    startProgram(std::chrono::milliseconds(0));
    ASSERT_TRUE(ExuiTestDriver::WaitFor([] { return LoginSession::loggedIn == 1; }));
    window->mainNavBar.ChooseButton(page);
    // Page 2 is the charge desk; any other number waits on the pharmacy's queue.
    AdvancedGridEx& queue = page == 2 ? static_cast<AdvancedGridEx&>(charge().chargeQueueGrid)
                                      : static_cast<AdvancedGridEx&>(pharmacy().pharmacyQueueGrid);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return queue.GetItemCount() == 8; }));
}

ChargePage& DeskAgainstClinic::charge() const
{
    return PageOf<ChargePage>(*window);
}

PharmacyPage& DeskAgainstClinic::pharmacy() const
{
    return PageOf<PharmacyPage>(*window);
}

void DeskAgainstClinic::openCharge(int32_t row)
{
    ControlEventArgs args;
    args.values = {row, 0, 0, AdvancedGridEx::kItemPickCode};
    serve(ControlEventKind::GridItemSelected, charge().chargeQueueGrid, args);
    // Picking a row holds the sheet grid's redraw until the reply is handled. A failed sheet gives
    // back the hold too, so zero means answered, not filled.
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return charge().chargeDetailGrid.LockCount() == 0; }));
}

void DeskAgainstClinic::openDispensing(int32_t row)
{
    ControlEventArgs args;
    args.values = {row, 0, 0, AdvancedGridEx::kItemPickCode};
    serve(ControlEventKind::GridItemSelected, pharmacy().pharmacyQueueGrid, args);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return pharmacy().pharmacyDetailGrid.LockCount() == 0; }));
}

void DeskAgainstClinic::serve(ControlEventKind kind, ExuiControl& control, ControlEventArgs args)
{
    window->ServeControlEvent(kind, &control, args);
}

std::vector<std::string> DeskAgainstClinic::noticesOfSettling(const std::string& received)
{
    // Older notices go first, so that the result holds just what this settlement raised.
    for (const Notification::Shown& shown : Notification::Open()) {
        Notification::Close(shown.handle);
    }
    type(charge().checkout.receivedEdit, received);
    serve(ControlEventKind::ButtonClicked, charge().checkout.settleButton);
    std::vector<std::string> texts;
    // Read right after the click, without waiting for the clinic's reply; empty when no notice is
    // open.
    for (const Notification::Shown& shown : Notification::Open()) {
        texts.push_back(shown.text.ToUtf8());
    }
    return texts;
}

void DeskAgainstClinic::type(EditBoxEx& box, const std::string& value)
{
    // The text is set before the event, so the handler finds the new value.
    box.SetAttribute(EditBoxEx::kText, ExuiValue(Text::FromUtf8(value)));
    serve(ControlEventKind::EditBoxTextChanged, box);
}

Json::Value DeskAgainstClinic::visit(const std::string& number) const
{
    Json::Value found;
    clinic->Inspect([&](const ClinicState& state) {
        for (const Json::Value& v : state.Data().Root()["visits"]) {
            if (v["medical_record_number"].asString() == number) {
                // Copied out, as the result must outlive the callback. An unknown number leaves a
                // null value; with duplicates the last match wins.
                found = v;
            }
        }
    });
    return found;
}

std::string DeskAgainstClinic::text(const ExuiControl& control, int32_t attribute)
{
    return control.GetAttribute(attribute).ToText().ToUtf8();
}

std::string DeskAgainstClinic::cell(const AdvancedGridEx& grid, int32_t row, int32_t column, int32_t element)
{
    // In the sheet grids row 0 is the header, so the first item is row 1; in the queues row 0 is
    // already a visit.
    return GridInspector::ElementText(grid, row, column, element).ToUtf8();
}

uint32_t DeskAgainstClinic::colour(const AdvancedGridEx& grid, int32_t row, int32_t column, int32_t element)
{
    return GridInspector::ElementColour(grid, row, column, element);
}
