// The game's datafile as the build made it, walked once: the content rules read what the
// game will read, not the generators' staging folders.
#pragma once

#include <map>
#include <string>
#include <vector>

struct DATAFILE;

class BuiltDatafile {
public:
    // The game's datafile (QUORBEL_DATAFILE), loaded on first use under a SYSTEM_NONE Allegro
    // and kept for the process.
    static const BuiltDatafile& game();

    struct Object {
        std::string path; // as stored, folders joined with "/"
        const DATAFILE* object;
    };

    // Every object of the type, in the datafile's order.
    std::vector<Object> ofType(int type) const;
    // The object at the path, compared without case as the game looks it up; null if none.
    const DATAFILE* find(const std::string& path) const;
    bool loaded() const { return root != nullptr; }

private:
    explicit BuiltDatafile(const char* file);
    void walk(DATAFILE* folder, const std::string& prefix);

    DATAFILE* root = nullptr;
    std::vector<Object> objects;
    std::map<std::string, const DATAFILE*> byLowerPath;
};

// A property of an object ("" when it has none), e.g. datafileProperty(o, "TIME").
std::string datafileProperty(const DATAFILE* object, const char* id);

std::string lowerCase(std::string text);
