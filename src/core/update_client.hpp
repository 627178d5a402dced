// Asks the update server for a newer build. Stub until the socket layer lands.
#pragma once

// 0: play; positive: bytes of a new build in "update.exe"; -1: the player quit meanwhile.
int checkForUpdate();
