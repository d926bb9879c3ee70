#pragma once

#include "shell/UpdateFailure.h"

#include <filesystem>
#include <functional>
#include <optional>

// Installs a downloaded program in place of the installed one: it checks that the download is a program
// this machine can run, keeps a copy of the installed program as "<program>.bak", moves the download over
// the program by rename and arranges for the new program to start. Runs on the download's worker thread.
class UpdateInstaller
{
public:
    // Starts `program` with `folder` as its working folder; false when it could not be arranged.
    using Launcher = std::function<bool(const std::filesystem::path& program, const std::filesystem::path& folder)>;

    // The installed program's file name in the program folder.
    static constexpr const char* kProgramFileName = "vantiro";
    static constexpr const char* kBackupSuffix = ".bak";

    UpdateInstaller(std::filesystem::path programFolder, Launcher launcher);

    std::optional<UpdateFailure> Install(const std::filesystem::path& downloaded) const;

    std::filesystem::path ProgramPath() const { return m_folder / kProgramFileName; }
    std::filesystem::path BackupPath() const;

    // An ELF executable (or position-independent executable) of the running program's class, byte order
    // and machine, whole: its program and section header tables and its segments lie inside the file.
    static bool IsRunnableProgram(const std::filesystem::path& file);

    // The launcher of the real program: a helper process, forked now, that waits until this process has
    // ended (so that the new program does not meet the old one's single-instance guard) and then replaces
    // itself by the program. No shell and no command line are involved.
    static bool LaunchWhenThisProcessEnds(const std::filesystem::path& program, const std::filesystem::path& folder);

private:
    std::filesystem::path m_folder;
    Launcher m_launcher;
};
