// The X server's end as the game hears of it, without an X server.
#pragma once

// Calls the handler installed for Xlib's I/O errors on this thread, as Allegro's input thread
// does when its connection finds the server gone. The game's handler never returns.
void reportTheDisplayGone();
