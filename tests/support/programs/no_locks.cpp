// Loaded before the C library (LD_PRELOAD), takes from the game what a player's file system or
// folder may lack. NO_LOCKS_ON says where flock fails as on a file system without locks:
// "files" on anything but a folder (a network share without its lock service, where locks on
// folders stay on one machine), "nothing" nowhere, anything else or unset everywhere.
// NO_LOCKS_UNREADABLE_FOLDER names a folder that cannot be opened, as for a player without read
// permission on it (root ignores the mode, so a chmod cannot show it).
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

bool flockFails(int fd) {
    const char* where = std::getenv("NO_LOCKS_ON");
    if (!where)
        return true;
    if (std::strcmp(where, "nothing") == 0)
        return false;
    struct stat info;
    if (std::strcmp(where, "files") == 0)
        return fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode);
    return true;
}

// Reading the folder needs the read permission; O_PATH and O_TMPFILE need none.
bool refused(const char* path, int flags) {
    const char* folder = std::getenv("NO_LOCKS_UNREADABLE_FOLDER");
    if (!folder || !*folder || !path || (flags & O_PATH) || (flags & O_TMPFILE) == O_TMPFILE)
        return false;
    struct stat opened;
    struct stat unreadable;
    return stat(path, &opened) == 0 && S_ISDIR(opened.st_mode) && stat(folder, &unreadable) == 0 &&
           opened.st_dev == unreadable.st_dev && opened.st_ino == unreadable.st_ino;
}

using OpenCall = int (*)(const char*, int, ...);

} // namespace

extern "C" int flock(int fd, int operation) {
    if (flockFails(fd)) {
        errno = ENOLCK;
        return -1;
    }
    static const auto next = reinterpret_cast<int (*)(int, int)>(dlsym(RTLD_NEXT, "flock"));
    return next ? next(fd, operation) : (errno = ENOSYS, -1);
}

extern "C" int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = mode_t(va_arg(arguments, int));
        va_end(arguments);
    }
    if (refused(path, flags)) {
        errno = EACCES;
        return -1;
    }
    static const auto next = reinterpret_cast<OpenCall>(dlsym(RTLD_NEXT, "open"));
    return next ? next(path, flags, mode) : (errno = ENOSYS, -1);
}

// The same call under its large-file name, which this C library keeps as another name of open.
extern "C" int open64(const char* path, int flags, ...) __attribute__((alias("open")));
