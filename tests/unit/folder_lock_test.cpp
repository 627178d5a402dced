// The lock that keeps a second game off a per-user folder: held while its owner lives, let go
// by the kernel however the owner ends, waited for only as long as asked.
#include "platform/folder_lock.hpp"

#include "support/temp_folder.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using Outcome = platform::FolderLock::Outcome;

TEST(FolderLockTest, OneHolderAtATimeAndFreeOnceLetGo) {
    TempFolder folder;
    const std::string path = folder / "quorbel.lock";
    platform::FolderLock first;
    ASSERT_EQ(first.take(path, 0), Outcome::taken);
    EXPECT_TRUE(first.held());

    platform::FolderLock second;
    EXPECT_EQ(second.take(path, 0), Outcome::held);
    EXPECT_FALSE(second.held());
    // A short wait that the holder outlasts ends refused too.
    EXPECT_EQ(second.take(path, 200), Outcome::held);

    first.release();
    EXPECT_EQ(second.take(path, 0), Outcome::taken);
    // The file stays, empty: nothing is ever written to it.
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

// A holder that lets go during the wait hands the lock over, as the game that starts its
// update does by ending.
TEST(FolderLockTest, AWaitEndsAsSoonAsTheHolderLetsGo) {
    TempFolder folder;
    const std::string path = folder / "quorbel.lock";
    platform::FolderLock holder;
    ASSERT_EQ(holder.take(path, 0), Outcome::taken);
    std::thread letGo([&holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        holder.release();
    });
    platform::FolderLock waiter;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(waiter.take(path, 60000), Outcome::taken);
    letGo.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
}

// A process killed while it holds the lock never leaves the folder refused.
TEST(FolderLockTest, AKilledHolderLeavesTheLockFree) {
    TempFolder folder;
    const std::string path = folder / "quorbel.lock";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::FolderLock lock;
        const char taken = lock.take(path, 0) == Outcome::taken ? 'y' : 'n';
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
    EXPECT_EQ(mine.take(path, 0), Outcome::held);
    kill(child, SIGKILL);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    EXPECT_EQ(mine.take(path, 0), Outcome::taken);
}

// A link in the lock file's place is replaced by a file of the folder's own; something that
// is no file at all is reported rather than locked.
TEST(FolderLockTest, OddFilesInTheLockFilesPlace) {
    TempFolder folder;
    const std::string path = folder / "quorbel.lock";
    writeFile(folder / "elsewhere", "keep me");
    ASSERT_EQ(symlink((folder / "elsewhere").c_str(), path.c_str()), 0);
    platform::FolderLock lock;
    EXPECT_EQ(lock.take(path, 0), Outcome::taken);
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    EXPECT_EQ(readFile(folder / "elsewhere"), "keep me");
    lock.release();

    const std::string fifo = folder / "fifo.lock";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(lock.take(fifo, 0), Outcome::failed);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(lock.take(folder / "missing/quorbel.lock", 0), Outcome::failed);
    EXPECT_EQ(errno, ENOENT);
}

} // namespace
