// Loaded before the C library (LD_PRELOAD), makes every flock fail as on a file system that
// has no locks, such as a network share without its lock service.
#include <sys/file.h>

#include <cerrno>

extern "C" int flock(int, int) {
    errno = ENOLCK;
    return -1;
}
