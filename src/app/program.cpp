#include "app/program.hpp"

#include "app/conf.hpp"
#include "app/exit_saves.hpp"
#include "app/feedback.hpp"
#include "app/loading_screen.hpp"
#include "app/update_client.hpp"
#include "build_settings.hpp"
#include "core/clock.hpp"
#include "core/frame_loop.hpp"
#include "core/input.hpp"
#include "core/log_channel.hpp"
#include "core/profile.hpp"
#include "core/quit_request.hpp"
#include "core/settings.hpp"
#include "game/particles.hpp"
#include "game/score_display.hpp"
#include "media/data_file.hpp"
#include "media/render/renderer.hpp"
#include "platform/clock.hpp"
#include "platform/file_replace.hpp"
#include "platform/files.hpp"
#include "platform/folder_lock.hpp"
#include "platform/process.hpp"
#include "platform/quit_signals.hpp"
#include "platform/socket.hpp"
#include "screens/gui_manager.hpp"
#include "widgets/elements.hpp"

#include <allegro.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <iostream>
#include <optional>

namespace {

// What main keeps for its whole run, across the second start-up after a failed set-up.
struct Run {
    int argc;
    char** argv;
    int setupStage = -1;
    int exitCode = 0;
    bool logsAttached = false;
    // What the exit may save, and whether a fatal error need be repeated on the terminal.
    ExitRun exit{};
    // Safe mode is told once, not again by the second start-up after a failed set-up.
    bool safeModeTold = false;
    DriverKind kind = DRIVER_OPENGL;
    // Set when the first platform set-up failed under OpenGL: the second uses software.
    bool openGLFailed = false;
    // Held from before the first file of the per-user folder is opened to the end of the run,
    // exit path included.
    platform::FolderLock folderLock{};
    // Once a start-up has tried the lock, the second one after a failed set-up keeps it.
    bool folderLockTried = false;
};

// The new build of an update waits this long for the game that started it to close and let
// the folder go; that game is saving and ending meanwhile, which a slow disk can stretch far.
constexpr int handOverLockWaitMs = 120000;

bool isHandOver(const Run& run) {
    for (int i = 1; i + 1 < run.argc; ++i) {
        const std::string option = run.argv[i];
        if (option == "--erase" || option == "--replace")
            return true;
    }
    return false;
}

// A second game on the folder would empty the first one's logs and later save its older
// profile over a newer one: it is refused before it opens any file there. False when another
// game holds the folder; otherwise what could not be locked and why, when something could not.
bool lockUserFolder(Run& run, const std::string& folder, std::string& failure) {
    switch (run.folderLock.take(folder, isHandOver(run) ? handOverLockWaitMs : 0)) {
    case platform::FolderLock::Outcome::taken:
        return true;
    case platform::FolderLock::Outcome::takenWithoutFile:
        failure = folder + platform::FolderLock::lockFileName + ": " + std::strerror(errno);
        return true;
    case platform::FolderLock::Outcome::held:
        std::cerr << "Quorbel is already running for this user folder: " << folder << "\n";
        return false;
    case platform::FolderLock::Outcome::failed:
        // A file system without locks must not keep the player out.
        failure = folder + ": " + std::strerror(errno);
        return true;
    }
    return true;
}

// The old program may still be running when the hand-over options are handled.
void waitForOldProgram() {
    const std::uint32_t since = frameClock.elapsedMilliseconds();
    gameLog << "Waiting for game to close.\n";
    while (frameClock.elapsedMilliseconds() - since <= 2499)
        platform::rest(1);
}

// A hand-over that gave up (the old game outlasted the wait, or the copy failed) left the new
// build where the download put it; the player hears of it at the next start.
void warnOfUnappliedUpdate() {
    const std::string update = builtInUpdateOptions().fileName;
    if (platform::pathExists(update))
        errorLog << "Warning, an update was left unapplied: " << update << " is still there.\n";
}

void attachLogs(Run& run, const std::string& folder, bool folderMade) {
    if (run.logsAttached)
        return;
    run.logsAttached = true;
    const bool gameLogOpen = folderMade && gameLog.addFile(folder + "log.txt");
    const bool errorLogOpen = folderMade && errorLog.addFile(folder + "errors.txt");
    // Without files, the console is the only place a log can still go.
    if (gameLogOpen)
        gameLog.removeStream(&std::cout);
    if (errorLogOpen) {
        errorLog.removeStream(&std::cerr);
        run.exit.errorsOnTerminal = false;
    }
    if (!gameLogOpen || !errorLogOpen)
        errorLog << "Warning, unable to write the log files in " << folder
                 << "; logging to the console.\n";
}

void createProfilesFolder() {
    std::string folder = profilesFolder;
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    if (!folder.empty() && !platform::pathExists(folder) && !platform::createFolders(folder))
        errorLog << "Warning, unable to create the profiles folder " << folder << ": "
                 << std::strerror(errno) << "\n";
}

// The set-up chosen by the settings; the start-up guard forces a window while it is armed.
void constructPlatformAndPlay(Run& run) {
    const bool guarded = settings.debugFlag3;
    DriverKind kind = settings.debugFlag1   ? DRIVER_SOFTWARE
                      : settings.debugFlag3 ? DRIVER_DIRECT3D
                                            : DRIVER_OPENGL;
    // A display without OpenGL (no GLX) still has the software renderer; the settings keep
    // the player's choice for a machine where OpenGL works.
    if (kind == DRIVER_OPENGL && run.openGLFailed) {
        errorLog << "Warning: Unable to set up OpenGL, using the software renderer.\n";
        kind = DRIVER_SOFTWARE;
    }
    run.kind = kind;
    // The flag may also have been set by hand, or kept by a start that found it set since.
    if (guarded && !run.safeModeTold) {
        run.safeModeTold = true;
        errorLog << "Warning, safe mode: debugFlag3=1 in " << settings.path
                 << " says an earlier start did not finish setting up the screen (or it was set"
                    " by hand), so this start uses the "
                 << (kind == DRIVER_SOFTWARE ? "software" : "Direct3D-shaped")
                 << " renderer in a window. Set debugFlag3=0 there, with the game closed, to go"
                    " back.\n";
    }
    // The settings keep the player's full-screen choice while a guarded start asks for a
    // window: whatever saves them meanwhile must save the choice.
    const int windowFlags = settings.fullscreen && !guarded ? 2 : 1;

    ++run.setupStage;
    Conf conf(windowFlags, kind);
    ++run.setupStage;
    // A quit during the loading screen left the data half loaded: nothing more is shown, but
    // the run ends as any other does.
    const bool quitWhileLoading = closeButtonPressed;
    // Missing data does not come back on a second try: reported at once.
    if (!quitWhileLoading)
        checkGameData();

    settings.save();
    gameLog << "Applying user's settings.\n";
    settings.applyVolumes();
    if (!settings.disableQuestionaire)
        addComputerGuidRecord();
    gameLog << "This is a " << (isLittleEndian() ? "little" : "big") << " endian machine.\n";

    net::start();
    const int update = settings.disableUpdater || quitWhileLoading ? 0 : checkForUpdate();
    net::stop();

    if (update > 0) {
        const std::string self = platform::executablePath();
        if (!platform::startDetached(platform::currentFolder() + "update.exe", {"--replace", self}))
            errorLog << "Warning, unable to start update.exe: " << std::strerror(errno) << "\n";
        gameLog << "Running update program and bailing.\n";
        return;
    }
    if (update < 0)
        return;

    if (!quitWhileLoading) {
        widgets::registerWidgetElements();
        GuiManager menus;
        StateRunner runner;
        runner.clear();
        runState(runner, menus);
    }
    if (!settings.disableQuestionaire) {
        addGameTimeRecord();
        handOffFeedback();
    }
}

// A benchmark's stand-in for a display that waits for the retrace: QUORBEL_RETRACE_MS, the
// period in milliseconds.
void simulateRetraceFromEnvironment() {
    const char* text = std::getenv("QUORBEL_RETRACE_MS");
    if (!text)
        return;
    char* end = nullptr;
    const long period = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || period < 0 || period > 1000) {
        errorLog << "Warning, QUORBEL_RETRACE_MS=\"" << text
                 << "\" is no period from 0 to 1000 ms and was ignored.\n";
        return;
    }
    setSimulatedRetrace(std::chrono::milliseconds(period));
}

