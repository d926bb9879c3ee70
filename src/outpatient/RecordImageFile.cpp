/*
 * Turns an image link into a plain file name and writes the image's bytes under that name in
 * data/image.
 */
#include "outpatient/RecordImageFile.h"

#include "common/platform/AtomicFile.h"
#include "common/platform/ProgramFolder.h"

#include <string_view>

namespace {

bool keptInName(char16_t unit)
{
    return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') || (unit >= u'0' && unit <= u'9')
           || unit == u'.' || unit == u'_' || unit == u'-';
}

} // namespace

Text RecordImageFile::SavedName(const Text& url)
{
    std::u16string path = url.Units();
    // Cut before looking for the last slash, since a query may hold one: "/pics/a b.png?p=x/y"
    // gives "a_b.png", not "y".
    const size_t end = path.find_first_of(u"?#");
    if (end != std::u16string::npos) {
        path.resize(end);
    }
    const size_t slash = path.find_last_of(u"/\\");
    std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
    // Replaced unit by unit, so the length stays the same and a character made of two UTF-16 units
    // becomes two underscores.
    for (char16_t& unit : name) {
        if (!keptInName(unit)) {
            unit = u'_';
        }
    }
    // A leading dot would hide the file, and "." or ".." would name a folder.
    for (size_t i = 0; i < name.size() && name[i] == u'.'; ++i) {
        name[i] = u'_';
    }
    if (name.size() > kMaxNameLength) {
        name.resize(kMaxNameLength);
    }
    // A link ending in a slash leaves an empty name.
    return name.empty() ? Text("image") : Text(std::move(name));
}

bool RecordImageFile::Save(const Text& url, const ByteBuffer& bytes)
{
    // Without the folder nothing is written and the caller gets false.
    if (!ProgramFolder::CreateFolder(Text("data/image"))) {
        return false;
    }
    const std::filesystem::path file = ProgramFolder::ToNative(ProgramFolder::Path() + "data/image/" + SavedName(url));
    return AtomicFile::Write(
        file, std::string_view(reinterpret_cast<const char*>(bytes.Data()), static_cast<size_t>(bytes.Size())));
}
