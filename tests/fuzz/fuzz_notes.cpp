// An update-notes page of any content: reduced to a fragment whose size the reducer's bounds hold.
#include "common/NotesHtml.h"

#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string reduced = NotesHtml::Reduce(std::string_view(reinterpret_cast<const char*>(data), size));
    // What is kept grows with the page only within the bounds: the blocks' marks on at most the input's text.
    if (reduced.size() > 16 * NotesHtml::kMaxInputBytes + 64 * NotesHtml::kMaxBlocks) {
        std::abort();
    }
    return 0;
}
