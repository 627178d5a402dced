#include "media/module_object.hpp"

#include "core/log_channel.hpp"
#include "media/data_file.hpp"

#include <aldumb.h>
#include <allegro.h>

#include <vector>

namespace {

void* loadModule(PACKFILE* file, long size) {
    // DUMB seeks about a packfile with offsets taken from the module, which Allegro does
    // not check: it reads its own copy of the object instead.
    std::vector<char> bytes(std::size_t(size > 0 ? size : 0));
    DUH* module = nullptr;
    if (size > 0 && pack_fread(bytes.data(), size, file) == size)
        module = readModule(bytes.data(), size);
    if (module)
        return module;
    // A null here would make Allegro free the objects already read twice.
    errorLog << "Warning, a module in the datafile is damaged and was left out.\n";
    return refusedObject();
}

void destroyModule(void* module) {
    if (module && module != refusedObject())
        unload_duh(static_cast<DUH*>(module));
}

} // namespace

void registerModuleObjects() {
    dumb_register_packfiles();
    register_datafile_object(DUMB_DAT_IT, loadModule, destroyModule);
}

DUH* readModule(const char* bytes, long size) {
    // DUMB divides by the song's first speed and tempo as the header gives them.
    constexpr long speedAt = 50, tempoAt = 51;
    if (size <= tempoAt || bytes[speedAt] == 0 || static_cast<unsigned char>(bytes[tempoAt]) < 32)
        return nullptr;
    DUMBFILE* file = dumbfile_open_memory(bytes, size);
    if (!file)
        return nullptr;
    // Without the run through the whole song to measure it, which a damaged module can make
    // endless; the music always starts from the beginning and never asks for the length.
    DUH* module = dumb_read_it_quick(file);
    dumbfile_close(file);
    return module;
}
