/*
 * Implements the game's file helpers over POSIX calls: the per-user folder, creating folders,
 * stamping and reading files, log and pipe output, and file names a library can open. Reading goes
 * through openRegularFile, which opens without blocking and checks the open descriptor itself, so
 * readRegularFile and HeldFile share its checks and errno codes. failClosing and isRegular close
 * the descriptor they are given before returning false, so callers can return at once. LogFile,
 * HeldFile and MemoryFile each own one descriptor, closed in their destructors.
 */
#include "platform/files.hpp"

#include "platform/clock.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

namespace platform {
namespace {

bool isFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Closes fd after a failure, leaving errno telling why.
bool failClosing(int fd, int error) {
    // The caller captures errno before this call, and it is set again after close, which may
    // change it.
    close(fd);
    errno = error;
    return false;
}

// An open file that is a regular file; anything else is closed with EINVAL.
bool isRegular(int fd, struct stat& info) {
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        return true;
    return failClosing(fd, EINVAL);
}

// Opens a regular file of at most limit bytes for reading, checked on the open descriptor;
// -1 with errno as readRegularFile tells it.
int openRegularFile(const std::string& path, std::size_t limit, struct stat& info) {
    // Not blocking, so a FIFO opened in a race with the check below still returns at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 || !isRegular(fd, info))
        return -1;
    // The size seen at open is compared with limit; growth after this point is caught by the read
    // loop. Example: limit 1000 and a 1001-byte file give EFBIG.
    if (std::uint64_t(info.st_size) > limit) {
        failClosing(fd, EFBIG);
        return -1;
    }
    return fd;
}

std::string withSlash(std::string path) {
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

} // namespace

// Variables that are set but empty count as unset. Example: only HOME=/home/p set gives
// "/home/p/.local/share/Quorbel/".
std::string perUserFolder() {
    const char* appData = std::getenv("APPDATA");
    if (appData && *appData)
        return withSlash(appData) + "Quorbel/";
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && *dataHome)
        return withSlash(dataHome) + "Quorbel/";
    const char* home = std::getenv("HOME");
    if (home && *home)
        return withSlash(home) + ".local/share/Quorbel/";
    // No home at all: keep the files beside wherever the game was started.
    return "Quorbel/";
}

bool createFolders(const std::string& path) {
    if (path.empty())
        return false;
    std::string partial;
    std::size_t start = 0;
    // Running to start == size makes the last component even without a trailing slash. Trace for
    // "a/b": "a" is made, then "a/b", then start is 4 and the loop ends. A leading "/" gives an
    // empty first piece, which is skipped.
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        partial = path.substr(0, slash);
        // EEXIST is accepted, so a folder made by someone else in between is no failure; a file in
        // the way is caught by the final isFolder check.
        if (!partial.empty() && !isFolder(partial) && mkdir(partial.c_str(), 0755) != 0 &&
            errno != EEXIST)
            return false;
        start = slash + 1;
    }
    return isFolder(path);
}

FileKind fileKind(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return FileKind::missing;
    // Folders, FIFOs and devices all count as other.
    return S_ISREG(info.st_mode) ? FileKind::regular : FileKind::other;
}

bool FileStamp::settled() const {
    // Coarser than any file system's clock step (two seconds at worst), with room for the
    // clock that stamps changes ticking apart from this one.
    constexpr std::int64_t margin = 3'000'000'000;
    if (!exists)
        return true;
    // The later of the two stamps counts. Example: a change at 10 s is settled only once the clock
    // reads more than 13 s.
    return wallClockNanoseconds() - std::max(modifiedNanoseconds, changedNanoseconds) > margin;
}

FileStamp fileStamp(const std::string& path) {
    FileStamp stamp;
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = std::uint64_t(info.st_dev);
    stamp.inode = std::uint64_t(info.st_ino);
    stamp.size = std::uint64_t(info.st_size);
    stamp.modifiedNanoseconds =
        std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    stamp.changedNanoseconds =
        std::int64_t(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec;
    return stamp;
}

bool readRegularFile(const std::string& path, std::string& content, std::size_t limit) {
    content.clear();
    struct stat info;
    const int fd = openRegularFile(path, limit, info);
    if (fd < 0)
        return false;
    // Reserved from the size at open; the file may still change while it is read.
    content.reserve(std::size_t(info.st_size));
    char buffer[65536];
    for (;;) {
        // One byte past the limit at most, to tell a file that grew since the look above.
        const std::size_t left = limit - content.size();
        // Example: limit 100 and nothing read yet ask for 101 bytes, so a file that grew past the
        // limit shows as one byte too many. left never wraps, since content never stays above
        // limit.
        const std::size_t room = left < sizeof buffer ? left + 1 : sizeof buffer;
        const ssize_t got = read(fd, buffer, room);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return failClosing(fd, errno);
        }
        content.append(buffer, std::size_t(got));
        if (content.size() > limit) {
            // Cleared so the caller never sees a partial content.
            content.clear();
            return failClosing(fd, EFBIG);
        }
    }
    close(fd);
    return true;
}

LogFile::~LogFile() {
    if (fd >= 0)
        close(fd);
}

