/*
 * Sends the clinic's outpatient_60xx requests for its drug catalogue and stock receipts, and
 * checks the replies and their effect on later ones. Every test starts from a running clinic with
 * the owner logged in, then works in pairs: a request, then next() for its reply. A reply left
 * untaken would be read as the answer to the following request. List replies pass through rowsOf,
 * and a single drug is fetched with herb. The expected counts, prices and ids rest on the clinic's
 * starting data, so a change there shows up here.
 */
#include "clinic/ClinicFixture.h"
#include "common/Text.h"
#include "core/Requests.h"
#include "support/clinic/ClinicJson.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class ClinicInventory : public ClinicFixture
{
protected:
    void SetUp() override
    {
        ClinicFixture::SetUp();
        startClinic();
        logInBySms(kOwner);
    }

    // The rows of a list reply's "data", joined by CR LF.
    static std::vector<Json::Value> rowsOf(const Json::Value& reply)
    {
        std::vector<Json::Value> rows;
        const std::string data = member(reply, "data");
        size_t start = 0;
        // Both ways of ending the data work: a trailing CR LF leaves start equal to the size, and
        // a last row without one moves start two past it, so neither adds an empty row.
        while (start < data.size()) {
            size_t end = data.find("\r\n", start);
            end = end == std::string::npos ? data.size() : end;
            // A piece that is not a JSON object is dropped silently, so size checks on the result
            // count only the rows that parsed.
            if (const std::optional<Json::Value> row = ParseJsonObject(data.substr(start, end - start))) {
                rows.push_back(*row);
            }
            start = end + 2;
        }
        return rows;
    }

    // Sends its own request and takes its own reply, so it must not be called while another reply
    // is still waiting. A refusal is recorded as a failure but does not stop the test.
    Json::Value herb(const std::string& herbid)
    {
        Request_outpatient_6006(Text::FromUtf8(herbid));
        const Json::Value reply = next();
        EXPECT_EQ(member(reply, "state"), "1");
        return ParseJsonObject(member(reply, "data")).value_or(Json::Value());
    }
};

} // namespace

TEST_F(ClinicInventory, TheCatalogueIsPagedSearchedAndSorted)
{
    Request_outpatient_6001(Text(), 1, Text(), Text("ASC"));
    Json::Value reply = next();
    EXPECT_EQ(member(reply, "type"), "outpatient_6001");
    // "Page" carries the number of entries, not the page asked for: it stays 50 on the empty page
    // 2 below, and is 4 for four receipts.
    EXPECT_EQ(member(reply, "Page"), "50");
    EXPECT_EQ(rowsOf(reply).size(), 50u);

    Request_outpatient_6001(Text("黄"), 1, Text(), Text("ASC"));
    std::vector<Json::Value> rows = rowsOf(next());
    ASSERT_FALSE(rows.empty());
    for (const Json::Value& row : rows) {
        EXPECT_NE(TextMember(row, "name").find("黄"), std::string::npos);
    }

    Request_outpatient_6001(Text(), 1, Text("最近进价"), Text("DESC"));
    rows = rowsOf(next());
    ASSERT_EQ(rows.size(), 50u);
    EXPECT_EQ(TextMember(rows[0], "purchase_price"), "1.60");
    Request_outpatient_6001(Text(), 1, Text("最近进价"), Text("ASC"));
    rows = rowsOf(next());
    EXPECT_EQ(TextMember(rows[0], "purchase_price"), "0.02");

    // Page 2 of 50 is empty.
    Request_outpatient_6001(Text(), 2, Text(), Text("ASC"));
    reply = next();
    EXPECT_EQ(member(reply, "Page"), "50");
    EXPECT_TRUE(rowsOf(reply).empty());
}

