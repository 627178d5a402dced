/*
 * Builds an Allegro datafile from plain coloured pictures by saving each one as a TGA file and
 * adding it with the dat command-line tool, which the shell must find. Any old file at path is
 * removed first. Each picture is then saved, added, renamed and given its TIME before its TGA is
 * deleted. The first failure returns false and leaves the datafile partly built.
 */
#include "support/picture_datafile.hpp"

#include <allegro.h>

#include <cstdlib>

namespace {

// The tool's output is discarded; success is the shell's exit status 0.
bool run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Single quotes keep a path with spaces as one argument.
std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

} // namespace

bool makeTestDatafile(const std::string& path, const std::vector<TestPicture>& pictures) {
    std::remove(path.c_str());
    int number = 0;
    for (const TestPicture& picture : pictures) {
        // Each picture gets its own numbered file: for game.dat the first is game.dat.p0.tga.
        const std::string file = path + ".p" + std::to_string(number++) + ".tga";
        BITMAP* bmp = create_bitmap_ex(32, picture.w, picture.h);
        clear_to_color(bmp, makeacol32(picture.r, picture.g, picture.b, picture.a));
        const bool saved = save_bitmap(file.c_str(), bmp, nullptr) == 0;
        destroy_bitmap(bmp);
        if (!saved)
            return false;
        // dat names a new object after its file in capitals.
        std::string grabbed = file.substr(file.find_last_of('/') + 1);
        // Following that rule, game.dat.p0.tga becomes GAME_DAT_P0_TGA.
        for (char& c : grabbed)
            c = c == '.' ? '_' : char(std::toupper(static_cast<unsigned char>(c)));
        if (!run("dat -a -t BMP -bpp 32 " + quoted(path) + " " + quoted(file)))
            return false;
        if (!run("dat " + quoted(path) + " " + grabbed + " " + quoted("NAME=" + picture.name)))
            return false;
        // TIME is set on the object by its new name, so it relies on the rename above.
        if (!picture.time.empty() &&
            !run("dat " + quoted(path) + " " + quoted(picture.name) + " TIME=" + picture.time))
            return false;
        std::remove(file.c_str());
    }
    return true;
}
