/*
 * Checks how package lists are cut, joined, shown and edited, and how a package pays for fee
 * items. A list is one string of JSON objects with "&&&" after them, and packages are passed on as
 * their JSON text. The later tests cover the steps of a payment: ParsePackageLookup picks the
 * packages that fit the fee items, ChoosePackageAmounts works out what would be taken,
 * DeductFromPackage returns the reduced package, and FeeItemsChargedToPackage puts a package into
 * the items of its name.
 */
#include "core/replies/PackageReplies.h"

#include "common/JsonObject.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// extraKey adds one more top-level string beside data, such as tips or packages_id. With nullptr
// the member is missing altogether, which is not the same as being empty.
ServerReply replyWith(const char* type,
                      const char* state,
                      const std::string& data,
                      const char* extraKey = nullptr,
                      const std::string& extra = std::string())
{
    JsonObject reply;
    reply.SetString("type", Text(type));
    reply.SetString("state", Text(state));
    reply.SetString("data", Text::FromUtf8(data));
    if (extraKey != nullptr) {
        reply.SetString(extraKey, Text::FromUtf8(extra));
    }
    return ServerReply::FromText(reply.ToText());
}

std::string u8(const Text& text)
{
    return text.ToUtf8();
}

std::vector<std::string> u8(const TextArray& texts)
{
    std::vector<std::string> out;
    for (const Text& text : texts) {
        out.push_back(text.ToUtf8());
    }
    return out;
}

} // namespace

