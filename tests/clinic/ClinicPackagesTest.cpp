/*
 * Checks package requests from two sides: the reply taken with next(), and the packages the clinic
 * holds afterwards, read through clinic->Inspect. A reply that claims success without a stored
 * change therefore fails. Packages belong to an account, given as a phone number, and travel as
 * JSON objects each followed by "&&&", which idsOf cuts apart. The binding test depends on its
 * order, because each step relies on the code still being open or already used.
 */
#include "clinic/ClinicFixture.h"
#include "common/Text.h"
#include "core/Requests.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicState.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The scripted clinic's package requests: balances saved, a binding code, the binding and the deletion, and a
// settlement paid from a package.

namespace {

class ClinicPackages : public ClinicFixture
{
protected:
    void SetUp() override
    {
        ClinicFixture::SetUp();
        startClinic();
        logInBySms(kOwner);
    }

    // The clinic's package of that "ID"; null when it has none.
    Json::Value package(const std::string& id) const
    {
        Json::Value found;
        // The state is reachable only inside the callback, so the match is copied out to found.
        // The loop does not stop at a hit, so the last of several packages with the same "ID"
        // would win.
        clinic->Inspect([&](const ClinicState& state) {
            for (const Json::Value& p : state.Data().Root()["packages"]) {
                if (TextMember(p, "ID") == id) {
                    found = p;
                }
            }
        });
        return found;
    }

    // Reads the open binding code straight from the clinic's state, as the reply to the code
    // request is not where the test gets it. The result is empty when the account has no code.
    std::string bindCode(const std::string& account) const
    {
        std::string code;
        clinic->Inspect([&](const ClinicState& state) {
            code = state.CodeFor(ClinicState::CodePurpose::BindPackage, account).value_or("");
        });
        return code;
    }

    // The "ID"s of a package list, in order.
    static std::vector<std::string> idsOf(const std::string& list)
    {
        std::vector<std::string> ids;
        // Only pieces closed by "&&&" count: "{a}&&&{b}&&&" gives two, and text after the last
        // separator is ignored. A closed piece that does not parse still adds an entry, so the
        // count stays true to the list.
        for (size_t from = 0, at = 0; (at = list.find("&&&", from)) != std::string::npos; from = at + 3) {
            ids.push_back(TextMember(ParseJsonObject(list.substr(from, at - from)).value_or(Json::Value()), "ID"));
        }
        return ids;
    }
};

} // namespace

TEST_F(ClinicPackages, SavedBalancesAreKeptAndThePatientsListComesBack)
{
    Request_outpatient_4006(Text("13957183360"),
                            Text(R"({"ID":"K05","recharge_amount":"7.00","gift_amount":"1.50"}&&&)"));
    const Json::Value reply = next();
    EXPECT_EQ(member(reply, "state"), "1");
    // Only K05 was sent, yet the reply lists all of the account's packages.
    EXPECT_EQ(idsOf(member(reply, "data")), (std::vector<std::string>{"K04", "K05", "K06"}));
    EXPECT_EQ(TextMember(package("K05"), "recharge_amount"), "7.00");
    EXPECT_EQ(TextMember(package("K05"), "gift_amount"), "1.50");

    // Another account's package is not changed through this one.
    Request_outpatient_4006(Text("13957183360"), Text(R"({"ID":"K01","recharge_amount":"99.00"}&&&)"));
    EXPECT_EQ(member(next(), "state"), "0");
    EXPECT_EQ(TextMember(package("K01"), "recharge_amount"), "6");
}

