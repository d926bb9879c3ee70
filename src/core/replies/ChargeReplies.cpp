/*
 * Turns the replies of the charge desk and the pharmacy into rows and lines ready to show, and a
 * visit's fee items into the texts of the packages sold with it. A reply whose state is not "1"
 * gives nothing, so a caller can tell a refusal from an empty queue. Nested texts go through
 * parsedOrEmpty, so one unreadable piece does not end the whole parse. The desk picks the wording
 * and colour of a status and decides whether a sheet has totals and fee lines.
 */
#include "core/replies/ChargeReplies.h"

#include "common/JsonObject.h"
#include "common/Number.h"
#include "common/RowSplitter.h"
#include "core/TypedAmount.h"
#include "core/replies/RecordLines.h"

namespace {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kGrey = 0xFF606060u;
constexpr uint32_t kOrange = 0xFFFF8000u;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF008000u;

bool stateIsOne(const ServerReply& reply)
{
    return reply.parsed && reply.json.GetString("state") == Text("1");
}

// An amount with two decimals; one that rounds to zero is "0.00", never "-0.00".
Text money(double value)
{
    return TypedAmount::Figure(value, 2);
}

// The object of a text; an empty one when the text is no JSON object.
JsonObject parsedOrEmpty(const Text& text)
{
    JsonObject object;
    // A text may parse as an array or a number, so the root is checked too and member reads meet
    // an object.
    if (!object.Parse(text) || !object.Root().isObject()) {
        return JsonObject();
    }
    return object;
}

// A member that is a nested object or that object's JSON text; an empty object when it is neither.
JsonObject objectMember(const JsonObject& json, std::string_view key)
{
    return parsedOrEmpty(json.GetString(key));
}

} // namespace

Text GenderText(const Text& code)
{
    if (code == Text("0")) {
        return "男";
    }
    if (code == Text("1")) {
        return "女";
    }
    if (code == Text("-1")) {
        return "未知";
    }
    return code;
}

Text QueueStatusText(const Text& status, QueueDesk desk, uint32_t* colour)
{
    struct Row
    {
        const char* status;
        const char* chargeText;
        uint32_t chargeColour;
        const char* pharmacyText;
        uint32_t pharmacyColour;
    };
    static const Row kRows[] = {
        {"已收", "已收", kGrey, "待发药", kGreen},
        {"欠费", "欠费", kRed, "欠费", kRed},
        {"待收", "待收", kOrange, "待收", kOrange},
        {"待诊", "待诊", kGreen, "待诊", kOrange},
        {"已发药", "已发药", kGrey, "已发", kGrey},
    };
    // Matched by the status the server sends, not by the text shown: at the pharmacy "已收" is shown
    // as "待发药" and "已发药" as "已发".
    for (const Row& row : kRows) {
        if (status == Text(row.status)) {
            const bool charge = desk == QueueDesk::Charge;
            *colour = charge ? row.chargeColour : row.pharmacyColour;
            return charge ? row.chargeText : row.pharmacyText;
        }
    }
    *colour = kBlack;
    return Text();
}

std::optional<std::vector<QueueRow>> ParseVisitQueue(const ServerReply& reply, QueueDesk desk)
{
    if (!stateIsOne(reply)) {
        return std::nullopt;
    }
    std::vector<QueueRow> rows;
    for (const Text& piece : RowSplitter::Split(reply.json.GetString("data"), "|")) {
        // A piece that is no object still gets a row, with its text kept and the card's texts
        // empty, so the queue has one row for each piece.
        const JsonObject visit = parsedOrEmpty(piece);
        QueueRow row;
        row.rowText = piece;
        row.name = visit.GetString("name");
        row.gender = GenderText(visit.GetString("gender"));
        row.time = visit.GetString("time_appointment");
        row.status = QueueStatusText(visit.GetString("reception_status_data"), desk, &row.statusColour);
        rows.push_back(std::move(row));
    }
    return rows;
}