TEST(PackageList, IsCutAtTheWholeSeparatorOnly)
{
    struct Case
    {
        const char* list;
        std::vector<std::string> packages;
    };
    // An empty piece yields no package: "&&&" alone gives none, and six ampersands in a row are
    // two separators with nothing between them.
    const Case cases[] = {
        {"", {}},
        {"&&&", {}},
        {R"({"a":"1"}&&&{"b":"2"}&&&)", {R"({"a":"1"})", R"({"b":"2"})"}},
        {R"( {"a":"1"} &&&{"b":"2"})", {R"({"a":"1"})", R"({"b":"2"})"}},
        // A single "&" or two of them belong to the package text.
        {R"({"project_name":"推拿 & 艾灸"}&&&{"x":"a&&b"}&&&)",
         {R"({"project_name":"推拿 & 艾灸"})", R"({"x":"a&&b"})"}},
        {"a&&&&&&b", {"a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(u8(SplitPackageList(Text::FromUtf8(c.list))), c.packages);
    }
    // Joining puts a separator after the last package too. Splitting drops the empty piece this
    // leaves, so the joined text splits into a and b again.
    EXPECT_EQ(u8(JoinPackageList(TextArray{Text("a"), Text("b")})), "a&&&b&&&");
    EXPECT_EQ(u8(JoinPackageList(TextArray{})), "");
}

TEST(PackageListReply, GivesTheGridRowsAndAMalformedEntryShowsEmptyCells)
{
    const std::string data =
        R"({"ID":"K1","project_name":"推拿","recharge_amount":"10","gift_amount":"2","price_unit":"次","selling_price":"1000.00"}&&&)"
        R"(not json&&&)"
        R"({"ID":"K2","project_name":"针灸"}&&&)";
    const PackageListReply reply = ParsePackageListReply(replyWith("outpatient_4006", "1", data));
    EXPECT_EQ(u8(reply.state), "1");
    // lines and packageTexts share their index, which is why the unreadable entry must keep its
    // row. Dropping it from one of them would pair the line of K2 with the wrong text.
    ASSERT_EQ(reply.lines.size(), 3u);
    ASSERT_EQ(reply.packageTexts.Count(), 3u);
    EXPECT_EQ(u8(reply.lines[0].projectName), "推拿");
    EXPECT_EQ(u8(reply.lines[0].balance), "10（ + 2 ）");
    EXPECT_EQ(u8(reply.lines[0].priceUnit), "次");
    EXPECT_EQ(u8(reply.lines[0].sellingPrice), "1000.00");
    // The entry that is no JSON shows nothing of the entry before it.
    EXPECT_EQ(u8(reply.lines[1].projectName), "");
    // The brackets and the plus sign are written even when both amounts are empty.
    EXPECT_EQ(u8(reply.lines[1].balance), "（ +  ）");
    EXPECT_EQ(u8(reply.lines[1].sellingPrice), "");
    EXPECT_EQ(u8(reply.packageTexts.Get(1)), "not json");
    EXPECT_EQ(u8(reply.lines[2].projectName), "针灸");
    EXPECT_EQ(u8(reply.lines[2].priceUnit), "");

    EXPECT_TRUE(ParsePackageListReply(replyWith("outpatient_4009", "1", "")).lines.empty());
    // The state is handed over as received, blank included, and a reply that is no JSON gives an
    // empty one. There is no optional here, so the caller has to compare the state itself.
    EXPECT_EQ(u8(ParsePackageListReply(replyWith("outpatient_4009", " 1", data)).state), " 1");
    EXPECT_EQ(u8(ParsePackageListReply(ServerReply::FromText(Text("{broken"))).state), "");
}

TEST(BindCodeReply, TheWaitIsBetweenTheFirstTwoBlanksOfTheTips)
{
    struct Case
    {
        const char* tips;
        const char* wait;
    };
    // The word between the blanks is taken unchecked, so "please wait 45 s" gives "wait" and a
    // user of waitSeconds cannot count on digits. In "请 60秒后重发" no second blank ends the word, and
    // the result is empty.
    const Case cases[] = {
        {"请 60 秒后重发", "60"},
        {"please wait 45 s", "wait"},
        {"请60秒后重发", ""},
        {"请 60秒后重发", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tips);
        const BindCodeReply reply = ParseBindCodeReply(replyWith("outpatient_4007_code", "2", "", "tips", c.tips));
        EXPECT_EQ(u8(reply.state), "2");
        EXPECT_EQ(u8(reply.waitSeconds), c.wait);
    }
}

TEST(PackageAccount, IsAnElevenDigitMobileNumber)
{
    const struct
    {
        const char* account;
        bool valid;
    } cases[] = {
        {"13805710321", true},
        {"19912345678", true},
        {"12805710321", false},
        {"1380571032", false},
        {"138057103210", false},
        {"1380571032a", false},
        {"", false},
        {"２３８０５７１０３２１", false},
    };
    // A wrong length, a wrong start and a letter are each enough to refuse: ten or twelve digits,
    // a number beginning with 12, or one ending in "a".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.account);
        EXPECT_EQ(IsPackageAccount(Text::FromUtf8(c.account)), c.valid);
    }
}

TEST(EditedPackageList, SendsEveryPackageWithTheEditedBalancesAsNumbers)
{
    const TextArray cached = {Text(R"({"ID":"K1","project_name":"推拿","recharge_amount":"10","x":"kept"})"),
                              Text(R"({"ID":"K2","recharge_amount":"3","gift_amount":"1"})"),
                              Text("not json")};
    // The package with ID K2 is the one rewritten: 12.5 becomes 12.50, and "abc" counts as 0 and
    // is written 0.00. K1 keeps its extra member x and gains no gift_amount, and the unreadable
    // text goes back as it was, so editing one package loses none of the others.
    EXPECT_EQ(u8(BuildEditedPackageList(cached, Text("K2"), Text("12.5"), Text("abc"))),
              R"({"ID":"K1","project_name":"推拿","recharge_amount":"10","x":"kept"}&&&)"
              R"({"ID":"K2","gift_amount":"0.00","recharge_amount":"12.50"}&&&)"
              "not json&&&");
    EXPECT_EQ(u8(BuildEditedPackageList(TextArray{}, Text("K1"), Text("1"), Text("1"))), "");
}

TEST(PackageLookup, OffersThePackagesNamedInTheFeeItemsByTheirRows)
{
    const std::string fees = R"({"1":"推拿","2":"1"}|{"1":"医生挂号费","2":"1"}|)";
    const std::string data = R"({"ID":"K1","project_name":"针灸"}&&&)"
                             R"({"ID":"K2","project_name":"推拿"}&&&)"
                             R"({"ID":"K3","project_name":""}&&&)"
                             R"(broken&&&)"
                             R"({"ID":"K4","project_name":"推拿"}&&&)";
    const std::optional<CheckoutPackages> found =
        ParsePackageLookup(replyWith("outpatient_2003", "1", data, "packages_id", "13957183360"), Text::FromUtf8(fees));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(u8(found->account), "13957183360");
    EXPECT_EQ(found->packageTexts.Count(), 5u);
    // The numbers are positions in packageTexts, not in offeredNames: the second offered name
    // belongs to row 2. 推拿 matches key "1" of the first fee item and 针灸 matches none. Rows 2 and
    // 3, one with an empty name and one unreadable, are offered without a match.
    EXPECT_EQ(found->offeredRows, (std::vector<size_t>{1, 2, 3, 4}));
    EXPECT_EQ(u8(found->offeredNames), (std::vector<std::string>{"推拿", "", "", "推拿"}));

    // Before any sheet, only packages without a name are offered; a failed lookup gives nothing.
    const std::optional<CheckoutPackages> noFees = ParsePackageLookup(replyWith("outpatient_2003", "1", data), Text());
    ASSERT_TRUE(noFees.has_value());
    EXPECT_EQ(noFees->offeredRows, (std::vector<size_t>{2, 3}));
    EXPECT_EQ(u8(noFees->account), "");
    EXPECT_FALSE(ParsePackageLookup(replyWith("outpatient_2003", "0", data), Text::FromUtf8(fees)).has_value());
}

TEST(PackageAmounts, ShowTheBalanceTheCountToDeductAndWhatIsLeft)
{
    // With the unit 次 the package counts uses: consumption_amount 3 is taken, 10 + 2 - 3 = 9.00 is
    // left, and the price of 90.00 plays no part. With 元 the price itself is taken, 500 + 50 - 120
    // = 430.00, and consumption_amount is ignored.
    const auto counted = ChoosePackageAmounts(
        Text(R"({"price_unit":"次","recharge_amount":"10","gift_amount":"2","consumption_amount":"3"})"),
        Text("90.00"));
    ASSERT_TRUE(counted.has_value());
    EXPECT_EQ(u8(counted->receivable), "10（+2）");
    EXPECT_EQ(u8(counted->received), "3");
    EXPECT_EQ(u8(counted->change), "9.00");
    const auto money = ChoosePackageAmounts(
        Text(R"({"price_unit":"元","recharge_amount":"500","gift_amount":"50","consumption_amount":"1"})"),
        Text("120"));
    ASSERT_TRUE(money.has_value());
    EXPECT_EQ(u8(money->receivable), "500（+50）");
    EXPECT_EQ(u8(money->received), "120");
    EXPECT_EQ(u8(money->change), "430.00");
    // A unit other than these two gives no amounts, and neither does text that is not JSON.
    EXPECT_FALSE(ChoosePackageAmounts(Text(R"({"price_unit":"袋"})"), Text("1")).has_value());
    EXPECT_FALSE(ChoosePackageAmounts(Text("broken"), Text("1")).has_value());
}

TEST(PackageDeduction, TakesThePriorityBalanceFirstAndRefusesWhatThePackageCannotBear)
{
    struct Case
    {
        const char* priority;
        double uses;
        const char* recharge; // nullptr: refused
        const char* gift;
    };
    // The package holds 5 recharged and 3 gift uses, 8 together. With 充值数量 first, 7 uses take all
    // 5 and then 2 gifts, leaving 0.00 and 1.00; with 赠送数量 first they take 3 gifts and then 4,
    // leaving 1.00 and 0.00. An empty priority starts with the gifts as well. 9 uses exceed 8 and
    // are refused whole, without a partial deduction.
    const Case cases[] = {
        {"充值数量", 4, "1.00", "3.00"},
        {"充值数量", 7, "0.00", "1.00"},
        {"充值数量", 8, "0.00", "0.00"},
        {"充值数量", 9, nullptr, nullptr},
        {"赠送数量", 2, "5.00", "1.00"},
        {"赠送数量", 7, "1.00", "0.00"},
        {"", 3, "5.00", "0.00"},
        {"充值数量", 0, "5.00", "3.00"},
        // A negative count would add uses to the package.
        {"充值数量", -2, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.priority) + " " + std::to_string(c.uses));
        // Built anew for each case, so the deductions of the table do not add up.
        JsonObject package;
        package.SetString("ID", Text("K1"));
        package.SetString("recharge_amount", Text("5"));
        package.SetString("gift_amount", Text("3"));
        package.SetString("priority_deduction", Text::FromUtf8(c.priority));
        const std::optional<Text> after = DeductFromPackage(package.ToText(), c.uses);
        // Has to come before the comparisons: a refused case has null for both amounts, and
        // comparing a std::string with a null char pointer is undefined.
        if (c.recharge == nullptr) {
            EXPECT_FALSE(after.has_value());
            continue;
        }
        ASSERT_TRUE(after.has_value());
        JsonObject read;
        ASSERT_TRUE(read.Parse(*after));
        EXPECT_EQ(u8(read.GetString("recharge_amount")), c.recharge);
        EXPECT_EQ(u8(read.GetString("gift_amount")), c.gift);
        EXPECT_EQ(u8(read.GetString("ID")), "K1");
    }
    EXPECT_FALSE(DeductFromPackage(Text("not json"), 1).has_value());
}

TEST(PackageCharge, NestsThePackageInTheItemsOfItsName)
{
    const Text fees = Text::FromUtf8(R"({"1":"针灸","2":"1","6":null}|{"1":"医生挂号费","2":"1"}|)");
    const Text package = Text::FromUtf8(R"({"ID":"K6","project_name":"针灸","recharge_amount":"4.00"})");
    // The package goes in as an object under key "6" of the item whose "1" equals its
    // project_name, in place of the null. The other item gets no key "6". The balance stays 4.00,
    // as this call deducts nothing.
    EXPECT_EQ(u8(FeeItemsChargedToPackage(fees, package)),
              R"({"1":"针灸","2":"1","6":{"ID":"K6","project_name":"针灸","recharge_amount":"4.00"}}|)"
              R"({"1":"医生挂号费","2":"1"}|)");
}
