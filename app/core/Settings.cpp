#include "Settings.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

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

// The values' log lines, with the trace and Pravikon flags handed to the
// library, in the order the log has always shown them.
void logSettings(const Settings& value, const char* path, HookLibrary& library) {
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

// The file's first bytes: whether it is there, whether it could be read,
// and whether it starts with a UTF-8 byte order mark.
struct FileStart {
    std::size_t bytes = 0;   // 0: no file, an empty one, or one that could not be read
    std::uint32_t error = 0;  // the system's code when it is there but could not be read
    bool marked = false;
};

FileStart readFileStart(ProfileSource& profile, const char* path) {
    FileStart start;
    unsigned char first[sizeof kByteOrderMark] = {};
    std::uint32_t error = 0;
    start.bytes = profile.readStart(path, first, sizeof first, error);
    if (error != kFileNotFound && error != kPathNotFound) start.error = error;
    start.marked = start.bytes == sizeof first && std::memcmp(first, kByteOrderMark, sizeof first) == 0;
    return start;
}

// A file that is there but held by another program reads as empty through
// the system's reader: say why, rather than let it pass for a missing one.
void logReadError(ProfileSource& profile, const char* path, std::uint32_t error, LoadFindings* findings,
                  HookLibrary& library) {
    char reason[sizeof LoadFindings{}.readReason];
    profile.errorText(error, reason, sizeof reason);
    char line[kLoadLineBytes];
    std::snprintf(line, sizeof line, "INI FILE READ ERROR: %s cannot be read (error %u%s%s)", path,
                  static_cast<unsigned>(error), reason[0] != 0 ? ": " : "", reason);
    library.logLine(line);
    if (findings != nullptr) {
        findings->readError = error;
        std::memcpy(findings->readReason, reason, sizeof reason);
    }
}

// The file is code page 932 text. Windows' reader takes a UTF-8 byte order
// mark for part of the first line and misses the first section; UTF-8
// values are other bytes than the captions and key codes meant. Either way
// the user would see nothing work: say so, once per load.
void logEncoding(const char* path, bool marked, bool utf8Seen, HookLibrary& library) {
    char line[kLoadLineBytes];
    if (marked) {
        std::snprintf(line, sizeof line,
                      "INI FILE ENCODING ERROR: %s is saved as UTF-8 with a byte order mark;"
                      " save it as Shift_JIS (code page 932) without the mark",
                      path);
        library.logLine(line);
    } else if (utf8Seen) {
        std::snprintf(line, sizeof line,
                      "INI FILE ENCODING ERROR: %s is saved as UTF-8; save it as Shift_JIS (code page 932)", path);
        library.logLine(line);
    }
}

bool anyKeyDefined(const ScanMap& table) {
    for (const ScanMapEntry& entry : table.entries)
        if (entry.defined != 0) return true;
    return false;
}

}  // namespace

void SettingsPath(const char* programDirectory, char* out, std::size_t size) {
    std::snprintf(out, size, "%s\\%s", programDirectory, kSettingsFileName);
}

void TargetKey(const char* stem, int number, char (&key)[kTargetKeyBytes]) {
    std::snprintf(key, sizeof key, "%s%d", stem, number);
}

void ReadSetting(ProfileSource& profile, const char* programDirectory, const char* section, const char* key,
                 char* buffer, std::size_t size) {
    if (size == 0) return;
    char path[kSettingsPathBytes];
    SettingsPath(programDirectory, path, sizeof path);
    const std::size_t copied = profile.read(path, section, key, buffer, size);
    // Whatever the reader did, the value ends inside the buffer.
    buffer[copied < size ? copied : size - 1] = 0;
    buffer[size - 1] = 0;
}

bool WriteSetting(ProfileSource& profile, const char* programDirectory, const char* section, const char* key,
                  const char* text) {
    char path[kSettingsPathBytes];
    SettingsPath(programDirectory, path, sizeof path);
    return profile.write(path, section, key, text);
}

bool isOnValue(const char* value) { return std::strcmp(value, "on") == 0; }

bool looksLikeUtf8(const char* text) {
    bool wide = false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        std::size_t extra;
        std::uint32_t least;  // the smallest code point of that length: shorter forms are invalid
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            least = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            least = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            least = 0x10000;
        } else {
            return false;
        }
        std::uint32_t point = c & (0x3Fu >> extra);
        for (std::size_t i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;  // the NUL ends the loop here too
            point = (point << 6) | (p[i] & 0x3Fu);
        }
        if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
        wide = true;
        p += extra + 1;
    }
    return wide;
}

