#include "support/include_rules.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(IncludeRulesTest, TheGameKeepsItsLayers) {
    // The macro has to expand to a string literal, because it is joined to "/src" by literal
    // concatenation.
    const auto violations = checkIncludes(QUORBEL_SOURCE_DIR "/src");
    std::string report;
    // All descriptions go into one report, so a failure lists every bad include at once instead of
    // only the first.
    for (const auto& violation : violations)
        report += describe(violation) + "\n";
    EXPECT_TRUE(violations.empty()) << report;
}

struct IncludeCase {
    const char* file;
    const char* include; // the text after #include
    // The rule is matched with find, so a fragment of the full rule text is enough.
    const char* rule;    // a part of the broken rule, or "" when the include is allowed
};

TEST(IncludeRulesTest, EachRuleCatchesItsInclude) {
    const IncludeCase cases[] = {
        {"core/settings.cpp", "\"core/log_channel.hpp\"", ""},
        {"core/settings.cpp", "\"platform/files.hpp\"", ""},
        {"core/settings.cpp", "\"media/sound.hpp\"", "core may not include media"},
        {"media/draw.cpp", "\"app/conf.hpp\"", "media may not include app"},
        {"gui/gui.cpp", "\"widgets/button.hpp\"", "gui may not include widgets"},
        {"platform/files.cpp", "\"core/settings.hpp\"", "platform may not include core"},
        {"platform/files.cpp", "\"build_settings.hpp\"", "platform includes nothing"},
        {"app/conf.cpp", "\"build_settings.hpp\"", ""},
        {"game/hud.cpp", "\"gui/window_frame.hpp\"", "game may not include gui"},
        {"game/particles.cpp", "\"screens/gameplay.hpp\"", "game may not include screens"},
        {"gui/gui.cpp", "\"widgets/level_selector.hpp\"", "gui may not include widgets"},
        {"widgets/button.cpp", "\"screens/gui_manager.hpp\"", "widgets may not include screens"},
        {"screens/gameplay.cpp", "\"widgets/button.hpp\"", ""},
        {"screens/gui_manager.cpp", "\"game/board.hpp\"", ""},
        {"screens/gameplay.cpp", "\"app/conf.hpp\"", "screens may not include app"},
        {"app/program.cpp", "\"screens/gui_manager.hpp\"", ""},
        {"widgets/thumbnail.cpp", "\"game/board.hpp\"", ""},
        {"main.cpp", "\"app/program.hpp\"", ""},
        {"main.cpp", "\"core/settings.hpp\"", "the entry includes only app"},
        {"core/settings.cpp", "\"settings.hpp\"", "folder path"},
        {"game/board.cpp", "\"game/board_rules.cpp\"", "nothing includes a .cpp"},
        {"app/program.cpp", "<unistd.h>", "only platform includes POSIX"},
        {"core/socket.cpp", "<sys/socket.h>", "only platform includes POSIX"},
        {"media/window.cpp", "<X11/Xlib.h>", "only platform includes POSIX, X11"},
        {"platform/process.cpp", "<spawn.h>", ""},
        {"media/draw.cpp", "<alleggl.h>", "only platform/allegro_gl.hpp"},
        {"platform/allegro_gl.hpp", "<alleggl.h>", ""},
        {"media/draw.cpp", "<allegro/internal/aintern.h>", "Allegro's internal headers"},
        {"platform/x11_window.cpp", "<allegro/internal/aintern.h>", "Allegro's internal"},
        {"media/draw.cpp", "<allegro.h>", ""},
        {"game/board.cpp", "<vector>", ""},
    };
    // Each case gets its own TempFolder, so files from earlier cases cannot add violations to
    // later ones.
    for (const IncludeCase& c : cases) {
        TempFolder root;
        const std::filesystem::path file = root / c.file;
        std::filesystem::create_directories(file.parent_path());
        writeFile(file, "// one file\n#include " + std::string(c.include) + "\n");

        const auto violations = checkIncludes(root.path());
        const std::string context = std::string(c.file) + " including " + c.include;
        if (std::string(c.rule).empty()) {
            // Google Test evaluates the streamed message only when the expectation fails, so
            // front() is read only when the list is not empty.
            EXPECT_TRUE(violations.empty()) << context << ": " << describe(violations.front());
            continue;
        }
        // ASSERT leaves the whole test on a wrong count, so violations[0] below is never read from
        // an empty list.
        ASSERT_EQ(violations.size(), 1u) << context;
        EXPECT_EQ(violations[0].file, c.file) << context;
        EXPECT_EQ(violations[0].line, 2) << context;
        EXPECT_NE(violations[0].rule.find(c.rule), std::string::npos)
            << context << ": " << violations[0].rule;
        EXPECT_NE(describe(violations[0]).find(std::string(c.file) + ":2: #include "),
                  std::string::npos)
            << describe(violations[0]);
    }
}

TEST(IncludeRulesTest, FilesOutsideTheLayersAreReported) {
    TempFolder root;
    std::filesystem::create_directories(root / "tools");
    // The file includes nothing, so the one violation comes from its folder alone.
    writeFile(root / "tools/helper.cpp", "int helper();\n");
    const auto violations = checkIncludes(root.path());
    ASSERT_EQ(violations.size(), 1u);
    EXPECT_EQ(violations[0].file, "tools/helper.cpp");
}

} // namespace
