#include "app/exit_saves.hpp"

#include "core/log_channel.hpp"
#include "core/profile.hpp"
#include "core/settings.hpp"
#include "game/editor.hpp"
#include "platform/file_replace.hpp"
#include "platform/files.hpp"
#include "platform/lost_display.hpp"
#include "platform/x11_window.hpp"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// The files saveForExit has still to put in place, one bit each, in the order it names them.
enum UnsavedBit : unsigned { boardBit = 1, profileBit = 2, optionsBit = 4, settingsBit = 8 };
std::atomic<unsigned> unsaved{0};

// The files of the save under way on the thread that runs saveForExit, each with its bit; an
// empty path stands for the one file the save writes, named by the editor.
struct ExitFile {
    std::string path;
    unsigned bit;
};
thread_local std::vector<ExitFile> filesBeingSaved;

// A file whose new content is in place counts as saved, whatever its folder's flush is doing.
void newContentInPlace(const std::string& path) {
    for (const ExitFile& file : filesBeingSaved)
        if (file.path.empty() || file.path == path)
            unsaved &= ~file.bit;
}

// One save of saveForExit; once it returns its bits are cleared too: a file it failed to
// replace was told of on its own, and keeps its old content.
template <typename Save> void saveFiles(std::vector<ExitFile> files, Save save) {
    filesBeingSaved = std::move(files);
    save();
    for (const ExitFile& file : filesBeingSaved)
        unsaved &= ~file.bit;
    filesBeingSaved.clear();
}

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
    unsaved = (Editor::hasBoardToSave() ? boardBit : 0u) |
              (currentProfile ? profileBit | optionsBit : 0u) |
              (run.settingsRead ? settingsBit : 0u);
    const platform::NewContentCall before = platform::setNewContentCall(newContentInPlace);
    saveFiles({{"", boardBit}}, [] { Editor::saveOpenBoard(); });
    if (currentProfile) {
        const std::string& path = currentProfile->path;
        saveFiles({{path, profileBit}, {path + ".prefs", optionsBit}}, [&path] {
            if (!currentProfile->save(path))
                gameLog << "Unable to write profile (" << std::strerror(errno) << ")\n";
        });
    }
    if (run.settingsRead)
        saveFiles({{settings.path, settingsBit}}, [] { settings.save(); });
    platform::setNewContentCall(before);
}

std::string notSavedYet() {
    const unsigned bits = unsaved.load();
    std::vector<const char*> names;
    if (bits & boardBit)
        names.push_back("the board open in the editor");
    if (bits & profileBit)
        names.push_back("the player's profile");
    if (bits & optionsBit)
        names.push_back("the player's options");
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
