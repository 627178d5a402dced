#include "platform/file_replace.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace platform {
namespace {

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool syncPath(const std::string& path, int flags) {
    const int fd = open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = fsync(fd) == 0;
    const int error = errno;
    close(fd);
    errno = error;
    return synced;
}

bool writeAll(int fd, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t put = write(fd, text.data() + written, text.size() - written);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            if (put == 0)
                errno = EIO;
            return false;
        }
        written += std::size_t(put);
    }
    return true;
}

} // namespace

std::string reserveFileBeside(const std::string& path) {
    const std::string folder = folderOf(path);
    const std::string stem = folder + "." + path.substr(folder.size()) + ".";
    // The new file gets what rewriting the old one in place would keep: its permissions,
    // or for a new file the usual ones under the player's umask.
    struct stat old;
    const bool replacing = stat(path.c_str(), &old) == 0;
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temporary = stem;
        for (int i = 0; i < 6; ++i)
            temporary += letters[random() % (sizeof letters - 1)];
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return std::string();
        }
        if (replacing)
            fchmod(fd, old.st_mode & 07777);
        close(fd);
        return temporary;
    }
    return std::string();
}

bool commitFileOver(const std::string& temporary, const std::string& path) {
    if (!syncPath(temporary, O_RDONLY) || std::rename(temporary.c_str(), path.c_str()) != 0) {
        discardFile(temporary);
        return false;
    }
    // The rename itself reaches the disk with the folder; failing that is no reason to
    // call the save failed, since the file is already in place.
    const std::string folder = folderOf(path);
    const int error = errno;
    syncPath(folder.empty() ? "." : folder, O_RDONLY | O_DIRECTORY);
    errno = error;
    return true;
}

void discardFile(const std::string& temporary) {
    const int error = errno;
    unlink(temporary.c_str());
    errno = error;
}

bool replaceFileContent(const std::string& path, const std::string& text) {
    const std::string temporary = reserveFileBeside(path);
    if (temporary.empty())
        return false;
    const int fd = open(temporary.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        discardFile(temporary);
        return false;
    }
    bool good = writeAll(fd, text);
    int error = errno;
    if (close(fd) != 0 && good) {
        good = false;
        error = errno;
    }
    if (!good) {
        errno = error;
        discardFile(temporary);
        return false;
    }
    return commitFileOver(temporary, path);
}

} // namespace platform
