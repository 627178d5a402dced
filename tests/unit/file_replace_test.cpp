/*
 * Tests the platform routines that replace a file's content. FileReplacement streams into a hidden
 * temporary beside the target and puts it in place only on commit, and replaceFileContent does the
 * same for a whole string. rewriteFileInPlace overwrites a player's own regular file without
 * letting it grow, and reserveFileBeside with commitFileOver, or copyFileOver, work by name. The
 * cases check the resulting permissions, that each failure keeps the old file and leaves no
 * temporary, and that stale temporaries of the same file are swept. They also check that a failing
 * fsync or close, injected through setFileFinishCalls, counts as a failed save.
 */
#include "platform/file_replace.hpp"
#include "support/file_size_limit.hpp"
#include "support/folder_listing.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// Returns the permission and special bits (mask 07777) of what path names after following links,
// or 0 when stat fails.
unsigned permissionsOf(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? unsigned(info.st_mode & 07777) : 0u;
}

TEST(FileReplaceTest, AStreamedFileAppearsWholeOnlyAtCommit) {
    TempFolder folder;
    const std::string path = folder / "build";
    writeFile(path, "old");
    chmod(path.c_str(), 0644);

    // The temporary is created at once with mode 0600. The later commit gives the file 0755, and
    // the target keeps its old text until then.
    platform::FileReplacement file(path, 0600);
    ASSERT_TRUE(file.isOpen());
    const std::string temporary = file.temporaryPath();
    // The temporary is hidden and named after its target: its file name begins with ".build.".
    EXPECT_EQ(std::filesystem::path(temporary).filename().string().rfind(".build.", 0), 0u);
    EXPECT_EQ(permissionsOf(temporary), 0600u) << "the player's alone while it is written";
    ASSERT_TRUE(file.write("new ", 4));
    ASSERT_TRUE(file.write("content", 7));
    EXPECT_EQ(readFile(path), "old");

    ASSERT_TRUE(file.commit(0755));
    EXPECT_EQ(readFile(path), "new content");
    EXPECT_EQ(permissionsOf(path), 0755u);
    // After commit only the target remains; the temporary is gone and the object is closed.
    EXPECT_EQ(folderEntries(folder.path()), Names{"build"});
    EXPECT_FALSE(file.isOpen());
}

TEST(FileReplaceTest, WholeContentKeepsThePermissionsOfTheFileItReplaces) {
    TempFolder folder;
    const std::string path = folder / "profile";
    writeFile(path, "old");
    chmod(path.c_str(), 0640);
    // With no mode given, the new content keeps the replaced file's 0640. A path where no file
    // exists is simply created.
    ASSERT_TRUE(platform::replaceFileContent(path, "new"));
    EXPECT_EQ(readFile(path), "new");
    EXPECT_EQ(permissionsOf(path), 0640u);
    ASSERT_TRUE(platform::replaceFileContent(folder / "fresh", "made"));
    EXPECT_EQ(readFile(folder / "fresh"), "made");
    EXPECT_EQ(folderEntries(folder.path()), (Names{"fresh", "profile"}));
}

// The replacement takes the old mode only from a regular file of the player's own; anything
// else in the file's place gives it the mode of a new file, and never one everyone can write.
TEST(FileReplaceTest, AReplacementIsNeverWiderThanThePlayersOwnFile) {
    struct Case {
        const char* name;
        mode_t umask;
        std::function<void(const TempFolder& folder, const std::string& path)> before;
        unsigned mode;
    };
    // Builds a setup that writes a regular file with the given mode and, when the owner differs
    // from the effective uid, hands the file to that owner, which needs root.
    const auto regular = [](mode_t mode, uid_t owner) {
        return [mode, owner](const TempFolder&, const std::string& path) {
            writeFile(path, "old");
            chmod(path.c_str(), mode);
            if (owner != geteuid()) {
                ASSERT_EQ(chown(path.c_str(), owner, gid_t(-1)), 0) << std::strerror(errno);
            }
        };
    };
    const auto linkTo = [](const std::string& target) {
        return [target](const TempFolder&, const std::string& path) {
            std::filesystem::create_symlink(target, path);
        };
    };
    const auto nothing = [](const TempFolder&, const std::string&) {};
    // A regular file the player owns keeps its mode, except that others lose write, so 0666
    // becomes 0664. A link to a device, a missing file or another user's file gets 0666 less the
    // umask and less others' write: umask 022 gives 0644, umask 0 gives 0664.
    std::vector<Case> cases = {
        {"a private file", 022, regular(0600, geteuid()), 0600},
        {"a readable file", 022, regular(0644, geteuid()), 0644},
        {"a file everyone could write", 022, regular(0666, geteuid()), 0664},
        {"a link to a device", 022, linkTo("/dev/zero"), 0644},
        {"a link to a device, no umask", 0, linkTo("/dev/zero"), 0664},
        {"a link to the player's private file", 022,
         [&](const TempFolder& folder, const std::string& path) {
             // The link leads to a private file the player owns, so the mode is taken through it
             // and stays 0600.
             regular(0600, geteuid())(folder, folder / "elsewhere");
             linkTo(folder / "elsewhere")(folder, path);
         },
         0600},
        {"no old file", 022, nothing, 0644},
        {"no old file, no umask", 0, nothing, 0664},
    };
    // Only root can give a file to someone else.
    if (geteuid() == 0)
        cases.push_back({"another user's file", 022, regular(0600, 65534), 0644});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = folder / "settings.txt";
        c.before(folder, path);
        // umask is process-wide, so it is changed only around the call and restored before any
        // assertion can end the case.
        const mode_t umaskBefore = umask(c.umask);
        const bool replaced = platform::replaceFileContent(path, "new");
        umask(umaskBefore);
        ASSERT_TRUE(replaced) << std::strerror(errno);
        EXPECT_EQ(readFile(path), "new");
        // A symbolic link at the path is replaced by a regular file, not written through.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path)));
        EXPECT_EQ(permissionsOf(path), c.mode) << std::oct << permissionsOf(path);
    }
}