void valueAsWritten(const char* text, char* out, std::size_t size) {
    if (size == 0) return;
    const std::size_t length = std::strlen(text);
    // A trail byte of code page 932 is 0x40 or above: a last byte that is a
    // blank or a quote is that character, never the half of another.
    const bool enclose = length > 0 && (isReaderBlank(static_cast<unsigned char>(text[0])) ||
                                        isReaderBlank(static_cast<unsigned char>(text[length - 1])) ||
                                        (length >= 2 && isReaderQuote(text[0]) && text[length - 1] == text[0]));
    std::snprintf(out, size, enclose ? "\"%s\"" : "%s", text);
}

void readSettingsSection(ProfileSource& profile, const char* programDirectory, Settings& value, bool& utf8Seen) {
    char key[kTargetKeyBytes];
    for (int n = 1; n <= kTargetCount; ++n) {
        char* caption = value.caption[n - 1];
        std::memset(caption, 0, kCaptionBytes);
        TargetKey(kCaptionKeyStem, n, key);
        // Room for a 255-byte caption in the quotes valueAsWritten puts
        // around it: given less, the reader cuts the value before its closing
        // quote and then keeps both quotes.
        char text[kCaptionBytes + 2];
        ReadSetting(profile, programDirectory, kSettingsSection, key, text, sizeof text);
        std::memcpy(caption, text, strnlen(text, kCaptionBytes - 1));
        if (looksLikeUtf8(caption)) utf8Seen = true;

        char compare[kCompareValueBytes];
        TargetKey(kCompareKeyStem, n, key);
        ReadSetting(profile, programDirectory, kSettingsSection, key, compare, sizeof compare);
        value.prefixMatch[n - 1] = isOnValue(compare);
    }
    value.KeyDefineList = readFlag(profile, programDirectory, kKeyDefineListKey, utf8Seen);
    value.KeybordTrace = readFlag(profile, programDirectory, kKeybordTraceKey, utf8Seen);
    value.PravikonSupport = readFlag(profile, programDirectory, kPravikonSupportKey, utf8Seen);
}

void LoadSettings(AppState& state, ProfileSource& profile, HookLibrary& library, LoadFindings* findings) {
    const char* directory = state.programDirectory;
    char path[kSettingsPathBytes];
    SettingsPath(directory, path, sizeof path);
    bool utf8Seen = false;

    // 62 KB on the loading thread's stack: the load allocates nothing, and
    // the state's value is replaced only once the load is complete.
    Settings value;
    readSettingsSection(profile, directory, value, utf8Seen);
    logSettings(value, path, library);
    // Built here rather than in the read: it logs the listing (and what it
    // finds wrong in a line) as it reads, after the lines above.
    const std::size_t keyWarnings =
        BuildScanMap(value.keyTable, value.KeyDefineList ? 1 : 0, profile, directory, library, &utf8Seen);
    library.setScanMap(value.keyTable);
    const FileStart start = readFileStart(profile, path);
    if (start.error != 0) {
        logReadError(profile, path, start.error, findings, library);
    } else {
        logEncoding(path, start.marked, utf8Seen, library);
    }
    // Every key undefined in a file that was read: its key definitions are
    // under another section name, or there are none.
    const bool noKeys = start.error == 0 && start.bytes != 0 && !anyKeyDefined(value.keyTable);
    if (noKeys) {
        char line[kLoadLineBytes];
        std::snprintf(line, sizeof line,
                      "INI FILE KEY ERROR: %s defines no key: section [ScanCode] is missing, misspelled or empty",
                      path);
        library.logLine(line);
    }
    if (findings != nullptr) {
        // Nothing to read: no target is set, so nothing is ever hooked.
        findings->missing = start.bytes == 0 && start.error == 0;
        findings->noKeys = noKeys;
        findings->utf8 = start.marked || utf8Seen;
        findings->keyWarnings = static_cast<int>(keyWarnings);
    }

    TargetWindowTable& targets = state.targets;
    for (int n = 0; n < kTargetCount; ++n) {
        std::memcpy(targets.caption[n], value.caption[n], kCaptionBytes);
        targets.prefixMatch[n] = value.prefixMatch[n] ? 1 : 0;
    }
    state.PravikonSupport = value.PravikonSupport ? 1 : 0;
    state.storeSettings(value);
}

}  // namespace vorbix
