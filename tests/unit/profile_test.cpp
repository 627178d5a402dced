/*
 * Tests for the player profile. They cover how Profile::save writes a password-scrambled profile
 * file and a plain-text ".prefs" file beside it, and how load reads both back or refuses damaged
 * input. They also cover storing the login password as a salted hash, turning names into file
 * paths, and the sign-in state of the current profile. Each ProfileTest case installs Allegro
 * without a display, points the global profilesFolder at a fresh temporary folder and clears the
 * global feedbackText, which both the code under test and the checks use. The helpers set
 * Allegro's process-wide packfile password only for the length of one call and clear it again, so
 * it never leaks into the next read.
 */
#include "build_settings.hpp"
#include "core/feedback_text.hpp"
#include "core/profile.hpp"
#include "core/settings.hpp"
#include "platform/file_replace.hpp"
#include "support/file_size_limit.hpp"
#include "support/folder_listing.hpp"
#include "support/temp_folder.hpp"

#include <allegro.h>
#include <gtest/gtest.h>
#include <sodium.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

using namespace std::string_literals;

// The bytes of a file as the profile-file password makes them readable.
std::string readProfileBytes(const std::string& path) {
    // With the profile password in force, pack_fopen undoes the scrambling, so the string holds
    // the profile's logical bytes.
    packfile_password(buildSettings::profilePassword);
    PACKFILE* file = pack_fopen(path.c_str(), F_READ);
    std::string bytes;
    // The loop stops at EOF, or at once if the file could not be opened, so a missing file reads
    // as an empty string.
    for (int c; file && (c = pack_getc(file)) != EOF;)
        bytes += char(c);
    if (file)
        pack_fclose(file);
    // The password is cleared on every path, so plain reads and writes that follow see raw bytes.
    packfile_password(nullptr);
    return bytes;
}

// Scrambles arbitrary bytes exactly as a profile file would be, so tests can build well-formed,
// foreign or cut files by hand.
void writeProfileBytes(const std::string& path, const std::string& bytes) {
    packfile_password(buildSettings::profilePassword);
    PACKFILE* file = pack_fopen(path.c_str(), F_WRITE);
    pack_fwrite(bytes.data(), long(bytes.size()), file);
    pack_fclose(file);
    packfile_password(nullptr);
}

// A packfile written now comes out plain only when no password is left set.
bool noPackfilePasswordSet(const std::string& path) {
    // A leftover password would scramble this write, and the raw read back would then differ from
    // "plain".
    PACKFILE* file = pack_fopen(path.c_str(), F_WRITE);
    pack_fwrite("plain", 5, file);
    pack_fclose(file);
    return readFile(path) == "plain";
}

// Layout traced: signature "kxo2" (4), id as decimal text "0" plus NUL (2), name "Ann" plus NUL
// (4), empty password NUL (1), four zero bytes of spent stars (4), no records: 15 bytes.
const std::string annBytes = "kxo2"
                             "0\0"
                             "Ann\0"
                             "\0"
                             "\0\0\0\0"s;

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SYSTEM_NONE brings Allegro up without any display, which is enough for its packfile
        // routines.
        ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, std::atexit), 0);
        // Profile code finds its files through this global, so every test writes only inside its
        // own temporary folder.
        profilesFolder = folder.path();
        feedbackText.clear();
    }
    // Pairs with install_allegro in SetUp, so every test starts with a freshly installed Allegro.
    void TearDown() override { allegro_exit(); }

    // Path of a profile file inside the test folder; the default name matches annBytes.
    std::string path(const std::string& name = "Ann") const { return folder / name; }

    TempFolder folder;
};

TEST_F(ProfileTest, TheFileOfAnnWithoutPasswordOrRecordsIsFifteenScrambledBytes) {
    Profile ann;
    ann.name = "Ann";
    ASSERT_TRUE(ann.save(path()));
    EXPECT_EQ(readProfileBytes(path()), annBytes);
    EXPECT_EQ(annBytes.size(), 15u);
    const std::string onDisk = readFile(path());
    EXPECT_EQ(onDisk.size(), 15u);
    // The sizes agree but the bytes differ, so the file on disk is scrambled byte for byte rather
    // than stored as written.
    EXPECT_NE(onDisk, annBytes);
    // Checked before and after profileFileHasSignature, so neither the save nor the signature
    // check leaves a password set.
    EXPECT_TRUE(noPackfilePasswordSet(folder / "probe"));
    EXPECT_TRUE(profileFileHasSignature(path()));
    EXPECT_TRUE(noPackfilePasswordSet(folder / "probe"));
}

