// Text in every encoding the client reads, and the number parsing and formatting the pages use.
#include "FuzzInput.h"
#include "common/Number.h"
#include "common/Text.h"
#include "common/TextArray.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const uint8_t choice = input.Byte();
    // The byte serves twice: its remainder gives 0 to 7 decimals, and whole it is the start given
    // to Mid. A byte of 19 gives 3 decimals and Mid(19, 3).
    const int decimals = choice % 8;
    const std::string_view bytes = input.Rest();

    const Text utf8 = Text::FromUtf8(bytes);
    // The same bytes are read in three encodings, so an input that is poor text in one still gives
    // the loop something to work on in another.
    const Text utf16 = Text::FromUtf16Bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    const Text ansi = Text::FromAnsi(bytes);
    for (const Text* text : {&utf8, &utf16, &ansi}) {
        // What is written as UTF-8 reads back the same.
        if (Text::FromUtf8(text->ToUtf8()).ToUtf8() != text->ToUtf8()) {
            __builtin_trap();
        }
        (void)text->ToAnsi();
        (void)text->Trimmed();
        (void)text->Split(Text("|,"));
        (void)text->ToInt64();
        (void)text->Replaced(Text("a"), Text("bc"));
        (void)text->Mid(choice, decimals);

        const double value = Number::ParseLeading(*text);
        (void)Number::Round(value, decimals);
        (void)Number::Format(value, decimals);
        (void)Number::ToInteger(value);
        // Infinity and NaN are kept from these two conversions, while Round, Format and ToInteger
        // above take them as well.
        if (std::isfinite(value)) {
            (void)Text::FromNumberFixed(value, decimals);
            (void)Text::FromDouble(value);
        }
    }
    return 0;
}
