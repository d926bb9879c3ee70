/*
 * Sends outpatient requests into a capturing sink and compares each captured body, decoded from
 * UTF-16 bytes, with a literal JSON text. Each table row pairs a sending closure with its golden
 * text. The sink and the login fields are set up once before the loop, and each row's body is
 * taken before the next row sends.
 */
#include "RequestCapture.h"
#include "common/JsonObject.h"
#include "core/LoginSession.h"
#include "core/Requests.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

// The template library's requests carry the login state and go out with their members in key order.

namespace {

struct Case
{
    const char* name;
    std::function<void()> send;
    const char* golden;
};

} // namespace

TEST(TemplateRequests, EachGoesOnTheWireAsItsGoldenText)
{
    SinkCapture capture;
    LoginSession::account = "13800138000";
    LoginSession::password = "C0FFEE";
    // Passed as an object, so it goes out as nested JSON under "data_3", while the two JSON texts
    // in the same request go out as escaped strings, trailing "&&" included.
    JsonObject usage;
    usage.SetString("0", "煎服");
    usage.SetString("1", "1日1剂");
    const Case cases[] = {
        {"9000",
         [] { Request_outpatient_9000("-1"); },
         R"({"ID":"-1","account":"13800138000","password":"C0FFEE","type":"outpatient_9000"})"},
        {"9001",
         [] { Request_outpatient_9001("2", "0"); },
         R"({"ID_1":"2","ID_2":"0","account":"13800138000","password":"C0FFEE","type":"outpatient_9001"})"},
        {"9002",
         [] { Request_outpatient_9002("FM01"); },
         R"({"ID":"FM01","account":"13800138000","password":"C0FFEE","type":"outpatient_9002"})"},
        {"template_1002",
         [] { Request_outpatient_template_1002("黄"); },
         R"({"account":"13800138000","conditions":"黄","password":"C0FFEE","type":"outpatient_template_1002"})"},
        {"template_1003",
         [&usage] { Request_outpatient_template_1003("0-1", R"({"0":"方"})", R"({"ID":"H1"}&&)", usage); },
         R"({"account":"13800138000","data_1":"{\"0\":\"方\"}","data_2":"{\"ID\":\"H1\"}&&","data_3":{"0":"煎服","1":"1日1剂"},"parent_id":"0-1","password":"C0FFEE","type":"outpatient_template_1003"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.send();
        const std::vector<ByteBuffer> bodies = capture.TakeBodies(1);
        // Stops the test before bodies[0] is read when nothing, or more than one body, was sent.
        ASSERT_EQ(bodies.size(), 1u);
        EXPECT_EQ(Text::FromUtf16Bytes(bodies[0]).ToUtf8(), c.golden);
    }
    // The login fields are static and outlive this test, so they are emptied for whatever runs
    // next.
    LoginSession::account = Text();
    LoginSession::password = Text();
}
