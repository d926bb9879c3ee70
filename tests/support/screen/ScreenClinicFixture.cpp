/*
 * Puts the scripted clinic under the window fixture and plays the log-in on the screen. SetUp
 * fills in the clinic's address and port before the window fixture's own SetUp, and TearDown goes
 * the other way round, so the clinic outlasts the window. The log-in waits for the screen or the
 * clinic between its clicks, while visitStatus and clinicRecord read the clinic's own data.
 */
#include "support/screen/ScreenClinicFixture.h"

#include "common/exui/ExuiOperations.h"
#include "core/LoginSession.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicState.h"
#include "support/screen/ScreenKeys.h"

#include <QPoint>
#include <QRect>
#include <QTest>

#include <optional>
#include <string>

void ScreenClinicFixture::SetUp()
{
    std::string error;
    clinic = ClinicServer::Start(clinicOptions(), &error);
    ASSERT_NE(clinic, nullptr) << error;
    peerAddress = clinic->Address();
    peerPort = clinic->Port();
    ScreenWindowFixture::SetUp();
}

void ScreenClinicFixture::TearDown()
{
    ScreenWindowFixture::TearDown();
    clinic.reset();
}

ClinicOptions ScreenClinicFixture::clinicOptions() const
{
    ClinicOptions options;
    options.weChatScanDelay = std::nullopt;
    return options;
}

void ScreenClinicFixture::logInBySms(const char* account)
{
    type("编辑框EX_登录账号", account);
    const QRect mode = onScreen("标签EX_忘记密码");
    // A quarter of the width to the right of the centre: on a label 200 wide, about 150 from its
    // left edge.
    clickAt(mode.center() + QPoint(mode.width() / 4, 0));
    std::optional<std::string> code;
    // The condition itself stores the code, so it is there to type once the wait has succeeded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (code = clinic->LogOnCode(account)).has_value(); }, lookUpPromisedMs()));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return ControlGetVisual(control("信息框_首页_提示框")) != 0; }, lookUpPromisedMs()));
    clickAt(onScreen("按钮EX_首页_关闭提示信息框").center());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return ControlGetVisual(control("信息框_首页_提示框")) == 0; }, lookUpPromisedMs()));
    type("编辑框EX_登录密码", code->c_str());
    clickAt(onScreen("按钮EX_登录账号").center());
    ASSERT_TRUE(QTest::qWaitFor([] { return LoginSession::loggedIn == 1; }, lookUpPromisedMs()));
}

void ScreenClinicFixture::openPageAs(const char* account, const char* caption)
{
    showWindow();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ControlGetVisual(control("按钮EX_登录账号")) != 0; }, lookUpPromisedMs()));
    logInBySms(account);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(ScreenKeys::Activate(window->TopWidget()));
    const QPoint item = ScreenKeys::BarItem(control("工具条EX_综合导航"), QString::fromUtf8(caption));
    ASSERT_GE(item.x(), 0) << "no navigation item " << caption;
    clickAt(item);
}

std::string ScreenClinicFixture::visitStatus(const std::string& number) const
{
    return TextMember(clinicRecord("visits", "medical_record_number", number), "reception_status_data");
}

Json::Value ScreenClinicFixture::clinicRecord(const char* list, const char* key, const std::string& value) const
{
    Json::Value found;
    // The record is copied out, since the state is handed over by reference for the callback. The
    // return ends just the lambda, at the first match; without one, found stays null.
    clinic->Inspect([&](const ClinicState& state) {
        for (const Json::Value& record : state.Data().Root()[list]) {
            if (TextMember(record, key) == value) {
                found = record;
                return;
            }
        }
    });
    return found;
}
