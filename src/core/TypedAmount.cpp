#include "core/TypedAmount.h"

namespace TypedAmount {

namespace {

bool isDigit(char16_t unit)
{
    return unit >= u'0' && unit <= u'9';
}

// Digits with at most one decimal point and at least one digit.
bool isPlainNumber(const std::u16string& units)
{
    bool digit = false;
    bool point = false;
    for (const char16_t unit : units) {
        if (isDigit(unit)) {
            digit = true;
        } else if (unit == u'.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digit;
}

} // namespace

Problem Check(const Text& typed)
{
    const Text value = Value(typed);
    if (value.IsEmpty()) {
        return Problem::Empty;
    }
    const std::u16string& units = value.Units();
    if (units.front() == u'-' && isPlainNumber(units.substr(1))) {
        return Problem::BelowZero;
    }
    return isPlainNumber(units) ? Problem::None : Problem::NotANumber;
}

std::optional<Text> Refusal(const Text& box, const Text& typed, EmptyIs empty)
{
    switch (Check(typed)) {
    case Problem::None:
        return std::nullopt;
    case Problem::Empty:
        if (empty == EmptyIs::Allowed) {
            return std::nullopt;
        }
        return Text("请填写") + box + Text("！");
    case Problem::NotANumber:
        return box + Text("只能填写数字，请重新填写！");
    case Problem::BelowZero:
        return box + Text("不能小于0，请重新填写！");
    }
    return std::nullopt;
}

std::optional<Text> NameRefusal(const Text& box, const Text& typed)
{
    if (Value(typed).IsEmpty()) {
        return Text("请填写") + box + Text("！");
    }
    return std::nullopt;
}

Text Value(const Text& typed)
{
    return typed.Trimmed();
}

} // namespace TypedAmount
