#include "platform/folder_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace platform {
namespace {

// Opens the lock file without following a link or waiting on a FIFO; a symbolic link in its
// place is removed once (no game ever locked through one) and the file made anew.
int openLockFile(const std::string& path) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd =
            open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        if (fd >= 0)
            return fd;
        if (errno == ELOOP && attempt == 0 && unlink(path.c_str()) == 0)
            continue;
        // A file left read-only by someone still takes a lock through a read-only descriptor.
        if (errno == EACCES || errno == EROFS)
            return open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        return -1;
    }
    return -1;
}

// Whether fd is still the file at path: a lock taken on a file that was replaced or removed
// meanwhile would keep out nobody.
bool stillThere(int fd, const std::string& path) {
    struct stat opened;
    struct stat named;
    return fstat(fd, &opened) == 0 && lstat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

} // namespace

FolderLock::~FolderLock() {
    release();
}

void FolderLock::release() {
    if (fd >= 0)
        close(fd);
    fd = -1;
}

FolderLock::Outcome FolderLock::take(const std::string& path, int waitMilliseconds) {
    release();
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
    for (;;) {
        const int opened = openLockFile(path);
        if (opened < 0)
            return Outcome::failed;
        struct stat info;
        if (fstat(opened, &info) != 0 || !S_ISREG(info.st_mode)) {
            close(opened);
            errno = EINVAL;
            return Outcome::failed;
        }
        int locked;
        do
            locked = flock(opened, LOCK_EX | LOCK_NB);
        while (locked != 0 && errno == EINTR);
        if (locked == 0 && stillThere(opened, path)) {
            fd = opened;
            return Outcome::taken;
        }
        const int error = errno;
        close(opened);
        if (locked != 0 && error != EWOULDBLOCK) {
            errno = error;
            return Outcome::failed;
        }
        if (locked != 0 && std::chrono::steady_clock::now() >= deadline)
            return Outcome::held;
        if (locked != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

} // namespace platform
