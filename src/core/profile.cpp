#include "core/profile.hpp"

#include "build_settings.hpp"
#include "core/attribute_list.hpp"
#include "core/field_table.hpp"
#include "core/file_reading.hpp"
#include "core/log_channel.hpp"
#include "core/settings.hpp"
#include "core/text_number.hpp"
#include "platform/file_replace.hpp"
#include "platform/files.hpp"
#include "platform/input.hpp"

#include <sodium.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string_view>

std::unique_ptr<Profile> currentProfile;
std::string profilesFolder = "profiles/";

namespace {
// The record whose password was accepted; compared by address so that a record made current
// any other way is never taken as signed in.
const Profile* signedInProfile = nullptr;
} // namespace

std::unique_ptr<Profile> setCurrentProfile(std::unique_ptr<Profile> profile) {
    if (profile.get() != currentProfile.get())
        signedInProfile = nullptr;
    std::swap(profile, currentProfile);
    return profile;
}

void markSignedIn() {
    signedInProfile = currentProfile.get();
}

bool profileUnlocked() {
    if (!currentProfile)
        return false;
    return !currentProfile->hasPassword() || signedInProfile == currentProfile.get();
}

namespace {

const char signature[] = "kxo2";
// Longest texts a profile file may hold; anything longer is a foreign file.
const std::size_t idDigitsLimit = 20;
const std::size_t textLimit = 256;
// The cost of a login password's hash: quick enough for a sign-in page.
const unsigned long long passwordOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
const std::size_t passwordMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

// The profile files' password, applied as Allegro's packfile layer applies one to a file it
// neither packs nor marks: each byte XORed with the password's, cycling from the file's first.
// Applied here, not through Allegro's password, which is one setting for the whole process that
// any thread may change while a file is open, as the display's end saves beside the main thread.
constexpr std::string_view filePassword = buildSettings::profilePassword;

constexpr bool isAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}
// Allegro keeps one byte for each character of a password: its bytes are the key only in ASCII.
static_assert(!filePassword.empty() && filePassword.size() < 256 && isAscii(filePassword),
              "the profile files' password must be 1 to 255 ASCII characters");

// Scrambles plain bytes, or unscrambles stored ones: the same XOR either way.
std::string scrambled(std::string bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(bytes[i] ^ filePassword[i % filePassword.size()]);
    return bytes;
}

// The unscrambled bytes of a profile file, read in order.
class ProfileFileReader {
public:
    explicit ProfileFileReader(const std::string& stored) : bytes(scrambled(stored)) {}
    // The next byte; EOF past the end.
    int next() { return at < bytes.size() ? static_cast<unsigned char>(bytes[at++]) : EOF; }

private:
    std::string bytes;
    std::size_t at = 0;
};

bool hasSignature(ProfileFileReader& file) {
    for (int i = 0; i < 4; ++i)
        if (file.next() != static_cast<unsigned char>(signature[i]))
            return false;
    return true;
}

// Appends bytes up to a zero byte; false when the file ends first or the text runs past limit.
bool readText(ProfileFileReader& file, std::size_t limit, std::string& text) {
    for (;;) {
        const int c = file.next();
        if (c == EOF)
            return false;
        if (c == 0)
            return true;
        if (text.size() == limit)
            return false;
        text += char(c);
    }
}

void appendLittleEndian(std::string& bytes, std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i)
        bytes += char((value >> (8 * i)) & 0xff);
}

// The ".prefs" file in file order.
const FieldTable<Profile> prefsFields(sharedPreferenceFields(),
                                      {{"idleHelpDelay", &Profile::idleHelpDelay},
                                       {"showQuickHelp", &Profile::showQuickHelp},
                                       {"difficulty", &Profile::difficulty}});

void readPrefs(const std::string& path, Profile& profile) {
    AttributeMap values;
    if (const auto text = readPlayerFile(path, prefsFileLimit)) {
        std::istringstream file(*text);
        readAttributeList(file, values);
    }
    prefsFields.read(profile, values);
}

std::string prefsText(const Profile& profile) {
    std::ostringstream text;
    prefsFields.writeLines(text, profile);
    return text.str();
}

// The profile file's bytes before the password scrambles them.
std::string profileFileBytes(const Profile& profile) {
    std::string bytes(signature, 4);
    const std::string idText = std::to_string(profile.id);
    for (const std::string* text : {&idText, &profile.name, &profile.password})
        bytes.append(text->c_str(), text->size() + 1);
    appendLittleEndian(bytes, profile.spentStars, 4);
    for (const auto& [level, record] : profile.levels) {
        if (level == 0)
            continue;
        appendLittleEndian(bytes, level, 2);
        appendLittleEndian(bytes, std::uint32_t(record.highscore), 4);
        appendLittleEndian(bytes, record.stars, 1);
    }
    return bytes;
}

// Writes the profile file beside path and puts it in place; errno tells why it failed.
bool replaceProfileFile(const std::string& path, const Profile& profile) {
    // A file the reader would refuse must not replace one it accepts.
    if (profile.name.size() > textLimit || profile.password.size() > textLimit) {
        errno = ENAMETOOLONG;
        return false;
    }
    const std::string bytes = scrambled(profileFileBytes(profile));
    platform::FileReplacement file(path);
    return file.isOpen() && file.write(bytes.data(), bytes.size()) && file.commit();
}

bool readyForHashing() {
    if (sodium_init() >= 0)
        return true;
    errorLog << "Warning, unable to start the password library.\n";
    return false;
}

} // namespace

