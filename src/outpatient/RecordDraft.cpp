#include "outpatient/RecordDraft.h"

#include "common/IniFile.h"
#include "common/platform/ProgramFolder.h"

namespace RecordDraft {

Text Path()
{
    return ProgramFolder::Path() + "data/waiting_list_chart.ini";
}

bool IsSection(const Text& recordNumber)
{
    if (recordNumber.IsEmpty()) {
        return false;
    }
    for (char16_t unit : recordNumber.Units()) {
        if (unit == u']' || unit == u'\r' || unit == u'\n' || unit == u'\0') {
            return false;
        }
    }
    return true;
}

Text Read(const Text& recordNumber, const Text& key)
{
    return IsSection(recordNumber) ? IniFile::Read(Path(), recordNumber, key, Text()) : Text();
}

bool Write(const Text& recordNumber, const Text& key, const Text& value)
{
    return IsSection(recordNumber) && IniFile::Write(Path(), recordNumber, key, value);
}

Text FromTyped(const Text& typed)
{
    std::u16string out;
    const std::u16string& units = typed.Units();
    for (size_t i = 0; i < units.size(); ++i) {
        if (units[i] == u'\r') {
            out += u"//";
            if (i + 1 < units.size() && units[i + 1] == u'\n') {
                ++i;
            }
        } else if (units[i] == u'\n') {
            out += u"//";
        } else {
            out += units[i];
        }
    }
    return Text(std::move(out));
}

} // namespace RecordDraft
