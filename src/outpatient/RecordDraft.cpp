/*
 * Keeps the typed text of open visits in an ini file under the program folder, one section per
 * record number. Open prepares the file for a visit, first moving an oversized one aside and then
 * trimming old sections. Read, Write and Forget go to the file through IniFile and hold nothing in
 * memory, and each first checks that the record number can name a section. Tell is separate from
 * the file and keeps its memory of past notices in ConsultationState.
 */
#include "outpatient/RecordDraft.h"

#include "common/IniFile.h"
#include "common/exui/Notification.h"
#include "common/platform/BoundedFile.h"
#include "common/platform/ProgramFolder.h"
#include "common/platform/ProgramLog.h"
#include "outpatient/ConsultationState.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace RecordDraft {

namespace {

constexpr const char* kRelativePath = "data/waiting_list_chart.ini";
constexpr int32_t kTroubleNoticeMs = 6000;

// A draft that grew past what the reader takes could never be read nor written again: it is kept beside, under a
// name of its own that nothing takes over, and the draft begins anew.
void moveAsideWhenOverBound()
{
    const std::filesystem::path path = ProgramFolder::ToNative(Path());
    std::error_code error;
    // symlink_status does not follow links, so a link or a folder under this name is left alone,
    // as is a missing file.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error))) {
        return;
    }
    const uintmax_t size = std::filesystem::file_size(path, error);
    // The error is tested first because a failed file_size returns the largest possible value,
    // which would pass for an oversized draft. A file of exactly the bound stays.
    if (error || size <= BoundedFile::kMostSettingsBytes) {
        return;
    }
    // Tries ".too-large", then ".too-large-2" up to ".too-large-99". A taken name is skipped
    // because rename may replace an existing file.
    for (int n = 1; n <= 99; ++n) {
        const std::string suffix = n == 1 ? ".too-large" : ".too-large-" + std::to_string(n);
        const std::filesystem::path aside = ProgramFolder::ToNative(Path() + Text::FromUtf8(suffix));
        if (std::filesystem::exists(std::filesystem::symlink_status(aside, error))) {
            continue;
        }
        std::filesystem::rename(path, aside, error);
        if (error) {
            break;
        }
        ProgramLog::Write(std::string("record draft ") + kRelativePath + " of " + std::to_string(size)
                          + " bytes is over its bound: moved aside as " + kRelativePath + suffix
                          + ", a fresh draft begun");
        return;
    }
    // Reached when a rename failed or when all 99 names are taken; the draft then stays where it
    // was.
    ProgramLog::Write(std::string("record draft ") + kRelativePath + " of " + std::to_string(size)
                      + " bytes is over its bound and could not be moved aside");
}

} // namespace

Text Path()
{
    return ProgramFolder::Path() + kRelativePath;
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

bool Open(const Text& recordNumber)
{
    // Must come before the sections are read: an oversized draft would fail there and Open would
    // return false.
    moveAsideWhenOverBound();
    std::optional<std::vector<Text>> sections = IniFile::Sections(Path());
    if (!sections) {
        return false;
    }
    std::vector<Text> others;
    others.reserve(sections->size());
    for (Text& section : *sections) {
        // The visit being opened is left out of the candidates, so its section survives the
        // trimming even when it is the oldest in the file.
        if (!IniFile::SameName(section, recordNumber)) {
            others.push_back(std::move(section));
        }
    }
    // What remains in the list after the resize is what gets removed. With a limit of 20 and 22
    // other sections, 22 - 19 = 3 stay in the list, the first three of the file; 19 others are
    // kept beside the opened visit. With 19 others nothing is removed.
    if (others.size() >= kMostVisits) {
        others.resize(others.size() - (kMostVisits - 1));
        IniFile::RemoveSections(Path(), others);
    }
    return true;
}

Text Read(const Text& recordNumber, const Text& key)
{
    return IsSection(recordNumber) ? IniFile::Read(Path(), recordNumber, key, Text()) : Text();
}

bool Write(const Text& recordNumber, const Text& key, const Text& value)
{
    // A keystroke changes one module, yet every module is written again: the file is written only for the one
    // whose value changed.
    return IsSection(recordNumber) && IniFile::Write(Path(), recordNumber, key, value);
}

bool Forget(const Text& recordNumber)
{
    // A number that names no section counts as forgotten, since Write stores nothing under it.
    return !IsSection(recordNumber) || IniFile::RemoveSections(Path(), {recordNumber});
}

Text FromTyped(const Text& typed)
{
    std::u16string out;
    const std::u16string& units = typed.Units();
    for (size_t i = 0; i < units.size(); ++i) {
        if (units[i] == u'\r') {
            out += u"//";
            // The LF of a CR LF pair is skipped, so "a\r\nb" gives "a//b" and not "a////b".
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

void Tell(ConsultationState& state, Trouble trouble, ExuiControl& over)
{
    if (state.currentRecordNumber.IsEmpty() || state.draftTroubleTold == state.currentRecordNumber) {
        return;
    }
    // One mark serves both kinds of trouble: after a read notice, a write failure of the same
    // visit stays silent while the mark stands.
    state.draftTroubleTold = state.currentRecordNumber;
    const char* text =
        trouble == Trouble::Read
            ? "本机病历草稿（data/waiting_list_chart.ini）无法读取，也无法暂存本次录入。病历仍按页面所填内容保存，"
              "请及时保存，并请管理员检查该文件。"
            : "本机病历草稿（data/waiting_list_chart.ini）无法写入，程序意外关闭时本次录入无法恢复。病历仍按页面所填"
              "内容保存，请及时保存，并请管理员检查该文件。";
    Notification::PopUp(over, Text("门诊操作"), Text(text), Text("确定&&取消"), 1, kTroubleNoticeMs);
}

} // namespace RecordDraft
