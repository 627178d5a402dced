/*
 * Reports the mouse buttons as never exchanged.
 */
#include "platform/input.hpp"

namespace platform {

bool mouseButtonsSwapped() {
    return false;
}

} // namespace platform
