// What the desktop says about the player's input devices.
#pragma once

namespace platform {

// Whether the primary and secondary mouse buttons are exchanged for the player. Always
// false on X11: the server already applies the player's mapping before the game sees a
// button, so exchanging them again would undo it.
bool mouseButtonsSwapped();

} // namespace platform
