#pragma once

#include "common/ByteBuffer.h"
#include "common/Text.h"

// A record image saved to the program's data/image folder under a name taken from its link. The name never
// leaves that folder, whatever the link holds.
class RecordImageFile
{
public:
    static constexpr size_t kMaxNameLength = 100;

    // The last path segment of the link (query and fragment left out), with every character other than ASCII
    // letters, digits, ".", "_" and "-" replaced by "_", no leading dot and at most kMaxNameLength characters;
    // "image" when nothing is left.
    static Text SavedName(const Text& url);
    // Writes the bytes to data/image/ under the saved name of the link (made when missing); true only when the
    // whole file was written.
    static bool Save(const Text& url, const ByteBuffer& bytes);
};
