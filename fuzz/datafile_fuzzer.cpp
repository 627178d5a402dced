// A datafile as the game reads it: the input is an unpacked datafile (from its "ALL." magic),
// written under the datafile password and loaded whole after the check, every object then
// used as the game uses its kind and its name read as a level and a page, whatever the kind
// it resolves to; and the same bytes as "bg.dat", with objects loaded singly.
#include "build_settings.hpp"
#include "fuzz_support.hpp"
#include "game/board.hpp"
#include "game/level_settings.hpp"
#include "gui/gui.hpp"
#include "media/data_file.hpp"
#include "module_render.hpp"

#include <aldumb.h>
#include <allegro.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int moduleType = DAT_ID('I', 'T', ' ', ' ');
// Written with what was read, so no read is optimised away.
volatile unsigned touched = 0;

void use(DATAFILE* object) {
    if (!object || !object->dat)
        return;
    if (object->type == DAT_BITMAP) {
        BITMAP* picture = static_cast<BITMAP*>(object->dat);
        BITMAP* copy = create_bitmap_ex(bitmap_color_depth(picture), 8, 8);
        if (copy) {
            blit(picture, copy, 0, 0, 0, 0, 8, 8);
            destroy_bitmap(copy);
        }
    } else if (object->type == DAT_SAMPLE) {
        const SAMPLE* sample = static_cast<const SAMPLE*>(object->dat);
        const unsigned long bytes =
            sample->len * (sample->stereo ? 2 : 1) * (sample->bits == 16 ? 2 : 1);
        for (unsigned long i = 0; i < bytes; ++i)
            touched = touched + static_cast<const unsigned char*>(sample->data)[i];
    } else if (object->type == moduleType) {
        renderModule(static_cast<DUH*>(object->dat));
    } else if (object->type == DAT_DATA) {
        // Only plain data is bytes of its stored size; Allegro's other types are structures.
        const std::string text(static_cast<const char*>(object->dat), std::size_t(object->size));
        touched = touched + unsigned(text.find('\n'));
    }
}

// Every object's full name ("folder/child"), folders included, as the game looks them up.
void useAll(DATAFILE* objects, int depth, const std::string& folder,
            std::vector<std::string>& names) {
    for (DATAFILE* object = objects; object && object->type != DAT_END; ++object) {
        const std::string name = folder + objectProperty(object, "NAME");
        names.push_back(name);
        if (object->type == DAT_FILE && depth < 8)
            useAll(static_cast<DATAFILE*>(object->dat), depth + 1, name + "/", names);
        else
            use(object);
    }
}

// The level and page loaders take whatever the name resolves to.
void readAsLevelAndPage(DataFile& file, const std::string& name) {
    LevelSettings header;
    readLevelSettingsFromDataFile(header, name, file);
    touched = touched + unsigned(header.index);
    Circles board;
    board.loadLevelFromDataFile(name, file);
    touched = touched + unsigned(board.colors.size());
    Gui page(name, &file, {});
    touched = touched + unsigned(page.widgets.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    installAllegroQuietly();
    const std::string whole = scratchFolder() + "data.dat";
    writePackfile(whole, data, size, F_WRITE_NOPACK, buildSettings::datafilePassword);
    {
        DataFile file(whole);
        packfile_password(buildSettings::datafilePassword);
        const bool loaded = file.load();
        packfile_password(nullptr);
        if (loaded) {
            std::vector<std::string> names;
            useAll(file.datafile(), 0, "", names);
            for (const std::string& name : names)
                readAsLevelAndPage(file, name);
        }
        file.unloadAll();
    }

    const std::string singles = scratchFolder() + "bg.dat";
    writePackfile(singles, data, size, F_WRITE_NOPACK, nullptr);
    {
        DataFile file(singles);
        for (const char* name : {"single/note", "shared", "single/pic/", "music/level_1"}) {
            std::string lookup = name;
            DATAFILE* object = nullptr;
            if (file.get(lookup, &object))
                use(object);
            readAsLevelAndPage(file, name);
        }
        file.unloadAll();
    }
    return 0;
}
