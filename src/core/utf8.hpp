// Text as Allegro's string and file calls take it: they read every name as UTF-8, and some
// malformed sequences (a lead byte promising more than four bytes) make them loop for ever.
#pragma once

#include <string_view>

// True when text is well-formed UTF-8: no stray continuation byte, no sequence cut short,
// overlong or beyond U+10FFFF, and no UTF-16 surrogate.
bool isUtf8(std::string_view text);
