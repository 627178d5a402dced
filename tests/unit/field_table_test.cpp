/*
 * Checks FieldTable, which ties text keys to the members of a record. read parses one value, or
 * every key of an AttributeMap, into the record. writeLines, text and entries print the record
 * back as key=value through each field's printer. The Knob table holds plain members, a member
 * with its own printer, a print-only computed field and a set-only field. The Dial table builds on
 * it, and the last test requires shipped level headers, a settings file and a profile's prefs to
 * survive a read and a write unchanged.
 */
#include "core/field_table.hpp"
#include "core/profile.hpp"
#include "core/settings.hpp"
#include "game/level_settings.hpp"
#include "support/temp_folder.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace {

// The expected strings below are built from these defaults: an untouched Knob prints on=1, size=7
// and area=49 (7*7).
struct Knob {
    bool on = true;
    int size = 7;
    float level = 0.5f;
    std::uint16_t slot = 3;
    std::string caption = "knob";
    int turns = 0;
};

// One of each kind of field: members, a member with its own format, one only shown and one
// only set.
const FieldTable<Knob> knobFields{
    {"on", &Knob::on},
    {"size", &Knob::size},
    {"level", &Knob::level},
    {"slot", &Knob::slot},
    {"caption", &Knob::caption,
     [](std::ostream& out, const std::string& caption) { out << '[' << caption << ']'; }},
    {"area", [](std::ostream& out, const Knob& knob) { out << knob.size * knob.size; }},
    {"turn", nullptr,
     [](Knob& knob, const std::string& text) {
         // Set-only field: "+" adds one turn, "-" takes one away, and any other text adds nothing
         // and returns false, which read reports as badValue.
         knob.turns += text == "+" ? 1 : text == "-" ? -1 : 0;
         return text == "+" || text == "-";
     }},
};

TEST(FieldTableTest, OneValueAtATimeIsTakenOnlyWhenItParses) {
    struct ReadCase {
        const char* key;
        const char* text;
        FieldRead result;
        const char* written; // the whole record afterwards
    };
    // The default record as writeLines prints it; turn never appears because it has no printer.
    const char* const untouched = "on=1\nsize=7\nlevel=0.5\nslot=3\ncaption=[knob]\narea=49\n";
    // Each case starts from a fresh Knob, so a refused value must leave every field at its
    // default. "12px" is taken as 12, but 99999999999 (past int) and 70000 (past uint16) are
    // refused rather than wrapped. area has no setter, so it is unknownKey, and so are "Size"
    // (keys match by case) and the empty key.
    const ReadCase cases[] = {
        {"on", "0", FieldRead::taken, "on=0\nsize=7\nlevel=0.5\nslot=3\ncaption=[knob]\narea=49\n"},
        {"on", "2", FieldRead::badValue, untouched},
        {"size", "12px", FieldRead::taken,
         "on=1\nsize=12\nlevel=0.5\nslot=3\ncaption=[knob]\narea=144\n"},
        {"size", "99999999999", FieldRead::badValue, untouched},
        {"level", "1e-1", FieldRead::taken,
         "on=1\nsize=7\nlevel=0.1\nslot=3\ncaption=[knob]\narea=49\n"},
        {"slot", "70000", FieldRead::badValue, untouched},
        {"caption", " two  words ", FieldRead::taken,
         "on=1\nsize=7\nlevel=0.5\nslot=3\ncaption=[ two  words ]\narea=49\n"},
        {"caption", "", FieldRead::taken, "on=1\nsize=7\nlevel=0.5\nslot=3\ncaption=[]\narea=49\n"},
        {"area", "4", FieldRead::unknownKey, untouched},
        {"Size", "4", FieldRead::unknownKey, untouched},
        {"", "4", FieldRead::unknownKey, untouched},
        {"turn", "?", FieldRead::badValue, untouched},
    };
    for (const ReadCase& c : cases) {
        Knob knob;
        EXPECT_EQ(knobFields.read(knob, c.key, c.text), c.result) << c.key << "=" << c.text;
        std::ostringstream out;
        // Printing the whole record shows that the read changed only its own field and that area
        // follows size: size 12 gives area=144.
        knobFields.writeLines(out, knob);
        EXPECT_EQ(out.str(), c.written) << c.key << "=" << c.text;
    }

    // Two reads on one record show the setter adds to the current count, 0+1+1 = 2, rather than
    // replacing it.
    Knob turned;
    ASSERT_EQ(knobFields.read(turned, "turn", "+"), FieldRead::taken);
    ASSERT_EQ(knobFields.read(turned, "turn", "+"), FieldRead::taken);
    EXPECT_EQ(turned.turns, 2);
}

