// What every fuzz target shares: a scratch folder of its own, files written from the input,
// and Allegro started without a display.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A folder made for this process on first use and removed at its exit, ending with "/".
const std::string& scratchFolder();

// Writes the bytes to path as they are, replacing what was there.
void writeBytes(const std::string& path, const std::uint8_t* data, std::size_t size);

// Writes the bytes through Allegro's packfile layer in that mode (F_WRITE, F_WRITE_NOPACK...)
// with the password (none when null), as the game's own writers do.
void writePackfile(const std::string& path, const std::uint8_t* data, std::size_t size,
                   const char* mode, const char* password);

// Stops the game's logs writing to the console. Set FUZZ_LOGS=1 to keep them.
void quietLogs();

// Allegro with no display and no sound, pictures kept in their stored depth, and DUMB's
// module object registered as the game registers it. Once per process.
void installAllegroQuietly();