// Writing in place is for the player's own file alone, and never makes it longer.
TEST(FileReplaceTest, InPlaceOnlyAPlayersFileIsRewrittenAndNeverGrows) {
    TempFolder folder;
    const std::string path = folder / "settings.txt";
    writeFile(path, "debugFlag3=1\nguid=12345\n");
    // Same length as the old text, so it is allowed. The second call is four bytes shorter and is
    // allowed too, and the file then ends at the new length with no old bytes after it.
    ASSERT_TRUE(platform::rewriteFileInPlace(path, "debugFlag3=0\nguid=12345\n"));
    EXPECT_EQ(readFile(path), "debugFlag3=0\nguid=12345\n");
    ASSERT_TRUE(platform::rewriteFileInPlace(path, "debugFlag3=1\nguid=7\n"));
    EXPECT_EQ(readFile(path), "debugFlag3=1\nguid=7\n");

    writeFile(folder / "elsewhere", "old");
    std::filesystem::create_symlink(folder / "elsewhere", folder / "link");
    mkfifo((folder / "fifo").c_str(), 0600);
    struct Refused {
        std::string path;
        int error;
    };
    // Each refusal sets its own errno: text longer than the file gives ENOSPC, a symbolic link
    // gives ELOOP, a FIFO or (as root) another user's file gives EINVAL, and a missing path gives
    // ENOENT.
    std::vector<Refused> refused = {
        {path, ENOSPC}, // longer than the file
        {folder / "link", ELOOP},
        {folder / "fifo", EINVAL},
        {folder / "missing", ENOENT},
    };
    // Only root can give a file to someone else.
    if (geteuid() == 0) {
        writeFile(folder / "theirs", "debugFlag3=0\nguid=1234567\n");
        ASSERT_EQ(chown((folder / "theirs").c_str(), 65534, gid_t(-1)), 0);
        refused.push_back({folder / "theirs", EINVAL});
    }
    for (const auto& c : refused) {
        SCOPED_TRACE(c.path);
        // errno is cleared so the check sees only what this call set.
        errno = 0;
        EXPECT_FALSE(platform::rewriteFileInPlace(c.path, "debugFlag3=1\nguid=1234567\n"));
        EXPECT_EQ(errno, c.error);
    }
    // The refused calls changed nothing: the file keeps the last accepted text, the link's target
    // is untouched and no missing file was created.
    EXPECT_EQ(readFile(path), "debugFlag3=1\nguid=7\n");
    EXPECT_EQ(readFile(folder / "elsewhere"), "old");
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
    if (geteuid() == 0) {
        EXPECT_EQ(readFile(folder / "theirs"), "debugFlag3=0\nguid=1234567\n");
    }
}