TEST_F(ClinicPackages, ABindingNeedsTheCodeSentToTheAccount)
{
    // For a code request, state 3 means an unknown account, 1 a code sent and 2 a code asked for
    // too soon. The binding request below answers 3 for an unknown account too, even with the
    // right code, and 2 for a code that does not fit.
    Request_outpatient_4007_code(Text("李建国"), Text("13900000000"));
    EXPECT_EQ(member(next(), "state"), "3");

    Request_outpatient_4007_code(Text("李建国"), Text("13957183360"));
    EXPECT_EQ(member(next(), "state"), "1");
    const std::string code = bindCode("13957183360");
    ASSERT_EQ(code.size(), 6u);
    // The code is printed like the log-in codes, so that whoever runs the demo can bind a package.
    const std::vector<std::string> lines = clinic->ConsoleLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "短信验证码（绑定套餐）13957183360：" + code), lines.end());
    EXPECT_EQ(clinic->BindPackageCode("13957183360"), code);
    // A second code while the first is out: wait.
    Request_outpatient_4007_code(Text("李建国"), Text("13957183360"));
    const Json::Value early = next();
    EXPECT_EQ(member(early, "state"), "2");
    EXPECT_EQ(member(early, "tips"), "请 60 秒后再发送验证码");

    Request_outpatient_4008(Text("P1002"), Text("13906521874"), Text("13900000000"), Text::FromUtf8(code));
    EXPECT_EQ(member(next(), "state"), "3");
    // The wrong code must differ from the real one, which could itself be "000000"; in that case
    // "111111" is sent.
    Request_outpatient_4008(
        Text("P1002"), Text("13906521874"), Text("13957183360"), Text(code == "000000" ? "111111" : "000000"));
    EXPECT_EQ(member(next(), "state"), "2");
    // The right code still works after the two refused attempts, so a failed binding does not use
    // it up.
    Request_outpatient_4008(Text("P1002"), Text("13906521874"), Text("13957183360"), Text::FromUtf8(code));
    const Json::Value bound = next();
    EXPECT_EQ(member(bound, "state"), "1");
    const std::vector<std::string> ids = idsOf(member(bound, "data"));
    // The account's three packages, each a package of the patient's own.
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(TextMember(package(ids[0]), "patient_id"), "P1002");
    EXPECT_EQ(TextMember(package(ids[0]), "project_name"), "推拿");
    // Binding makes copies: the new package names K06 as its source in "bound_from", while K06
    // itself stays with P1007.
    EXPECT_EQ(TextMember(package(ids[2]), "bound_from"), "K06");
    EXPECT_EQ(TextMember(package("K06"), "patient_id"), "P1007");
    // The code served once.
    Request_outpatient_4008(Text("P1002"), Text("13906521874"), Text("13957183360"), Text::FromUtf8(code));
    EXPECT_EQ(member(next(), "state"), "2");
}

TEST_F(ClinicPackages, ADeletedPackageIsGoneFromTheList)
{
    // K04 exists but belongs to another account, so deleting it through this one is refused.
    Request_outpatient_4009(Text("13805710321"), Text(R"({"ID":"K04"})"));
    EXPECT_EQ(member(next(), "state"), "0");
    Request_outpatient_4009(Text("13957183360"), Text(R"({"ID":"K04","project_name":"推拿"})"));
    const Json::Value reply = next();
    EXPECT_EQ(member(reply, "state"), "1");
    EXPECT_EQ(idsOf(member(reply, "data")), (std::vector<std::string>{"K05", "K06"}));
    EXPECT_TRUE(package("K04").isNull());
}

TEST_F(ClinicPackages, ASettlementFromAPackageLeavesItsNewBalances)
{
    // The package list carries the balances that remain after payment, not amounts to deduct: K06
    // is sent with 4.00 and 3.00 and then holds exactly these. K05 is not in the list and keeps
    // its 2.
    Request_outpatient_2002(Text("MZ20261217008"),
                            Text("P1007"),
                            Text("会员账号"),
                            Text("已收"),
                            Text("1"),
                            Text("0.00"),
                            Text(R"({"ID":"K04","recharge_amount":"10","gift_amount":"2"}&&&)"
                                 R"({"ID":"K06","recharge_amount":"4.00","gift_amount":"3.00"}&&&)"),
                            Text("13957183360"),
                            Text(R"({"1":"针灸"}|)"));
    EXPECT_EQ(member(next(), "state"), "1");
    EXPECT_EQ(TextMember(package("K06"), "recharge_amount"), "4.00");
    EXPECT_EQ(TextMember(package("K06"), "gift_amount"), "3.00");
    EXPECT_EQ(TextMember(package("K05"), "recharge_amount"), "2");
}
