#pragma once

#include <functional>
#include <string_view>

// The program's log: one line for each thing worth knowing afterwards that the user is not told, written to the
// standard error, which the desktop session keeps. A line carries names and outcomes, never a value or a secret.
class ProgramLog
{
public:
    using Sink = std::function<void(std::string_view line)>;

    // Writes the line (without its line end); safe from any thread.
    static void Write(std::string_view line);

    // While set, every line goes to the sink instead of the standard error (tests read them).
    static void SetSinkForTesting(Sink sink);
};
