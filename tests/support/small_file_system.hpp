// A size-limited tmpfs of the test's own, to fill up as a player's disk fills. Mounting needs
// the right to mount (CAP_SYS_ADMIN), which root has on the test machines but not in every
// container; without it isMounted() is false and whyNot() says what is missing.
#pragma once

#include "support/temp_folder.hpp"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/syscall.h>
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
            failure = cause(errno);
    }
    ~SmallFileSystem() {
        if (mounted)
            umount2(place.path().c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool isMounted() const { return mounted; }
    std::string whyNot() const { return "cannot mount a size-limited tmpfs to fill: " + failure; }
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
    // What mount's error says is missing. Being root is not enough: a container can withhold
    // the right to mount, or refuse the call to a process that holds it.
    static std::string cause(int error) {
        const std::string text = std::strerror(error);
        if (error == ENODEV)
            return text + " (this kernel has no tmpfs)";
        if (error != EPERM)
            return text;
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
        if (syscall(SYS_capget, &header, data) != 0)
            return text;
        if (!(data[CAP_TO_INDEX(CAP_SYS_ADMIN)].effective & CAP_TO_MASK(CAP_SYS_ADMIN)))
            return text + " (this process lacks CAP_SYS_ADMIN, the right to mount; uid " +
                   std::to_string(getuid()) + ")";
        return text + " (refused although this process holds CAP_SYS_ADMIN: a seccomp filter, a "
                      "security module or a mount namespace it does not own)";
    }

    TempFolder place;
    bool mounted = false;
    std::string failure;
};
