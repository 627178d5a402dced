// A walk through an Allegro datafile that tells whether Allegro can load it safely.
#pragma once

#include <set>
#include <string>
#include <string_view>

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

// The type Allegro is handed in place of a damaged picture or sample: its loader cannot skip an
// object it fails to read, so the plain copy a file decodes to holds such an empty object
// instead (see DecodedDataFile).
constexpr int refusedObjectType = ('R' << 24) | ('F' << 16) | ('S' << 8) | 'D';

// The type of a 32-bit picture whose bytes are kept beside the plain copy (see DecodedDataFile).
constexpr int referencedPictureType = ('Q' << 24) | ('B' << 16) | ('M' << 8) | 'P';

// What a datafile's stored bytes decode to. When check is whole, plain is the same datafile
// with nothing packed or encrypted, its damaged pictures and samples made empty objects of
// refusedObjectType and named in damagedObjects: Allegro reads it without unpacking anything.
// What the digest stored in front of an appended datafile says of the bytes behind it.
enum class StoredDigest {
    notKept, // a datafile on its own: nothing stores a digest of it
    missing, // appended without one
    differs, // the bytes changed since they were appended
    matches,
};

struct DecodedDataFile {
    DataFileCheck check = DataFileCheck::unreadable;
    StoredDigest digest = StoredDigest::notKept;
    std::string plain;
    std::set<std::string> damagedObjects;
    // The 32-bit pictures' bytes, as a datafile stores them: plain holds each as an object of
    // referencedPictureType whose content is its offset here and its size (big-endian longs),
    // so that Allegro need not read them byte by byte.
    std::string pictures;
};

// Decodes a datafile's bytes, from its magic number on, as Allegro reads it with that packfile
// password (empty for none) in force, but without the packfile layer or its global password:
// each byte is unpacked once, and the structure is checked as checkDataFile does on the way.
DecodedDataFile decodeDataFile(std::string stored, std::string_view password);

// Makes a plain datafile of what the packfile layer reads from a datafile after its own magic
// number (decrypted and, when packed whole, unpacked), beginning with the datafile's magic.
DecodedDataFile decodeUnpackedDataFile(std::string_view body);

// The datafile appended to a program file, read as Allegro reads "#" with that password, and
// decoded as decodeDataFile does. Unreadable when the program carries none. The bytes are
// checked on the way against the digest the build stores just in front of them.
DecodedDataFile decodeAppendedDataFile(const std::string& program, std::string_view password);
