#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The status and header lines of the final response of a transfer, as the server sent them.
struct HttpResponseHead
{
    long status = 0;
    // Header lines without their line break, the status line excluded.
    std::vector<std::string> headerLines;

    // The value of the first header named `name` (case-insensitive), trimmed; none when absent.
    std::optional<std::string> Header(std::string_view name) const;
};
