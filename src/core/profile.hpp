// The signed-in player. Stub until the profile store lands.
#pragma once

#include <string>

class Profile {
public:
    bool save(const std::string& path);
    std::string path;
};

extern Profile* currentProfile;
extern std::string profilesFolder;