namespace {

SheetLine feeLine(const Text& piece, int32_t ordinal)
{
    const JsonObject item = parsedOrEmpty(piece);
    SheetLine line;
    line.ordinal = Text::FromInt(ordinal);
    line.name = item.GetString("1");
    line.price = item.GetString("4");
    line.quantity = item.GetString("2");
    line.unit = item.GetString("3");
    // The line's amount is worked out here: a price of "12.5" and a quantity of "3" give 37.5,
    // shown as "37.50".
    line.amount = money(Number::Round(Number::ParseLeading(line.price) * Number::ParseLeading(line.quantity), 2));
    line.remark = item.GetString("5");
    line.remarkColour = kRed;
    return line;
}

SheetLine herbLine(const Text& piece, int32_t ordinal, int32_t doses)
{
    const JsonObject herb = parsedOrEmpty(piece);
    SheetLine line;
    line.ordinal = Text::FromInt(ordinal);
    line.name = herb.GetString("tcmname");
    line.price = herb.GetString("price_per_unit");
    line.quantity = herb.GetString("qty");
    line.unit = herb.GetString("sale_unit");
    // The quantity is for one dose, so a price of 0.12, a quantity of 10 and 7 doses give "8.40".
    line.amount = money(Number::Round(
        Number::ParseLeading(line.price) * Number::ParseLeading(line.quantity) * static_cast<double>(doses), 2));
    line.remark = herb.GetString("tisane");
    // The patient brings this herb: the desk cannot charge it.
    const bool ownSupply = line.remark == Text("自备");
    line.ticked = !ownSupply;
    line.remarkColour = ownSupply ? kOrange : kGrey;
    return line;
}

// The number of doses: an optional sign and the digits that follow, 0 when there are none.
int32_t wholeNumber(const Text& text)
{
    const Text trimmed = text.Trimmed();
    size_t i = 0;
    bool negative = false;
    if (i < trimmed.Length() && (trimmed.At(i) == u'+' || trimmed.At(i) == u'-')) {
        negative = trimmed.At(i) == u'-';
        ++i;
    }
    int64_t value = 0;
    // Reading stops at the first unit that is no digit, so "7剂" gives 7 and "2.5" gives 2.
    for (; i < trimmed.Length() && trimmed.At(i) >= u'0' && trimmed.At(i) <= u'9'; ++i) {
        value = value * 10 + (trimmed.At(i) - u'0');
        // Held at INT32_MAX after each digit, so the 64-bit value cannot overflow however long the
        // text is, and its negative still fits the result.
        if (value > INT32_MAX) {
            value = INT32_MAX;
        }
    }
    return static_cast<int32_t>(negative ? -value : value);
}

} // namespace

std::optional<VisitSheet> ParseVisitSheet(const ServerReply& reply, QueueDesk desk)
{
    if (!stateIsOne(reply)) {
        return std::nullopt;
    }
    // The detail is decoded once, for the pairing with its look-up and here alike.
    static const JsonObject kNone;
    const JsonObject& data = reply.Data().Root().isObject() ? reply.Data() : kNone;
    VisitSheet sheet;
    sheet.recordNumber = data.GetString("medical_record_number");
    sheet.addressId = data.GetString("address_id");
    const JsonObject address = objectMember(data, "address_data");
    sheet.address = {address.GetString("name"), address.GetString("phone_number"), address.GetString("address")};

    if (desk == QueueDesk::Charge) {
        sheet.amount = money(Number::ParseLeading(data.GetString("amount")));
        sheet.unpaidAmount = money(Number::ParseLeading(data.GetString("unpaid_amount")));
        // A negative unpaid amount means the visit owes. The test reads the rounded text, so
        // -0.004 has already become "0.00" and shows no arrears.
        if (Number::ParseLeading(sheet.unpaidAmount) < 0) {
            sheet.arrearsText = Text("欠费金额：") + sheet.unpaidAmount;
        }
        sheet.feeItemsText = data.GetString("project_1");
        int32_t ordinal = 0;
        for (const Text& piece : RecordLines::FeeLines(sheet.feeItemsText)) {
            sheet.lines.push_back(feeLine(piece, ++ordinal));
        }
    }

    // Needed before the herb loop, since each herb's amount is multiplied by it.
    const int32_t doses = wholeNumber(data.GetString("project_2_number"));
    const std::array<Text, 5> usage = RecordLines::Usage(data.GetString("project_2_med_instr"));
    const Text gap("   ");
    // The first four usage parts share this line and the fifth is the advice; an empty part still
    // leaves its gap.
    sheet.usageLine = Text("服药说明：") + usage[0] + gap + usage[1] + gap + usage[2] + gap + usage[3];
    sheet.adviceLine = Text("医嘱事项：") + usage[4];
    sheet.dosesText = Text("剂数：") + Text::FromInt(doses) + Text(" 剂");
    // Counts from 1 again, so two fee lines and two herbs are numbered 1, 2, 1, 2 and an ordinal
    // alone does not identify a line.
    int32_t ordinal = 0;
    for (const Text& piece : RecordLines::HerbLines(data.GetString("project_2"))) {
        sheet.lines.push_back(herbLine(piece, ++ordinal, doses));
    }
    return sheet;
}

std::optional<Text> ParsePaymentReply(const ServerReply& reply)
{
    if (!stateIsOne(reply)) {
        return std::nullopt;
    }
    return reply.json.GetString("payment_status");
}

Text PackagesSoldWithVisit(const Text& feeItemsText)
{
    Text packages;
    for (const Text& piece : RecordLines::FeeLines(feeItemsText)) {
        const JsonObject item = parsedOrEmpty(piece);
        // The member shown as a fee line's remark on the sheet is also what marks the sale of a
        // package.
        if (item.GetString("5") != Text("充值")) {
            continue;
        }
        // A quantity of "2" turns a recharge amount of 500 into "1000.00". Apart from the gift
        // amount and the time, the package's other members stay as they came.
        const double count = Number::ToInteger(Number::ParseLeading(item.GetString("2")));
        JsonObject package = objectMember(item, "6");
        package.SetString("recharge_amount", money(count * Number::ParseLeading(package.GetString("recharge_amount"))));
        package.SetString("gift_amount", money(count * Number::ParseLeading(package.GetString("gift_amount"))));
        package.SetString("time", item.GetString("7"));
        // The separator also follows the last package, and a visit without packages gives an empty
        // text.
        packages += package.ToText() + Text("&&&");
    }
    return packages;
}