const FieldTable<Profile>& sharedPreferenceFields() {
    // Built on first use: the tables built from it are globals of more than one file.
    static const FieldTable<Profile> fields{
        {"mute", &Profile::mute},
        {"sfxVolume", &Profile::sfxVolume},
        {"musicVolume", &Profile::musicVolume},
        {"fullscreen", &Profile::fullscreen},
        {"particleEffects", &Profile::particleEffects},
        {"swapButtons", &Profile::swapButtons},
        {"hideHelp", &Profile::hideHelp},
    };
    return fields;
}

Profile::Profile() {
    setDefaults();
}

void Profile::setDefaults() {
    mute = settings.mute;
    sfxVolume = settings.sfxVolume;
    musicVolume = settings.musicVolume;
    fullscreen = settings.fullscreen;
    particleEffects = settings.particleEffects;
    swapButtons = platform::mouseButtonsSwapped();
    hideHelp = false;
    idleHelpDelay = 500;
    id = 0;
    spentStars = 0;
    difficulty = 1;
    showQuickHelp = true;
}

bool Profile::load(const std::string& path) {
    setDefaults();
    readPrefs(path + ".prefs", *this);

    // Never a FIFO, nor a file past the limit.
    const std::optional<std::string> stored = readPlayerFile(path, profileFileLimit);
    if (!stored)
        return false;
    ProfileFileReader file(*stored);
    if (!hasSignature(file))
        return false;

    std::string idText;
    if (!readText(file, idDigitsLimit, idText))
        return false;
    // Not a number, or more than 64 bits: the id stays 0.
    static_cast<void>(numberFromText(idText, id));

    name.clear();
    if (!readText(file, textLimit, name))
        return false;
    password.clear();
    if (!readText(file, textLimit, password))
        return false;

    spentStars = 0;
    for (int i = 0; i < 4; ++i) {
        const int c = file.next();
        if (c == EOF)
            return false;
        spentStars |= std::uint32_t(c) << (8 * i);
    }

    // A file cut inside a record keeps that record with its missing bytes as 0.
    levels.clear();
    for (;;) {
        const int low = file.next();
        if (low == EOF)
            break;
        bool ended = false;
        const auto next = [&]() -> std::uint32_t {
            if (ended)
                return 0;
            const int c = file.next();
            ended = c == EOF;
            return ended ? 0 : std::uint32_t(c);
        };
        const std::uint16_t level = std::uint16_t(std::uint32_t(low) | next() << 8);
        std::uint32_t score = 0;
        for (int i = 0; i < 4; ++i)
            score |= next() << (8 * i);
        const std::uint8_t stars = std::uint8_t(next());
        if (level != 0)
            levels[level] = LevelRecord{std::int32_t(score), stars};
        if (ended)
            break;
    }
    return true;
}

bool Profile::save(const std::string& path) {
    const bool prefsWritten = platform::replaceFileContent(path + ".prefs", prefsText(*this));
    const int prefsError = errno;
    if (!prefsWritten)
        errorLog << "Warning, unable to write " << path << ".prefs: " << std::strerror(prefsError)
                 << "\n";

    const bool written = replaceProfileFile(path, *this);
    const int error = written ? prefsError : errno;
    if (!written)
        errorLog << "Warning, unable to write the profile " << path << ": " << std::strerror(error)
                 << "\n";
    if (!settings.disableQuestionaire)
        dump(written ? "Write" : "Writting Failure");
    // The caller reports the failure with errno.
    errno = error;
    return written && prefsWritten;
}

void Profile::applySettings() {
    applyChosenVolumes({mute, sfxVolume, musicVolume});
    if (!settings.disableQuestionaire)
        dump("Load");
}

bool Profile::setPassword(const std::string& offered) {
    if (offered.empty()) {
        password.clear();
        return true;
    }
    char hash[crypto_pwhash_STRBYTES];
    if (!readyForHashing() || crypto_pwhash_str(hash, offered.data(), offered.size(),
                                                passwordOpsLimit, passwordMemLimit) != 0) {
        errorLog << "Warning, unable to set the password of " << name << ".\n";
        return false;
    }
    password = hash;
    return true;
}

bool Profile::checkPassword(const std::string& offered) const {
    if (password.empty())
        return true;
    // The verifier may read a whole hash buffer; a stored text that long is no hash anyway.
    char hash[crypto_pwhash_STRBYTES] = {};
    if (password.size() >= sizeof hash || !readyForHashing())
        return false;
    std::memcpy(hash, password.data(), password.size());
    // Only hashes made as setPassword makes them: a foreign file could ask for gigabytes
    // of memory or hours of work before the check answers.
    return crypto_pwhash_str_needs_rehash(hash, passwordOpsLimit, passwordMemLimit) == 0 &&
           crypto_pwhash_str_verify(hash, offered.data(), offered.size()) == 0;
}

bool profileFileHasSignature(const std::string& path) {
    if (!isReadableFile(path))
        return false;
    // The very file checked, and only its head: it may be of any size.
    platform::HeldFile held;
    if (!held.open(path, std::numeric_limits<std::size_t>::max()))
        return false;
    std::ifstream stored(held.path(), std::ios::binary);
    std::string head(4, '\0');
    if (!stored.read(head.data(), std::streamsize(head.size())))
        return false;
    ProfileFileReader file(head);
    return hasSignature(file);
}

std::optional<std::string> profileFilePath(const std::string& name) {
    if (name.empty() || name.front() == '.')
        return std::nullopt;
    std::string fileName = name;
    for (char& c : fileName) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f)
            return std::nullopt;
        if (c == ' ')
            c = '_';
    }
    return profilesFolder + fileName;
}
