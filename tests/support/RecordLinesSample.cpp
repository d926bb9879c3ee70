/*
 * Builds the sample from the inside out: herb and fee lines become JSON texts first, then
 * RecordText joins them into lists and stores those lists as string members of an outer object.
 * The inner texts are therefore escaped once more by the outer serialization, and a reader has to
 * unpack the record, split a list and parse each line again. HerbLines takes its names from
 * HerbNames, so expectations built on either agree.
 */
#include "support/RecordLinesSample.h"

#include "common/JsonObject.h"

namespace RecordLinesSample {

namespace {

// Quantity and price are stored as JSON strings too, so "0.50" keeps its trailing zero, which a
// JSON number need not.
Text herb(const char* id, const char* name, const char* qty, const char* unit, const char* tisane, const char* price)
{
    JsonObject line;
    line.SetString("ID", Text(id));
    line.SetString("tcmname", Text(name));
    line.SetString("qty", Text(qty));
    line.SetString("sale_unit", Text(unit));
    line.SetString("tisane", Text(tisane));
    line.SetString("price_per_unit", Text(price));
    return line.ToText();
}

} // namespace

std::vector<Text> HerbNames()
{
    return {Text("当归/尾//须"), Text("黄芪&&\"北\"]"), Text("甘草|炙")};
}

std::vector<Text> HerbLines()
{
    const std::vector<Text> names = HerbNames();
    // The UTF-8 temporaries behind c_str() live until the end of the full expression, which is
    // long enough for the calls that read them.
    return {herb("H1", names[0].ToUtf8().c_str(), "10", "g//包", "先煎|后下", "0.50"),
            herb("H2", names[1].ToUtf8().c_str(), "15", "克&&&", "另\r\n包]", "1.00"),
            herb("H3", names[2].ToUtf8().c_str(), "6", "克/袋", "", "0.20")};
}

std::vector<Text> FeeLines()
{
    JsonObject first;
    first.SetString("1", Text("推拿|按摩//肩"));
    first.SetString("2", Text("1"));
    first.SetString("3", Text("次/&&"));
    first.SetString("4", Text("30.00"));
    first.SetString("5", Text("-"));
    JsonObject own;
    own.SetString("project_name", Text("卡]|&&&\"x\"//y"));
    // Key "6" is a nested object here and null in the second item, so a reader meets both shapes.
    first.SetValue("6", own);
    first.SetString("7", Text("1700000000"));
    JsonObject second;
    second.SetString("1", Text("艾灸 \"温\"\r\n]"));
    second.SetString("2", Text("2"));
    second.SetString("3", Text("次&&&"));
    second.SetString("4", Text("12.50"));
    second.SetString("5", Text("充值"));
    second.SetNull("6");
    second.SetString("7", Text("1700000000"));
    return {first.ToText(), second.ToText()};
}

Text RecordText(const Text& doses)
{
    Text feeItems;
    for (const Text& line : FeeLines()) {
        // The separator follows the last line too. The first item's own text also contains "|" and
        // "//", so a plain split would cut inside its JSON.
        feeItems += line + "|";
    }
    Text herbs;
    for (const Text& line : HerbLines()) {
        herbs += line + "//";
    }
    JsonObject usage;
    usage.SetString("1", Text("1日1剂"));
    usage.SetString("2", Text("1日3次"));
    usage.SetString("3", Text("每次100ml"));
    usage.SetString("4", Text("饭后服用"));
    usage.SetString("5", Text("忌生冷|辛辣"));
    JsonObject amounts;
    // 55.00 is 30.00 + 2 × 12.50, and 42.40 is 2 × 21.20. These are fixed texts that do not follow
    // `doses`.
    amounts.SetString("charge_amount", Text("97.40"));
    amounts.SetString("item_amount", Text("55.00"));
    amounts.SetString("prescription_amount", Text("42.40"));
    JsonObject record;
    record.SetString("module_list", Text("主诉-"));
    record.SetString("chief_complaint", Text("头痛"));
    record.SetString("project_1", feeItems);
    record.SetString("project_2", herbs);
    record.SetString("project_2_number", doses);
    record.SetString("project_2_med_instr", usage.ToText());
    record.SetString("amount_details", amounts.ToText());
    record.SetString("doctor", Text("沈济仁"));
    return record.ToText();
}

} // namespace RecordLinesSample
