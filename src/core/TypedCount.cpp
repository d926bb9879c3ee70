#include "core/TypedCount.h"

#include "core/TypedAmount.h"

namespace TypedCount {

std::optional<Text> Refusal(const Text& box, const Text& typed, bool emptyAllowed)
{
    using TypedAmount::EmptyIs;
    // Letters, signs and a number below zero are told as for any other number box.
    if (std::optional<Text> notice =
            TypedAmount::Refusal(box, typed, emptyAllowed ? EmptyIs::Allowed : EmptyIs::Refused)) {
        return notice;
    }
    const Text value = Value(typed);
    const std::u16string& units = value.Units();
    if (units.find(u'.') != std::u16string::npos) {
        return box + Text("只能填写整数，请重新填写！");
    }
    if (units.size() > kMaxDigits) {
        return box + Text("的数值过大，请重新填写！");
    }
    return std::nullopt;
}

Text Value(const Text& typed)
{
    return TypedAmount::Value(typed);
}

} // namespace TypedCount
