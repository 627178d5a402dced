// One game at a time on a folder: an advisory lock on the folder itself, held while the game runs.
#pragma once

#include <string>

namespace platform {

// Holds a `flock` on a folder for as long as it lives. The lock is on the folder, not on a file
// in it: a file anyone can remove, move or replace would let a second game in, while a folder
// that holds files cannot be removed. The kernel drops the lock when the process ends, however
// it ends, so a game that crashed or was killed never leaves the folder refused.
class FolderLock {
public:
    enum class Outcome {
        // The lock is ours.
        taken,
        // The folder is ours, but the older builds' file in it could not be locked (errno
        // tells why), as on a share whose lock service is missing while locks on folders stay
        // on one machine: a game elsewhere, or an older build, could get in.
        takenWithoutFile,
        // Another process holds it, all through the wait.
        held,
        // Neither the folder nor the older builds' file in it could be locked: errno tells why
        // the folder could not.
        failed
    };

    // The file in the folder that builds before this one lock instead of the folder; it is
    // locked too, so that such a build and this one still keep each other out, and it alone
    // decides where the folder cannot be opened (no read permission) or locked. Never written.
    static constexpr const char* lockFileName = "quorbel.lock";

    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Locks the folder (a path ending in "/" or not); while another process holds it, tries
    // again until waitMilliseconds have passed (0: one try).
    [[nodiscard]] Outcome take(const std::string& folder, int waitMilliseconds);
    bool held() const { return folderFd >= 0 || fileFd >= 0; }
    // Lets the lock go.
    void release();

private:
    int folderFd = -1;
    int fileFd = -1;
};

} // namespace platform