TEST_F(ProfileTest, PrefsAreTenLinesFromTheSettingsAndTheDesktop) {
    settings = Settings();
    settings.sfxVolume = 0.5f;
    settings.fullscreen = false;
    // The profile copies its preferences from the global settings when it is constructed.
    Profile fresh;
    // Resetting the settings before the save shows the prefs come from the profile's own copy:
    // sfxVolume stays 0.5 and fullscreen stays 0.
    settings = Settings();
    EXPECT_FALSE(fresh.swapButtons);
    ASSERT_TRUE(fresh.save(path()));
    // One key=value line each, in this fixed order; booleans print as 0 or 1 and floats in their
    // shortest form, so 1.0 is written "1".
    EXPECT_EQ(readFile(path() + ".prefs"), "mute=0\n"
                                           "sfxVolume=0.5\n"
                                           "musicVolume=1\n"
                                           "fullscreen=0\n"
                                           "particleEffects=1\n"
                                           "swapButtons=0\n"
                                           "hideHelp=0\n"
                                           "idleHelpDelay=500\n"
                                           "showQuickHelp=1\n"
                                           "difficulty=1\n");
}

TEST_F(ProfileTest, RecordsAreWrittenInAscendingOrderWithoutLevelZero) {
    Profile player;
    player.name = "Bo";
    // A highscore of -1 is stored as the four bytes ff ff ff ff, and stars keep all eight bits
    // (0xe7).
    player.levels[12] = {-1, 0xe7};
    player.levels[3] = {0x01020304, 5};
    // Level 0 is no level, so this record is dropped from the file.
    player.levels[0] = {900, 31};
    ASSERT_TRUE(player.save(path("Bo")));
    const std::string header = "kxo2"
                               "0\0"
                               "Bo\0"
                               "\0"
                               "\0\0\0\0"s;
    // Each record is 7 bytes: a 2-byte little-endian level id, a 4-byte little-endian highscore
    // and 1 byte of stars. Level 3 comes before level 12 even though it was inserted later.
    EXPECT_EQ(readProfileBytes(path("Bo")), header +
                                                "\x03\x00"
                                                "\x04\x03\x02\x01"
                                                "\x05"s +
                                                "\x0c\x00"
                                                "\xff\xff\xff\xff"
                                                "\xe7"s);

    Profile loaded;
    ASSERT_TRUE(loaded.load(path("Bo")));
    // Only levels 3 and 12 come back.
    ASSERT_EQ(loaded.levels.size(), 2u);
    EXPECT_EQ(loaded.levels[12].highscore, -1);
    EXPECT_EQ(loaded.levels[12].stars, 0xe7);
    EXPECT_EQ(loaded.levels[3].highscore, 0x01020304);
    EXPECT_FALSE(loaded.hasLevel(0));
}

