#include "support/first_player.hpp"

#include "support/temp_folder.hpp"

#include <chrono>
#include <filesystem>

namespace {

using namespace std::chrono_literals;

// Generous for a loaded two-core machine; when things work a page shows within a second.
constexpr auto pageLimit = 60s;
// Keys that were taken make the player within a second, even on a busy machine; a try that
// did not is made again.
constexpr auto answerLimit = 10s;
constexpr int typeTries = 6;
// A save under way ends, however long a busy disk holds its flushes; this only guards a stuck one.
constexpr auto saveLimit = 180s;

std::string valueOf(const std::map<std::string, std::string>& environment, const char* name) {
    const auto found = environment.find(name);
    return found == environment.end() ? std::string() : found->second;
}

} // namespace

bool FirstPlayerGame::saving(const std::string& name) const {
    // The options are saved first, each file through a temporary: any of them shows the name
    // was taken.
    std::error_code unlisted;
    for (const auto& entry : std::filesystem::directory_iterator(folder + "profiles", unlisted)) {
        const std::string file = entry.path().filename().string();
        if (file.rfind("." + name, 0) == 0 || file == name + ".prefs")
            return true;
    }
    return false;
}

FirstPlayerGame::FirstPlayerGame(const std::string& program,
                                 const std::map<std::string, std::string>& environment,
                                 const std::string& errorPath, const std::string& outputPath)
    : display(valueOf(environment, "DISPLAY")),
      folder(valueOf(environment, "APPDATA") + "/Quorbel/"),
      game(program, {}, environment, errorPath, outputPath) {}

::testing::AssertionResult FirstPlayerGame::showWindow() {
    if (playerHands)
        return ::testing::AssertionSuccess();
    windowId = findWindow(display, "Quorbel", pageLimit);
    if (windowId == 0)
        return ::testing::AssertionFailure() << "no game window";
    if (!waitForWindowSize(display, windowId, 640, 480, pageLimit))
        return ::testing::AssertionFailure() << "the game window never became 640x480";
    playerHands = std::make_unique<PlayerHands>(display, windowId);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult FirstPlayerGame::makePlayer(const std::string& name) {
    if (const ::testing::AssertionResult shown = showWindow(); !shown)
        return shown;
    const std::string log = folder + "log.txt";
    // The page logs its mark in its first pass, which runs once it has slid in: from then on
    // it takes keys.
    if (!waitForFileText(log, "Page: gui/newprofile", pageLimit))
        return ::testing::AssertionFailure()
               << "the page that asks for a name did not show; the log:\n"
               << readFile(log);
    const std::string player = folder + "profiles/" + name;
    for (int attempt = 0; attempt < typeTries; ++attempt) {
        playerHands->moveTo({320, 240});
        for (std::size_t k = 0; attempt > 0 && k < name.size() + 2; ++k)
            playerHands->key("BackSpace");
        playerHands->type(name);
        playerHands->key("Return");
        // The page goes back to the first page, which stays built underneath: no new mark.
        const auto made = [&] { return std::filesystem::exists(player); };
        if (waitUntil([&] { return made() || saving(name); }, answerLimit) &&
            (made() || waitUntil(made, saveLimit)))
            return ::testing::AssertionSuccess();
    }
    std::string made;
    std::error_code unlisted;
    for (const auto& entry : std::filesystem::directory_iterator(folder + "profiles", unlisted))
        made += " " + entry.path().filename().string();
    return ::testing::AssertionFailure()
           << "no player file " << player << " (made:" << made << "); the log:\n"
           << readFile(log);
}
