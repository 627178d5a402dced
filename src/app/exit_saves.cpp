#include "app/exit_saves.hpp"

#include "core/log_channel.hpp"
#include "core/profile.hpp"
#include "core/settings.hpp"
#include "game/editor.hpp"
#include "platform/files.hpp"
#include "platform/lost_display.hpp"
#include "platform/x11_window.hpp"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// What saveForExit has still to save, one bit each, in the order it saves them.
enum UnsavedBit : unsigned { boardBit = 1, profileBit = 2, settingsBit = 4 };
std::atomic<unsigned> unsaved{0};

// The run the display's end saves for, while an EndOnLostDisplay lives.
std::atomic<const ExitRun*> endingRun{nullptr};

// Into errors.txt, and to the terminal too when errors.txt took errorLog from it; a terminal
// that reads nothing is not waited for.
void tellThePlayer(const std::string& line, const ExitRun* run) {
    errorLog << line << "\n";
    if (run && !run->errorsOnTerminal)
        (void)platform::writeIfReady(2, line + "\n");
}

// The X server went away: nothing may touch the display again, and Allegro's own shutdown
// would wait for good on the frame it was drawing, so the game ends here, its folder lock with
// it, with what a close saves unless saving would race a main thread that never answered.
void endWithoutDisplay(platform::LostDisplayEnding how) {
    const ExitRun* run = endingRun.load();
    const bool saving = how == platform::LostDisplayEnding::saving;
    // Without a run the game's own exit has saved already.
    const char* what = !run     ? "ending."
                       : saving ? "saving and ending."
                                : "the game did not answer, so it ends without saving the "
                                  "settings, the player's profile or a board open in the editor.";
    tellThePlayer("Error: the X display \"" + platform::displayName() +
                      "\" went away (its X server ended or dropped the game); " + what,
                  run);
    if (saving && run)
        saveForExit(*run);
    gameLog << "Quorbel shutdown.\n";
}

// The end was cut short, most likely by a disk that kept its saves waiting.
void tellWhatWasNotSaved() {
    const std::string what = notSavedYet();
    if (what.empty())
        return;
    tellThePlayer("Error: the game ended before " + what +
                      " could be saved, which took too long; each keeps what was saved before.",
                  endingRun.load());
}

} // namespace

void saveForExit(const ExitRun& run) {
    unsaved = (Editor::hasBoardToSave() ? boardBit : 0u) | (currentProfile ? profileBit : 0u) |
              (run.settingsRead ? settingsBit : 0u);
    Editor::saveOpenBoard();
    unsaved &= ~unsigned(boardBit);
    if (currentProfile && !currentProfile->save(currentProfile->path))
        gameLog << "Unable to write profile (" << std::strerror(errno) << ")\n";
    unsaved &= ~unsigned(profileBit);
    if (run.settingsRead)
        settings.save();
    unsaved &= ~unsigned(settingsBit);
}

std::string notSavedYet() {
    const unsigned bits = unsaved.load();
    std::vector<const char*> names;
    if (bits & boardBit)
        names.push_back("the board open in the editor");
    if (bits & profileBit)
        names.push_back("the player's profile");
    if (bits & settingsBit)
        names.push_back("the settings");
    std::string phrase;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            phrase += i + 1 == names.size() ? " and " : ", ";
        phrase += names[i];
    }
    return phrase;
}

EndOnLostDisplay::EndOnLostDisplay(const ExitRun& run) {
    endingRun = &run;
    platform::endOnLostDisplay(endWithoutDisplay, tellWhatWasNotSaved);
}

EndOnLostDisplay::~EndOnLostDisplay() {
    endingRun = nullptr;
}
