// Small input and machine helpers.
#pragma once

#include <cstdint>

bool isLittleEndian();
std::uint32_t swapBytes32(std::uint32_t value);
