// A walk through an Allegro datafile that tells whether Allegro can load it safely.
#pragma once

#include <string>

enum class DataFileCheck {
    unreadable, // missing, not a datafile, or read with the wrong password
    damaged,    // begins as a datafile but breaks off or contradicts itself
    whole,
};

// Reads the datafile (a file name or "#", as Allegro takes them) to its end with the packfile
// password in force: every object whole, every picture and sample as big as its header says,
// and nothing after the last object.
// Allegro 4.4 cannot fail cleanly on a damaged datafile (a loader that stops partway frees
// memory twice; an object read past the end calls an empty slot of its type table), so the
// game walks a file this way before handing it to Allegro.
DataFileCheck checkDataFile(const std::string& file);
