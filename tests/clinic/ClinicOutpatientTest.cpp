#include "clinic/ClinicFixture.h"
#include "common/Text.h"
#include "core/Requests.h"
#include "support/clinic/ClinicJson.h"

#include <gtest/gtest.h>
#include <sstream>

namespace {

class ClinicOutpatient : public ClinicFixture
{
protected:
    void SetUp() override
    {
        ClinicFixture::SetUp();
        startClinic();
        logInBySms(kOwner);
    }
};

TEST_F(ClinicOutpatient, SearchesAnswerWithTheMatchingRowsOfTheirData)
{
    Request_outpatient_1002(Text("黄芪"));
    Json::Value reply = next();
    EXPECT_EQ(member(reply, "type"), "outpatient_1002");
    EXPECT_EQ(member(reply, "state"), "1");
    std::vector<Json::Value> rows = rowsOf(reply);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(TextMember(rows[0], "herbid"), "H0001");
    EXPECT_FALSE(TextMember(rows[0], "sale_price").empty());

    Request_outpatient_1004(Text(), Text("1380571"));
    rows = rowsOf(next());
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(TextMember(rows[0], "patient_id"), "P1001");

    Request_outpatient_1014(Text("挂号"));
    rows = rowsOf(next());
    ASSERT_FALSE(rows.empty());
    for (const Json::Value& row : rows) {
        EXPECT_NE(TextMember(row, "project_name").find("挂号"), std::string::npos);
    }

    // An address with "|" in it stays one row of the address list: the row's data is a JSON text.
    Request_outpatient_1015(Text("张秀英"));
    reply = next();
    EXPECT_EQ(member(reply, "state"), "1");
    EXPECT_NE(member(reply, "data").find(R"(\"address\":)"), std::string::npos);
    EXPECT_NE(member(reply, "data").find("AP1001"), std::string::npos);

    Request_outpatient_1002(Text("no such herb"));
    EXPECT_EQ(member(next(), "data"), "");
}

// The search hints promise 拼音首字母: a person types them in lower case, as the server finds them.
TEST_F(ClinicOutpatient, PinyinInitialsAreFoundInEitherCase)
{
    // The herb searches of the consultation, the stock-in, the catalogue and the formula editor.
    const auto findsAstragalus = [&] { return member(next(), "data").find("黄芪") != std::string::npos; };
    for (const char* typed : {"hq", "HQ", "Hq"}) {
        SCOPED_TRACE(typed);
        Request_outpatient_1002(Text(typed));
        EXPECT_TRUE(findsAstragalus());
        Request_outpatient_6003(Text(typed));
        EXPECT_TRUE(findsAstragalus());
        Request_outpatient_6001(Text(typed), 1, Text(), Text("ASC"));
        EXPECT_TRUE(findsAstragalus());
        Request_outpatient_template_1002(Text(typed));
        EXPECT_TRUE(findsAstragalus());
    }
}

TEST_F(ClinicOutpatient, ARememberedDecoctionGetsNoReply)
{
    Request_outpatient_1005(Text("H0001"), Text("先煎"));
    Request_outpatient_1014(Text("挂号"));
    EXPECT_EQ(member(next(), "type"), "outpatient_1014");
}

} // namespace
