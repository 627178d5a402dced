// A player's profile: identity, login password, preferences, difficulty and level records,
// kept as a password-protected profile file with a ".prefs" text file beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

template <typename Record> class FieldTable;

struct LevelRecord {
    std::int32_t highscore = 0;
    // Bit n-1 set: star n earned (n from 1 to 5). The upper bits are kept as they are.
    std::uint8_t stars = 0;
};

class Profile {
public:
    // Empty name, password and path, no level records, the defaults of setDefaults.
    Profile();

    // Preferences from settings and the desktop, and a fresh identity; leaves the name,
    // password, path and level records alone.
    void setDefaults();

    // Fills the profile from the profile file at path and the ".prefs" file beside it.
    // False, without a message, when the profile file is missing, foreign or cut inside its
    // header; the fields read until then stay. A missing or damaged ".prefs" file only leaves
    // the preferences at their defaults. A FIFO, device or folder in either file's place is
    // never read, nor a file larger than its limit: either is only logged as skipped. Does
    // not set path.
    [[nodiscard]] bool load(const std::string& path);
    // Writes the ".prefs" file, then the profile file, each replacing the old one only once
    // the new one is complete. True when both were written.
    [[nodiscard]] bool save(const std::string& path);
    // Hands the volumes to the sound layer; adds a "Load" feedback record when enabled.
    void applySettings();

    // Sets the login password (kept only as a salted hash); an empty text removes it. False,
    // with a log line, when the hash cannot be made: the old password stays.
    [[nodiscard]] bool setPassword(const std::string& offered);
    // True when the profile has no login password or offered is that password.
    bool checkPassword(const std::string& offered) const;
    bool hasPassword() const { return !password.empty(); }

    // The page variables "profile::...": read as text, set from text. found (when given) is
    // set false for a name that is not one of them.
    std::string getVariable(const std::string& name, bool* found = nullptr) const;
    void setVariable(const std::string& name, const std::string& value, bool* found = nullptr);

    // Totals over the level records; level id 0 is no level and counts nowhere. The score
    // stops at the largest int32 and takes a negative highscore as none.
    std::uint32_t totalStars() const;
    std::int32_t totalScore() const;

    bool hasLevel(std::uint16_t id) const;
    // Star n (1 to 5) of the level; false without a record. Creates no record.
    bool hasStar(int n, std::uint16_t id) const;
    int starCount(std::uint16_t id) const;
    int highscore(std::uint16_t id) const;
    // These create the level's record when it is missing.
    void setStar(int n, std::uint16_t id, bool on);
    void setStars(int count, std::uint16_t id);
    // Stores score when it beats the stored highscore; true when it did.
    bool setHighscore(std::uint16_t id, int score);

    // Appends the profile's feedback record with this label to feedbackText.
    void dump(const std::string& label) const;

    std::string name;
    // The login password's salted hash as text; empty when the profile has none.
    std::string password;
    std::uint64_t id = 0;
    std::uint32_t spentStars = 0;
    std::string path;
    bool mute = false;
    float sfxVolume = 1.0f;
    float musicVolume = 1.0f;
    bool fullscreen = true;
    bool particleEffects = true;
    bool swapButtons = false;
    bool hideHelp = false;
    int idleHelpDelay = 500;
    int difficulty = 1;
    bool showQuickHelp = true;
    std::map<std::uint16_t, LevelRecord> levels;
};

// The largest files the game reads as a player's; anything larger is no file of the game's.
// A ".prefs" file holds ten lines of under 35 bytes each.
constexpr std::size_t prefsFileLimit = 64 * 1024;
// A profile file holds 543 bytes at most before its records (the signature, a 20-digit id, a
// name and a password hash of up to 256 bytes each with their zero bytes, the spent stars),
// then seven bytes for each level won: 1,260 for every level of the three sets, 458,745 for
// every level id a map can carry (1 to 65535).
constexpr std::size_t profileFileLimit = 1024 * 1024;

// The preferences that the ".prefs" file and the page variables both name: mute to hideHelp.
const FieldTable<Profile>& sharedPreferenceFields();

// Whether the file, unscrambled with the profile files' password, begins with the signature.
bool profileFileHasSignature(const std::string& path);

// The text with a backslash before every double quote and every backslash.
std::string escapeQuotes(std::string text);

// The profile file of a player of that name: profilesFolder + the name with every blank made
// "_". Nothing for a name that could reach outside the folder or hide there: an empty name,
// one with "/", "\\" or a control byte, or one that begins with ".".
[[nodiscard]] std::optional<std::string> profileFilePath(const std::string& name);

// The current player, null while there is none. Written only through setCurrentProfile.
extern std::unique_ptr<Profile> currentProfile;

// Makes profile the current player (null: nobody) and hands back the one it replaces. A
// protected profile becomes current locked: the sign-in is forgotten whenever another record
// becomes current, while changes made to the current record in place keep it.
std::unique_ptr<Profile> setCurrentProfile(std::unique_ptr<Profile> profile);
// Records that the current player's login password was offered and accepted.
void markSignedIn();
// Whether the current player may act as themselves: a profile without a login password, or
// one signed in. False when nobody is current.
bool profileUnlocked();
// The folder of the profile files, ending with "/".
extern std::string profilesFolder;
