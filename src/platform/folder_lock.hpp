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
        // Another process holds it, all through the wait.
        held,
        // The folder could not be opened or locked: errno tells why.
        failed
    };

    // The file in the folder that builds before this one lock instead of the folder; it is
    // locked too, so that such a build and this one still keep each other out. Never written.
    static constexpr const char* lockFileName = "quorbel.lock";

    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Locks the folder (a path ending in "/" or not); while another process holds it, tries
    // again until waitMilliseconds have passed (0: one try).
    [[nodiscard]] Outcome take(const std::string& folder, int waitMilliseconds);
    bool held() const { return folderFd >= 0; }
    // Lets the lock go.
    void release();

private:
    int folderFd = -1;
    int fileFd = -1;
};

} // namespace platform
