// Hints to the system about how memory will be used.
#pragma once

#include <cstddef>

namespace platform {

// Asks for this range to be backed by large pages where the system offers them. New memory is
// handed out a small page at a time on first touch, and tens of megabytes touched that way
// cost more than the work done in them. Call before the first touch; it changes no content,
// and the parts of the range not covering a whole large page are left as they are.
void preferLargePages(void* data, std::size_t size);

} // namespace platform