bool LogFile::open(const std::string& path) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
    // Twice at most: a link found in the file's place is removed and the file made anew.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The second try adds O_EXCL, so it only creates a new file and fails if anything, link or
        // file, has reappeared at the name.
        const int flags =
            O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (attempt == 0 ? 0 : O_EXCL);
        const int opened = ::open(path.c_str(), flags, 0666);
        if (opened < 0) {
            // ELOOP: a symbolic link. ENXIO: a FIFO nobody reads.
            if (errno == ELOOP && attempt == 0 && unlink(path.c_str()) == 0)
                continue;
            // ENXIO becomes EINVAL, the code the other non-regular kinds give.
            if (errno == ENXIO)
                errno = EINVAL;
            return false;
        }
        struct stat info;
        if (!isRegular(opened, info))
            return false;
        // Emptying a file that has another name too would empty that one.
        if (info.st_nlink > 1) {
            close(opened);
            if (attempt == 0 && unlink(path.c_str()) == 0)
                continue;
            errno = EMLINK;
            return false;
        }
        // Emptying waits until the file is known to be regular and its only name. Blocking mode is
        // restored so later writes wait for the disk.
        if (ftruncate(opened, 0) != 0 ||
            fcntl(opened, F_SETFL, fcntl(opened, F_GETFL) & ~O_NONBLOCK) != 0)
            return failClosing(opened, errno);
        fd = opened;
        return true;
    }
    return false;
}

bool LogFile::write(const std::string& text) {
    // A LogFile that was never opened passes -1, which write rejects with EBADF.
    return writeAll(fd, text.data(), text.size());
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        // A zero-byte write is reported as EIO, so the loop cannot spin without progress.
        if (put <= 0) {
            if (put == 0)
                errno = EIO;
            return false;
        }
        data += put;
        size -= std::size_t(put);
    }
    return true;
}

bool writeIfReady(int fd, const std::string& text) {
    struct stat info;
    if (fstat(fd, &info) != 0)
        return false;
    // A regular file is written whole without checking readiness.
    if (S_ISREG(info.st_mode))
        return writeAll(fd, text.data(), text.size());
    // In pieces a pipe takes whole or not at all, each once there is room for it.
    for (std::size_t done = 0; done < text.size();) {
        // Timeout 0: poll only looks, never waits.
        pollfd ready{fd, POLLOUT, 0};
        if (poll(&ready, 1, 0) != 1 || !(ready.revents & POLLOUT))
            return false;
        // Example: 10000 bytes with a PIPE_BUF of 4096 go as 4096, 4096 and 1808. A failure
        // partway leaves the earlier pieces written.
        const std::size_t piece = std::min<std::size_t>(text.size() - done, PIPE_BUF);
        const ssize_t put = ::write(fd, text.data() + done, piece);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += std::size_t(put);
    }
    return true;
}

bool pathExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

std::vector<std::string> filesIn(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> paths;
    // Names are appended to folder as given, so folder must end in "/" unless it is empty. "." and
    // ".." are folders and so never listed.
    DIR* entries = opendir(folder.empty() ? "." : folder.c_str());
    if (!entries)
        return paths;
    while (const dirent* entry = readdir(entries)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::string path = folder + name;
        if (!isFolder(path))
            paths.push_back(std::move(path));
    }
    closedir(entries);
    return paths;
}

bool removeFile(const std::string& path) {
    return unlink(path.c_str()) == 0;
}

std::string executablePath() {
    std::vector<char> buffer(4096);
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    // A failed readlink gives an empty path rather than a partial one.
    if (length <= 0)
        return std::string();
    return std::string(buffer.data(), std::size_t(length));
}

std::string executableFolder() {
    const std::string path = executablePath();
    const std::size_t slash = path.rfind('/');
    // With no slash in the path, "./" stands for the folder.
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string currentFolder() {
    std::vector<char> buffer(4096);
    // getcwd fails when the folder's name does not fit the buffer or the folder is gone; "./" is
    // returned then.
    if (!getcwd(buffer.data(), buffer.size()))
        return "./";
    return withSlash(buffer.data());
}

HeldFile::~HeldFile() {
    if (descriptor >= 0)
        close(descriptor);
}

bool HeldFile::open(const std::string& path, std::size_t limit) {
    // Whatever was held is let go first, so a failed open leaves nothing held.
    if (descriptor >= 0)
        close(descriptor);
    descriptor = -1;
    path_.clear();
    struct stat info;
    const int fd = openRegularFile(path, limit, info);
    if (fd < 0)
        return false;
    descriptor = fd;
    // Opening this name reaches the descriptor's own file even if the original name is later
    // replaced.
    path_ = "/proc/self/fd/" + std::to_string(fd);
    return true;
}

MemoryFile::MemoryFile(const std::string& bytes) {
    // The name is only a label for the memory file; it is not a path.
    descriptor = memfd_create("quorbel-memory-file", MFD_CLOEXEC);
    if (descriptor < 0)
        return;
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t wrote = write(descriptor, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        // A failed or zero-byte write closes the file and leaves path empty.
        if (wrote <= 0) {
            close(descriptor);
            descriptor = -1;
            return;
        }
        done += std::size_t(wrote);
    }
    // The path is set only once every byte is in the file.
    path_ = "/proc/self/fd/" + std::to_string(descriptor);
}

MemoryFile::~MemoryFile() {
    if (descriptor >= 0)
        close(descriptor);
}

} // namespace platform
