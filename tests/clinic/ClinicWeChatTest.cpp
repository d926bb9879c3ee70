/*
 * Plays the WeChat log-in and account-binding exchanges against the scripted clinic and checks its
 * messages in the order they come. A test starts the clinic with a scan delay, or with nullopt for
 * a clinic where nobody scans, sends a request and takes the replies one by one with next(). A
 * completed exchange has two replies, first the code and then the result of the scan, so both must
 * be read before the answer to a later request can be.
 */
#include "clinic/ClinicFixture.h"
#include "core/LoginSession.h"
#include "core/Requests.h"
#include "support/TestFrames.h"
#include "support/clinic/ClinicState.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class ClinicWeChat : public ClinicFixture
{
};

} // namespace

TEST_F(ClinicWeChat, LogOnCodeIsScannedAndLogsInTheBoundAccount)
{
    startClinic(0ms);
    Request_outpatient_wx_1002();
    const Json::Value code = next();
    EXPECT_EQ(member(code, "type"), "outpatient_wx_1002");
    EXPECT_EQ(member(code, "state"), "1");
    EXPECT_FALSE(member(code, "url").empty());

    const Json::Value scan = next();
    EXPECT_EQ(member(scan, "type"), "outpatient_wx_1003");
    EXPECT_EQ(member(scan, "state"), "1");
    EXPECT_EQ(member(scan, "account"), kOwner);
    EXPECT_EQ(member(scan, "ClinicName"), "杏林堂中医诊所");
    EXPECT_EQ(member(scan, "openid"), "o6_bmjrPTlm6_2sgVt7hMZOPfL2M");

    // The client takes "account" and "password" as they come; the clinic then serves its requests.
    LoginSession::account = Text::FromUtf8(member(scan, "account"));
    LoginSession::password = Text::FromUtf8(member(scan, "password"));
    Request_outpatient_100();
    EXPECT_EQ(member(next(), "state"), "1");
}

TEST_F(ClinicWeChat, WithoutAScannerOnlyTheCodeComes)
{
    startClinic(std::nullopt);
    Request_outpatient_wx_1002();
    EXPECT_EQ(member(next(), "state"), "1");
    expectNothingPending();
}

TEST_F(ClinicWeChat, AskingForAnSmsCodeCancelsTheScan)
{
    startClinic(0ms);
    // Both requests arrive together, so the clinic reads the second before the scan is due.
    std::vector<uint8_t> bytes = FrameFromJson(R"({"type":"outpatient_wx_1002"})");
    // The two frames go out in one send: with a scan delay of zero, a gap between two sends could
    // let the scan message in before the second request is read.
    const std::vector<uint8_t> codeRequest = FrameFromJson(R"({"account":"13800138000","type":"logon_code"})");
    bytes.insert(bytes.end(), codeRequest.begin(), codeRequest.end());
    ASSERT_TRUE(client->SendBytes(bytes));
    EXPECT_EQ(member(next(), "type"), "outpatient_wx_1002");
    EXPECT_EQ(member(next(), "type"), "logon_code");
    // A scan still scheduled would show up here as an outpatient_wx_1003 message.
    expectNothingPending();
}

TEST_F(ClinicWeChat, BindingGivesTheAccountAWeChatIdentity)
{
    startClinic(0ms);
    // The binding applies to the account logged in on this connection, so the log-in has to come
    // first; without one the clinic answers state "0" and sends no second message.
    logInBySms(kDoctor);
    Request_outpatient_wx_1000();
    const Json::Value code = next();
    EXPECT_EQ(member(code, "type"), "outpatient_wx_1000");
    EXPECT_EQ(member(code, "state"), "1");
    EXPECT_FALSE(member(code, "url").empty());

    const Json::Value result = next();
    EXPECT_EQ(member(result, "type"), "outpatient_wx_1001");
    EXPECT_EQ(member(result, "state"), "1");
    EXPECT_EQ(member(result, "nickname"), "微信用户2345");

    std::string openId;
    clinic->Inspect([&](const ClinicState& state) { openId = member(*state.Data().FindAccount(kDoctor), "openid"); });
    // The length matches the 28 characters of the owner's openid in the first test. It also rules
    // out an empty id, which would let the comparison below pass with nothing bound.
    EXPECT_EQ(openId.size(), 28u);
    // The next log-in reports the binding.
    EXPECT_EQ(member(logInBySms(kDoctor), "openid"), openId);
}

TEST_F(ClinicWeChat, BindingNeedsALogIn)
{
    startClinic(0ms);
    Request_outpatient_wx_1000();
    EXPECT_EQ(member(next(), "state"), "0");
    expectNothingPending();
}