TEST_F(ProfileTest, SaveAndLoadGiveBackEveryFieldButThePath) {
    Profile saved;
    // Quotes, a backslash and non-ASCII UTF-8 in the name survive the round trip unchanged.
    saved.name = "Zoë \"Z\" \\o/";
    ASSERT_TRUE(saved.setPassword("open sesame"));
    // The largest 64-bit id, written as its 20 decimal digits.
    saved.id = 18446744073709551615u;
    saved.spentStars = 0x80000001u;
    // The path is not stored in the file, so the loaded profile's path is empty.
    saved.path = "elsewhere";
    saved.mute = true;
    saved.sfxVolume = 0.25f;
    saved.musicVolume = 0.75f;
    saved.fullscreen = false;
    saved.particleEffects = false;
    saved.swapButtons = true;
    saved.hideHelp = true;
    saved.idleHelpDelay = 1200;
    saved.difficulty = 3;
    saved.showQuickHelp = false;
    // setStars takes the stars first and the level second, so this and the next call both touch
    // level 7, leaving one record.
    saved.setStars(4, 7);
    saved.setHighscore(7, 31337);
    ASSERT_TRUE(saved.save(path()));

    Profile loaded;
    // Values set before the load are replaced, and the level 99 record is discarded, so levels
    // holds only what the file had.
    loaded.name = "someone else";
    loaded.levels[99] = {};
    ASSERT_TRUE(loaded.load(path()));
    EXPECT_EQ(loaded.name, saved.name);
    EXPECT_EQ(loaded.password, saved.password);
    EXPECT_TRUE(loaded.checkPassword("open sesame"));
    EXPECT_EQ(loaded.id, saved.id);
    EXPECT_EQ(loaded.spentStars, saved.spentStars);
    EXPECT_EQ(loaded.path, "");
    EXPECT_TRUE(loaded.mute);
    EXPECT_FLOAT_EQ(loaded.sfxVolume, 0.25f);
    EXPECT_FLOAT_EQ(loaded.musicVolume, 0.75f);
    EXPECT_FALSE(loaded.fullscreen);
    EXPECT_FALSE(loaded.particleEffects);
    EXPECT_TRUE(loaded.swapButtons);
    EXPECT_TRUE(loaded.hideHelp);
    EXPECT_EQ(loaded.idleHelpDelay, 1200);
    EXPECT_EQ(loaded.difficulty, 3);
    EXPECT_FALSE(loaded.showQuickHelp);
    EXPECT_EQ(loaded.levels.size(), 1u);
    EXPECT_EQ(loaded.starCount(7), 4);
    EXPECT_EQ(loaded.highscore(7), 31337);
    // Only the two files are left: the temporaries were renamed into place.
    EXPECT_EQ(folderEntries(folder.path()), (std::vector<std::string>{"Ann", "Ann.prefs"}));
}

// The profile file applies its password itself, as Allegro's packfile layer does with that
// password in force: a file either writes, with bytes of every value and far longer than the
// password, is the same file, and reads through the other.
TEST_F(ProfileTest, AProfileFileIsTheOneAllegrosPackfilesWriteWithThePassword) {
    Profile saved;
    // Raw bytes such as 0xff and 0x01 pass through the name unchanged.
    saved.name = "Zo\xc3\xab \xff\x01~";
    ASSERT_TRUE(saved.setPassword("open sesame"));
    saved.id = 1234567;
    saved.spentStars = 0xfedcba98u;
    // Levels 1, 8, …, 295 give 43 records whose highscores are negative and whose stars take many
    // byte values.
    for (std::uint16_t level = 1; level <= 300; level += 7)
        saved.levels[level] = {-977 * level, std::uint8_t(level)};
    ASSERT_TRUE(saved.save(path()));

    const std::string plain = readProfileBytes(path());
    // 21 bytes = 4 of signature + "1234567" and its NUL (8) + the 8-byte name and its NUL (9).
    EXPECT_EQ(plain.substr(0, 21), "kxo2"
                                   "1234567\0"
                                   "Zo\xc3\xab \xff\x01~\0"s);
    // The rest is the password hash and its NUL, 4 bytes of spent stars and 7 bytes per record.
    EXPECT_EQ(plain.size(), 21 + saved.password.size() + 1 + 4 + 7 * saved.levels.size());
    // Writing the same logical bytes through Allegro with the profile password must yield the very
    // bytes the save put on disk.
    writeProfileBytes(path("Bo"), plain);
    EXPECT_EQ(readFile(path("Bo")), readFile(path()));

    Profile loaded;
    ASSERT_TRUE(loaded.load(path("Bo")));
    EXPECT_EQ(loaded.name, saved.name);
    EXPECT_EQ(loaded.password, saved.password);
    EXPECT_EQ(loaded.id, saved.id);
    EXPECT_EQ(loaded.spentStars, saved.spentStars);
    ASSERT_EQ(loaded.levels.size(), saved.levels.size());
    for (const auto& [level, record] : saved.levels) {
        EXPECT_EQ(loaded.highscore(level), record.highscore) << level;
        EXPECT_EQ(loaded.levels[level].stars, record.stars) << level;
    }
}

