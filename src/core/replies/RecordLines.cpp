/*
 * Cuts the lists stored in a record into one JSON text per line. A separator inside a quoted
 * string does not cut, so names and notes may contain it.
 */
#include "core/replies/RecordLines.h"

#include "common/JsonObject.h"
#include "common/RowSplitter.h"

#include <string>

namespace RecordLines {

TextArray FeeLines(const Text& feeItems)
{
    return RowSplitter::SplitOutsideStrings(feeItems, Text("|"));
}

TextArray HerbLines(const Text& herbs)
{
    return RowSplitter::SplitOutsideStrings(herbs, Text("//"));
}

std::array<Text, 5> Usage(const Text& instructions)
{
    JsonObject usage;
    usage.Parse(instructions);
    std::array<Text, 5> parts;
    for (size_t i = 0; i < parts.size(); ++i) {
        // Member names count from 1, so "1" lands in parts[0].
        parts[i] = usage.GetString(std::to_string(i + 1));
    }
    return parts;
}

} // namespace RecordLines
