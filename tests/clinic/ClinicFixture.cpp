/*
 * Joins the client's request builders to a running scripted clinic and reads what comes back.
 * After startClinic() a Request_ call writes to the connection through the sink, and next() takes
 * one message off it and pairs it with its request. The sink and the login state outlive a test,
 * so both are cleared at its end.
 */
#include "clinic/ClinicFixture.h"

#include "common/ByteBuffer.h"
#include "core/LoginSession.h"
#include "core/Requests.h"
#include "core/RequestsInFlight.h"
#include "core/ServerMessage.h"
#include "core/ServerReply.h"
#include "support/clinic/ClinicJson.h"

#include <optional>

namespace {

void resetLogin()
{
    LoginSession::account = Text();
    LoginSession::password = Text();
    LoginSession::openId = Text();
    LoginSession::clinicId = Text();
    LoginSession::loggedIn = 0;
}

} // namespace

void ClinicFixture::SetUp()
{
    resetLogin();
}

void ClinicFixture::TearDown()
{
    // The sink holds a bare pointer to client, which is destroyed with the fixture after this
    // call, so it must be dropped first.
    SetRequestSink(nullptr);
    resetLogin();
}

void ClinicFixture::startClinic(std::optional<std::chrono::milliseconds> weChatScanDelay)
{
    ClinicOptions options;
    options.weChatScanDelay = weChatScanDelay;
    std::string error;
    clinic = ClinicServer::Start(options, &error);
    ASSERT_NE(clinic, nullptr) << error;
    client = std::make_unique<ClinicTestClient>(clinic->Port());
    ASSERT_TRUE(client->Connected());
    // The pointer is taken once. A test that replaces client must send through the new object
    // itself or set the sink again.
    SetRequestSink([connection = client.get()](const ByteBuffer& body) {
        connection->SendBody(body.Data(), body.Size());
        return true;
    });
}

Json::Value ClinicFixture::next()
{
    std::optional<Json::Value> message = client->Next();
    EXPECT_TRUE(message.has_value()) << "the clinic sent nothing";
    // As the desk does: the reply answers its request, and a request of its kind that waited for it leaves now.
    if (message) {
        RequestsInFlight::OnTheConnection().PairReply(ServerReply::FromText(Text::FromUtf8(CompactJson(*message))));
    }
    return message.value_or(Json::Value(Json::objectValue));
}

void ClinicFixture::expectNothingPending()
{
    Request_version();
    EXPECT_EQ(member(next(), "type"), "version");
}

Json::Value ClinicFixture::logInBySms(const std::string& phone)
{
    Request_logon_code(Text::FromUtf8(phone));
    const Json::Value codeReply = next();
    EXPECT_EQ(member(codeReply, "state"), "1");
    // The code is asked of the server object directly, in place of a phone that would receive it.
    const std::optional<std::string> code = clinic->LogOnCode(phone);
    EXPECT_TRUE(code.has_value());
    Request_logon("2", Text::FromUtf8(phone), Text::FromUtf8(code.value_or("")));
    Json::Value reply = next();
    EXPECT_EQ(member(reply, "state"), "1");
    LoginSession::account = Text::FromUtf8(phone);
    // What is kept is the password issued in the reply, not the SMS code.
    LoginSession::password = Text::FromUtf8(member(reply, "password"));
    LoginSession::loggedIn = 1;
    return reply;
}

std::string ClinicFixture::member(const Json::Value& message, const char* key)
{
    return TextMember(message, key);
}

std::vector<Json::Value> ClinicFixture::rowsOf(const Json::Value& reply)
{
    std::vector<Json::Value> rows;
    const std::string data = member(reply, "data");
    std::string row;
    bool inString = false;
    bool escaped = false;
    // The added bar closes the last row. Pieces that do not parse as an object are dropped.
    for (char c : data + "|") {
        if (!inString && c == '|') {
            if (const std::optional<Json::Value> parsed = ParseJsonObject(row)) {
                rows.push_back(*parsed);
            }
            row.clear();
            continue;
        }
        // This line must run before the next, as it needs to know whether the previous character
        // was an escaping backslash. In "a\"|b" the inner quote is skipped, so the bar still
        // counts as text.
        inString = escaped ? inString : (c == '"' ? !inString : inString);
        escaped = inString && !escaped && c == '\\';
        row += c;
    }
    return rows;
}
