// The fifteen settings a level file carries in its header, and the readers of that header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

class DataFile;

// The largest level file the game reads from disk. The editor writes at most 1,261 two-byte
// cell records (under 21 kB as version 1 text) after a header of fifteen lines, three of them
// texts typed at its prompt: the rest of a megabyte is room for those.
constexpr std::size_t levelFileLimit = 1024 * 1024;

struct LevelSettings {
    std::string background = "bg/01/";
    int uiMode = 1;
    float rotationSpeed = 0.0f;
    int aiLevel = 1;
    int reproductionTimeMin = 1000;
    int reproductionTimeMax = 2000;
    int time = 45000;
    std::uint16_t index = 0;
    std::string title = "Untitled";
    std::string music = "level_1";
    int chanceOfFruit = 0;
    int chanceOfPit = 0;
    std::uint32_t pitMask = 3;
    int holeMaskDiameter = 32;
    int pitMaskDiameter = 32;
};

// Reads "key=value" lines up to the first empty line. Keys it does not know, lines without a
// value and values that do not parse leave the settings as they were.
void readLevelSettings(LevelSettings& out, std::istream& in);
// The header of a level object of `data`, skipping its version line; unchanged when missing.
void readLevelSettingsFromDataFile(LevelSettings& out, const std::string& name, DataFile& data);
// The same from a file on disk; unchanged when it cannot be opened.
void readLevelSettingsFromFile(LevelSettings& out, const std::string& path);
// The fifteen header lines in file order, each ending in a line feed.
void writeLevelSettings(std::ostream& out, const LevelSettings& settings);
