// The settings value and its load. The load runs one way: readSettings takes
// everything from the file and logs nothing; applySettings logs what was
// read, builds the key table and hands the flags and the table to the
// library; LoadSettings (SettingsLoad.h) then stores the value where the
// program reads it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "KeyTable.h"
#include "ScanMap.h"
#include "SettingsFile.h"

namespace vorbix {

class HookLibrary;
class ProfileSource;

// What one load read from section Settings: the targets' captions and
// comparisons and the three flags. Arrays are indexed by target number - 1.
struct Settings {
    // "" disables the entry.
    char caption[kTargetCount][kCaptionBytes] = {};
    // true: a window text that begins with the caption matches; otherwise it
    // must equal the caption.
    bool prefixMatch[kTargetCount] = {};
    bool KeyDefineList = false;
    bool KeybordTrace = false;
    bool PravikonSupport = false;
};

// What a settings load found that keeps the file from acting as written.
struct LoadFindings {
    bool missing = false;  // no file, or an empty one: no target is set
    // A file that is there but could not be read (held by another program,
    // access denied): the system's error code and its text. Nothing of the
    // file was read.
    std::uint32_t readError = 0;
    char readReason[128] = {};
    bool noKeys = false;   // read, but no key is defined: [ScanCode] missing, misspelled or empty
    bool utf8 = false;     // saved as UTF-8 (with or without the mark)
    int keyWarnings = 0;   // KEY DEFINE WARNING lines the load logged
};

// The file itself: its first bytes, and whether its texts read as UTF-8.
struct SettingsFileFacts {
    std::size_t bytes = 0;     // 0: no file, an empty one, or one that could not be read
    // The system's code and text when it is there but could not be read.
    std::uint32_t readError = 0;
    char readReason[sizeof LoadFindings{}.readReason] = {};
    bool marked = false;       // it starts with a UTF-8 byte order mark
    bool utf8Seen = false;     // a value or key line reads as UTF-8 text (see looksLikeUtf8)
};

// Everything one load takes from the file, nothing of it acted on yet.
// About 130 KB: on the loading thread's stack, which has room for it.
struct SettingsRead {
    char path[kSettingsPathBytes] = {};
    // The captions (their first 255 bytes), the comparisons and the flags.
    Settings values;
    KeyLines keyLines;
    SettingsFileFacts file;
};

// Reads section Settings, the 256 key lines and the section's names, then
// the file's first bytes, in that order. Logs nothing.
SettingsRead readSettings(ProfileSource& profile, const char* programDirectory);

// Section Settings alone, as a load reads it: what the settings dialog shows
// of a file it has just written.
Settings readSettingValues(ProfileSource& profile, const char* programDirectory);

// Whether the reader finds a value for any of the 256 keys "0x000" to
// "0x0ff" of [ScanCode]: false for a file without the section, with an empty
// one, or with its key lines in a section that the reader does not take.
bool definesAnyKeyLine(ProfileSource& profile, const char* programDirectory);

// The key table from the lines read (buildKeyTable) and its log lines: with
// listing on, the two header lines and each defined entry's listing line,
// each key's warnings after its listing line (or in its place), then those
// of the section's names. Returns how many warnings it logged.
std::size_t BuildScanMap(const KeyLines& lines, bool listing, ScanMap& table, HookLibrary& library);

// The load's log lines in the order the log has always shown them: the path,
// the three targets, the three flags (the trace and Pravikon flags handed to
// the library each before its line), then BuildScanMap's, then the table
// handed over (SetScanMap). After that at most one line about the file: why
// a file that is there could not be read, or that it is saved as UTF-8; and
// one when a file that was read defines no key. table gets the key table.
// Returns what the user must be told of.
LoadFindings applySettings(const SettingsRead& read, ScanMap& table, HookLibrary& library);

}  // namespace vorbix
