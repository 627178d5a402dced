// A walk through an Allegro datafile that tells whether Allegro can load it safely.
#pragma once

#include <set>
#include <string>

enum class DataFileCheck {
    unreadable, // missing, not a datafile, or read with the wrong password
    damaged,    // begins as a datafile but breaks off or contradicts itself
    whole,
};

// Reads the datafile (a file name or "#", as Allegro takes them) to its end with the packfile
// password in force: every object whole and nothing after the last object. A picture or sample
// whose content contradicts its sizes leaves the file whole: its path (lower case, folders joined
// by "/") goes to damagedObjects, for the loader to leave it out. Allegro 4.4 cannot fail cleanly
// on a damaged datafile (a loader that stops partway frees memory twice; an object read past the
// end calls an empty slot of its type table), so the game walks a file this way before handing it
// to Allegro.
DataFileCheck checkDataFile(const std::string& file,
                            std::set<std::string>* damagedObjects = nullptr);

// The type Allegro is handed in place of a damaged picture or sample (see copyLeavingOutDamaged).
constexpr int refusedObjectType = ('R' << 24) | ('F' << 16) | ('S' << 8) | 'D';

// Copies a whole datafile, read and written with the packfile password in force, with every
// damaged picture and sample made an empty object of refusedObjectType. False when it cannot.
// Allegro's loader cannot skip an object it fails to read, so a file with damaged content is
// loaded from such a copy.
bool copyLeavingOutDamaged(const std::string& from, const std::string& to);
