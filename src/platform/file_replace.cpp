#include "platform/file_replace.hpp"

#include "platform/files.hpp"
#include "platform/lost_display.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

namespace platform {
namespace {

const FileFinishCalls systemCalls{::fsync, ::close};
const FileFinishCalls* finishCalls = &systemCalls;
thread_local NewContentCall newContentCall = nullptr;

void tellNewContent(const std::string& path) {
    if (newContentCall) {
        const int error = errno;
        newContentCall(path);
        errno = error;
    }
}

// Flushes fd to disk. On a busy disk that takes seconds: a game ending meanwhile is told it
// moves on.
int flushToDisk(int fd) {
    const int result = finishCalls->fsync(fd);
    const int error = errno;
    endingMovedOn();
    errno = error;
    return result;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Closes fd and removes the file, keeping the errno of the failure that led here.
void dropFile(int fd, const std::string& file) {
    const int error = errno;
    if (fd >= 0)
        close(fd);
    unlink(file.c_str());
    errno = error;
}

bool syncPath(const std::string& path, int flags) {
    const int fd = open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = flushToDisk(fd) == 0;
    const int error = errno;
    close(fd);
    errno = error;
    return synced;
}

constexpr char temporaryLetters[] =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t suffixLength = 6;

// A temporary of path ("." + its name + "." + the suffix) older than this was left by a save
// that never finished; a younger one may belong to a save still under way in another process.
constexpr time_t staleAfterSeconds = 10 * 60;

// Whether name ends in the suffix a temporary is given after the stem's length of bytes.
bool hasTemporarySuffix(const std::string& name, std::size_t stemLength) {
    if (name.size() != stemLength + suffixLength)
        return false;
    for (std::size_t i = stemLength; i < name.size(); ++i)
        if (!std::strchr(temporaryLetters, name[i]) || name[i] == '\0')
            return false;
    return true;
}

bool isTemporaryName(const std::string& name, const std::string& stem) {
    return name.compare(0, stem.size(), stem) == 0 && hasTemporarySuffix(name, stem.size());
}

// Removes the temporaries of path that killed saves left behind: regular files named as this
// code names them, not changed for a while.
void removeStaleTemporaries(const std::string& folder, const std::string& stem) {
    DIR* entries = opendir(folder.empty() ? "." : folder.c_str());
    if (!entries)
        return;
    const int error = errno;
    const time_t now = time(nullptr);
    while (const dirent* entry = readdir(entries)) {
        const std::string name = entry->d_name;
        if (!isTemporaryName(name, stem))
            continue;
        struct stat info;
        const std::string file = folder + name;
        if (lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            now - info.st_mtime > staleAfterSeconds)
            unlink(file.c_str());
    }
    closedir(entries);
    errno = error;
}

// A new player file under the umask, never writable by everyone.
constexpr mode_t newFileMode = 0664;

// Creates the hidden temporary beside path, open for writing; -1 on failure. No byte goes in
// before its permissions are final, so nobody can open it wider than it ends up.
int createBeside(const std::string& path, int permissions, std::string& temporary) {
    const std::string folder = folderOf(path);
    const std::string stem = folder + "." + path.substr(folder.size()) + ".";
    removeStaleTemporaries(folder, stem.substr(folder.size()));
    // Only a player's own file says how private its replacement should be: a link to a
    // device or to someone else's file would hand its mode, often world-writable, to ours.
    struct stat old;
    const bool replacing = permissions == keepPermissions && stat(path.c_str(), &old) == 0 &&
                           S_ISREG(old.st_mode) && old.st_uid == geteuid();
    const bool fixedMode = permissions != keepPermissions || replacing;
    const mode_t mode = replacing ? old.st_mode & 07777 & ~mode_t(S_IWOTH) : mode_t(permissions);
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = stem;
        for (std::size_t i = 0; i < suffixLength; ++i)
            temporary += temporaryLetters[random() % (sizeof temporaryLetters - 1)];
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                            fixedMode ? 0600 : newFileMode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            break;
        }
        if (fixedMode && fchmod(fd, mode) != 0) {
            dropFile(fd, temporary);
            break;
        }
        return fd;
    }
    temporary.clear();
    return -1;
}

// Renames the finished, flushed temporary over path; on failure the temporary is removed.
bool renameOver(const std::string& temporary, const std::string& path) {
    {
        // A game's end cut short meanwhile would name the file as old once it may be new.
        const KeepWhole whole;
        if (std::rename(temporary.c_str(), path.c_str()) != 0) {
            discardFile(temporary);
            return false;
        }
        tellNewContent(path);
    }
    // The rename itself reaches the disk with the folder; failing that is no reason to
    // call the save failed, since the file is already in place.
    const std::string folder = folderOf(path);
    const int error = errno;
    syncPath(folder.empty() ? "." : folder, O_RDONLY | O_DIRECTORY);
    errno = error;
    return true;
}

} // namespace

FileReplacement::FileReplacement(const std::string& path, int permissions) : path(path) {
    fd = createBeside(path, permissions, temporary);
}

FileReplacement::~FileReplacement() {
    discard();
}

