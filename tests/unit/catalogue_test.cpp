/*
 * Checks the catalogue file against the game's datafile and exercises checkCatalogue on a small
 * test datafile. The fixture starts Allegro with no system driver, loads a password-protected
 * datafile and unloads it on teardown. The first test requires the real catalogue to give no
 * errors, problems or strays, and each pending entry to appear in stillToCome. The second maps
 * single catalogue lines to the status they get. The third checks which objects count as strays
 * and that an unknown kind is an error.
 */
#include "build_settings.hpp"
#include "support/catalogue.hpp"
#include "support/temp_folder.hpp"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

namespace {

// Indents each line by two spaces and ends it with a newline, so a list reads as one block in a
// failure message.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += "  " + line + "\n";
    return text;
}

class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SYSTEM_NONE lets Allegro run with no display or input driver, and COLORCONV_NONE keeps
        // loaded bitmaps in their stored format.
        ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
        set_color_conversion(COLORCONV_NONE);
    }
    void TearDown() override {
        if (datafile)
            unload_datafile(datafile);
    }
    void load(const char* file) {
        // The packfile password is global Allegro state. It is set only around this load and
        // cleared afterwards, so later packfile reads do not use it.
        packfile_password(buildSettings::datafilePassword);
        datafile = load_datafile(file);
        packfile_password(nullptr);
        ASSERT_NE(datafile, nullptr) << file;
    }
    DATAFILE* datafile = nullptr;
};

TEST_F(CatalogueTest, EveryCataloguedObjectIsBuiltWithItsType) {
    load(QUORBEL_DATAFILE);
    const CatalogueReport report =
        checkCatalogue(readFile(QUORBEL_SOURCE_DIR "/data/catalogue.txt"), datafile);

    EXPECT_TRUE(report.errors.empty()) << joined(report.errors);
    const auto problems = report.messages(CatalogueStatus::problem);
    EXPECT_TRUE(problems.empty()) << joined(problems);
    EXPECT_TRUE(report.strays.empty()) << "in the datafile but not catalogued:\n"
                                       << joined(report.strays);

    // Objects whose makers have not landed yet. Each must leave this list when it is built,
    // and the list must end empty.
    const std::set<std::string> stillToCome{};
    std::vector<std::string> missing;
    std::set<std::string> pending;
    // The check runs both ways: a pending entry not listed in stillToCome is reported as missing,
    // and a listed name that is no longer pending fails the loop below.
    for (const CatalogueResult& result : report.results) {
        if (result.status != CatalogueStatus::pending)
            continue;
        pending.insert(result.name);
        if (!stillToCome.count(result.name))
            missing.push_back("line " + std::to_string(result.line) + " \"" + result.name +
                              "\": " + result.message);
    }
    EXPECT_TRUE(missing.empty()) << "catalogued but not built:\n" << joined(missing);
    for (const std::string& name : stillToCome)
        EXPECT_TRUE(pending.count(name)) << name << " is built now: take it off the list";
}

TEST_F(CatalogueTest, TheCheckTellsMadeFromPendingFromWrong) {
    load(QUORBEL_TEST_DATAFILE);
    using S = CatalogueStatus;
    const struct {
        const char* line;
        S status;
    } cases[] = {
        {R"(anim "pics/dot/" frames=2 time=+ size=4x4)", S::ok},
        {R"(anim "PICS/DOT/" frames=div48 time=+)", S::ok},
        {R"(anim "pics/dot/" frames=3)", S::problem},
        {R"(anim "pics/dot/" frames=3+)", S::problem},
        {R"(anim "pics/dot/" time=40)", S::problem},
        {R"(anim "pics/dot/" size=8x8)", S::problem},
        {R"(anim "pics/none/")", S::pending},
        {R"(anim "pics/dot")", S::problem},
        {R"(font "fonts/font1" codes=32-126,10-19)", S::ok},
        {R"(font "fonts/font1" codes=127)", S::problem},
        {R"(font "hello")", S::problem},
        {R"(sound "test::beep")", S::ok},
        {R"(sound "test::none")", S::pending},
        {R"(page "hello")", S::ok},
        {R"(page "pics/dot/0")", S::problem},
        {R"(level "hello")", S::problem},
        {R"(music "hello")", S::problem},
        {R"(music "music/none.it")", S::pending},
        {R"(absent "hello")", S::problem},
        {R"(absent "pics/dot/")", S::problem},
        {R"(absent "pics/none/")", S::ok},
    };
    for (const auto& c : cases) {
        // Each line is checked on its own and must give exactly one result.
        const CatalogueReport report = checkCatalogue(c.line, datafile);
        ASSERT_EQ(report.results.size(), 1u) << c.line;
        EXPECT_EQ(report.results[0].status, c.status)
            << c.line << ": " << report.results[0].message;
    }
}

TEST_F(CatalogueTest, ObjectsNobodyCataloguedAreStrays) {
    load(QUORBEL_TEST_DATAFILE);
    // The "#" starts a comment. The line of unknown kind "bogus" gives the single error, and the
    // two objects left out of the list come back as strays in the order expected.
    const CatalogueReport report = checkCatalogue(R"(
        anim "pics/dot/"
        font "fonts/font1"
        sound "test::beep"
        page "hello"  # "shared" and "a/b/c/leaf" are not listed
        bogus "line"
    )",
                                                  datafile);
    EXPECT_EQ(report.strays, (std::vector<std::string>{"a/b/c/leaf", "shared"}));
    EXPECT_EQ(report.errors.size(), 1u) << joined(report.errors);
}

} // namespace
