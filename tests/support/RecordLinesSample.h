#pragma once

#include "common/Text.h"

#include <vector>

// A stored record whose herbs and fee items hold every separator the record's lists and the programs around
// them use: "/", "//", "|", "&&", "&&&", "]", CR LF and quotes. Every line is the compact JSON text the client
// itself writes, so a record loaded and saved unchanged must give the very same lines.
namespace RecordLinesSample {

// The three herbs' JSON texts: 10 of 0.50, 15 of 1.00 and 6 of 0.20, 21.20 a dose.
std::vector<Text> HerbLines();
std::vector<Text> HerbNames();
// The two fee items' JSON texts, both charged: 1 × 30.00 and 2 × 12.50, stamped 1700000000.
std::vector<Text> FeeLines();
// The record as the server stores it: one module (主诉), the fee items each followed by "|", the herbs each
// followed by "//", `doses` doses, usage, and amounts for two doses (42.40 + 55.00 = 97.40).
Text RecordText(const Text& doses = Text("2"));

} // namespace RecordLinesSample
