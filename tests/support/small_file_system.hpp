// A size-limited tmpfs of the test's own, to fill up as a player's disk fills. Mounting needs
// root, as on the test machines; elsewhere isMounted() is false and whyNot() says why.
#pragma once

#include "support/temp_folder.hpp"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

class SmallFileSystem {
public:
    explicit SmallFileSystem(std::size_t bytes) {
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        mounted = mount("tmpfs", place.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                        options.c_str()) == 0;
        if (!mounted)
            failure = std::strerror(errno);
    }
    ~SmallFileSystem() {
        if (mounted)
            umount2(place.path().c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool isMounted() const { return mounted; }
    std::string whyNot() const { return "cannot mount a small tmpfs: " + failure; }
    // The mount point, ending in "/".
    const std::string& path() const { return place.path(); }
    std::string operator/(const std::string& name) const { return place / name; }

    // Takes every free byte into one file; false if the disk did not fill.
    bool fill() {
        const int fd = open((place / filler).c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd < 0)
            return false;
        const std::string block(4096, 'f');
        ssize_t put = 0;
        while ((put = write(fd, block.data(), block.size())) > 0) {
        }
        const bool full = put < 0 && errno == ENOSPC;
        close(fd);
        return full;
    }
    // Gives back what fill took.
    void makeRoom() { unlink((place / filler).c_str()); }

    static constexpr const char* filler = "filler";

private:
    TempFolder place;
    bool mounted = false;
    std::string failure;
};
