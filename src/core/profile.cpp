#include "core/profile.hpp"

Profile* currentProfile = nullptr;
std::string profilesFolder = "profiles/";

// Stub until the profile store lands.
bool Profile::save(const std::string&) { return true; }
