/*
 * Checks how the clinic answers version, code, log-on and sign-up requests, down to the exact
 * state of each refusal. A test sends a request through the client's own Request functions and
 * takes the answer with next(), so a reply has to be read before the following one can be checked.
 * Codes are read straight from the running clinic, not from a reply. Requests for records carry
 * the account and password held in LoginSession, which a log-in fills and some tests overwrite.
 * Tests therefore depend on the order of their steps: code first, then log-on, then records.
 */
#include "clinic/ClinicFixture.h"
#include "core/AppGlobals.h"
#include "core/LoginSession.h"
#include "core/Requests.h"
#include "core/ServerMessage.h"
#include "support/clinic/ClinicState.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Starts the clinic but logs nobody in, so each test decides when credentials exist.
class ClinicAccount : public ClinicFixture
{
protected:
    void SetUp() override
    {
        ClinicFixture::SetUp();
        startClinic();
    }

    // Looks at one console line at a time: a text is found anywhere within a line, but not when it
    // is spread over two.
    bool consoleMentions(const std::string& text) const
    {
        const std::vector<std::string> lines = clinic->ConsoleLines();
        return std::any_of(
            lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }
};

} // namespace

TEST_F(ClinicAccount, VersionIsTheClientsOwnSoNoUpdateStarts)
{
    Request_version();
    const Json::Value reply = next();
    EXPECT_EQ(member(reply, "type"), "version");
    EXPECT_EQ(member(reply, "version"), clientVersion.ToUtf8());
    EXPECT_FALSE(member(reply, "name").empty());
    // isMember tells a state that is absent from one that is merely empty.
    EXPECT_FALSE(reply.isMember("state"));
}

TEST_F(ClinicAccount, LogOnCodeStates)
{
    struct Case
    {
        const char* phone;
        const char* state;
    };
    // The states tell the refusals apart: "3" for a full number without an account, "4" for a
    // number of ten digits or none at all.
    for (const Case& c : {Case{kOwner, "1"}, Case{"13700000000", "3"}, Case{"1380013800", "4"}, Case{"", "4"}}) {
        SCOPED_TRACE(c.phone);
        Request_logon_code(c.phone);
        const Json::Value reply = next();
        EXPECT_EQ(member(reply, "type"), "logon_code");
        EXPECT_EQ(member(reply, "state"), c.state);
        // A code must exist exactly when the state is "1"; for the three refused numbers both
        // sides are false.
        EXPECT_EQ(clinic->LogOnCode(c.phone).has_value(), std::string(c.state) == "1");
    }
    // The code goes to the console, the demo's stand-in for the phone.
    const std::optional<std::string> code = clinic->LogOnCode(kOwner);
    // Stops here when there is no code, since the lines below dereference it.
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(code->size(), 6u);
    EXPECT_TRUE(consoleMentions(*code));
}

TEST_F(ClinicAccount, SmsLogOnGivesTheAccountAndACredential)
{
    const Json::Value reply = logInBySms(kOwner);
    EXPECT_EQ(member(reply, "type"), "logon");
    EXPECT_EQ(member(reply, "Clinic_ID"), "C20261001");
    EXPECT_EQ(member(reply, "ClinicName"), "杏林堂中医诊所");
    EXPECT_EQ(member(reply, "openid"), "o6_bmjrPTlm6_2sgVt7hMZOPfL2M");
    EXPECT_EQ(member(reply, "nickname"), "杏林堂沈大夫");
    EXPECT_EQ(member(reply, "password").size(), 32u);
    // A code serves once.
    EXPECT_FALSE(clinic->LogOnCode(kOwner).has_value());
    // The credential is never printed.
    EXPECT_FALSE(consoleMentions(member(reply, "password")));
}

