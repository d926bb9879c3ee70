#pragma once

#include <cstdint>
#include <json/value.h>
#include <string_view>

// The one way the program reads JSON text: a reply, a settings file and a streamed answer all go through Read (a
// report template, up to 4 MiB, is read with simdjson by the report engine). Nesting deeper than the caller's limit
// is refused before the parser sees the text, and whatever the parser throws becomes a refusal: no exception leaves
// Read, whichever thread it runs on.
class JsonReader
{
public:
    enum class Outcome
    {
        Read,    // the text is JSON; the root holds it
        NotJson, // the text does not parse (or the parser gave up)
        TooDeep, // arrays and objects nest deeper than the limit
    };

    struct Options
    {
        // No comments, no trailing text, no duplicate keys, and the root an object or an array.
        bool strict = false;
        // Arrays and objects nested deeper than this are refused. A reply nests a handful of levels.
        int maxDepth = 128;
    };

    // Reads `utf8` into `root`. On NotJson the root holds what the parser had read before it failed (nothing
    // when it gave up by throwing); on TooDeep it is null.
    static Outcome Read(std::string_view utf8, Json::Value& root, const Options& options);
    static Outcome Read(std::string_view utf8, Json::Value& root) { return Read(utf8, root, Options{}); }

    // The deepest nesting of arrays and objects in the text (brackets inside strings do not count), or
    // `stopAbove + 1` as soon as it passes `stopAbove`.
    static int NestingDepth(std::string_view utf8, int stopAbove);

    // What a text holds, counted in one pass before any parser builds it: the deepest nesting of arrays and
    // objects and the values (as commas and opening brackets), both outside strings, and the bytes inside strings.
    // The pass stops as soon as a count passes its limit, which it then exceeds by one.
    struct Extent
    {
        int depth = 0;
        int64_t values = 0;
        int64_t stringBytes = 0;
    };
    static Extent Measure(std::string_view utf8, const Extent& stopAbove);
};