TEST_F(ClinicInventory, DrugsAreAddedChangedAndDeleted)
{
    // Name and origin together identify a drug: 黄芪 from 甘肃陇西 is already taken, while the same name
    // from 内蒙古 is still free. The add requests below follow the same rule, so the second one is
    // refused even without a price.
    Request_outpatient_6002(Text("黄芪"), Text("甘肃陇西"));
    EXPECT_EQ(member(next(), "state"), "0");
    Request_outpatient_6002(Text("黄芪"), Text("内蒙古"));
    EXPECT_EQ(member(next(), "state"), "1");

    Request_outpatient_6000(Text(R"({"herbid":"","name":"黄芪","origin":"内蒙古","purchase_price":"0.05000"})"));
    EXPECT_EQ(member(next(), "state"), "1");
    Request_outpatient_6000(Text(R"({"herbid":"","name":"黄芪","origin":"内蒙古"})"));
    EXPECT_EQ(member(next(), "state"), "0");
    // The search text matches the origin too. The loop still compares names, since other drugs
    // could come from the same place.
    Request_outpatient_6001(Text("内蒙古"), 1, Text(), Text("ASC"));
    std::string herbid;
    for (const Json::Value& row : rowsOf(next())) {
        if (TextMember(row, "name") == "黄芪") {
            herbid = TextMember(row, "herbid");
        }
    }
    // The drug was sent with an empty herbid and the clinic assigned one: after the 50 starting
    // drugs it is H0051.
    EXPECT_EQ(herbid, "H0051");

    Request_outpatient_6007(Text(R"({"herbid":"H0051","name":"黄芪","origin":"内蒙古","purchase_price":"0.07000"})"));
    EXPECT_EQ(member(next(), "state"), "1");
    EXPECT_EQ(TextMember(herb(herbid), "purchase_price"), "0.07000");
    Request_outpatient_6007(Text(R"({"herbid":"H9999","name":"无"})"));
    EXPECT_EQ(member(next(), "state"), "0");

    Request_outpatient_6005(Text("H0051"));
    EXPECT_EQ(member(next(), "state"), "1");
    Request_outpatient_6005(Text("H0051"));
    EXPECT_EQ(member(next(), "state"), "0");
    // Sent directly instead of through herb(), which would report the expected refusal as a
    // failure.
    Request_outpatient_6006(Text("H0051"));
    EXPECT_EQ(member(next(), "state"), "0");
}

TEST_F(ClinicInventory, ABookedReceiptRaisesTheStockAndIsListedFirst)
{
    Request_outpatient_6003(Text("黄芪"));
    std::vector<Json::Value> found = rowsOf(next());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(TextMember(found[0], "pricing_method"), "固定售价");

    // The first line describes the receipt as a whole and the next one a drug in it; each line
    // ends with CR LF.
    const std::string data =
        R"({"Supplier":"供应商厂家","delivery_note_number":"SH9","inbound_quantity":"1000.00",)"
        R"("inbound_total_amount":"30.00 元","item_type":"1","operator_id":"陈立新","order_remark":"","type":"采购入库"})"
        "\r\n"
        R"({"herbid":"H0001","inbound_amount":"30.00","inbound_qty":"1000","inbound_unit_price":"0.03000",)"
        R"("name":"黄芪","sale_price":"0.12","stock_quantity":"4837.00"})"
        "\r\n";
    Request_outpatient_6004(Text::FromUtf8(data));
    EXPECT_EQ(member(next(), "state"), "1");
    EXPECT_EQ(TextMember(herb("H0001"), "stock_quantity"), "4837");

    Request_outpatient_6008(Text(), 1, Text(), Text("ASC"));
    Json::Value reply = next();
    EXPECT_EQ(member(reply, "Page"), "4");
    std::vector<Json::Value> receipts = rowsOf(reply);
    ASSERT_EQ(receipts.size(), 4u);
    const std::string id = TextMember(receipts[0], "purchase_receipt_ID");
    EXPECT_EQ(id, "R2026121704");
    // The total was sent as "30.00 元" and is listed without the unit.
    EXPECT_EQ(TextMember(receipts[0], "total_amount"), "30.00");

    Request_outpatient_6009(Text::FromUtf8(id));
    std::vector<Json::Value> pieces = rowsOf(next());
    // The receipt's own line comes back as piece 0 and the drug lines follow, so one drug gives
    // two pieces.
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(TextMember(pieces[0], "delivery_note_number"), "SH9");
    EXPECT_EQ(TextMember(pieces[1], "inbound_unit_price"), "0.03000");

    // A line of an unknown drug or without a quantity refuses the whole receipt.
    Request_outpatient_6004(Text::FromUtf8(std::string(R"({"type":"采购入库"})") + "\r\n"
                                           + R"({"herbid":"H9999","inbound_qty":"10"})" + "\r\n"));
    EXPECT_EQ(member(next(), "state"), "0");
    Request_outpatient_6004(Text::FromUtf8(std::string(R"({"type":"采购入库"})") + "\r\n"
                                           + R"({"herbid":"H0001","inbound_qty":""})" + "\r\n"));
    EXPECT_EQ(member(next(), "state"), "0");
    // A receipt with no drug line at all is refused as well.
    Request_outpatient_6004(Text::FromUtf8(std::string(R"({"type":"采购入库"})") + "\r\n"));
    EXPECT_EQ(member(next(), "state"), "0");
    // The stock is still 4837 after the three refusals, so none of them booked anything.
    EXPECT_EQ(TextMember(herb("H0001"), "stock_quantity"), "4837");
}
