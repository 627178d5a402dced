// Pictures for a person to look at: RGB PNG files, written without any library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes 0xRRGGBB rows, width x height of them, as an RGB PNG; false when the pixels do not
// fill the size or the file cannot be written.
bool savePng(const std::string& path, const std::vector<std::uint32_t>& pixels, int width,
             int height);
