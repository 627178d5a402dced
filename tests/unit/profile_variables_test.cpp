/*
 * Exercises a profile's text variables, its level records and its debug dump. getVariable and
 * setVariable address fields by a case-sensitive "profile::" name and report through an optional
 * found flag whether the name is known. Totals and spendable stars come from the level map, which
 * leaves level zero out and counts only a record's low five star bits. dump appends one quoted
 * record line to feedbackText, and escapeQuotes puts a backslash before quotes and backslashes.
 */
#include "core/feedback_text.hpp"
#include "core/profile.hpp"
#include "core/settings.hpp"

#include <gtest/gtest.h>

namespace {

// Shared by the variable tests, each of which builds its own copy, so a change made in one case
// never reaches the next.
Profile samplePlayer() {
    Profile player;
    player.name = "Ann";
    player.mute = true;
    player.sfxVolume = 0.5f;
    player.musicVolume = 1.0f;
    player.fullscreen = false;
    player.particleEffects = true;
    player.swapButtons = true;
    player.hideHelp = false;
    player.spentStars = 1;
    player.difficulty = 2;
    player.showQuickHelp = false;
    // Only levels 2 and 3 reach the totals. Their stars 5 (0b101) give two and 0xe1 gives one
    // through its low five bits, so totalStars is 3. Level 2's 100 counts while level 3's -40 adds
    // nothing, and spendableStars is 3 minus spentStars 1, which is 2.
    player.levels[0] = {900, 31};
    player.levels[2] = {100, 5};
    player.levels[3] = {-40, 0xe1};
    return player;
}

TEST(ProfileVariablesTest, EveryVariableReadsAsText) {
    const Profile player = samplePlayer();
    const std::pair<const char*, const char*> variables[] = {
        {"profile::mute", "1"},
        {"profile::sfxVolume", "0.5"},
        {"profile::musicVolume", "1"},
        {"profile::fullscreen", "0"},
        {"profile::particleEffects", "1"},
        {"profile::swapButtons", "1"},
        {"profile::hideHelp", "0"},
        {"profile::name", "Ann"},
        {"profile::password", ""},
        {"profile::hasPassword", "0"},
        {"profile::totalStars", "3"},
        // The negative record, which no game writes, adds nothing.
        {"profile::totalScore", "100"},
        {"profile::spendableStars", "2"},
        {"profile::spentStars", "1"},
        {"profile::difficulty", "2"},
        {"profile::showQuickHelp", "0"},
    };
    // found starts false, so only getVariable can make it true; each known name must give its text
    // and set the flag.
    for (const auto& [variable, text] : variables) {
        bool found = false;
        EXPECT_EQ(player.getVariable(variable, &found), text) << variable;
        EXPECT_TRUE(found) << variable;
    }
    // These names differ in case, lack the prefix or name fields with no variable. Each must give
    // an empty string and clear found, which starts true for that reason.
    for (const char* unknown : {"profile::idleHelpDelay", "profile::Name", "profile::id",
                                "profile::path", "profile::", "mute", "settings::mute"}) {
        bool found = true;
        EXPECT_EQ(player.getVariable(unknown, &found), "") << unknown;
        EXPECT_FALSE(found) << unknown;
    }
    // A null found pointer is accepted and the value still comes back.
    EXPECT_EQ(player.getVariable("profile::name", nullptr), "Ann");
}

// With one star on level 4 and two spent, 1 - 2 becomes 2^32 - 1 = 4294967295, an unsigned 32-bit
// difference.
TEST(ProfileVariablesTest, SpendableStarsWrapInThirtyTwoBits) {
    Profile player;
    player.spentStars = 2;
    player.setStars(1, 4);
    EXPECT_EQ(player.getVariable("profile::spendableStars"), "4294967295");
}

TEST(ProfileVariablesTest, SettableVariablesTakeTextThatParsesAndKeepTheRest) {
    struct SetCase {
        const char* variable;
        const char* value;
        const char* readBack; // through getVariable afterwards
    };
    // Text that fails to parse leaves the sample's value: "yes" keeps mute at 1, "loud" keeps 0.5,
    // "-" keeps 1 spent star, and 99999999999 keeps difficulty 2. "3rd" is taken for its leading
    // 3. hasPassword "1" cannot make a password where none is set, so it still reads 0.
    const SetCase cases[] = {
        {"profile::mute", "0", "0"},
        {"profile::mute", "yes", "1"},
        {"profile::sfxVolume", "0.25", "0.25"},
        {"profile::sfxVolume", "loud", "0.5"},
        {"profile::musicVolume", "0", "0"},
        {"profile::fullscreen", "1", "1"},
        {"profile::particleEffects", "2", "1"},
        {"profile::swapButtons", "0", "0"},
        {"profile::hideHelp", "1", "1"},
        {"profile::name", "Bo \"B\"", "Bo \"B\""},
        {"profile::hasPassword", "1", "0"},
        {"profile::spentStars", "7", "7"},
        {"profile::spentStars", "-", "1"},
        {"profile::difficulty", "3rd", "3"},
        {"profile::difficulty", "99999999999", "2"},
    };
    for (const SetCase& c : cases) {
        Profile player = samplePlayer();
        bool found = false;
        player.setVariable(c.variable, c.value, &found);
        EXPECT_TRUE(found) << c.variable << "=" << c.value;
        EXPECT_EQ(player.getVariable(c.variable), c.readBack) << c.variable << "=" << c.value;
    }

    // Derived totals, read-only fields and a miscased name: setVariable must report each as
    // unknown and leave showQuickHelp, idleHelpDelay (500 by default) and mute as they were.
    for (const char* readOnly :
         {"profile::totalStars", "profile::totalScore", "profile::spendableStars",
          "profile::showQuickHelp", "profile::idleHelpDelay", "profile::Mute"}) {
        Profile player = samplePlayer();
        bool found = true;
        player.setVariable(readOnly, "1", &found);
        EXPECT_FALSE(found) << readOnly;
        EXPECT_FALSE(player.showQuickHelp);
        EXPECT_EQ(player.idleHelpDelay, 500);
        EXPECT_TRUE(player.mute);
    }
}

// Setting profile::password stores something checkPassword accepts, while getVariable never
// returns it. Setting hasPassword to 1 keeps the existing password; setting it to 0 clears it,
// after which any text passes checkPassword.
TEST(ProfileVariablesTest, PasswordVariablesHashAndClearButNeverShowIt) {
    Profile player;
    bool found = false;
    player.setVariable("profile::password", "s3cret", &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(player.getVariable("profile::password"), "");
    EXPECT_EQ(player.getVariable("profile::hasPassword"), "1");
    EXPECT_TRUE(player.checkPassword("s3cret"));

    player.setVariable("profile::hasPassword", "1", &found);
    EXPECT_TRUE(found);
    EXPECT_TRUE(player.checkPassword("s3cret"));
    EXPECT_FALSE(player.checkPassword("other"));
    player.setVariable("profile::hasPassword", "0");
    EXPECT_EQ(player.getVariable("profile::hasPassword"), "0");
    EXPECT_TRUE(player.checkPassword("other"));
}

TEST(ProfileVariablesTest, TotalsLeaveLevelZeroOut) {
    Profile player;
    player.levels[0] = {900, 31};
    player.levels[2] = {100, 5};
    // Level 0's five stars and 900 points are ignored; level 2's 5 gives two stars.
    EXPECT_EQ(player.totalStars(), 2u);
    EXPECT_EQ(player.totalScore(), 100);
    // Stars above the fifth count nowhere; the score stops at the largest int.
    player.levels[3] = {2147483647, 0xe0};
    player.levels[4] = {2, 0};
    EXPECT_EQ(player.totalStars(), 2u);
    EXPECT_EQ(player.totalScore(), 2147483647);
}

// Reads on a missing level answer zero or false and add no record. setHighscore adds a record even
// when it returns false. It returns true for 10 over a fresh record and false for the same 10
// again.
TEST(ProfileVariablesTest, QueriesCreateNoRecordAndUpdatesDo) {
    Profile player;
    EXPECT_FALSE(player.hasStar(1, 7));
    EXPECT_EQ(player.highscore(7), 0);
    EXPECT_EQ(player.starCount(7), 0);
    EXPECT_FALSE(player.hasLevel(7));

    EXPECT_FALSE(player.setHighscore(7, 0));
    EXPECT_TRUE(player.hasLevel(7));
    EXPECT_EQ(player.highscore(7), 0);
    EXPECT_FALSE(player.setHighscore(8, -5));
    EXPECT_TRUE(player.setHighscore(8, 10));
    EXPECT_FALSE(player.setHighscore(8, 10));
    EXPECT_EQ(player.highscore(8), 10);

    player.levels[9] = {0, 0xff};
    // Star n is bit n-1: three stars set the low five bits to 00111 and keep the upper three bits
    // of 0xff, giving 0xe7.
    player.setStars(3, 9);
    EXPECT_EQ(player.levels[9].stars, 0xe7); // upper bits untouched
    EXPECT_EQ(player.starCount(9), 3);
    EXPECT_TRUE(player.hasStar(3, 9));
    EXPECT_FALSE(player.hasStar(4, 9));
    player.setStars(0, 9);
    EXPECT_EQ(player.starCount(9), 0);
    // A count above five is held at five stars.
    player.setStars(9, 9);
    EXPECT_EQ(player.starCount(9), 5);
    // setStars(9) left 0xff, so clearing star 2 removes bit 1 and gives 0xfd.
    player.setStar(2, 9, false);
    EXPECT_EQ(player.levels[9].stars, 0xfd);

    // Writing zero stars still creates the level's record, unlike the queries above.
    player.setStars(0, 10);
    EXPECT_TRUE(player.hasLevel(10));
}

// dump appends to feedbackText, so it is emptied first; with no levels, the record has no level
// entries.
TEST(ProfileVariablesTest, AFreshProfileRecordIsOneLine) {
    feedbackText.clear();
    Profile fresh;
    fresh.dump("Load");
    EXPECT_EQ(feedbackText, "\"Profile Load\"{\"Name\":\"\",\"Total Score\":\"0\","
                            "\"Total Stars\":\"0\",\"id\":\"0\",\"Spent Stars\":\"0\","
                            "\"Mute\":\"0\",\"Sound Effects Volume\":\"1\",\"Music Volume\":\"1\","
                            "\"Swap Buttons\":\"0\",\"Hide Help\":\"0\","
                            "\"Idle Help Delay\":\"500\"\"Difficulty Setting\":\"1\"}\n");
}

// The earlier line in feedbackText stays ahead of the new record. Levels are listed in ascending
// id, 0 before 12, even though level 0 is inserted last. Level 0 is left out of Total Stars, which
// is 3 from level 12's 7 (0b111).
TEST(ProfileVariablesTest, RecordsListEveryLevelAndEscapeTheName) {
    feedbackText = "before\n";
    Profile player;
    player.name = "Ann \"A\" \\";
    // The largest 64-bit id is written in full.
    player.id = 18446744073709551615u;
    // A third is written with six significant digits, 0.333333.
    player.sfxVolume = 1.0f / 3;
    player.levels[12] = {4200, 7};
    player.levels[0] = {5, 1};
    // The title is escaped the same way as the name.
    player.dump("Say \"hi\"");
    EXPECT_EQ(feedbackText, "before\n"
                            "\"Profile Say \\\"hi\\\"\"{\"Name\":\"Ann \\\"A\\\" \\\\\","
                            "\"Total Score\":\"4200\",\"Total Stars\":\"3\","
                            "\"Level 0 Highscore\":\"5\",\"Level 0 Stars (bitfield)\":\"1\","
                            "\"Level 12 Highscore\":\"4200\",\"Level 12 Stars (bitfield)\":\"7\","
                            "\"id\":\"18446744073709551615\",\"Spent Stars\":\"0\",\"Mute\":\"0\","
                            "\"Sound Effects Volume\":\"0.333333\",\"Music Volume\":\"1\","
                            "\"Swap Buttons\":\"0\",\"Hide Help\":\"0\","
                            "\"Idle Help Delay\":\"500\"\"Difficulty Setting\":\"1\"}\n");
}

// Each quote and each backslash gains one backslash before it and nothing else changes; the empty
// string stays empty.
TEST(ProfileVariablesTest, EscapingCoversQuotesAndBackslashes) {
    const std::pair<const char*, const char*> texts[] = {{"", ""},
                                                         {"plain", "plain"},
                                                         {"a\"b", "a\\\"b"},
                                                         {"end\\", "end\\\\"},
                                                         {"\\\"", "\\\\\\\""}};
    for (const auto& [text, escaped] : texts)
        EXPECT_EQ(escapeQuotes(text), escaped) << text;
}

} // namespace
