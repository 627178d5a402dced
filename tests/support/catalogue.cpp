/*
 * Parses catalogue text into entries and checks each one against a loaded datafile, giving one
 * result per entry plus lists of bad lines and stray objects. checkCatalogue drives the work:
 * parseCatalogue builds the entries and soundEffects reads the numbered sfx folder. A fresh
 * Checker per entry then writes ok, pending or problem into that entry's result. Last,
 * collectLeaves and covers find the objects that no entry accounts for. Every name comparison in
 * covers ignores case.
 */
#include "support/catalogue.hpp"

#include <allegro.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>
#include <sstream>

namespace {

std::string lower(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool allDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
}

// Unpacks the four-character type id starting from its most significant byte, so the id built from
// 'I','T',' ',' ' reads back as "IT  ".
std::string typeOf(const DATAFILE* object) {
    const int type = object->type;
    return {char(type >> 24 & 0xFF), char(type >> 16 & 0xFF), char(type >> 8 & 0xFF),
            char(type & 0xFF)};
}

std::string property(const DATAFILE* object, const char* key) {
    const char* value = get_datafile_property(object, DAT_ID(key[0], key[1], key[2], key[3]));
    return value ? value : "";
}

const DATAFILE* find(const DATAFILE* datafile, const std::string& name) {
    return find_datafile_object(datafile, name.c_str());
}

// Splits a line into words; double quotes group blanks into one word; "#" outside quotes
// ends the line.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> result;
    std::string word;
    bool inWord = false, quoted = false;
    for (char c : line) {
        if (quoted) {
            if (c == '"')
                quoted = false;
            else
                word += c;
        } else if (c == '"') {
            // Setting inWord here means an empty pair of quotes still yields an empty word, and
            // text such as "a b"c becomes the single word "a bc".
            quoted = inWord = true;
        } else if (c == '#') {
            // A "#" inside quotes never reaches this branch, so it stays part of the word.
            break;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            if (inWord)
                result.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        result.push_back(word);
    return result;
}

struct Checker {
    const DATAFILE* datafile;
    CatalogueResult* result;

    // The first problem replaces any earlier message, and later problems are appended after "; ",
    // so one result can carry every fault of its entry.
    void problem(const std::string& message) {
        if (result->status != CatalogueStatus::problem)
            result->message.clear();
        else
            result->message += "; ";
        result->status = CatalogueStatus::problem;
        result->message += message;
    }
    void pending() {
        result->status = CatalogueStatus::pending;
        result->message = "not made yet";
    }

    // Objects of a folder named by digits beyond the last frame read: never shown.
    void checkGap(const std::string& folderName, std::size_t count, const char* what) {
        // The game reads frames 0, 1, ... up to the first missing number, so a digit-named object
        // at or beyond count is unreachable. For example, a folder holding 0, 1 and 3 gives count
        // 2, and "3" is reported. Names that are not all digits are ignored, and a missing or
        // non-folder object is passed over silently.
        const DATAFILE* folder = find(datafile, folderName);
        if (!folder || folder->type != DAT_FILE)
            return;
        for (const DATAFILE* o = static_cast<const DATAFILE*>(folder->dat); o->type != DAT_END;
             ++o) {
            const std::string name = property(o, "NAME");
            if (allDigits(name) && std::strtoul(name.c_str(), nullptr, 10) >= count)
                problem(std::string(what) + " " + name + " comes after a gap and is never read");
        }
    }

    void animation(const CatalogueEntry& entry) {
        // Frame names are appended directly to the entry name ("walk/" + "0"), so a name without
        // the trailing slash could never find its frames.
        if (entry.name.empty() || entry.name.back() != '/')
            return problem("an animation folder's name ends in \"/\"");
        std::vector<const DATAFILE*> frames;
        while (const DATAFILE* frame = find(datafile, entry.name + std::to_string(frames.size())))
            frames.push_back(frame);
        // A missing frame 0 means the animation has not been made yet, not that it is wrong.
        if (frames.empty())
            return pending();
        const auto attribute = [&](const char* key) {
            const auto found = entry.attributes.find(key);
            return found == entry.attributes.end() ? std::string() : found->second;
        };
        const std::string count = attribute("frames"), time = attribute("time"),
                          size = attribute("size");
        const std::size_t n = frames.size();
        // The "frames" attribute has three forms. "div48" needs the frame count to divide 48 (6
        // passes, 5 fails). "N+" needs at least N, because strtoul stops at the "+". A plain N
        // needs exactly N. With no attribute, the count is not checked.
        if (count == "div48" ? 48 % n != 0
            : !count.empty() && count.back() == '+'
                ? n < std::strtoul(count.c_str(), nullptr, 10)
                : !count.empty() && n != std::strtoul(count.c_str(), nullptr, 10))
            problem(std::to_string(n) + " frames, expected " + count);
        for (std::size_t i = 0; i < n; ++i) {
            const std::string frame = "frame " + std::to_string(i);
            if (frames[i]->type != DAT_BITMAP) {
                problem(frame + " is " + typeOf(frames[i]) + ", not a picture");
                continue;
            }
            const BITMAP* picture = static_cast<const BITMAP*>(frames[i]->dat);
            const std::string wh = std::to_string(picture->w) + "x" + std::to_string(picture->h);
            if (!size.empty() && wh != size)
                problem(frame + " is " + wh + ", expected " + size);
            // An object without a TIME property reads as 0 here. A time of "+" then requires a
            // positive value, and a number requires that exact value.
            const int ms = std::atoi(property(frames[i], "TIME").c_str());
            if (time == "+" ? ms <= 0 : !time.empty() && ms != std::atoi(time.c_str()))
                problem(frame + " has TIME " + std::to_string(ms) + ", expected " + time);
        }
        // Dropping the trailing slash names the folder itself, so "walk/" becomes "walk".
        checkGap(entry.name.substr(0, entry.name.size() - 1), n, "frame");
    }

    void font(const CatalogueEntry& entry) {
        const DATAFILE* folder = find(datafile, entry.name);
        if (!folder)
            return pending();
        if (folder->type != DAT_FILE)
            return problem("is " + typeOf(folder) + ", not a folder of glyphs");
        std::set<long> codes;
        std::set<int> heights;
        for (const DATAFILE* o = static_cast<const DATAFILE*>(folder->dat); o->type != DAT_END;
             ++o) {
            const std::string name = property(o, "NAME");
            char* end = nullptr;
            const long code = std::strtol(name.c_str(), &end, 10);
            // *end is nonzero when the name has anything after its digits. A code of 0 catches
            // both an empty name and "0".
            if (o->type != DAT_BITMAP || code == 0 || *end)
                problem("glyph \"" + name + "\" is not a picture named by a character code");
            else {
                heights.insert(static_cast<const BITMAP*>(o->dat)->h);
                codes.insert(code);
            }
        }
        // All glyphs of a font must share one height.
        if (heights.size() > 1)
            problem("glyphs of " + std::to_string(heights.size()) + " heights");
        // "codes" is a comma-separated list of codes or ranges. For example, "32-126,169" requires
        // every code from 32 to 126 and also 169. A range whose last code is below its first
        // requires nothing.
        std::istringstream ranges(entry.attributes.count("codes") ? entry.attributes.at("codes")
                                                                  : "");
        for (std::string range; std::getline(ranges, range, ',');) {
            const long first = std::strtol(range.c_str(), nullptr, 10);
            const std::size_t dash = range.find('-');
            const long last =
                dash == std::string::npos ? first : std::strtol(&range[dash + 1], nullptr, 10);
            for (long code = first; code <= last; ++code)
                if (!codes.count(code))
                    problem("no glyph " + std::to_string(code));
        }
    }

    void text(const CatalogueEntry& entry, bool level) {
        const DATAFILE* object = find(datafile, entry.name);
        if (!object)
            return pending();
        if (object->type != DAT_DATA)
            return problem("is " + typeOf(object) + ", not text");
        const std::string bytes(static_cast<const char*>(object->dat), std::size_t(object->size));
        // A level is text only up to its empty line: its cell records are bytes of any value.
        const std::string text = level ? bytes.substr(0, bytes.find("\n\n")) : bytes;
        // rfind with position 0 tests only for a prefix, so a byte-order mark counts only at the
        // very start.
        if (text.find('\r') != std::string::npos || text.rfind("\xEF\xBB\xBF", 0) == 0)
            problem("holds a carriage return or a byte-order mark");
        // The version check looks at the whole object, not only its text part.
        if (level && bytes.rfind("v", 0) != 0)
            problem("does not start with a level version line");
    }

    void music(const CatalogueEntry& entry) {
        const DATAFILE* object = find(datafile, entry.name);
        if (!object)
            return pending();
        if (typeOf(object) != "IT  ")
            problem("is " + typeOf(object) + ", not an Impulse Tracker module (\"IT  \")");
    }
};

// The sound effects as the game reads them: "sfx/0", "sfx/1", ... up to the first gap.
std::map<std::string, const DATAFILE*> soundEffects(const DATAFILE* datafile,
                                                    std::vector<std::string>& errors) {
    // Effects are keyed by their SOND property, so two effects with the same SOND keep only the
    // later one. The loop stops at the first missing number, the same way frames are read.
    std::map<std::string, const DATAFILE*> sounds;
    std::size_t count = 0;
    for (;; ++count) {
        const DATAFILE* sound = find(datafile, "sfx/" + std::to_string(count));
        if (!sound)
            break;
        if (sound->type != DAT_SAMPLE)
            errors.push_back("sfx/" + std::to_string(count) + " is not a sample");
        sounds[property(sound, "SOND")] = sound;
    }
    CatalogueResult gap;
    // This reuses Checker's gap test with a throwaway result and turns any problem it finds into a
    // parse-level error.
    Checker{datafile, &gap}.checkGap("sfx", count, "sound effect");
    if (gap.status == CatalogueStatus::problem)
        errors.push_back(gap.message);
    return sounds;
}

// Folders are descended into but never listed themselves, matching BuiltDatafile::walk.
void collectLeaves(const DATAFILE* folder, const std::string& prefix,
                   std::vector<std::pair<std::string, const DATAFILE*>>& leaves) {
    for (const DATAFILE* o = folder; o->type != DAT_END; ++o) {
        const std::string name = prefix + property(o, "NAME");
        if (o->type == DAT_FILE)
            collectLeaves(static_cast<const DATAFILE*>(o->dat), name + "/", leaves);
        else
            leaves.emplace_back(name, o);
    }
}

// What the game looks for under a name: frame 0 of a folder, or the object itself.
std::string absentProbe(const std::string& name) {
    // For example, "foo/" is probed as "foo/0", and "foo" is probed as itself.
    return !name.empty() && name.back() == '/' ? name + "0" : name;
}

bool covers(const CatalogueEntry& entry, const std::string& path, const DATAFILE* object) {
    const std::string name = lower(entry.name), full = lower(path);
    // "walk/" covers "walk/12" but not "walk/x", "walk/1/2" or "walk/" itself, since the remainder
    // must be digits and not empty.
    if (entry.kind == "anim")
        return full.rfind(name, 0) == 0 && allDigits(full.substr(name.size()));
    if (entry.kind == "font")
        return full.rfind(name + "/", 0) == 0 &&
               full.find('/', name.size() + 1) == std::string::npos;
    if (entry.kind == "sound")
        return full.rfind("sfx/", 0) == 0 && property(object, "SOND") == entry.name;
    // "absent" entries cover nothing, and every other kind covers exactly its own path.
    return entry.kind != "absent" && full == name;
}

} // namespace

// Each message reads: line N "name": message. Results appear in catalogue order.
std::vector<std::string> CatalogueReport::messages(CatalogueStatus status) const {
    std::vector<std::string> list;
    for (const CatalogueResult& result : results)
        if (result.status == status)
            list.push_back("line " + std::to_string(result.line) + " \"" + result.name +
                           "\": " + result.message);
    return list;
}

std::vector<CatalogueEntry> parseCatalogue(const std::string& text,
                                           std::vector<std::string>& errors) {
    static const std::set<std::string> kinds = {"anim",     "font",  "sound", "music", "page",
                                                "levelset", "level", "text",  "absent"};
    std::vector<CatalogueEntry> entries;
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        const std::vector<std::string> fields = words(line);
        // Lines that are blank or only a comment add no entry, but number still counts them, so
        // reported line numbers match the text.
        if (fields.empty())
            continue;
        CatalogueEntry entry;
        entry.line = number;
        entry.kind = fields[0];
        // An unknown kind or a missing name drops the whole line. A malformed KEY=VALUE only
        // reports an error and keeps the entry.
        if (!kinds.count(entry.kind) || fields.size() < 2) {
            errors.push_back("line " + std::to_string(number) + ": expected KIND \"NAME\", got \"" +
                             line + "\"");
            continue;
        }
        entry.name = fields[1];
        for (std::size_t i = 2; i < fields.size(); ++i) {
            const std::size_t equals = fields[i].find('=');
            if (equals == std::string::npos)
                errors.push_back("line " + std::to_string(number) + ": \"" + fields[i] +
                                 "\" is not KEY=VALUE");
            else
                entry.attributes[fields[i].substr(0, equals)] = fields[i].substr(equals + 1);
        }
        entries.push_back(entry);
    }
    return entries;
}

