/*
 * Loads a datafile once and flattens its folder tree into a list of objects in datafile order,
 * plus an index by lowercased path. The constructor loads the file and walks it, and ofType and
 * find then only read those two results. game() keeps a single instance for the whole process.
 */
#include "support/built_datafile.hpp"

#include "build_settings.hpp"

#include <allegro.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string datafileProperty(const DATAFILE* object, const char* id) {
    const char* value =
        get_datafile_property(const_cast<DATAFILE*>(object), DAT_ID(id[0], id[1], id[2], id[3]));
    return value ? value : "";
}

const BuiltDatafile& BuiltDatafile::game() {
    static const BuiltDatafile built(QUORBEL_DATAFILE);
    return built;
}

BuiltDatafile::BuiltDatafile(const char* file) {
    // Allegro must be installed before a datafile can load, and a SYSTEM_NONE system is enough for
    // memory objects.
    if (!system_driver)
        install_allegro(SYSTEM_NONE, &errno, atexit);
    // With no colour conversion, bitmaps keep the depth they were stored with.
    set_color_conversion(COLORCONV_NONE);
    packfile_password(buildSettings::datafilePassword);
    root = load_datafile(file);
    // The password is set only around this one load, so packfiles opened later are not read with
    // it.
    packfile_password(nullptr);
    if (root)
        walk(root, "");
}

void BuiltDatafile::walk(DATAFILE* folder, const std::string& prefix) {
    // Folders are not recorded themselves: their contents are recorded under "folder/", so object
    // "0" inside "walk" becomes "walk/0".
    for (DATAFILE* entry = folder; entry->type != DAT_END; ++entry) {
        const std::string path = prefix + datafileProperty(entry, "NAME");
        if (entry->type == DAT_FILE) {
            walk(static_cast<DATAFILE*>(entry->dat), path + "/");
            continue;
        }
        objects.push_back({path, entry});
        // If two paths differ only in case, the later one replaces the earlier in the index.
        byLowerPath[lowerCase(path)] = entry;
    }
}

std::vector<BuiltDatafile::Object> BuiltDatafile::ofType(int type) const {
    std::vector<Object> found;
    for (const Object& object : objects)
        if (object.object->type == type)
            found.push_back(object);
    return found;
}

const DATAFILE* BuiltDatafile::find(const std::string& path) const {
    const auto found = byLowerPath.find(lowerCase(path));
    return found == byLowerPath.end() ? nullptr : found->second;
}
