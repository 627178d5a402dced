// The same frames drawn under any renderer on the game's own datafile: the pages as a new
// player reaches them, and moments of a level in play. Input is scripted, the clock moves only
// when the walk says and randomness is seeded, so every renderer is handed the same frame.
#pragma once

#include "core/profile.hpp"
#include "core/settings.hpp"
#include "media/render/renderer.hpp"
#include "support/temp_folder.hpp"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

class Conf;

struct FramePicture {
    int width = 0;
    int height = 0;
    // 0xRRGGBB rows, y downward.
    std::vector<std::uint32_t> pixels;
};

struct FrameCase {
    // Short and fit for a file name: "levels", "pause".
    std::string name;
    // What the frame shows and how the walk gets there, for failure messages and the review.
    std::string description;
    // A page of the menus, reached by the walk through them; else a moment of a level.
    bool inMenus = false;
    // A level in play with its HUD at the bottom of the screen.
    bool showsHud = false;
};

inline void PrintTo(const FrameCase& frame, std::ostream* out) {
    *out << frame.name;
}

// Every page a new player reaches, then the moments of play.
const std::vector<FrameCase>& frameCases();

// The main menu with one fault put in on purpose, for the tests of the comparison itself:
// drawn under any renderer like the pages, compared with no other frame.
const std::vector<FrameCase>& faultyFrameCases();

// Starts Allegro and the platform object with the renderer on the datafile (a path, or "#" for
// the one appended to the program), draws each named frame and stops Allegro again. The
// pictures come in the order of the names. Throws a C string when the platform cannot be set
// up, and a std::runtime_error naming the step when the walk cannot reach a frame.
// At a screen mode of another size the pictures come at that size.
std::vector<FramePicture> drawFrames(DriverKind kind, const std::string& datafile,
                                     const std::vector<std::string>& names, int modeWidth = 640,
                                     int modeHeight = 480);

// One renderer's platform object on the datafile in a window of the mode size, with a fresh
// profiles folder and no pointer or keys from the X server, for as long as it lives. Throws a
// C string when it cannot be set up.
class FramePlatform {
public:
    FramePlatform(DriverKind kind, const std::string& datafile, int modeWidth = 640,
                  int modeHeight = 480);
    ~FramePlatform();
    FramePlatform(const FramePlatform&) = delete;
    FramePlatform& operator=(const FramePlatform&) = delete;

private:
    const Settings saved = settings;
    const std::string savedProfiles = profilesFolder;
    TempFolder home;
    TempFolder profiles;
    std::unique_ptr<Conf> conf;
};