CatalogueReport checkCatalogue(const std::string& text, const DATAFILE* datafile) {
    CatalogueReport report;
    const std::vector<CatalogueEntry> entries = parseCatalogue(text, report.errors);
    // Sound effects are read once, so each sound entry needs only one map lookup. A sound that is
    // found stays ok without any further check.
    const auto sounds = soundEffects(datafile, report.errors);
    for (const CatalogueEntry& entry : entries) {
        CatalogueResult result;
        result.line = entry.line;
        result.name = entry.name;
        Checker check{datafile, &result};
        if (entry.kind == "anim")
            check.animation(entry);
        else if (entry.kind == "font")
            check.font(entry);
        else if (entry.kind == "sound" && !sounds.count(entry.name))
            check.pending();
        else if (entry.kind == "music")
            check.music(entry);
        else if (entry.kind == "page" || entry.kind == "levelset" || entry.kind == "text")
            check.text(entry, false);
        else if (entry.kind == "level")
            check.text(entry, true);
        else if (entry.kind == "absent" && find(datafile, absentProbe(entry.name)))
            check.problem("must not exist: the game relies on finding nothing");
        report.results.push_back(result);
    }

    std::vector<std::pair<std::string, const DATAFILE*>> leaves;
    collectLeaves(datafile, "", leaves);
    for (const auto& leaf : leaves) {
        const bool covered = std::any_of(entries.begin(), entries.end(), [&](const auto& entry) {
            return covers(entry, leaf.first, leaf.second);
        });
        if (!covered)
            report.strays.push_back(leaf.first);
    }
    return report;
}
