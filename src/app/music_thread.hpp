// The music thread: keeps the module stream fed until Conf lets go of its mutex.
#pragma once

// Thread body; the argument is Conf's Mutex. Returns 0 once it could lock that mutex.
int pollMusicThread(void* confMutex);
