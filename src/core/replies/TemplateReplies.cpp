/*
 * Reads the template library's replies in two stages: a list function cuts "data" into row texts,
 * and a row function later parses one of those texts into named fields. The herb search does both
 * stages at once. The row functions fill their structs by position, so the order of the GetString
 * calls must match the order of the members in the header.
 */
#include "core/replies/TemplateReplies.h"

#include "common/JsonObject.h"
#include "common/RowSplitter.h"

namespace {

// Drops the result of Parse, so callers cannot tell a bad row from one whose members are missing.
JsonObject parseRow(const Text& row)
{
    JsonObject object;
    object.Parse(row);
    return object;
}

} // namespace

TemplateCategoryList ParseTemplateCategoryList(const ServerReply& reply)
{
    TemplateCategoryList list;
    list.parentId = reply.json.GetString("ID");
    list.topLevel = list.parentId == Text("-1");
    list.rows = RowSplitter::Split(reply.json.GetString("data"), Text("|"));
    return list;
}

TemplateCategory ParseTemplateCategory(const Text& row)
{
    const JsonObject object = parseRow(row);
    return {object.GetString("ID"), object.GetString("name"), object.GetString("notes")};
}

// Does not look at "state"; the rows come from whatever "data" holds.
TextArray ParseFormulaList(const ServerReply& reply)
{
    return RowSplitter::Split(reply.json.GetString("data"), Text("|"));
}

FormulaListEntry ParseFormulaListEntry(const Text& row)
{
    const JsonObject object = parseRow(row);
    return {object.GetString("ID"), object.GetString("name"), object.GetString("source")};
}

// The ingredients are kept twice, as the whole text and as the lines cut from it, so a change to
// one after parsing does not reach the other.
Formula ParseFormula(const ServerReply& reply)
{
    // Decoded once: the pairing with its look-up has read the formula's "ID" from it already.
    const JsonObject& object = reply.Data();
    Formula formula;
    formula.name = object.GetString("name");
    formula.source = object.GetString("source");
    formula.ingredients = object.GetString("ingredients");
    formula.preparation = object.GetString("preparation");
    formula.indications = object.GetString("indications");
    formula.functionsAndEffects = object.GetString("functions_and_effects");
    formula.adjustmentRules = object.GetString("adjustment_rules");
    formula.herbLines = RowSplitter::SplitAtSequence(formula.ingredients, Text("&&"));
    return formula;
}

PrescriptionHerb ParsePrescriptionHerb(const Text& line)
{
    const JsonObject object = parseRow(line);
    return {object.GetString("ID"),
            object.GetString("tcmname"),
            object.GetString("qty"),
            object.GetString("sale_unit"),
            object.GetString("price_per_unit"),
            object.GetString("tisane")};
}

// Parses the line, replaces one member and writes the object out again, so the result is new JSON
// text; the caller's line is left untouched and has to be replaced with the returned one.
Text WithHerbQuantity(const Text& line, const Text& qty)
{
    JsonObject herb = parseRow(line);
    herb.SetString("qty", qty);
    return herb.ToText();
}

// A failed search and a search without matches both give empty rows; succeeded tells them apart.
HerbSearchReply ParseHerbSearchReply(const ServerReply& reply)
{
    HerbSearchReply result;
    result.succeeded = reply.json.GetString("state") == Text("1");
    if (!result.succeeded) {
        return result;
    }
    for (const Text& row : RowSplitter::Split(reply.json.GetString("data"), Text("|"))) {
        const JsonObject object = parseRow(row);
        result.rows.push_back({object.GetString("ID"), object.GetString("name"), object.GetString("origin")});
    }
    return result;
}

// The name is read after a success and otherwise stays empty.
FormulaSaved ParseFormulaSaved(const ServerReply& reply)
{
    FormulaSaved saved;
    saved.succeeded = reply.json.GetString("state") == Text("1");
    if (saved.succeeded) {
        saved.name = reply.json.GetString("name");
    }
    return saved;
}
