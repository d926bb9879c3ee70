#pragma once

#include "common/Text.h"

#include <optional>

// The one check of a box into which a person types a price, an amount or a quantity, made before anything is
// sent: the box must hold a plain decimal number of zero or more ("12", "12.50", "0.5"), blanks around it
// allowed. Whatever else it holds ("abc", "-5", "12元", "1e3") would reach the clinic as a wrong figure.
namespace TypedAmount {

enum class Problem
{
    None,
    Empty,
    NotANumber,
    BelowZero,
};

enum class EmptyIs
{
    Refused,
    Allowed,
};

Problem Check(const Text& typed);

// The notice for the box called `box` ("成本价格", "第2行（黄芪）的数量"), or nothing when the text passes: a
// number that Check passes, with a digit on each side of its point (".5" and "12." are no figures).
std::optional<Text> Refusal(const Text& box, const Text& typed, EmptyIs empty = EmptyIs::Refused);

// The notice for a box of money: a number as Refusal takes it, with at most two decimals and at most nine digits
// before the point, so that what is sent is a figure the clinic keeps to the cent. Every box of money is checked
// by this one rule.
std::optional<Text> MoneyRefusal(const Text& box, const Text& typed, EmptyIs empty = EmptyIs::Refused);

// The notice for a box of a stock quantity: a figure as a box of money takes it, since the stock it adds to is
// kept to two decimals.
std::optional<Text> QuantityRefusal(const Text& box, const Text& typed, EmptyIs empty = EmptyIs::Refused);

// The notice for a box of a count (uses, doses): a whole number of at least `least`, of at most nine digits.
std::optional<Text> CountRefusal(const Text& box, const Text& typed, int least, EmptyIs empty = EmptyIs::Refused);

// The notice for a box of a number from `low` to `high` (both whole numbers), decimals allowed.
std::optional<Text>
RangeRefusal(const Text& box, const Text& typed, int low, int high, EmptyIs empty = EmptyIs::Refused);

// The notice for a name box that is empty or holds blanks only, or nothing.
std::optional<Text> NameRefusal(const Text& box, const Text& typed);

// The text that goes to the clinic for a box that passed: the number without the blanks around it.
Text Value(const Text& typed);

// The number in a box as the press that sends it reads it, by the rule of its kind above; nothing for a text that
// press refuses ("1e3", "100。5", a full-width digit), so that no figure is worked out from it. An empty box is
// nothing typed yet: zero where `empty` allows it. Every figure worked out from a typed box reads the box here.
std::optional<double> ReadMoney(const Text& typed, EmptyIs empty = EmptyIs::Refused);
std::optional<double> ReadQuantity(const Text& typed, EmptyIs empty = EmptyIs::Refused);
std::optional<double> ReadCount(const Text& typed, int least, EmptyIs empty = EmptyIs::Refused);
// A plain number, as Refusal takes it (a factor, a rate).
std::optional<double> ReadNumber(const Text& typed, EmptyIs empty = EmptyIs::Refused);

// A figure worked out from others, written with `decimals` places as Number::Format writes it; a value that rounds
// to zero is written without a sign ("0.00", never "-0.00").
Text Figure(double value, int decimals);

} // namespace TypedAmount
