/*
 * Decides whether a typed text is an acceptable number and, if so, reads it. Check sorts the
 * trimmed text into four outcomes; the number refusals build on it, add limits on digits or range,
 * and return either a message for the person or nothing. The Read functions run the same refusal
 * first and convert only what it passed, so a box's message and its value follow one rule. Figure
 * goes the other way and writes a number as text.
 */
#include "core/TypedAmount.h"

#include "common/Number.h"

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
    // An empty text or a lone "." has no digit and is no number.
    return digit;
}

// The digits before and after the point of a text that passed Check.
struct Digits
{
    size_t whole = 0;
    size_t decimals = 0;
    bool point = false;
};

Digits digitsOf(const Text& typed)
{
    const Text value = Value(typed);
    const std::u16string& units = value.Units();
    const size_t point = units.find(u'.');
    if (point == std::u16string::npos) {
        return {units.size(), 0, false};
    }
    // "12.50" gives 2 whole digits and 2 decimals; "12." gives 2 and 0 with the point set, which
    // lets Refusal tell it from "12".
    return {point, units.size() - point - 1, true};
}

// The number of a text that passed Check (digits and at most one point), read without a locale.
double valueOf(const Text& typed)
{
    return Number::ParseLeading(Value(typed));
}

// The number of a box its rule passed (`refusal` empty): zero for an empty box.
std::optional<double> readPassed(const std::optional<Text>& refusal, const Text& typed)
{
    if (refusal) {
        return std::nullopt;
    }
    // The refusal has already let an empty box through here, so reading it as zero is what the
    // caller allowed.
    return Check(typed) == Problem::Empty ? 0.0 : valueOf(typed);
}

} // namespace

Problem Check(const Text& typed)
{
    const Text value = Value(typed);
    if (value.IsEmpty()) {
        return Problem::Empty;
    }
    const std::u16string& units = value.Units();
    // A minus counts as below zero only before a plain number: "-5" and also "-0" are BelowZero,
    // while "-" and "-5a" are NotANumber. front() needs the empty case returned above.
    if (units.front() == u'-' && isPlainNumber(units.substr(1))) {
        return Problem::BelowZero;
    }
    return isPlainNumber(units) ? Problem::None : Problem::NotANumber;
}

std::optional<Text> Refusal(const Text& box, const Text& typed, EmptyIs empty)
{
    switch (Check(typed)) {
    case Problem::None: {
        const Digits digits = digitsOf(typed);
        // Check accepts ".5" and "5.", but a point needs digits on both sides here, so both are
        // refused as not being numbers.
        if (digits.whole == 0 || (digits.point && digits.decimals == 0)) {
            return box + Text("只能填写数字，请重新填写！");
        }
        return std::nullopt;
    }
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

std::optional<Text> MoneyRefusal(const Text& box, const Text& typed, EmptyIs empty)
{
    if (std::optional<Text> refusal = Refusal(box, typed, empty)) {
        return refusal;
    }
    // Refusal has already turned down an empty box that must be filled; one that gets here is
    // allowed.
    if (Check(typed) == Problem::Empty) {
        return std::nullopt;
    }
    const Digits digits = digitsOf(typed);
    if (digits.decimals > 2) {
        return box + Text("最多只能填写两位小数，请重新填写！");
    }
    // Digits are counted as typed, leading zeros included, so the longest whole part is 999999999.
    if (digits.whole > 9) {
        return box + Text("的整数部分不能超过9位，请重新填写！");
    }
    return std::nullopt;
}

std::optional<Text> QuantityRefusal(const Text& box, const Text& typed, EmptyIs empty)
{
    // Quantities share the money limits: "12.34" passes and "12.345" is refused. A change to
    // MoneyRefusal changes both.
    return MoneyRefusal(box, typed, empty);
}

std::optional<Text> CountRefusal(const Text& box, const Text& typed, int least, EmptyIs empty)
{
    const Problem problem = Check(typed);
    if (problem != Problem::None) {
        // A count below zero is as much refused as one below the least.
        if (problem == Problem::BelowZero) {
            return box + Text("不能小于") + Text::FromInt(least) + Text("，请重新填写！");
        }
        return Refusal(box, typed, empty);
    }
    const Digits digits = digitsOf(typed);
    // The point itself is refused, so "5.0" is no count although its value is whole.
    if (digits.point) {
        return box + Text("只能填写整数，请重新填写！");
    }
    if (digits.whole > 9) {
        return box + Text("的数值过大，请重新填写！");
    }
    // Compared last, when the text is known to be at most nine plain digits.
    if (valueOf(typed) < least) {
        return box + Text("不能小于") + Text::FromInt(least) + Text("，请重新填写！");
    }
    return std::nullopt;
}

std::optional<Text> RangeRefusal(const Text& box, const Text& typed, int low, int high, EmptyIs empty)
{
    const Problem problem = Check(typed);
    if (problem == Problem::Empty || problem == Problem::NotANumber) {
        return Refusal(box, typed, empty);
    }
    // Both ends belong to the range: with 0 to 100, "100" passes and "100.5" does not. A text with
    // a minus is refused whatever low is, so the range should start at zero or above.
    if (problem == Problem::BelowZero || valueOf(typed) < low || valueOf(typed) > high) {
        return box + Text("只能填写") + Text::FromInt(low) + Text("到") + Text::FromInt(high)
               + Text("之间的数字，请重新填写！");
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

std::optional<double> ReadMoney(const Text& typed, EmptyIs empty)
{
    // The box name is left empty because only the presence of a refusal counts here; its message
    // is thrown away.
    return readPassed(MoneyRefusal(Text(), typed, empty), typed);
}

std::optional<double> ReadQuantity(const Text& typed, EmptyIs empty)
{
    return readPassed(QuantityRefusal(Text(), typed, empty), typed);
}

std::optional<double> ReadCount(const Text& typed, int least, EmptyIs empty)
{
    return readPassed(CountRefusal(Text(), typed, least, empty), typed);
}

std::optional<double> ReadNumber(const Text& typed, EmptyIs empty)
{
    return readPassed(Refusal(Text(), typed, empty), typed);
}

Text Figure(double value, int decimals)
{
    const Text written = Number::Format(value, decimals);
    // A small negative can round to zero and keep its sign: -0.001 at two decimals would show as
    // "-0.00", so the minus is cut. A text that still reads as below zero keeps it.
    if (written.StartsWith(Text("-")) && Number::ParseLeading(written) == 0.0) {
        return written.Mid(1);
    }
    return written;
}

} // namespace TypedAmount
