// Small Allegro datafiles written by tests: uncompressed, no password, nested folders.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct DatafileObject {
    std::string name;
    // Four characters: "SAMP", "IT  ", "DATA", or "FILE" for a folder of children.
    std::string type;
    std::string body;
    // Properties beside "NAME": four-character id and value ("SOND", "TIME").
    std::vector<std::pair<std::string, std::string>> properties;
    std::vector<DatafileObject> children;
};

DatafileObject datafileFolder(const std::string& name, std::vector<DatafileObject> children);
// An 8-bit mono sample of silence, with its "SOND" name when given.
DatafileObject sampleObject(const std::string& name, const std::string& sound,
                            int frequency = 22050, int length = 64);
// A 32-bit picture with alpha, w by h pixels of one colour, with "TIME" when given.
DatafileObject pictureObject(const std::string& name, int w, int h, int r, int g, int b,
                             int a = 255, const std::string& time = std::string());
// Puts a one-frame picture of w by h white pixels at a path such as
// "GUI/BUTTON/INACTIVE/LEFT/", making the folders it lacks.
void addPicture(std::vector<DatafileObject>& root, const std::string& path, int w, int h,
                int a = 255);
DatafileObject textObject(const std::string& name, const std::string& text);
// The folder "fonts/font1" holding the glyph objects.
DatafileObject fontFolder(std::vector<DatafileObject> glyphs);
// An Impulse Tracker module of one empty 32-row pattern at top speed: about 0.3 s long.
DatafileObject moduleObject(const std::string& name, const std::string& title);
std::string tinyModule(const std::string& title);

void writeDatafile(const std::string& path, const std::vector<DatafileObject>& objects);
// The same, read only with the password, as the game's own datafile. Needs Allegro; leaves no
// password set.
void writeDatafile(const std::string& path, const std::vector<DatafileObject>& objects,
                   const std::string& password);
// Writes the objects as the game's datafile, with its password, and points gameData at it.
void useAsGameData(const std::string& path, const std::vector<DatafileObject>& objects);