TEST_F(ClinicAccount, LogOnFailures)
{
    Request_logon_code(kOwner);
    ASSERT_EQ(member(next(), "state"), "1");
    const std::string code = clinic->LogOnCode(kOwner).value_or("");
    // Picks a code sure to differ from the issued one: if that happens to be 000000 the wrong one
    // is 111111, otherwise it is 000000.
    const std::string wrong = code == "000000" ? "111111" : "000000";
    struct Case
    {
        const char* what;
        const char* method;
        std::string account;
        std::string secret;
    };
    // Only the first row is a wrong code for kOwner's log-on by code. Adding two more such rows
    // would use the code up, as three wrong tries do, and the log-on after the loop would fail.
    for (const Case& c : {Case{"wrong code", "2", kOwner, wrong},
                          Case{"the code of another phone", "2", kDoctor, code},
                          Case{"password log-in, which needs keys the clinic lacks", "1", kOwner, "secret"},
                          Case{"unknown account", "2", "13700000000", code}}) {
        SCOPED_TRACE(c.what);
        Request_logon(c.method, Text::FromUtf8(c.account), Text::FromUtf8(c.secret));
        const Json::Value reply = next();
        EXPECT_EQ(member(reply, "state"), "2");
        EXPECT_TRUE(member(reply, "password").empty());
    }
    // One wrong try leaves the code usable.
    Request_logon("2", kOwner, Text::FromUtf8(code));
    EXPECT_EQ(member(next(), "state"), "1");
}

TEST_F(ClinicAccount, ThreeWrongCodesUseTheCodeUp)
{
    Request_logon_code(kOwner);
    ASSERT_EQ(member(next(), "state"), "1");
    const std::string code = clinic->LogOnCode(kOwner).value_or("");
    const std::string wrong = code == "000000" ? "111111" : "000000";
    // Three is the limit: after these tries the right code is answered with the same "2" as a
    // wrong one, so the reply does not tell the two cases apart.
    for (int i = 0; i < 3; ++i) {
        Request_logon("2", kOwner, Text::FromUtf8(wrong));
        EXPECT_EQ(member(next(), "state"), "2");
    }
    Request_logon("2", kOwner, Text::FromUtf8(code));
    EXPECT_EQ(member(next(), "state"), "2");
}

TEST_F(ClinicAccount, RequestsAfterLogOnNeedTheIssuedCredential)
{
    // Before any log-in the credentials are empty.
    Request_outpatient_100();
    Json::Value reply = next();
    EXPECT_EQ(member(reply, "type"), "outpatient_100");
    EXPECT_EQ(member(reply, "state"), "0");
    EXPECT_FALSE(reply.isMember("data"));

    logInBySms(kOwner);
    // A copy is kept because the loop overwrites LoginSession::password and later rows need the
    // issued value again.
    const Text credential = LoginSession::password;
    struct Case
    {
        const char* what;
        Text account;
        Text password;
        const char* state;
    };
    // The first row proves that the credential works, so the refusals after it come from the
    // changed half of the pair: the password in the second and fourth rows, the account in the
    // third.
    for (const Case& c : {Case{"the issued credential", kOwner, credential, "1"},
                          Case{"a wrong credential", kOwner, "0123456789abcdef0123456789abcdef", "0"},
                          Case{"the credential with another account", kDoctor, credential, "0"},
                          Case{"the account without a credential", kOwner, Text(), "0"}}) {
        SCOPED_TRACE(c.what);
        LoginSession::account = c.account;
        LoginSession::password = c.password;
        Request_outpatient_100();
        EXPECT_EQ(member(next(), "state"), c.state);
    }
}

TEST_F(ClinicAccount, CredentialHoldsOnANewConnection)
{
    logInBySms(kOwner);
    // The client reconnects after a dropped connection and goes on with the credential it has.
    client = std::make_unique<ClinicTestClient>(clinic->Port());
    ASSERT_TRUE(client->Connected());
    // Requests leave through the sink, so it is pointed at the new client before the next one is
    // sent. It holds a plain pointer and must not be used after that client is replaced or
    // destroyed.
    SetRequestSink([connection = client.get()](const ByteBuffer& body) {
        connection->SendBody(body.Data(), body.Size());
        return true;
    });
    Request_outpatient_100();
    EXPECT_EQ(member(next(), "state"), "1");
}