// Start-up up to the menus and back. Returns an exit code when the run ends without the
// exit path (the --replace hand-over, a folder in use by another game).
std::optional<int> startUpAndPlay(Run& run) {
    startAllegro();
    std::srand(unsigned(std::time(nullptr)));

    const std::string folder = platform::perUserFolder();
    const bool folderMade = platform::createFolders(folder);
    // A folder that cannot be made holds nothing to lose; the logs go to the terminal.
    std::string lockFailure;
    if (folderMade && !run.folderLockTried) {
        run.folderLockTried = true;
        if (!lockUserFolder(run, folder, lockFailure))
            return 1;
    }
    // After a failed set-up the start-up runs again: what it tells once is told by the first.
    const bool firstStartUp = !run.logsAttached;
    attachLogs(run, folder, folderMade);
    if (!lockFailure.empty())
        errorLog << "Warning, unable to lock " << lockFailure
                 << "; another copy of the game could use this folder at the same time.\n";
    if (firstStartUp && !isHandOver(run))
        warnOfUnappliedUpdate();
    settings.path = folder + "settings.txt";
    profilesFolder = folder + "profiles/";

    for (int i = 1; i + 1 < run.argc; ++i) {
        const std::string option = run.argv[i];
        if (option == "--erase")
            eraseAfterExit(run.argv[++i]);
        else if (option == "--replace")
            return replaceProgram(run.argv[i + 1]);
    }

    gameLog << "Quorbel starting.\n";
    simulateRetraceFromEnvironment();
    createProfilesFolder();
    gameData.setFileName("#");
    // Read and decoded while the display is set up; the loader thread takes it up.
    gameData.prepare(buildSettings::datafilePassword);

    settings.load();
    run.exit.settingsRead = true;
    // A start that dies inside the platform set-up leaves the guard set in the file, so the
    // next start comes up in safe mode.
    if (!settings.debugFlag3) {
        settings.debugFlag3 = true;
        settings.save();
        settings.debugFlag3 = false;
    }

    constructPlatformAndPlay(run);
    return std::nullopt;
}