// The game's end saves the profile on whichever thread found the display gone, while the main
// thread may go on inside a display call that changes Allegro's packfile password, one setting
// for the whole process. Every save must succeed and read back as it was saved, with the
// password changed at any moment of it.
TEST_F(ProfileTest, SavesAndLoadsHoldWhileAnotherThreadChangesAllegrosPassword) {
    // A flush changes nothing here, and hundreds of them take minutes on a busy disk.
    static const platform::FileFinishCalls noFlushes{[](int) { return 0; }, ::close};
    // Replaces the flush step with a no-op that reports success and keeps the real close, for this
    // test only.
    platform::setFileFinishCalls(&noFlushes);
    std::atomic<bool> stop{false};
    // Toggles the process-wide password between none and a wrong one as fast as it can, so each
    // save and load overlaps many changes.
    std::thread meddler([&stop] {
        while (!stop) {
            packfile_password(nullptr);
            packfile_password("not the profile's");
        }
    });
    // Failures are counted rather than asserted inside the loop, so the meddling thread is always
    // stopped and joined.
    int refused = 0, unreadable = 0, changed = 0;
    for (int i = 0; i < 300; ++i) {
        Profile saved;
        saved.name = "Ann";
        saved.spentStars = std::uint32_t(i);
        saved.setHighscore(std::uint16_t(i + 1), 1000 + i);
        if (!saved.save(path())) {
            ++refused;
            continue;
        }
        Profile loaded;
        if (!loaded.load(path()))
            ++unreadable;
        else if (loaded.name != "Ann" || loaded.spentStars != std::uint32_t(i) ||
                 loaded.highscore(std::uint16_t(i + 1)) != 1000 + i)
            ++changed;
    }
    // The thread must be joined before the finish calls are restored and before the checks, so no
    // change of password races the rest of the test.
    stop = true;
    meddler.join();
    platform::setFileFinishCalls(nullptr);
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(unreadable, 0);
    EXPECT_EQ(changed, 0);

    // What the last save committed loads with any password left in force.
    packfile_password("not the profile's");
    Profile last;
    EXPECT_TRUE(last.load(path()));
    // 299 is the spentStars of the loop's last round.
    EXPECT_EQ(last.spentStars, 299u);
    packfile_password(nullptr);
    // The first 8 logical bytes are the signature, the id "0" with its NUL and the start of the
    // name.
    EXPECT_EQ(readProfileBytes(path()).substr(0, 8), "kxo2"
                                                     "0\0"
                                                     "An"s);
}

// One crafted file, a label that shows in failure messages, and whether load should accept it.
struct FileCase {
    const char* what;
    std::string bytes;
    bool loads;
};

TEST_F(ProfileTest, ForeignAndCutFilesFailAndCutRecordsKeepWhatWasRead) {
    // A header with id 17, name "Ann" and password "pw"; the spent stars follow separately.
    const std::string head = "kxo2"
                             "17\0"
                             "Ann\0"
                             "pw\0"s;
    // Spent stars of 2, little-endian.
    const std::string stars = "\x02\x00\x00\x00"s;
    // The limits traced here: a name of 256 bytes loads and 257 does not, and a 21-digit id is
    // refused before any value is read.
    const FileCase cases[] = {
        {"three bytes", "kxo", false},
        {"wrong signature",
         "kxo3"
         "0\0"
         "Ann\0"
         "\0"
         "\0\0\0\0"s,
         false},
        {"ends in the id",
         "kxo2"
         "17",
         false},
        {"ends in the name",
         "kxo2"
         "17\0"
         "An"s,
         false},
        {"ends in the password",
         "kxo2"
         "17\0"
         "Ann\0"
         "p"s,
         false},
        {"ends in the spent stars", head + "\x02\x00"s, false},
        {"id of 21 digits",
         "kxo2"
         "123456789012345678901\0"
         "Ann\0"
         "\0"
         "\0\0\0\0"s,
         false},
        {"name of 257 bytes",
         "kxo2"
         "0\0"s +
             std::string(257, 'n') + "\0\0\0\0\0\0"s,
         false},
        {"ends after the spent stars", head + stars, true},
        {"name of 256 bytes",
         "kxo2"
         "0\0"s +
             std::string(256, 'n') + "\0\0\0\0\0\0"s,
         true},
    };
    for (const FileCase& c : cases) {
        writeProfileBytes(path(), c.bytes);
        Profile loaded;
        EXPECT_EQ(loaded.load(path()), c.loads) << c.what;
        // Whether accepted or refused, none of these files has a record, so levels stays empty
        // every time.
        EXPECT_TRUE(loaded.levels.empty()) << c.what;
        // Even a refused load leaves no packfile password set.
        EXPECT_TRUE(noPackfilePasswordSet(folder / "probe")) << c.what;
    }

    // A record cut after its id bytes, and one with level id 0, which is no level.
    writeProfileBytes(path(), head + stars +
                                  "\x00\x00"
                                  "\x05\x00\x00\x00"
                                  "\x1f"s +
                                  "\x0c\x00"
                                  "\x10\x00\x00\x00"
                                  "\x07"s +
                                  "\x2a\x00"s);
    Profile cut;
    ASSERT_TRUE(cut.load(path()));
    EXPECT_EQ(cut.id, 17u);
    EXPECT_EQ(cut.name, "Ann");
    EXPECT_EQ(cut.spentStars, 2u);
    // Levels 12 and 42: the cut record is kept with a zero highscore and zero stars.
    ASSERT_EQ(cut.levels.size(), 2u);
    EXPECT_EQ(cut.highscore(12), 16);
    EXPECT_EQ(cut.levels[12].stars, 7);
    EXPECT_TRUE(cut.hasLevel(42));
    EXPECT_EQ(cut.highscore(42), 0);
    EXPECT_EQ(cut.levels[42].stars, 0);
}

