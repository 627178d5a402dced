// The lock that keeps a second game off a per-user folder: held while its owner lives, let go
// by the kernel however the owner ends, waited for only as long as asked, and kept whatever
// is done to the files in the folder.
#include "platform/folder_lock.hpp"

#include "support/temp_folder.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace {

using Outcome = platform::FolderLock::Outcome;

TEST(FolderLockTest, OneHolderAtATimeAndFreeOnceLetGo) {
    TempFolder folder;
    platform::FolderLock first;
    ASSERT_EQ(first.take(folder.path(), 0), Outcome::taken);
    EXPECT_TRUE(first.held());

    platform::FolderLock second;
    EXPECT_EQ(second.take(folder.path(), 0), Outcome::held);
    EXPECT_FALSE(second.held());
    // A short wait that the holder outlasts ends refused too; the path's spelling is no way in.
    EXPECT_EQ(second.take(folder / ".", 200), Outcome::held);

    first.release();
    EXPECT_EQ(second.take(folder.path(), 0), Outcome::taken);
    // The older builds' file stays, empty: nothing is ever written to it.
    EXPECT_EQ(std::filesystem::file_size(folder / "quorbel.lock"), 0u);
}

// A holder that lets go during the wait hands the lock over, as the game that starts its
// update does by ending. The folder is free from 0.3 s to 1.5 s only, when another game takes
// it: a poll that sleeps for a second or more misses the gap.
TEST(FolderLockTest, AWaitEndsAsSoonAsTheHolderLetsGo) {
    TempFolder folder;
    platform::FolderLock holder;
    ASSERT_EQ(holder.take(folder.path(), 0), Outcome::taken);
    platform::FolderLock later;
    std::thread letGo([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        holder.release();
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        (void)later.take(folder.path(), 0);
    });
    platform::FolderLock waiter;
    EXPECT_EQ(waiter.take(folder.path(), 2000), Outcome::taken);
    letGo.join();
    EXPECT_FALSE(later.held());
}

// A process killed while it holds the lock never leaves the folder refused.
TEST(FolderLockTest, AKilledHolderLeavesTheLockFree) {
    TempFolder folder;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::FolderLock lock;
        const char taken = lock.take(folder.path(), 0) == Outcome::taken ? 'y' : 'n';
        if (write(ready[1], &taken, 1) != 1)
            _exit(1);
        for (;;)
            pause();
    }
    close(ready[1]);
    char taken = 0;
    ASSERT_EQ(read(ready[0], &taken, 1), 1);
    close(ready[0]);
    EXPECT_EQ(taken, 'y');
    platform::FolderLock mine;
    EXPECT_EQ(mine.take(folder.path(), 0), Outcome::held);
    kill(child, SIGKILL);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    EXPECT_EQ(mine.take(folder.path(), 0), Outcome::taken);
}

