#include "media/data_file.hpp"

#include "core/log_channel.hpp"
#include "media/bitmap.hpp"

#include <allegro.h>

#include <cctype>

DataFile gameData("data.dat");

namespace {

// Textures cached by a picture must not outlive it: a later picture at the same address
// would find them.
void forgetPictures(DATAFILE* objects) {
    for (DATAFILE* object = objects; object && object->type != DAT_END; ++object) {
        if (object->type == DAT_FILE)
            forgetPictures(static_cast<DATAFILE*>(object->dat));
        else if (object->type == DAT_BITMAP)
            forgetTextureSource(static_cast<BITMAP*>(object->dat));
    }
}

} // namespace

DataFile::DataFile(const std::string& fileName) : fileName_(fileName) {}

bool DataFile::load() {
    gameLog << "Loading datafile(" << fileName_ << ")!!!!\n";
    whole = load_datafile(fileName_.c_str());
    gameLog << "DONE WITH THAT SHIT!!!.1!!\n";
    return whole != nullptr;
}

void* DataFile::find(const std::string& name, DATAFILE** object) const {
    if (!whole)
        return nullptr;
    DATAFILE* found = find_datafile_object(whole, name.c_str());
    if (!found)
        return nullptr;
    if (object)
        *object = found;
    return found->dat;
}

void* DataFile::get(std::string& name, DATAFILE** object) {
    if (object)
        *object = nullptr;
    if (void* dat = find(name, object))
        return dat;

    for (char& character : name)
        character = char(std::tolower(static_cast<unsigned char>(character)));
    for (const auto& [dat, entry] : singles) {
        if (entry.second == name) {
            if (object)
                *object = entry.first;
            return dat;
        }
    }

    DATAFILE* loaded = load_datafile_object(fileName_.c_str(), name.c_str());
    if (!loaded)
        return nullptr;
    singles.emplace(loaded->dat, std::make_pair(loaded, name));
    if (object)
        *object = loaded;
    return loaded->dat;
}

void DataFile::unload(void* dat) {
    const auto entry = singles.find(dat);
    if (entry == singles.end())
        return;
    if (entry->second.first->type == DAT_BITMAP)
        forgetTextureSource(static_cast<BITMAP*>(dat));
    unload_datafile_object(entry->second.first);
    singles.erase(entry);
}

void DataFile::unloadAll() {
    if (whole) {
        forgetPictures(whole);
        unload_datafile(whole);
        whole = nullptr;
    }
    for (auto& [dat, entry] : singles) {
        if (entry.first->type == DAT_BITMAP)
            forgetTextureSource(static_cast<BITMAP*>(dat));
        unload_datafile_object(entry.first);
    }
    singles.clear();
}

std::string objectProperty(const DATAFILE* object, const char* property) {
    if (!object)
        return std::string();
    const char* value =
        get_datafile_property(object, DAT_ID(property[0], property[1], property[2], property[3]));
    return value ? std::string(value) : std::string();
}
