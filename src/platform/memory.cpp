#include "platform/memory.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace platform {

void preferLargePages(void* data, std::size_t size) {
#ifdef MADV_HUGEPAGE
    // The advice applies to whole large pages only; the bounds are rounded inwards to them.
    constexpr std::uintptr_t largePage = std::uintptr_t(2) << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + largePage - 1) & ~(largePage - 1);
    const std::uintptr_t end = (start + size) & ~(largePage - 1);
    // Refused advice changes nothing: the memory is still there, in small pages.
    if (data && end > first)
        static_cast<void>(madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE));
#else
    static_cast<void>(data);
    static_cast<void>(size);
#endif
}

} // namespace platform
