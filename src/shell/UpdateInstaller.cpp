#include "shell/UpdateInstaller.h"

#include "common/platform/BoundedFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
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
    const int fd = BoundedFile::OpenRegular(path);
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

bool readAt(int fd, void* into, size_t size, uint64_t offset)
{
    if (offset > static_cast<uint64_t>(INT64_MAX))
        return false;
    auto* bytes = static_cast<unsigned char*>(into);
    while (size > 0) {
        const ssize_t got = pread(fd, bytes, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<size_t>(got);
        offset += static_cast<uint64_t>(got);
    }
    return true;
}

// True when `count` entries of `entrySize` bytes from `offset` lie inside a file of `fileSize` bytes.
bool tableInside(uint64_t offset, uint64_t count, uint64_t entrySize, uint64_t fileSize)
{
    return offset <= fileSize && count <= (fileSize - offset) / std::max<uint64_t>(entrySize, 1);
}

// A file that was cut short loses its section header table (at the end of the file) first, and then the
// contents of its segments: the headers, both tables and every loaded segment must lie inside the file.
template <typename Header, typename ProgramHeader, typename SectionHeader> bool elfIsWhole(int fd, uint64_t fileSize)
{
    Header header{};
    if (fileSize < sizeof header || !readAt(fd, &header, sizeof header, 0))
        return false;
    if (header.e_phnum == 0 || header.e_phentsize != sizeof(ProgramHeader)
        || !tableInside(header.e_phoff, header.e_phnum, sizeof(ProgramHeader), fileSize))
        return false;
    for (uint64_t i = 0; i < header.e_phnum; ++i) {
        ProgramHeader segment{};
        if (!readAt(fd, &segment, sizeof segment, header.e_phoff + i * sizeof segment))
            return false;
        if (segment.p_type != PT_NULL
            && (segment.p_offset > fileSize || segment.p_filesz > fileSize - segment.p_offset))
            return false;
    }
    if (header.e_shoff == 0)
        return true;
    if (header.e_shentsize != sizeof(SectionHeader))
        return false;
    uint64_t sections = header.e_shnum;
    if (sections == 0) {
        // More sections than the header can count: the first entry holds the number.
        SectionHeader first{};
        if (!tableInside(header.e_shoff, 1, sizeof first, fileSize)
            || !readAt(fd, &first, sizeof first, header.e_shoff))
            return false;
        sections = first.sh_size;
    }
    return tableInside(header.e_shoff, sections, sizeof(SectionHeader), fileSize);
}

bool isWholeElf(const char* path, unsigned char elfClass)
{
    const int fd = BoundedFile::OpenRegular(path);
    if (fd < 0)
        return false;
    struct stat info
    {
    };
    bool whole = false;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        const auto size = static_cast<uint64_t>(info.st_size);
        whole = elfClass == ELFCLASS64 ? elfIsWhole<Elf64_Ehdr, Elf64_Phdr, Elf64_Shdr>(fd, size)
                                       : elfIsWhole<Elf32_Ehdr, Elf32_Phdr, Elf32_Shdr>(fd, size);
    }
    close(fd);
    return whole;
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

// Closes every descriptor from 3 on except `keep`; async-signal-safe, for the child of a fork. close_range
// is missing on older kernels and refused by some seccomp profiles: then one by one, up to the limit.
void closeInheritedDescriptors(int keep)
{
    constexpr unsigned first = 3;
    bool closed = false;
    if (keep < static_cast<int>(first)) {
        closed = close_range(first, ~0u, 0) == 0;
    } else {
        const auto kept = static_cast<unsigned>(keep);
        closed = kept == first || close_range(first, kept - 1, 0) == 0;
        closed = close_range(kept + 1, ~0u, 0) == 0 && closed;
    }
    if (closed)
        return;
    rlimit limit{};
    rlim_t end = 65536;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        end = limit.rlim_cur;
    // The hard limit bounds the descriptors a process could have raised its soft limit to use.
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_max != RLIM_INFINITY && limit.rlim_max > end)
        end = std::min<rlim_t>(limit.rlim_max, 1u << 20);
    for (rlim_t fd = first; fd < end; ++fd) {
        if (static_cast<int>(fd) != keep)
            close(static_cast<int>(fd));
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
           && candidate->byteOrder == running->byteOrder && candidate->machine == running->machine
           && isWholeElf(file.c_str(), candidate->elfClass);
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
        // The intermediate child leaves at once, so the helper belongs to no one and no zombie is left; it
        // tells whether the helper could be made at all.
        setsid();
        const pid_t helper = fork();
        if (helper < 0)
            _exit(1);
        if (helper > 0)
            _exit(0);
        // Drop every inherited descriptor (sockets, the single-instance guard, the pipe's write end), so that
        // this process's end releases them and wakes the helper.
        closeInheritedDescriptors(waitEnd);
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
