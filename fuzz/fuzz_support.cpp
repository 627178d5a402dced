/*
 * Each helper sets up once per process what the fuzz targets share. The scratch folder is made on
 * first call and removed at exit, and input bytes are written either plainly or through Allegro's
 * packfile layer. installAllegroQuietly silences the logs first, then starts Allegro with no
 * system driver and registers the module objects.
 */
#include "fuzz_support.hpp"

#include "core/log_channel.hpp"
#include "media/module_object.hpp"

#include <allegro.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

const std::string& scratchFolder() {
    static const std::string folder = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/quorbel-fuzz-XXXXXX";
        // mkdtemp fills in the "XXXXXX" of the pattern in place, so pattern names the made folder
        // afterwards; an empty TMPDIR falls back to "/tmp".
        if (!mkdtemp(pattern.data()))
            std::abort();
        static std::string made = pattern;
        // The lambda captures nothing, so atexit can take it, and it reaches the path through the
        // static copy.
        std::atexit([] { std::filesystem::remove_all(made); });
        return pattern + "/";
    }();
    return folder;
}

void writeBytes(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

void writePackfile(const std::string& path, const std::uint8_t* data, std::size_t size,
                   const char* mode, const char* password) {
    packfile_password(password);
    if (PACKFILE* file = pack_fopen(path.c_str(), mode)) {
        pack_fwrite(data, long(size), file);
        pack_fclose(file);
    }
    // The password is set back to none so later packfile opens elsewhere read without it.
    packfile_password(nullptr);
}

void installAllegroQuietly() {
    static const bool started = [] {
        quietLogs();
        if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
            std::abort();
        set_color_conversion(COLORCONV_NONE);
        registerModuleObjects();
        return true;
    }();
    static_cast<void>(started);
}

void quietLogs() {
    // A line per input would cost more than the reading it reports.
    static const bool quiet = [] {
        // Only a value whose first character is '1' keeps the console streams.
        if (const char* keep = std::getenv("FUZZ_LOGS"); keep && *keep == '1')
            return false;
        gameLog.removeStream(&std::cout);
        errorLog.removeStream(&std::cerr);
        return true;
    }();
    static_cast<void>(quiet);
}