TEST(FieldTableTest, AMapGivesEveryKeyItKnowsAndNothingElse) {
    Knob knob;
    // A map read takes every key it can. level=loud fails to parse and keeps 0.5, while area
    // (print-only) and colour (not in the table) are skipped without stopping the other keys.
    knobFields.read(knob, AttributeMap{{"size", "9"},
                                       {"level", "loud"},
                                       {"caption", "Go"},
                                       {"area", "1"},
                                       {"turn", "-"},
                                       {"colour", "red"}});
    EXPECT_EQ(knob.size, 9);
    EXPECT_FLOAT_EQ(knob.level, 0.5f);
    EXPECT_EQ(knob.caption, "Go");
    EXPECT_EQ(knob.turns, -1);

    // text renders one field through its printer: area is 9*9 = 81 and caption gets its brackets.
    // A set-only or unknown key gives nullopt.
    EXPECT_EQ(knobFields.text(knob, "area"), "81");
    EXPECT_EQ(knobFields.text(knob, "caption"), "[Go]");
    EXPECT_EQ(knobFields.text(knob, "turn"), std::nullopt);
    EXPECT_EQ(knobFields.text(knob, "colour"), std::nullopt);
    // entries keeps the table's order and leaves out every field without a printer.
    const std::vector<std::pair<std::string, std::string>> entries{
        {"on", "1"},   {"size", "9"},       {"level", "0.5"},
        {"slot", "3"}, {"caption", "[Go]"}, {"area", "81"}};
    EXPECT_EQ(knobFields.entries(knob), entries);
}

// A kind of knob describes only what it adds or writes differently.
struct Dial : Knob {
    int notches = 12;
};

TEST(FieldTableTest, ATableOfADerivedRecordBuildsOnItsBaseTable) {
    // The base table's fields come first. notches is appended at the end, size is replaced in its
    // own place with a new printer, and slot, given a null member, is dropped from both reading
    // and writing.
    const FieldTable<Dial> dialFields(
        knobFields,
        {{"notches", &Dial::notches},
         {"size", &Dial::size, [](std::ostream& out, int size) { out << size << "mm"; }},
         {"slot", nullptr}});
    Dial dial;
    EXPECT_EQ(dialFields.read(dial, "notches", "24"), FieldRead::taken);
    EXPECT_EQ(dialFields.read(dial, "size", "5"), FieldRead::taken);
    // Base fields still apply to the derived record, including the set-only turn.
    EXPECT_EQ(dialFields.read(dial, "turn", "+"), FieldRead::taken);
    EXPECT_EQ(dialFields.read(dial, "slot", "4"), FieldRead::unknownKey);
    std::ostringstream out;
    dialFields.writeLines(out, dial);
    // area is computed from the new size, 5*5 = 25; slot is gone and notches comes last.
    EXPECT_EQ(out.str(), "on=1\nsize=5mm\nlevel=0.5\ncaption=[knob]\narea=25\nnotches=24\n");
    EXPECT_EQ(dial.turns, 1);
}

// What the game wrote before comes back byte for byte after a read and a write.
TEST(FieldTableTest, TheShippedLevelsAndSavedFilesComeBackByteForByte) {
    int levels = 0;
    // Every .level file under the source tree must round-trip its header. The first line is
    // skipped as the version, the header runs to the first empty line, and writeLevelSettings must
    // print exactly those lines.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(QUORBEL_LEVEL_SOURCES)) {
        if (entry.path().extension() != ".level")
            continue;
        ++levels;
        std::istringstream file(readFile(entry.path()));
        std::string versionLine, line, header;
        std::getline(file, versionLine);
        while (std::getline(file, line) && !line.empty())
            header += line + '\n';
        std::istringstream in(header);
        LevelSettings settings;
        readLevelSettings(settings, in);
        std::ostringstream out;
        writeLevelSettings(out, settings);
        EXPECT_EQ(out.str(), header) << entry.path();
    }
    // Requires that at least one level was found, so an empty or wrong folder cannot pass.
    EXPECT_GT(levels, 0);

    TempFolder folder;
    // The text is in the key order and number format that save writes, so load followed by save
    // must give it back byte for byte.
    const std::string settingsText = "mute=1\nsfxVolume=0.3\nmusicVolume=0.666667\n"
                                     "screenWidth=1280\nscreenHeight=1024\ncolorDepth=16\n"
                                     "fullscreen=0\nfpsDisplay=1\naverageFps=0\n"
                                     "particleEffects=0\ndebugFlag1=1\ndebugFlag2=0\n"
                                     "debugFlag3=1\ncontentLogging=1\ndisableQuestionaire=0\n"
                                     "disableUpdater=0\nshouldCache=0\nshouldCacheBigStuff=0\n"
                                     "guid=-17\nyieldCPU=0\n";
    writeFile(folder / "settings.txt", settingsText);
    Settings loaded;
    loaded.path = folder / "settings.txt";
    loaded.load();
    loaded.save();
    EXPECT_EQ(readFile(loaded.path), settingsText);

    // Allegro is installed with no system driver for the profile calls and removed with
    // allegro_exit at the end.
    ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, std::atexit), 0);
    Profile ann;
    ann.name = "Ann";
    // Saving first creates the profile's files. The prefs file is then overwritten with the text
    // to round-trip, loaded and saved again.
    ASSERT_TRUE(ann.save(folder / "Ann"));
    const std::string prefsText = "mute=1\nsfxVolume=0.125\nmusicVolume=0\nfullscreen=0\n"
                                  "particleEffects=0\nswapButtons=1\nhideHelp=1\n"
                                  "idleHelpDelay=-3\nshowQuickHelp=0\ndifficulty=4\n";
    writeFile(folder / "Ann.prefs", prefsText);
    Profile loadedAnn;
    ASSERT_TRUE(loadedAnn.load(folder / "Ann"));
    ASSERT_TRUE(loadedAnn.save(folder / "Ann"));
    EXPECT_EQ(readFile(folder / "Ann.prefs"), prefsText);
    allegro_exit();
}

} // namespace