TEST_F(ClinicAccount, UnknownRequestGetsNoReplyAndIsPrinted)
{
    logInBySms(kOwner);
    // A type outside the protocol, with the credentials a real request carries: the clinic knows every other.
    ServerMessage::WithCredentials("outpatient_9999").Set("p", Text("0")).Send();
    expectNothingPending();
    EXPECT_EQ(clinic->UnknownTypes(), std::vector<std::string>{"outpatient_9999"});
    EXPECT_TRUE(consoleMentions("outpatient_9999"));
    // What is printed of an unknown request hides its credential.
    EXPECT_FALSE(consoleMentions(LoginSession::password.ToUtf8()));
}

TEST_F(ClinicAccount, UnreadableRequestGetsNoReply)
{
    // Sent with SendBody directly, because the Request functions would build a well-formed
    // message. Bytes that are not JSON name no type, which is why UnknownTypes stays empty here,
    // unlike after a readable request of an unknown type.
    const std::vector<uint8_t> notJson{'x', 0, '{', 0};
    ASSERT_TRUE(client->SendBody(notJson.data(), notJson.size()));
    expectNothingPending();
    EXPECT_TRUE(clinic->UnknownTypes().empty());
}

TEST_F(ClinicAccount, SignUpStatesAndTheNewAccountLogsIn)
{
    const char* phone = "13612345678";
    // A phone that already has an account is refused a sign-up code with "2".
    Request_register_code(kOwner);
    EXPECT_EQ(member(next(), "state"), "2");
    Request_register_code(phone);
    EXPECT_EQ(member(next(), "state"), "1");
    const std::string code = clinic->RegisterCode(phone).value_or("");
    // A missing code became an empty text above; the test ends here instead of failing in each row
    // below.
    ASSERT_EQ(code.size(), 6u);
    const std::string wrong = code == "000000" ? "111111" : "000000";

    struct Case
    {
        const char* what;
        const char* clinicName;
        const char* account;
        std::string code;
        const char* state;
    };
    // Each of the first three rows has one thing wrong, and the successful one must come last
    // because it creates the account looked up below. The second row also sends a code issued for
    // another phone, yet expects "3": the registered phone is reported ahead of the code. The
    // third shows that one wrong code leaves the right one usable.
    for (const Case& c : {Case{"a clinic name in use", "杏林堂中医诊所", phone, code, "2"},
                          Case{"a registered phone", "仁心堂中医馆", kDoctor, code, "3"},
                          Case{"a wrong code", "仁心堂中医馆", phone, wrong, "4"},
                          Case{"all right", "仁心堂中医馆", phone, code, "1"}}) {
        SCOPED_TRACE(c.what);
        Request_register(c.clinicName, c.account, "secret", "secret", Text::FromUtf8(c.code));
        const Json::Value reply = next();
        EXPECT_EQ(member(reply, "type"), "register");
        EXPECT_EQ(member(reply, "state"), c.state);
    }
    // An ASSERT inside the lambda leaves only the lambda, so the log-in below still runs when the
    // record is missing.
    clinic->Inspect([&](const ClinicState& state) {
        const Json::Value* record = state.Data().FindAccount(phone);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(member(*record, "ClinicName"), "仁心堂中医馆");
        EXPECT_NE(member(*record, "Clinic_ID"), "C20261001");
    });

    // The new clinic logs in and has no records of the sample clinic.
    const Json::Value logon = logInBySms(phone);
    EXPECT_EQ(member(logon, "ClinicName"), "仁心堂中医馆");
    Request_outpatient_100();
    const Json::Value day = next();
    // State "1" with empty data means a day without visits; a refused request would give "0".
    EXPECT_EQ(member(day, "state"), "1");
    EXPECT_EQ(member(day, "data"), "");
}