// Whatever fails, the old file stays as it was and no temporary is left beside it.
TEST(FileReplaceTest, EveryFailureKeepsTheOldFileAndLeavesNothingBehind) {
    TempFolder folder;
    const std::string path = folder / "target";
    writeFile(path, "old");
    {
        SCOPED_TRACE("dropped without commit");
        // Destroying a FileReplacement without commit drops what was written and leaves the target
        // alone.
        platform::FileReplacement file(path);
        ASSERT_TRUE(file.write("abandoned", 9));
    }
    {
        SCOPED_TRACE("a full disk");
        // While FileSizeLimit exists, writes are capped at four bytes, so the 20-byte write fails
        // with EFBIG. The cap is lifted before the next write to show that a failed replacement
        // stays failed and its commit reports the first error again.
        std::optional<FileSizeLimit> diskFull(std::in_place, 4);
        platform::FileReplacement file(path);
        EXPECT_FALSE(file.write("more than four bytes", 20));
        EXPECT_EQ(errno, EFBIG);
        diskFull.reset();
        EXPECT_FALSE(file.write("x", 1)) << "a write after a failed one";
        EXPECT_FALSE(file.commit());
        EXPECT_EQ(errno, EFBIG);
    }
    {
        SCOPED_TRACE("discarded");
        platform::FileReplacement file(path);
        ASSERT_TRUE(file.write("discarded", 9));
        file.discard();
        EXPECT_FALSE(file.isOpen());
        EXPECT_FALSE(file.commit());
    }
    // None of the three abandoned replacements touched the target.
    EXPECT_EQ(readFile(path), "old");

    {
        SCOPED_TRACE("a folder in the way");
        std::filesystem::create_directory(folder / "folder");
        // A folder at the target path lets writing go on but makes the commit fail with EISDIR,
        // and the folder stays empty.
        platform::FileReplacement file(folder / "folder");
        ASSERT_TRUE(file.write("x", 1));
        EXPECT_FALSE(file.commit());
        EXPECT_EQ(errno, EISDIR);
    }
    {
        SCOPED_TRACE("a missing folder");
        // When the target's folder is missing, the constructor already fails with ENOENT, and
        // later writes fail too.
        platform::FileReplacement file(folder / "missing/target");
        EXPECT_FALSE(file.isOpen());
        EXPECT_EQ(errno, ENOENT);
        EXPECT_FALSE(file.write("x", 1));
        EXPECT_FALSE(platform::replaceFileContent(folder / "missing/target", "x"));
    }
    // No temporary from any case is left beside the target.
    EXPECT_EQ(folderEntries(folder.path()), (Names{"folder", "target"}));
    EXPECT_TRUE(std::filesystem::is_empty(folder / "folder"));
}

// Sets a file's change time that many minutes back.
void age(const std::string& path, int minutes) {
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() -
                                               std::chrono::minutes(minutes));
}

// A save killed before its rename leaves its hidden temporary; the next save of that file
// removes the ones gone stale, and only the ones named as its own.
TEST(FileReplaceTest, TheNextSaveRemovesTheStaleTemporariesOfItsFileOnly) {
    TempFolder folder;
    const std::string path = folder / "Ann.prefs";
    writeFile(path, "old");
    // Each entry is written and aged 30 minutes, and its bool says whether the save should remove
    // it. Only "." + the file's name + "." + exactly six letters and digits count as the file's
    // own temporaries.
    const std::pair<const char*, bool> entries[] = {
        {".Ann.prefs.a1B2c3", true},   // left by a killed save
        {".Ann.prefs.zzzzzz", true},   // and another
        {".Ann.prefs.abcde", false},   // a suffix too short
        {".Ann.prefs.abcdefg", false}, // too long
        {".Ann.prefs.ab-def", false},  // not of the suffix's letters
        {".Ann.a1B2c3", false},        // the temporary of another file
        {"Ann.prefs.a1B2c3", false},   // not hidden
        {".Bob.prefs.a1B2c3", false},
    };
    for (const auto& [name, stale] : entries) {
        writeFile(folder / name, "left");
        age(folder / name, 30);
    }
    // A matching name written just now is kept as a save under way, and so are a matching folder,
    // even when old, and a matching symbolic link.
    writeFile(folder / ".Ann.prefs.young1", "a save under way in another process");
    std::filesystem::create_directory(folder / ".Ann.prefs.folder");
    age(folder / ".Ann.prefs.folder", 30);
    std::filesystem::create_symlink(path, folder / ".Ann.prefs.linked");

    ASSERT_TRUE(platform::replaceFileContent(path, "new"));
    EXPECT_EQ(readFile(path), "new");
    Names expected = {"Ann.prefs", ".Ann.prefs.young1", ".Ann.prefs.folder", ".Ann.prefs.linked"};
    for (const auto& [name, stale] : entries)
        if (!stale)
            expected.push_back(name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folderEntries(folder.path()), expected);

    // The writers that open the file by name clean up the same way.
    writeFile(folder / ".Ann.prefs.q1w2e3", "left");
    age(folder / ".Ann.prefs.q1w2e3", 30);
    // reserveFileBeside sweeps stale temporaries too before it returns a new name, which is handed
    // back with discardFile.
    const std::string reserved = platform::reserveFileBeside(path);
    ASSERT_FALSE(reserved.empty());
    EXPECT_FALSE(std::filesystem::exists(folder / ".Ann.prefs.q1w2e3"));
    platform::discardFile(reserved);
}

