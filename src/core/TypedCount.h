#pragma once

#include "common/Text.h"

#include <cstddef>
#include <optional>

// The check of a box into which a person types a count: an age, a number of doses. It must hold a whole number
// of zero or more of at most nine digits ("4", "12"), blanks around it allowed; "4x", "4.5", "-3" and "ab" are
// refused with a notice that names the box, as the boxes of prices and amounts are (TypedAmount).
namespace TypedCount {

constexpr size_t kMaxDigits = 9;

// The notice for the box called `box` ("年龄", "剂数"), or nothing when the text passes. An empty box passes
// when `emptyAllowed`.
std::optional<Text> Refusal(const Text& box, const Text& typed, bool emptyAllowed = false);

// The text that goes to the clinic for a box that passed: the number without the blanks around it.
Text Value(const Text& typed);

} // namespace TypedCount
