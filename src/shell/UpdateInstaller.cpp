#include "shell/UpdateInstaller.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct ElfIdentity
{
    unsigned char elfClass = 0;
    unsigned char byteOrder = 0;
    uint16_t type = 0;
    uint16_t machine = 0;
};

std::optional<ElfIdentity> readElfIdentity(const char* path)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::array<unsigned char, EI_NIDENT + 4> head{};
    const ssize_t got = pread(fd, head.data(), head.size(), 0);
    close(fd);
    if (got != static_cast<ssize_t>(head.size()) || std::memcmp(head.data(), ELFMAG, SELFMAG) != 0
        || head[EI_VERSION] != EV_CURRENT)
        return std::nullopt;
    ElfIdentity identity;
    identity.elfClass = head[EI_CLASS];
    identity.byteOrder = head[EI_DATA];
    // e_type and e_machine follow the identification in both classes, in the file's byte order; only a file
    // in the running program's byte order is accepted, so they read as native values.
    std::memcpy(&identity.type, head.data() + EI_NIDENT, sizeof identity.type);
    std::memcpy(&identity.machine, head.data() + EI_NIDENT + 2, sizeof identity.machine);
    return identity;
}

// Writes a copy of `from` next to `to` and renames it over `to`, so `to` is either the old or the whole copy.
bool copyFileAtomically(const fs::path& from, const fs::path& to)
{
    const fs::path temporary = fs::path(to).concat(".part");
    std::error_code error;
    fs::copy_file(from, temporary, fs::copy_options::overwrite_existing, error);
    if (error)
        return false;
    const int fd = open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
    const bool flushed = fd >= 0 && fsync(fd) == 0;
    if (fd >= 0)
        close(fd);
    if (!flushed || rename(temporary.c_str(), to.c_str()) != 0) {
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

void flushFolder(const fs::path& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

} // namespace

UpdateInstaller::UpdateInstaller(fs::path programFolder, Launcher launcher)
    : m_folder(std::move(programFolder))
    , m_launcher(std::move(launcher))
{}

fs::path UpdateInstaller::BackupPath() const
{
    return fs::path(ProgramPath()).concat(kBackupSuffix);
}

bool UpdateInstaller::IsRunnableProgram(const fs::path& file)
{
    const std::optional<ElfIdentity> candidate = readElfIdentity(file.c_str());
    static const std::optional<ElfIdentity> running = readElfIdentity("/proc/self/exe");
    if (!candidate || !running)
        return false;
    return (candidate->type == ET_EXEC || candidate->type == ET_DYN) && candidate->elfClass == running->elfClass
           && candidate->byteOrder == running->byteOrder && candidate->machine == running->machine;
}

std::optional<UpdateFailure> UpdateInstaller::Install(const fs::path& downloaded) const
{
    std::error_code error;
    if (!IsRunnableProgram(downloaded)) {
        fs::remove(downloaded, error);
        return UpdateFailure::Of(UpdateError::NotAProgram);
    }

    const fs::path program = ProgramPath();
    struct stat installed
    {
    };
    const bool hasProgram = stat(program.c_str(), &installed) == 0;
    // The new program gets the installed one's permissions (without set-id bits), and is runnable by its owner.
    const mode_t mode = hasProgram ? ((installed.st_mode & 0777) | S_IRWXU) : 0755;
    if (chmod(downloaded.c_str(), mode) != 0)
        return UpdateFailure::Of(UpdateError::InstallFailed);

    if (hasProgram && !copyFileAtomically(program, BackupPath()))
        return UpdateFailure::Of(UpdateError::InstallFailed);
    // A rename within the folder replaces the program at once; the running process keeps its old file.
    if (rename(downloaded.c_str(), program.c_str()) != 0)
        return UpdateFailure::Of(UpdateError::InstallFailed);
    flushFolder(m_folder);

    if (!m_launcher || !m_launcher(program, m_folder))
        return UpdateFailure::Of(UpdateError::LaunchFailed);
    return std::nullopt;
}

bool UpdateInstaller::LaunchWhenThisProcessEnds(const fs::path& program, const fs::path& folder)
{
    // Everything the helper needs is prepared before the fork: after it, in a copy of a threaded process,
    // only async-signal-safe calls are allowed.
    std::string programPath = program.string();
    const std::string folderPath = folder.string();
    char* const arguments[] = {programPath.data(), nullptr};
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return false;
    const int waitEnd = pipeEnds[0];
    // The write end stays open in this process until it ends; its closing wakes the helper.

    const pid_t child = fork();
    if (child < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return false;
    }
    if (child == 0) {
        // The intermediate child leaves at once, so the helper belongs to no one and no zombie is left.
        setsid();
        if (fork() != 0)
            _exit(0);
        // Drop every inherited descriptor (sockets, the single-instance guard, the pipe's write end) at once,
        // so that this process's end releases them.
        if (waitEnd > 3)
            close_range(3, static_cast<unsigned>(waitEnd) - 1, 0);
        close_range(static_cast<unsigned>(waitEnd) + 1, ~0u, 0);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        char byte;
        while (read(waitEnd, &byte, 1) < 0 && errno == EINTR) {
        }
        if (chdir(folderPath.c_str()) != 0)
            _exit(1);
        execv(programPath.c_str(), arguments);
        _exit(127);
    }
    close(pipeEnds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
