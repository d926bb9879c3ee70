#pragma once

#include "common/Text.h"
#include "common/TextArray.h"
#include "core/ServerReply.h"

#include <vector>

// The template library's messages, read into plain values (members as text; missing or unreadable reads as
// empty). Row lists keep each row's JSON text as the server sent it: the windows keep them as row caches.

// "outpatient_9000": the categories below the parent whose "ID" the reply names; only the exact "-1" is the
// top level.
struct TemplateCategoryList
{
    Text parentId;
    bool topLevel = false;
    TextArray rows;
};
TemplateCategoryList ParseTemplateCategoryList(const ServerReply& reply);

// One category row.
struct TemplateCategory
{
    Text id;
    Text name;
    Text notes;
};
TemplateCategory ParseTemplateCategory(const Text& row);

// "outpatient_9001": the formula rows of a pair of categories.
TextArray ParseFormulaList(const ServerReply& reply);

// One formula row.
struct FormulaListEntry
{
    Text id;
    Text name;
    Text source;
};
FormulaListEntry ParseFormulaListEntry(const Text& row);

// "outpatient_9002": one formula, whose "data" is itself a JSON text. Its herb lines are cut at the exact
// "&&" (a single "&" inside a line stays in it), trimmed, empty pieces dropped.
struct Formula
{
    Text name;
    Text source;
    Text ingredients;
    Text preparation;
    Text indications;
    Text functionsAndEffects;
    Text adjustmentRules;
    TextArray herbLines;
};
Formula ParseFormula(const ServerReply& reply);

// One herb line of a formula or of the editor ("PrescriptionHerb").
struct PrescriptionHerb
{
    Text id;
    Text tcmname;
    Text qty;
    Text saleUnit;
    Text pricePerUnit;
    Text tisane;
};
PrescriptionHerb ParsePrescriptionHerb(const Text& line);
// The line with its "qty" set to `qty`, every other member kept: what a dose box over a herb writes into the herb's
// line as the dose is typed, so that a press finds the dose the box shows whether or not it was Entered.
Text WithHerbQuantity(const Text& line, const Text& qty);

// "outpatient_template_1002": the herbs that match the typed name; rows only when "state" is exactly "1".
struct TemplateHerbRow
{
    Text id;
    Text name;
    Text origin;
};
struct HerbSearchReply
{
    bool succeeded = false;
    std::vector<TemplateHerbRow> rows;
};
HerbSearchReply ParseHerbSearchReply(const ServerReply& reply);

// "outpatient_template_1003": whether the formula was added ("state" exactly "1") and its name.
struct FormulaSaved
{
    bool succeeded = false;
    Text name;
};
FormulaSaved ParseFormulaSaved(const ServerReply& reply);
