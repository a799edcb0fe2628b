#include "Settings.h"

#include <cstdio>
#include <cstring>

#include "KeyLine.h"
#include "Modes.h"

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

const char* onOff(std::uint8_t flag) { return isOn(flag) ? "ON" : "OFF"; }

std::uint8_t readFlag(ProfileSource& profile, const char* directory, const char* key, bool& utf8Seen) {
    char value[kFlagValueBytes];
    ReadSetting(profile, directory, kSettingsSection, key, value, sizeof value);
    if (looksLikeUtf8(value)) utf8Seen = true;
    return isOnValue(value) ? 1 : 0;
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

void LoadSettings(AppState& state, ProfileSource& profile, HookLibrary& library, LoadFindings* findings) {
    std::lock_guard<std::mutex> guard(state.settingsLock);
    const char* directory = state.programDirectory;
    char path[kSettingsPathBytes];
    char line[kLoadLineBytes];
    char key[kTargetKeyBytes];
    bool utf8Seen = false;

    SettingsPath(directory, path, sizeof path);
    std::snprintf(line, sizeof line, "%s%s", "INI File name = ", path);
    library.logLine(line);

    TargetWindowTable& targets = state.targets;
    for (int n = 1; n <= kTargetCount; ++n) {
        char* caption = targets.caption[n - 1];
        std::memset(caption, 0, kCaptionBytes);
        TargetKey(kCaptionKeyStem, n, key);
        ReadSetting(profile, directory, kSettingsSection, key, caption, kCaptionBytes);
        if (looksLikeUtf8(caption)) utf8Seen = true;

        char compare[kCompareValueBytes];
        TargetKey(kCompareKeyStem, n, key);
        ReadSetting(profile, directory, kSettingsSection, key, compare, sizeof compare);
        targets.prefixMatch[n - 1] = isOnValue(compare) ? 1 : 0;

        std::snprintf(line, sizeof line, "TARGET GST WINDOW TITLE[%d] = %s%s", n,
                      isOn(targets.prefixMatch[n - 1]) ? kPrefixMarker : kExactMarker, caption);
        library.logLine(line);
    }

    state.KeyDefineList = readFlag(profile, directory, kKeyDefineListKey, utf8Seen);
    std::snprintf(line, sizeof line, "SCANCODE LIST  = %s", onOff(state.KeyDefineList));
    library.logLine(line);

    state.KeybordTrace = readFlag(profile, directory, kKeybordTraceKey, utf8Seen);
    library.keyTrace(isOn(state.KeybordTrace));
    std::snprintf(line, sizeof line, "KEYBOARD TRACE = %s", onOff(state.KeybordTrace));
    library.logLine(line);

    state.PravikonSupport = readFlag(profile, directory, kPravikonSupportKey, utf8Seen);
    library.pravikon(isOn(state.PravikonSupport));
    std::snprintf(line, sizeof line, "Pravikon MODE  = %s", onOff(state.PravikonSupport));
    library.logLine(line);

    const std::size_t keyWarnings =
        BuildScanMap(state.keyTable, state.KeyDefineList, profile, directory, library, &utf8Seen);
    library.setScanMap(state.keyTable);

    // The file is code page 932 text. Windows' reader takes a UTF-8 byte
    // order mark for part of the first line and misses the first section;
    // UTF-8 values are other bytes than the captions and key codes meant.
    // Either way the user would see nothing work: say so, once per load.
    unsigned char start[sizeof kByteOrderMark] = {};
    const std::size_t startBytes = profile.readStart(path, start, sizeof start);
    const bool marked = startBytes == sizeof start && std::memcmp(start, kByteOrderMark, sizeof start) == 0;
    if (findings != nullptr) {
        // Nothing to read: no target is set, so nothing is ever hooked.
        findings->missing = startBytes == 0;
        findings->utf8 = marked || utf8Seen;
        findings->keyWarnings = static_cast<int>(keyWarnings);
    }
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

}  // namespace vorbix
