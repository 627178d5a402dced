#include "core/settings.hpp"

#include <cstdlib>
#include <ctime>

Settings settings;

Settings::Settings() {
    std::srand(unsigned(std::time(nullptr)));
    guid = std::rand() % 32768;
}

// Stub until the settings store lands: nothing is read or written yet.
void Settings::save() {}
void Settings::load() {}
void Settings::applyVolumes() {}
