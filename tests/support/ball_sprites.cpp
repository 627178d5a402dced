/*
 * Builds the board sprites as datafile objects, then writes them to a file and loads it as the
 * game's data.
 */
#include "support/ball_sprites.hpp"

#include "media/data_file.hpp"

std::vector<DatafileObject> ballSpriteObjects() {
    // Each colour folder holds one 32x32 picture named "0" of a single colour.
    const auto one = [](const std::string& name, int r, int g, int b) {
        return datafileFolder(name, {pictureObject("0", 32, 32, r, g, b)});
    };
    std::vector<DatafileObject> pits;
    // Pit themes differ only in red, 40 per theme: theme 0 is black, theme 5 has red 200.
    for (int theme = 0; theme < 6; ++theme)
        pits.push_back(
            pictureObject(std::to_string(theme), testPitSize, testPitSize, 40 * theme, 0, 0));
    pits.push_back(pictureObject("6", 32, 32, 0, 0, 0));
    return {
        datafileFolder("BALLS",
                       {one("BLACK", 0, 0, 0), one("BLUE", 0, 0, 255), one("RED", 255, 0, 0),
                        one("SELECTED", 0, 255, 255),
                        datafileFolder("LIGHTING", {pictureObject("0", testLightSize, testLightSize,
                                                                  255, 255, 255)})}),
        datafileFolder("BONUS", {datafileFolder("PIT", pits), one("COIN5", 255, 255, 0)}),
        datafileFolder("MISC", {one("RESERVED", 0, 255, 0)}),
    };
}

bool useBallSprites(const std::string& path) {
    // The file must be written before load reads from the name just set.
    writeDatafile(path, ballSpriteObjects());
    gameData.setFileName(path);
    return gameData.load();
}