TEST_F(ProfileTest, IdsThatAreNoNumberOrOverflowReadAsZero) {
    // The largest 64-bit value reads exactly; one more overflows, and text that is no number or is
    // empty both read as 0 while the load still succeeds.
    const std::pair<const char*, std::uint64_t> ids[] = {
        {"18446744073709551615", 18446744073709551615u},
        {"18446744073709551616", 0},
        {"abc", 0},
        {"", 0},
    };
    for (const auto& [text, expected] : ids) {
        writeProfileBytes(path(), "kxo2"s + text +
                                      "\0"
                                      "Ann\0"
                                      "\0"
                                      "\0\0\0\0"s);
        Profile loaded;
        // A preset id shows the load overwrites it, even with 0.
        loaded.id = 5;
        ASSERT_TRUE(loaded.load(path())) << text;
        EXPECT_EQ(loaded.id, expected) << text;
    }
}

// A file without the signature, a missing file and a folder are all refused before the held
// profile is touched.
TEST_F(ProfileTest, AFailedLoadAtTheSignatureKeepsThePlayerItHeld) {
    Profile held;
    held.name = "Ann";
    held.password = "kept";
    held.levels[5] = {10, 1};
    writeFile(path("other"), "not a profile at all");
    EXPECT_FALSE(held.load(path("other")));
    EXPECT_FALSE(held.load(path("missing")));
    EXPECT_EQ(held.name, "Ann");
    EXPECT_EQ(held.password, "kept");
    EXPECT_TRUE(held.hasLevel(5));
    EXPECT_FALSE(profileFileHasSignature(path("other")));
    EXPECT_FALSE(profileFileHasSignature(path("missing")));
    EXPECT_FALSE(held.load(folder.path())); // a folder in the profiles folder
}

TEST_F(ProfileTest, PrefsThatAreMissingOrDamagedLeaveTheDefaults) {
    writeProfileBytes(path(), annBytes);
    Profile loaded;
    // With no .prefs file the load resets difficulty to its default of 1 instead of keeping 3.
    loaded.difficulty = 3;
    ASSERT_TRUE(loaded.load(path()));
    EXPECT_EQ(loaded.difficulty, 1);
    EXPECT_EQ(loaded.idleHelpDelay, 500);

    // All entries share one space-separated line and are still read separately. A number with
    // trailing text gives its leading number (750), while an out-of-range difficulty and
    // hideHelp=2 fall back to the defaults.
    writeFile(path() + ".prefs", "mute=yes idleHelpDelay=750ms difficulty=99999999999 "
                                 "sfxVolume=0.5 swapButtons=1 hideHelp=2\n");
    // The global settings are changed only around this load and reset right after it, so later
    // checks and tests see the defaults.
    settings.mute = true;
    ASSERT_TRUE(loaded.load(path()));
    settings = Settings();
    EXPECT_TRUE(loaded.mute);
    EXPECT_EQ(loaded.idleHelpDelay, 750);
    EXPECT_EQ(loaded.difficulty, 1);
    EXPECT_FLOAT_EQ(loaded.sfxVolume, 0.5f);
    EXPECT_TRUE(loaded.swapButtons);
    EXPECT_FALSE(loaded.hideHelp);
}

