#include "platform/file_replace.hpp"
#include "support/file_size_limit.hpp"
#include "support/folder_listing.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

unsigned permissionsOf(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? unsigned(info.st_mode & 07777) : 0u;
}

TEST(FileReplaceTest, AStreamedFileAppearsWholeOnlyAtCommit) {
    TempFolder folder;
    const std::string path = folder / "build";
    writeFile(path, "old");
    chmod(path.c_str(), 0644);

    platform::FileReplacement file(path, 0600);
    ASSERT_TRUE(file.isOpen());
    const std::string temporary = file.temporaryPath();
    EXPECT_EQ(std::filesystem::path(temporary).filename().string().rfind(".build.", 0), 0u);
    EXPECT_EQ(permissionsOf(temporary), 0600u) << "the player's alone while it is written";
    ASSERT_TRUE(file.write("new ", 4));
    ASSERT_TRUE(file.write("content", 7));
    EXPECT_EQ(readFile(path), "old");

    ASSERT_TRUE(file.commit(0755));
    EXPECT_EQ(readFile(path), "new content");
    EXPECT_EQ(permissionsOf(path), 0755u);
    EXPECT_EQ(folderEntries(folder.path()), Names{"build"});
    EXPECT_FALSE(file.isOpen());
}

TEST(FileReplaceTest, WholeContentKeepsThePermissionsOfTheFileItReplaces) {
    TempFolder folder;
    const std::string path = folder / "profile";
    writeFile(path, "old");
    chmod(path.c_str(), 0640);
    ASSERT_TRUE(platform::replaceFileContent(path, "new"));
    EXPECT_EQ(readFile(path), "new");
    EXPECT_EQ(permissionsOf(path), 0640u);
    ASSERT_TRUE(platform::replaceFileContent(folder / "fresh", "made"));
    EXPECT_EQ(readFile(folder / "fresh"), "made");
    EXPECT_EQ(folderEntries(folder.path()), (Names{"fresh", "profile"}));
}

// Whatever fails, the old file stays as it was and no temporary is left beside it.
TEST(FileReplaceTest, EveryFailureKeepsTheOldFileAndLeavesNothingBehind) {
    TempFolder folder;
    const std::string path = folder / "target";
    writeFile(path, "old");
    {
        SCOPED_TRACE("dropped without commit");
        platform::FileReplacement file(path);
        ASSERT_TRUE(file.write("abandoned", 9));
    }
    {
        SCOPED_TRACE("a full disk");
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
    EXPECT_EQ(readFile(path), "old");

    {
        SCOPED_TRACE("a folder in the way");
        std::filesystem::create_directory(folder / "folder");
        platform::FileReplacement file(folder / "folder");
        ASSERT_TRUE(file.write("x", 1));
        EXPECT_FALSE(file.commit());
        EXPECT_EQ(errno, EISDIR);
    }
    {
        SCOPED_TRACE("a missing folder");
        platform::FileReplacement file(folder / "missing/target");
        EXPECT_FALSE(file.isOpen());
        EXPECT_EQ(errno, ENOENT);
        EXPECT_FALSE(file.write("x", 1));
        EXPECT_FALSE(platform::replaceFileContent(folder / "missing/target", "x"));
    }
    EXPECT_EQ(folderEntries(folder.path()), (Names{"folder", "target"}));
    EXPECT_TRUE(std::filesystem::is_empty(folder / "folder"));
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
    ASSERT_TRUE(platform::copyFileOver(source, target, error)) << error;
    EXPECT_EQ(readFile(target), readFile(source));
    EXPECT_EQ(permissionsOf(target), 0750u);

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
    EXPECT_EQ(readFile(target), readFile(source));
    EXPECT_EQ(folderEntries(folder.path()), (Names{"folder", "game", "update"}));
}

} // namespace