// Fails every flush with EIO and leaves the descriptor open for the close that follows.
int failingFsync(int) {
    errno = EIO;
    return -1;
}

// Linux closes the descriptor even when close reports a lost write.
int failingClose(int fd) {
    close(fd);
    errno = EIO;
    return -1;
}

// A flush or close that fails after every write went well still loses the new content.
TEST(FileReplaceTest, AFailedFlushOrCloseKeepsTheOldFileAndSaysSo) {
    // A FileFinishCalls holds the flush and close the routines use. Each case installs one pair
    // and resets it to nullptr right after the call, before any check can end the case.
    const platform::FileFinishCalls noFlush{failingFsync, ::close};
    const platform::FileFinishCalls noClose{::fsync, failingClose};
    struct Case {
        const char* name;
        const platform::FileFinishCalls* calls;
        std::function<bool(const std::string& path, std::string& error)> replace;
        bool copy = false; // says why in its error text rather than errno
    };
    const auto streamed = [](const std::string& path, std::string&) {
        platform::FileReplacement file(path);
        return file.write("new", 3) && file.commit();
    };
    const auto byName = [](const std::string& path, std::string&) {
        const std::string temporary = platform::reserveFileBeside(path);
        writeFile(temporary, "new");
        return platform::commitFileOver(temporary, path);
    };
    const auto copied = [](const std::string& path, std::string& error) {
        TempFolder source;
        writeFile(source / "update", "new");
        return platform::copyFileOver(source / "update", path, error);
    };
    // The copied cases report through their error text, the others through errno.
    const Case cases[] = {
        {"streamed, flush fails", &noFlush, streamed},
        {"streamed, close fails", &noClose, streamed},
        {"whole, flush fails", &noFlush,
         [](const std::string& path, std::string&) {
             return platform::replaceFileContent(path, "new");
         }},
        {"by name, flush fails", &noFlush, byName},
        {"copied, flush fails", &noFlush, copied, true},
        {"copied, close fails", &noClose, copied, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = folder / "target";
        writeFile(path, "old");
        std::string error;
        platform::setFileFinishCalls(c.calls);
        errno = 0;
        const bool replaced = c.replace(path, error);
        // errno is kept straight after the call so that nothing run later can change it first.
        const int reason = errno;
        platform::setFileFinishCalls(nullptr);
        EXPECT_FALSE(replaced);
        if (c.copy)
            EXPECT_EQ(error, "cannot replace " + path + ": " + std::strerror(EIO));
        else
            EXPECT_EQ(reason, EIO);
        EXPECT_EQ(readFile(path), "old");
        // Neither the new content nor any temporary survives a failed finish.
        EXPECT_EQ(folderEntries(folder.path()), Names{"target"});
    }
}

TEST(FileReplaceTest, ACopyTakesTheSourcesPermissionsOrSaysWhyItFailed) {
    TempFolder folder;
    const std::string source = folder / "update";
    const std::string target = folder / "game";
    writeFile(source, std::string(100000, 'u'));
    chmod(source.c_str(), 0750);
    writeFile(target, "the old build");
    chmod(target.c_str(), 0644);
    std::string error;
    // The copy takes the source's mode 0750 in place of the target's 0644.
    ASSERT_TRUE(platform::copyFileOver(source, target, error)) << error;
    EXPECT_EQ(readFile(target), readFile(source));
    EXPECT_EQ(permissionsOf(target), 0750u);

    // Each failure's error starts with a phrase naming the step and the path: a missing source
    // fails at reading, a missing folder fails at creating a file beside the target, and a folder
    // at the target fails at replacing. Only that prefix is compared because the system's reason
    // follows it.
    const struct {
        std::string source, target, error;
    } failures[] = {
        {folder / "missing", target, "cannot read " + folder / "missing" + ": "},
        {source, folder / "missing/game", "cannot create a file beside " + folder / "missing/game"},
        {source, folder / "folder", "cannot replace " + folder / "folder" + ": "},
    };
    std::filesystem::create_directory(folder / "folder");
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.error);
        error.clear();
        EXPECT_FALSE(platform::copyFileOver(failure.source, failure.target, error));
        EXPECT_EQ(error.rfind(failure.error, 0), 0u) << error;
    }
    // The failures left the earlier copy as it was and no temporary behind.
    EXPECT_EQ(readFile(target), readFile(source));
    EXPECT_EQ(folderEntries(folder.path()), (Names{"folder", "game", "update"}));
}

} // namespace