void exitPath(Run& run) {
    saveForExit(run.exit);
    setCurrentProfile(nullptr);
    freeParticleImages();
    freeScorePanel();
    gameLog << "Quorbel shutdown.\n";
}

void handleFailure(Run& run, const char* text) {
    // The first platform set-up may fail on a quirk of the machine: it is retried quietly.
    if (run.setupStage == 0) {
        run.openGLFailed = run.kind == DRIVER_OPENGL;
        return;
    }
    reportFatalError(text, !run.exit.errorsOnTerminal);
    run.exitCode = 1;
}

} // namespace

void eraseAfterExit(const std::string& path) {
    waitForOldProgram();
    gameLog << "Deleting " << path << "\n";
    if (!platform::removeFile(path))
        errorLog << "Warning, unable to delete " << path << ": " << std::strerror(errno) << "\n";
    gameLog << "Alright, we're done with that, lets play the game.\n";
}

int replaceProgram(const std::string& target) {
    waitForOldProgram();
    gameLog << "Done waiting, copying self over...\n";
    const std::string self = platform::executablePath();
    std::string error;
    if (!platform::copyFileOver(self, target, error)) {
        errorLog << "Warning, unable to replace the game: " << error << "\n";
        return 1;
    }
    gameLog << "Done copying, starting program...\n";
    if (!platform::startDetached(target, {"--erase", self})) {
        errorLog << "Warning, unable to start " << target << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    gameLog << "Program started, we're done here.\n";
    return 0;
}

int programMain(int argc, char** argv) {
    // Xlib writes to the X server's socket with whatever SIGPIPE does: a server that drops the
    // game must be a failed call the game can answer, not the end of it.
    platform::ignoreBrokenPipes();
    Run run{argc, argv};
    const EndOnLostDisplay endOnLostDisplay(run.exit);
    // Outside Allegro's life too (no display, the exit path): a signal asks to quit.
    platform::catchQuitSignals(closeButtonPressed);
    for (;;) {
        try {
            if (const std::optional<int> handedOver = startUpAndPlay(run))
                return *handedOver;
        } catch (const char* text) {
            handleFailure(run, text);
        } catch (const std::exception& failure) {
            handleFailure(run, failure.what());
        }
        exitPath(run);
        if (run.setupStage != 0)
            return run.exitCode;
    }
}
