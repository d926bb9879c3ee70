#include "core/LateReplyText.h"

#include "core/ServerReply.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

// A late reply tells what the clinic did with a request whose result the person was told is unknown, in the words
// of the storing request's row; any other reply tells nothing.
TEST(LateReplyText, OnlyAReplyToARequestToldUnknownTellsWhatTheClinicDid)
{
    struct Case
    {
        const char* name;
        std::optional<RequestOnItsWay> request;
        bool done;
        std::optional<std::string> told;
    };
    const Case cases[] = {
        {"booked",
         RequestOnItsWay{1, "outpatient_8000", Text(), true, {}},
         true,
         "先前结果未知的新增科室，诊所已经办理，科室列表已刷新。"},
        {"refused",
         RequestOnItsWay{2, "outpatient_6004", Text(), true, {}},
         false,
         "先前结果未知的入库，诊所没有办理，可以重新入库。"},
        {"in time", RequestOnItsWay{3, "outpatient_8000", Text(), false, {}}, true, std::nullopt},
        {"asked by nobody", std::nullopt, true, std::nullopt},
        {"a look-up", RequestOnItsWay{4, "outpatient_2001", Text("MZ-1"), true, {}}, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerReply reply;
        reply.request = c.request;
        const std::optional<Text> told = LateReplyText(reply, c.done);
        ASSERT_EQ(told.has_value(), c.told.has_value());
        if (told) {
            EXPECT_EQ(told->ToUtf8(), *c.told);
        }
    }
}