// Whatever a player or a script puts in the lock file's place while a game holds the folder,
// a second game is kept out, makes nothing there, and the odd thing is left as it was; once
// the holder ends, the folder is free again.
TEST(FolderLockTest, NothingDoneToTheLockFileLetsASecondHolderIn) {
    const struct {
        const char* what;
        std::function<void(const TempFolder&, const std::string&)> change;
    } cases[] = {
        {"removed", [](const TempFolder&, const std::string& file) { std::remove(file.c_str()); }},
        {"moved",
         [](const TempFolder& folder, const std::string& file) {
             std::rename(file.c_str(), (folder / "moved.lock").c_str());
         }},
        {"a symbolic link",
         [](const TempFolder& folder, const std::string& file) {
             writeFile(folder / "elsewhere", "keep me");
             std::remove(file.c_str());
             ASSERT_EQ(symlink((folder / "elsewhere").c_str(), file.c_str()), 0);
         }},
        {"a folder",
         [](const TempFolder&, const std::string& file) {
             std::remove(file.c_str());
             ASSERT_EQ(mkdir(file.c_str(), 0700), 0);
         }},
        {"a FIFO",
         [](const TempFolder&, const std::string& file) {
             std::remove(file.c_str());
             ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
         }},
        {"unreadable",
         [](const TempFolder&, const std::string& file) { ASSERT_EQ(chmod(file.c_str(), 0), 0); }},
        {"gone from a read-only folder",
         [](const TempFolder& folder, const std::string& file) {
             std::remove(file.c_str());
             ASSERT_EQ(chmod(folder.path().c_str(), 0555), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string file = folder / "quorbel.lock";
        platform::FolderLock holder;
        ASSERT_EQ(holder.take(folder.path(), 0), Outcome::taken);
        c.change(folder, file);
        const auto before = std::filesystem::symlink_status(file).type();

        platform::FolderLock second;
        EXPECT_EQ(second.take(folder.path(), 0), Outcome::held);
        EXPECT_EQ(std::filesystem::symlink_status(file).type(), before);
        if (std::filesystem::exists(folder / "elsewhere")) {
            EXPECT_EQ(readFile(folder / "elsewhere"), "keep me");
        }

        holder.release();
        EXPECT_EQ(second.take(folder.path(), 0), Outcome::taken);
        second.release();
        chmod(folder.path().c_str(), 0700);
    }
}

// A build from before the folder was locked locks only the file: the two keep each other out,
// as when the old game hands over to its update.
TEST(FolderLockTest, ABuildThatLocksOnlyTheFileStillKeepsTheFolder) {
    TempFolder folder;
    const int older = open((folder / "quorbel.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(older, 0);
    ASSERT_EQ(flock(older, LOCK_EX | LOCK_NB), 0);
    platform::FolderLock lock;
    EXPECT_EQ(lock.take(folder.path(), 0), Outcome::held);
    EXPECT_FALSE(lock.held());
    // Nor does the refused try keep the folder from that build's next game.
    close(older);
    EXPECT_EQ(lock.take(folder.path(), 0), Outcome::taken);
    const int next = open((folder / "quorbel.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(next, 0);
    EXPECT_NE(flock(next, LOCK_EX | LOCK_NB), 0);
    close(next);
}

const char* said(Outcome outcome) {
    switch (outcome) {
    case Outcome::taken:
        return "taken";
    case Outcome::takenWithoutFile:
        return "taken without the file";
    case Outcome::held:
        return "held";
    case Outcome::failed:
        return "failed";
    }
    return "?";
}

// A folder its player left without read permission (chmod 0300) cannot be opened to be locked:
// the older builds' file in it keeps a second holder out alone. Root reads any folder, so the
// holders are another user then.
TEST(FolderLockTest, AFolderWithoutReadPermissionIsKeptByItsFileAlone) {
    TempFolder folder;
    const bool root = getuid() == 0;
    const uid_t nobody = 65534;
    if (root) {
        ASSERT_EQ(chown(folder.path().c_str(), nobody, nobody), 0);
    }
    ASSERT_EQ(chmod(folder.path().c_str(), 0300), 0);
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(report[0]);
        if (root && (setgid(nobody) != 0 || setuid(nobody) != 0))
            _exit(1);
        std::string seen =
            open(folder.path().c_str(), O_RDONLY | O_DIRECTORY) < 0 && errno == EACCES
                ? "unreadable"
                : "readable";
        platform::FolderLock first;
        platform::FolderLock second;
        seen += std::string(", ") + said(first.take(folder.path(), 0));
        seen += first.held() ? " and held" : " but not held";
        seen += std::string(", ") + said(second.take(folder.path(), 0));
        first.release();
        seen += std::string(", ") + said(second.take(folder.path(), 0));
        _exit(write(report[1], seen.data(), seen.size()) == ssize_t(seen.size()) ? 0 : 1);
    }
    close(report[1]);
    std::string seen;
    char part[64];
    for (ssize_t got; (got = read(report[0], part, sizeof part)) > 0;)
        seen.append(part, std::size_t(got));
    close(report[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(seen, "unreadable, taken and held, held, taken");
    chmod(folder.path().c_str(), 0700);
}

// No folder there, or a file where it should be: nothing to lock, and errno says why.
TEST(FolderLockTest, WhatIsNoFolderCannotBeLocked) {
    TempFolder folder;
    writeFile(folder / "file", "x");
    const struct {
        std::string path;
        int error;
    } cases[] = {{folder / "missing/", ENOENT}, {folder / "file", ENOTDIR}, {"", ENOENT}};
    for (const auto& c : cases) {
        platform::FolderLock lock;
        EXPECT_EQ(lock.take(c.path, 0), Outcome::failed) << c.path;
        EXPECT_EQ(errno, c.error) << c.path;
        EXPECT_FALSE(lock.held());
    }
}

} // namespace
