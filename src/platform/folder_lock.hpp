// One game at a time on a folder: an advisory lock on a file in it, held while the game runs.
#pragma once

#include <string>

namespace platform {

// Holds a `flock` on a lock file for as long as it lives. The kernel drops the lock when the
// process ends, however it ends, so a game that crashed or was killed never leaves the folder
// refused; the file itself stays and is never written.
class FolderLock {
public:
    enum class Outcome {
        // The lock is ours.
        taken,
        // Another process holds it, all through the wait.
        held,
        // The lock file could not be made or locked: errno tells why.
        failed
    };

    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Locks the file at path, creating it when missing; while another process holds it, tries
    // again until waitMilliseconds have passed (0: one try).
    [[nodiscard]] Outcome take(const std::string& path, int waitMilliseconds);
    bool held() const { return fd >= 0; }
    // Lets the lock go.
    void release();

private:
    int fd = -1;
};

} // namespace platform
