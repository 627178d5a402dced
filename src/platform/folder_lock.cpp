#include "platform/folder_lock.hpp"

#include "platform/lost_display.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace platform {
namespace {

enum class Attempt { taken, takenWithoutFile, busy, moved, failed };

Attempt ended(Attempt attempt, int error) {
    errno = error;
    return attempt;
}

int lockAtOnce(int fd) {
    int locked;
    do
        locked = flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    return locked;
}

// Whether fd is still what path names: a folder renamed away, or a file replaced, between the
// open and the lock would keep out nobody. The file was opened without following a link, so
// its name is looked at the same way.
bool stillThere(int fd, const std::string& path, bool followLink) {
    struct stat opened;
    struct stat named;
    const int found = followLink ? stat(path.c_str(), &named) : lstat(path.c_str(), &named);
    return fstat(fd, &opened) == 0 && found == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

// The older builds' lock file, without following a link or waiting on a FIFO; -1 when no
// regular file can be had there, which only those builds would mind.
int openLockFile(const std::string& path) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    // A file left read-only by someone still takes a lock through a read-only descriptor.
    if (fd < 0 && (errno == EACCES || errno == EROFS))
        fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat info;
    if (fd >= 0 && (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        close(fd);
        return -1;
    }
    return fd;
}

// One try at the folder, then at the older builds' file in it; on taken, both descriptors are
// handed back (either -1 when it could not be had, never both).
Attempt lockBoth(const std::string& folder, int& folderFd, int& fileFd) {
    int opened = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int folderError = errno;
    if (opened >= 0 && lockAtOnce(opened) != 0) {
        folderError = errno;
        close(opened);
        opened = -1;
        if (folderError == EWOULDBLOCK)
            return ended(Attempt::busy, EWOULDBLOCK);
    }
    if (opened >= 0 && !stillThere(opened, folder, true)) {
        close(opened);
        return ended(Attempt::moved, ENOENT);
    }
    // A folder that cannot be opened (no read permission) or locked leaves the file to decide
    // alone, as it did for the older builds.
    const std::string separator = folder.back() == '/' ? "" : "/";
    const std::string path = folder + separator + FolderLock::lockFileName;
    const int file = openLockFile(path);
    if (file < 0) {
        if (opened < 0)
            return ended(Attempt::failed, folderError);
        folderFd = opened;
        return Attempt::taken;
    }
    if (lockAtOnce(file) != 0) {
        const int error = errno;
        close(file);
        if (opened >= 0 && error != EWOULDBLOCK) {
            folderFd = opened;
            return ended(Attempt::takenWithoutFile, error);
        }
        if (opened >= 0)
            close(opened);
        return error == EWOULDBLOCK ? ended(Attempt::busy, error)
                                    : ended(Attempt::failed, folderError);
    }
    if (opened < 0 && !stillThere(file, path, false)) {
        close(file);
        return ended(Attempt::moved, ENOENT);
    }
    folderFd = opened;
    fileFd = file;
    return Attempt::taken;
}

} // namespace

FolderLock::~FolderLock() {
    release();
}

void FolderLock::release() {
    if (fileFd >= 0)
        close(fileFd);
    if (folderFd >= 0)
        close(folderFd);
    fileFd = -1;
    folderFd = -1;
}

FolderLock::Outcome FolderLock::take(const std::string& folder, int waitMilliseconds) {
    release();
    if (folder.empty()) {
        errno = ENOENT;
        return Outcome::failed;
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
    int moves = 0;
    for (;;) {
        const Attempt attempt = lockBoth(folder, folderFd, fileFd);
        if (attempt == Attempt::taken)
            return Outcome::taken;
        if (attempt == Attempt::takenWithoutFile)
            return Outcome::takenWithoutFile;
        if (attempt == Attempt::failed)
            return Outcome::failed;
        // A folder (or, where the file decides alone, a file) renamed away under the lock is tried
        // again at once a few times; one that keeps moving waits like a held one, and is given up
        // on as unlockable, never spun on.
        if (attempt == Attempt::moved && ++moves < 3)
            continue;
        if (std::chrono::steady_clock::now() >= deadline) {
            if (attempt == Attempt::busy)
                return Outcome::held;
            errno = ENOENT;
            return Outcome::failed;
        }
        const MainThreadWait wait;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

} // namespace platform
