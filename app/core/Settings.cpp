#include "Settings.h"

#include <cstdio>
#include <cstring>

#include "AppPlatform.h"
#include "KeyLine.h"

namespace vorbix {

namespace {

// "[前方一致] " and "[完全一致] " (code page 932): the comparison of a caption.
constexpr char kPrefixMarker[] = "[\x91\x4f\x95\xfb\x88\xea\x92\x76] ";
constexpr char kExactMarker[] = "[\x8a\xae\x91\x53\x88\xea\x92\x76] ";

constexpr std::size_t kFlagValueBytes = 256;
constexpr std::size_t kCompareValueBytes = 12;
// The settings path and a caption with their texts.
constexpr std::size_t kLoadLineBytes = 640;

constexpr unsigned char kByteOrderMark[3] = {0xEF, 0xBB, 0xBF};

const char* onOff(bool flag) { return flag ? "ON" : "OFF"; }

bool readFlag(ProfileSource& profile, const char* directory, const char* key, bool& utf8Seen) {
    char value[kFlagValueBytes];
    ReadSetting(profile, directory, kSettingsSection, key, value, sizeof value);
    if (looksLikeUtf8(value)) utf8Seen = true;
    return isOnValue(value);
}

void readValues(ProfileSource& profile, const char* directory, Settings& value, bool& utf8Seen) {
    char key[kTargetKeyBytes];
    for (int n = 1; n <= kTargetCount; ++n) {
        char* caption = value.caption[n - 1];
        std::memset(caption, 0, kCaptionBytes);
        TargetKey(kCaptionKeyStem, n, key);
        // Room for a 255-byte caption in the quotes valueAsWritten puts
        // around it: given less, the reader cuts the value before its closing
        // quote and then keeps both quotes.
        char text[kCaptionBytes + 2];
        ReadSetting(profile, directory, kSettingsSection, key, text, sizeof text);
        std::memcpy(caption, text, strnlen(text, kCaptionBytes - 1));
        if (looksLikeUtf8(caption)) utf8Seen = true;

        char compare[kCompareValueBytes];
        TargetKey(kCompareKeyStem, n, key);
        ReadSetting(profile, directory, kSettingsSection, key, compare, sizeof compare);
        value.prefixMatch[n - 1] = isOnValue(compare);
    }
    value.KeyDefineList = readFlag(profile, directory, kKeyDefineListKey, utf8Seen);
    value.KeybordTrace = readFlag(profile, directory, kKeybordTraceKey, utf8Seen);
    value.PravikonSupport = readFlag(profile, directory, kPravikonSupportKey, utf8Seen);
}

// The 256 keys "0x000" to "0x0ff" in ascending order, then the section's names.
void readKeyLines(ProfileSource& profile, const char* directory, const char* path, KeyLines& lines, bool& utf8Seen) {
    char key[8];
    for (int s = 0; s <= 0xFF; ++s) {
        std::snprintf(key, sizeof key, "0x%3.3x", static_cast<unsigned>(s));
        char* value = lines.value[s];
        ReadSetting(profile, directory, kScanCodeSection, key, value, kKeyLineBytes);
        if (looksLikeUtf8(value)) utf8Seen = true;
    }
    const std::size_t room = sizeof lines.section - 2;
    std::size_t length = profile.readSection(path, kScanCodeSection, lines.section, sizeof lines.section);
    // Whatever the reader did, the texts end inside the buffer.
    if (length > room) length = room;
    lines.section[length] = lines.section[length + 1] = 0;
    lines.sectionLength = length;
    lines.sectionCut = length == room;
}

// A file that is there but held by another program reads as empty through
// the system's reader: its first bytes tell it apart from a missing one.
void readFileStart(ProfileSource& profile, const char* path, SettingsFileFacts& file) {
    unsigned char first[sizeof kByteOrderMark] = {};
    std::uint32_t error = 0;
    file.bytes = profile.readStart(path, first, sizeof first, error);
    if (error != kFileNotFound && error != kPathNotFound && error != 0) {
        file.readError = error;
        profile.errorText(error, file.readReason, sizeof file.readReason);
    }
    file.marked = file.bytes == sizeof first && std::memcmp(first, kByteOrderMark, sizeof first) == 0;
}

void logValues(const Settings& value, const char* path, HookLibrary& library) {
    char line[kLoadLineBytes];
    std::snprintf(line, sizeof line, "%s%s", "INI File name = ", path);
    library.logLine(line);
    for (int n = 1; n <= kTargetCount; ++n) {
        std::snprintf(line, sizeof line, "TARGET GST WINDOW TITLE[%d] = %s%s", n,
                      value.prefixMatch[n - 1] ? kPrefixMarker : kExactMarker, value.caption[n - 1]);
        library.logLine(line);
    }
    std::snprintf(line, sizeof line, "SCANCODE LIST  = %s", onOff(value.KeyDefineList));
    library.logLine(line);
    library.keyTrace(value.KeybordTrace);
    std::snprintf(line, sizeof line, "KEYBOARD TRACE = %s", onOff(value.KeybordTrace));
    library.logLine(line);
    library.pravikon(value.PravikonSupport);
    std::snprintf(line, sizeof line, "Pravikon MODE  = %s", onOff(value.PravikonSupport));
    library.logLine(line);
}

// The file is code page 932 text. Windows' reader takes a UTF-8 byte order
// mark for part of the first line and misses the first section; UTF-8
// values are other bytes than the captions and key codes meant. Either way
// the user would see nothing work: say so, once per load. A file that could
// not be read says why instead, rather than pass for a missing one.
void logFile(const char* path, const SettingsFileFacts& file, HookLibrary& library) {
    char line[kLoadLineBytes];
    if (file.readError != 0) {
        std::snprintf(line, sizeof line, "INI FILE READ ERROR: %s cannot be read (error %u%s%s)", path,
                      static_cast<unsigned>(file.readError), file.readReason[0] != 0 ? ": " : "", file.readReason);
    } else if (file.marked) {
        std::snprintf(line, sizeof line,
                      "INI FILE ENCODING ERROR: %s is saved as UTF-8 with a byte order mark;"
                      " save it as Shift_JIS (code page 932) without the mark",
                      path);
    } else if (file.utf8Seen) {
        std::snprintf(line, sizeof line,
                      "INI FILE ENCODING ERROR: %s is saved as UTF-8; save it as Shift_JIS (code page 932)", path);
    } else {
        return;
    }
    library.logLine(line);
}

bool anyKeyDefined(const ScanMap& table) {
    for (const ScanMapEntry& entry : table.entries)
        if (entry.defined != 0) return true;
    return false;
}

// The log's side of buildKeyTable: the listing lines in their places, and
// every warning.
class LoggedBuild : public KeyWarnings {
public:
    LoggedBuild(HookLibrary& library, bool listing) : library_(library), listing_(listing) {}
    void add(const char* line) override { library_.logLine(line); }
    void built(int scanCode, const ScanMapEntry& entry) override {
        if (!listing_) return;
        char line[kListingLineBytes];
        listingLine(scanCode, entry, line, sizeof line);
        library_.logLine(line);
    }

private:
    HookLibrary& library_;
    bool listing_;
};

}  // namespace

SettingsRead readSettings(ProfileSource& profile, const char* programDirectory) {
    SettingsRead read;
    SettingsPath(programDirectory, read.path, sizeof read.path);
    readValues(profile, programDirectory, read.values, read.file.utf8Seen);
    readKeyLines(profile, programDirectory, read.path, read.keyLines, read.file.utf8Seen);
    readFileStart(profile, read.path, read.file);
    return read;
}

Settings readSettingValues(ProfileSource& profile, const char* programDirectory) {
    Settings value;
    bool utf8Seen = false;
    readValues(profile, programDirectory, value, utf8Seen);
    return value;
}

bool definesAnyKeyLine(ProfileSource& profile, const char* programDirectory) {
    char key[8];
    char value[2];
    for (int s = 0; s <= 0xFF; ++s) {
        std::snprintf(key, sizeof key, "0x%3.3x", static_cast<unsigned>(s));
        ReadSetting(profile, programDirectory, kScanCodeSection, key, value, sizeof value);
        if (value[0] != 0) return true;
    }
    return false;
}

std::size_t BuildScanMap(const KeyLines& lines, bool listing, ScanMap& table, HookLibrary& library) {
    if (listing) {
        library.logLine(kListingHeader1);
        library.logLine(kListingHeader2);
    }
    LoggedBuild logged(library, listing);
    return buildKeyTable(lines, table, logged);
}

LoadFindings applySettings(const SettingsRead& read, ScanMap& table, HookLibrary& library) {
    logValues(read.values, read.path, library);
    const std::size_t keyWarnings = BuildScanMap(read.keyLines, read.values.KeyDefineList, table, library);
    library.setScanMap(table);
    const SettingsFileFacts& file = read.file;
    logFile(read.path, file, library);

    LoadFindings findings;
    // Nothing to read: no target is set, so nothing is ever hooked.
    findings.missing = file.bytes == 0 && file.readError == 0;
    findings.readError = file.readError;
    std::memcpy(findings.readReason, file.readReason, sizeof findings.readReason);
    // Every key undefined in a file that was read: its key definitions are
    // under another section name, or there are none.
    findings.noKeys = file.readError == 0 && file.bytes != 0 && !anyKeyDefined(table);
    if (findings.noKeys) {
        char line[kLoadLineBytes];
        std::snprintf(line, sizeof line,
                      "INI FILE KEY ERROR: %s defines no key: section [ScanCode] is missing, misspelled or empty",
                      read.path);
        library.logLine(line);
    }
    findings.utf8 = file.marked || file.utf8Seen;
    findings.keyWarnings = static_cast<int>(keyWarnings);
    return findings;
}

}  // namespace vorbix