TEST_F(ProfileTest, AFailedSaveKeepsBothOldFilesAndIsRecorded) {
    Profile ann;
    ann.name = "Ann";
    ASSERT_TRUE(ann.save(path()));
    const std::string oldFile = readFile(path());
    const std::string oldPrefs = readFile(path() + ".prefs");
    EXPECT_EQ(feedbackText, "");

    // Turning the questionnaire on enables feedback records, so the failure is logged to
    // feedbackText.
    settings.disableQuestionaire = false;
    ann.levels[1] = {100, 1};
    ann.difficulty = 2;
    bool saved;
    {
        // Writes past 10 bytes fail: the packfile layer only notices when it flushes.
        FileSizeLimit diskFull(10);
        saved = ann.save(path());
    }
    settings = Settings();
    EXPECT_FALSE(saved);
    // Neither old file is touched, and only the two names remain, so no temporary file is left
    // behind.
    EXPECT_EQ(readFile(path()), oldFile);
    EXPECT_EQ(readFile(path() + ".prefs"), oldPrefs);
    EXPECT_EQ(folderEntries(folder.path()), (std::vector<std::string>{"Ann", "Ann.prefs"}));
    // The record starts with its label and a JSON object whose first field is the profile's name.
    EXPECT_EQ(feedbackText.rfind("\"Profile Writting Failure\"{\"Name\":\"Ann\",", 0), 0u);
    EXPECT_TRUE(noPackfilePasswordSet(folder / "probe"));

    // A name the reader would refuse must not replace a file it accepts.
    feedbackText.clear();
    // A 257-byte name, which load refuses, is rejected before anything is written, and no feedback
    // record is made.
    ann.name = std::string(257, 'n');
    EXPECT_FALSE(ann.save(path()));
    EXPECT_EQ(readFile(path()), oldFile);
    EXPECT_EQ(feedbackText, "");
}

TEST_F(ProfileTest, SaveAndApplySettingsAddRecordsOnlyWhenFeedbackIsOn) {
    Profile ann;
    ann.name = "Ann";
    ASSERT_TRUE(ann.save(path()));
    // With feedback off, neither save nor applySettings appends anything.
    ann.applySettings();
    EXPECT_EQ(feedbackText, "");
    settings.disableQuestionaire = false;
    ASSERT_TRUE(ann.save(path()));
    ann.applySettings();
    settings = Settings();
    // The save's record comes first, then applySettings appends a load record after it.
    EXPECT_EQ(feedbackText.rfind("\"Profile Write\"{", 0), 0u);
    EXPECT_NE(feedbackText.find("}\n\"Profile Load\"{"), std::string::npos);
}

