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

namespace {

constexpr const char* kOwner = "13800138000";

} // namespace

void ManagementFixture::SetUp()
{
    LoginSession::account = Text();
    LoginSession::password = Text();
    LoginSession::openId = Text();
    LoginSession::clinicId = Text();
    LoginSession::loggedIn = 0;
    for (TextArray* cache :
         {&departmentRows, &staffRows, &registrationFeeRows, &treatmentFeeRows, &otherFeeRows, &cardPackageRows}) {
        cache->Clear();
    }
    rg_ExuiQiDongChuangKou::SetInstanceNameForTesting("vantiro-test-admin-" + std::to_string(::getpid()));
    ProgramFolder::SetForTesting(Text::FromUtf8(keys.Folder().string() + "/"));
    SetPasswordKeyFolder(keys.Folder());
}

void ManagementFixture::TearDown()
{
    if (window != nullptr && window->TopWidget() != nullptr) {
        delete window->TopWidget();
    }
    client.reset();
    clinic.reset();
    window = nullptr;
    connectionUp = 0;
    LoginSession::loggedIn = 0;
    ProgramFolder::SetForTesting(Text());
}

void ManagementFixture::openManagementPage()
{
    ClinicOptions options;
    options.weChatScanDelay = std::nullopt;
    std::string error;
    clinic = ClinicServer::Start(options, &error);
    ASSERT_NE(clinic, nullptr) << error;
    client = std::make_unique<LoopbackClientApp>(clinic->Address(), clinic->Port());
    window = client->Window();
    ASSERT_NE(window, nullptr);
    screenWidth = 1920;
    screenHeight = 1080;
    Text buildError;
    ASSERT_TRUE(window->BuildFromLayout(&buildError)) << buildError.ToUtf8();
    window->mainWindowBox.RaiseCreated();
    ASSERT_TRUE(ExuiTestDriver::ShowAndActivate(window->TopWidget()));
    HomePage& home = PageOf<HomePage>(*window);
    home.FillHomePage();

    type(home.loginAccountBox, kOwner);
    ExuiTestDriver::Click(home.loginModeLabel);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return clinic->LogOnCode(kOwner).has_value(); }));
    type(home.loginPasswordBox, clinic->LogOnCode(kOwner)->c_str());
    ExuiTestDriver::Click(home.loginButton);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([] { return LoginSession::loggedIn == 1; }));
    // The log-in asks for the departments and the staff, which the doctor pickers need.
    ASSERT_TRUE(ExuiTestDriver::WaitFor([] { return departmentRows.Count() == 4 && staffRows.Count() == 6; }));

    window->mainNavBar.ChooseButton(8);
    ASSERT_EQ(window->CurrentPage(), 8);
}

void ManagementFixture::serve(ControlEventKind kind, ExuiControl& control, std::initializer_list<int32_t> values)
{
    ControlEventArgs args;
    size_t i = 0;
    for (int32_t value : values) {
        args.values[i++] = value;
    }
    window->ServeControlEvent(kind, &control, args);
}

void ManagementFixture::clickElement(AdvancedGridEx& grid, int32_t row, int32_t element)
{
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
