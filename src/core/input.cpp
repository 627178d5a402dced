#include "core/input.hpp"

#include <cstring>

bool isLittleEndian() {
    const int value = 255;
    unsigned char first;
    std::memcpy(&first, &value, 1);
    return first != 0;
}

std::uint32_t swapBytes32(std::uint32_t value) {
    return (value >> 24) | ((value >> 8) & 0x0000ff00u) | ((value << 8) & 0x00ff0000u) |
           (value << 24);
}