TEST_F(ProfileTest, TheLoginPasswordIsKeptOnlyAsAHash) {
    Profile ann;
    ann.name = "Ann";
    // With no password set, any text is accepted.
    EXPECT_TRUE(ann.checkPassword("anything"));
    ASSERT_TRUE(ann.setPassword("hunter22"));
    EXPECT_TRUE(ann.hasPassword());
    EXPECT_EQ(ann.password.find("hunter22"), std::string::npos);
    EXPECT_TRUE(ann.checkPassword("hunter22"));
    EXPECT_FALSE(ann.checkPassword("Hunter22"));
    EXPECT_FALSE(ann.checkPassword(""));

    ASSERT_TRUE(ann.save(path()));
    // The plain password appears nowhere, not even in the unscrambled bytes.
    EXPECT_EQ(readProfileBytes(path()).find("hunter22"), std::string::npos);
    Profile loaded;
    ASSERT_TRUE(loaded.load(path()));
    EXPECT_TRUE(loaded.checkPassword("hunter22"));
    EXPECT_FALSE(loaded.checkPassword("hunter2"));

    // Salted: the same password hashes differently each time.
    Profile twin;
    ASSERT_TRUE(twin.setPassword("hunter22"));
    EXPECT_NE(twin.password, ann.password);

    // A password field that is no hash matches nothing, not even its own text.
    loaded.password = "plain";
    EXPECT_FALSE(loaded.checkPassword("plain"));
    loaded.password = std::string(200, 'x');
    EXPECT_FALSE(loaded.checkPassword(loaded.password));
    // Nor does a hash of another cost, which a foreign file could make ruinously high.
    char cheap[crypto_pwhash_STRBYTES];
    ASSERT_GE(sodium_init(), 0);
    ASSERT_EQ(crypto_pwhash_str(cheap, "hunter22", 8, crypto_pwhash_OPSLIMIT_MIN,
                                crypto_pwhash_MEMLIMIT_MIN),
              0);
    loaded.password = cheap;
    // Refused despite the correct password, because its cost does not match the one checkPassword
    // expects.
    EXPECT_FALSE(loaded.checkPassword("hunter22"));

    // Setting an empty password removes protection, so any text is accepted again.
    ASSERT_TRUE(ann.setPassword(""));
    EXPECT_FALSE(ann.hasPassword());
    EXPECT_TRUE(ann.checkPassword("whatever"));
}

TEST_F(ProfileTest, ProfileNamesThatCouldActAsPathsAreRefused) {
    // Spaces become underscores and a dot inside the name is allowed. Empty names, path
    // separators, a leading dot, control characters and an embedded NUL give no path at all.
    const std::pair<std::string, std::optional<std::string>> names[] = {
        {"Ann", folder / "Ann"},     {"Big Ann B", folder / "Big_Ann_B"},
        {"x.y", folder / "x.y"},     {"Zo\xc3\xab", folder / "Zo\xc3\xab"},
        {"", std::nullopt},          {"../escape", std::nullopt},
        {"a/b", std::nullopt},       {"a\\b", std::nullopt},
        {".hidden", std::nullopt},   {"..", std::nullopt},
        {"tab\there", std::nullopt}, {"new\nline", std::nullopt},
        {"del\x7f", std::nullopt},   {"nul\0byte"s, std::nullopt},
    };
    for (const auto& [name, expected] : names)
        EXPECT_EQ(profileFilePath(name), expected) << name;
}

} // namespace

namespace {

// currentProfile is a process-wide slot, and setCurrentProfile returns whichever profile it held
// before.
TEST(SignInTest, AProtectedProfileIsLockedUntilSignedInAndAgainOnceAnotherIsCurrent) {
    auto open = std::make_unique<Profile>();
    auto guarded = std::make_unique<Profile>();
    ASSERT_TRUE(guarded->setPassword("hunter22"));
    Profile* guardedRecord = guarded.get();

    // With no current profile, nothing counts as unlocked.
    EXPECT_FALSE(profileUnlocked()) << "nobody current";
    setCurrentProfile(std::move(open));
    EXPECT_TRUE(profileUnlocked()) << "no password";

    // Making the protected profile current hands back the open one and starts out locked.
    open = setCurrentProfile(std::move(guarded));
    EXPECT_FALSE(profileUnlocked());
    markSignedIn();
    EXPECT_TRUE(profileUnlocked());
    currentProfile->name = "renamed";
    // Editing the current profile in place keeps the sign-in, because the current profile has not
    // changed.
    EXPECT_TRUE(profileUnlocked()) << "a change in place keeps the sign-in";

    // Swapping the open profile in and then the protected one back makes the same object current
    // again, yet the earlier sign-in does not survive.
    guarded = setCurrentProfile(std::move(open));
    guarded = setCurrentProfile(std::move(guarded));
    EXPECT_EQ(currentProfile.get(), guardedRecord);
    EXPECT_FALSE(profileUnlocked()) << "the sign-in is forgotten once another was current";

    markSignedIn();
    // Clearing the slot returns the protected profile and leaves nobody current, so nothing is
    // unlocked.
    EXPECT_EQ(setCurrentProfile(nullptr).get(), guardedRecord);
    EXPECT_FALSE(profileUnlocked());
}

} // namespace
