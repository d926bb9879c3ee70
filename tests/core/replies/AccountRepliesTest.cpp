/*
 * Checks how account replies from the server become prompts for the user, and how a logon reply is
 * read into its fields. The outcome tests hand a function and a table to one helper, which parses
 * each JSON text into an AccountReply and compares the resulting prompt. The logon test parses
 * directly and looks at the fields.
 */
#include "core/replies/AccountReplies.h"

#include <gtest/gtest.h>

namespace {

// When shown is false no prompt is expected, and success and text are placeholders that are not
// compared.
struct OutcomeCase
{
    const char* reply;
    bool shown;
    bool success;
    const char* text;
};

void expectOutcomes(std::optional<PromptMessage> (*outcome)(const AccountReply&),
                    std::initializer_list<OutcomeCase> cases)
{
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.reply);
        const std::optional<PromptMessage> prompt =
            outcome(ParseAccountReply(ServerReply::FromText(Text::FromUtf8(c.reply))));
        // Guards the dereferences below. It leaves only this helper, so the remaining rows of the
        // same table are skipped.
        ASSERT_EQ(prompt.has_value(), c.shown);
        if (c.shown) {
            EXPECT_EQ(prompt->success, c.success);
            EXPECT_EQ(prompt->text.ToUtf8(), c.text);
        }
    }
}

} // namespace

// The state is matched as exact text: " 1" and "01" are not "1". An unknown state and a reply that
// is not JSON both give no prompt.
TEST(AccountReplies, RegisterOutcomes)
{
    expectOutcomes(RegisterOutcome,
                   {
                       {R"({"type":"register","state":"1"})", true, true, "恭喜您，注册成功！"},
                       {R"({"state":"2"})", true, false, "机构名称已被占用，请重新输入！"},
                       {R"({"state":"3"})", true, false, "该手机号已被注册！"},
                       {R"({"state":"4"})", true, false, "短信验证码错误！"},
                       {R"({"state":"5"})", true, false, "两次密码不一致，请重新确认密码！"},
                       {R"({"state":" 1"})", false, false, ""},
                       {R"({"state":"01"})", false, false, ""},
                       {R"({"state":"6"})", false, false, ""},
                       {"not json", false, false, ""},
                   });
}

// State 3 shows the server's own tips unchanged, markup included. Without tips the prompt still
// appears, with an empty text.
TEST(AccountReplies, RegisterCodeOutcomes)
{
    expectOutcomes(RegisterCodeOutcome,
                   {
                       {R"({"state":"1"})", true, true, "请注意查收短信验证码！"},
                       {R"({"state":"2"})", true, false, "手机号已被注册，有疑问请联系客服"},
                       {R"({"state":"3","tips":"<b>稍后再试</b>"})", true, false, "<b>稍后再试</b>"},
                       {R"({"state":"3"})", true, false, ""},
                       {R"({"state":"4"})", false, false, ""},
                   });
}

// Here the tips belong to state 4, while state 3 has a fixed text, so the state numbers do not
// carry over from the registration codes.
TEST(AccountReplies, LogonCodeOutcomes)
{
    expectOutcomes(LogonCodeOutcome,
                   {
                       {R"({"state":"1"})", true, true, "登录验证码发送成功！"},
                       {R"({"state":"2"})", true, false, "发送失败，请重试！"},
                       {R"({"state":"3"})", true, false, "该手机号未注册！"},
                       {R"({"state":"4","tips":"频繁"})", true, false, "频繁"},
                       {R"({"state":""})", false, false, ""},
                   });
}

TEST(AccountReplies, LogonReplyReadsEveryMemberAsText)
{
    const LogonReply reply = ParseLogonReply(ServerReply::FromText(Text::FromUtf8(
        R"({"type":"logon","state":"1","Clinic_ID":42,"password":"P","ClinicName":"仁心堂","openid":"o1",)"
        R"("nickname":"张三","headimgurl":"http://h/a.png"})")));
    // The number 42 for Clinic_ID must come out as the text "42", just like the quoted members.
    EXPECT_EQ(reply.state, Text("1"));
    EXPECT_EQ(reply.clinicId, Text("42"));
    EXPECT_EQ(reply.password, Text("P"));
    EXPECT_EQ(reply.clinicName, Text("仁心堂"));
    EXPECT_EQ(reply.openId, Text("o1"));
    EXPECT_EQ(reply.nickname, Text("张三"));
    EXPECT_EQ(reply.headImgUrl, Text("http://h/a.png"));

    // Broken JSON yields a reply with empty fields rather than a failure.
    const LogonReply broken = ParseLogonReply(ServerReply::FromText(Text("{")));
    EXPECT_TRUE(broken.state.IsEmpty());
    EXPECT_TRUE(broken.clinicId.IsEmpty());
}