bool FileReplacement::write(const void* data, std::size_t size) {
    if (fd < 0) {
        errno = EBADF;
        return false;
    }
    if (writeError == 0 && !writeAll(fd, static_cast<const char*>(data), size))
        writeError = errno;
    if (writeError == 0)
        return true;
    errno = writeError;
    return false;
}

bool FileReplacement::commit(int permissions) {
    if (fd < 0) {
        errno = EBADF;
        return false;
    }
    if (writeError != 0) {
        errno = writeError;
        discard();
        return false;
    }
    // A close that fails may have lost data the flush did not catch.
    const bool flushed = (permissions == keepPermissions || fchmod(fd, mode_t(permissions)) == 0) &&
                         flushToDisk(fd) == 0;
    const int error = errno;
    const bool closed = finishCalls->close(fd) == 0;
    fd = -1;
    if (!flushed || !closed) {
        if (!flushed)
            errno = error;
        discardFile(temporary);
        return false;
    }
    return renameOver(temporary, path);
}

void FileReplacement::discard() {
    if (fd < 0)
        return;
    dropFile(fd, temporary);
    fd = -1;
}

std::string reserveFileBeside(const std::string& path) {
    std::string temporary;
    const int fd = createBeside(path, keepPermissions, temporary);
    if (fd < 0)
        return std::string();
    if (finishCalls->close(fd) != 0) {
        dropFile(-1, temporary);
        return std::string();
    }
    return temporary;
}

bool commitFileOver(const std::string& temporary, const std::string& path) {
    if (!syncPath(temporary, O_RDONLY)) {
        discardFile(temporary);
        return false;
    }
    return renameOver(temporary, path);
}

void discardFile(const std::string& temporary) {
    dropFile(-1, temporary);
}

bool isReplacementTemporary(const std::string& name) {
    // "." + the file's name (never empty) + "." + the suffix.
    const std::size_t stemLength = name.size() >= suffixLength ? name.size() - suffixLength : 0;
    return stemLength >= 3 && name.front() == '.' && name[stemLength - 1] == '.' &&
           hasTemporarySuffix(name, stemLength);
}

bool replaceFileContent(const std::string& path, const std::string& text) {
    FileReplacement replacement(path);
    return replacement.isOpen() && replacement.write(text.data(), text.size()) &&
           replacement.commit();
}

bool rewriteFileInPlace(const std::string& path, const std::string& text) {
    const int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const auto fail = [fd](int error) {
        close(fd);
        errno = error;
        return false;
    };
    struct stat info;
    if (fstat(fd, &info) != 0)
        return fail(errno);
    if (!S_ISREG(info.st_mode) || info.st_uid != geteuid())
        return fail(EINVAL);
    if (std::uint64_t(info.st_size) < text.size())
        return fail(ENOSPC);
    std::string old(text.size(), '\0');
    for (std::size_t done = 0; done < old.size();) {
        const ssize_t got = pread(fd, &old[done], old.size() - done, off_t(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return fail(got < 0 ? errno : EIO);
        done += std::size_t(got);
    }
    // Where only a flag changed, one byte is written: a kill cannot leave it half done.
    std::size_t first = 0;
    while (first < text.size() && old[first] == text[first])
        ++first;
    std::size_t end = text.size();
    while (end > first && old[end - 1] == text[end - 1])
        --end;
    {
        // From the first write to the cut the file is neither the old text nor the new.
        const KeepWhole whole;
        if (first < end && (lseek(fd, off_t(first), SEEK_SET) < 0 ||
                            !writeAll(fd, text.data() + first, end - first)))
            return fail(errno);
        if (std::uint64_t(info.st_size) > text.size() &&
            finishCalls->ftruncate(fd, off_t(text.size())) != 0)
            return fail(errno);
        tellNewContent(path);
    }
    if (flushToDisk(fd) != 0)
        return fail(errno);
    return finishCalls->close(fd) == 0;
}

bool copyFileOver(const std::string& source, const std::string& target, std::string& error) {
    const auto failed = [&error](const std::string& what) {
        error = what + ": " + std::strerror(errno);
        return false;
    };
    const int input = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (input < 0)
        return failed("cannot read " + source);
    struct stat info;
    if (fstat(input, &info) != 0) {
        failed("cannot read " + source);
        close(input);
        return false;
    }
    FileReplacement copy(target, 0600);
    bool good = copy.isOpen() || failed("cannot create a file beside " + target);
    std::vector<char> buffer(64 * 1024);
    while (good) {
        const ssize_t got = read(input, buffer.data(), buffer.size());
        if (got == 0)
            break;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            good = failed("cannot read " + source);
        else if (!copy.write(buffer.data(), std::size_t(got)))
            good = failed("cannot write " + copy.temporaryPath());
    }
    close(input);
    // Renaming over the target works even while the old program still runs from it.
    return good && (copy.commit(int(info.st_mode & 07777)) || failed("cannot replace " + target));
}

NewContentCall setNewContentCall(NewContentCall call) {
    const NewContentCall before = newContentCall;
    newContentCall = call;
    return before;
}

const FileFinishCalls* setFileFinishCalls(const FileFinishCalls* calls) {
    const FileFinishCalls* before = finishCalls == &systemCalls ? nullptr : finishCalls;
    finishCalls = calls ? calls : &systemCalls;
    return before;
}

} // namespace platform
