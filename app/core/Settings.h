// The settings file "Vorbix.ini" in the program's directory: one value read
// or written, and the whole load into the program's state and the library.
#pragma once

#include <cstddef>

#include "AppPlatform.h"
#include "AppState.h"

namespace vorbix {

constexpr char kSettingsFileName[] = "Vorbix.ini";
constexpr char kSettingsSection[] = "Settings";
constexpr char kScanCodeSection[] = "ScanCode";
// The keys of section Settings, read by the load and written by the
// settings dialog's OK: a target's keys end in its number 1..3.
constexpr char kCaptionKeyStem[] = "VirtualPC_WindowCaption";
constexpr char kCompareKeyStem[] = "ForwardCompareMode";
constexpr char kPravikonSupportKey[] = "PravikonSupport";
constexpr char kKeyDefineListKey[] = "KeyDefineList";
constexpr char kKeybordTraceKey[] = "KeybordTrace";
constexpr std::size_t kTargetKeyBytes = 32;

// stem followed by the target's number, into key.
void TargetKey(const char* stem, int number, char (&key)[kTargetKeyBytes]);

// programDirectory + "\\" + "Vorbix.ini" into out (NUL terminated, cut to
// fit). Every access forms it anew.
void SettingsPath(const char* programDirectory, char* out, std::size_t size);

// One value of the settings file into buffer (size bytes, at least 1), "" as
// the default. The buffer is NUL terminated whatever the source returns.
void ReadSetting(ProfileSource& profile, const char* programDirectory, const char* section, const char* key,
                 char* buffer, std::size_t size);

// One value into the settings file. false when it was not written, so that
// the caller can tell the user rather than lose the change unseen.
bool WriteSetting(ProfileSource& profile, const char* programDirectory, const char* section, const char* key,
                  const char* text);

// A setting is on only when its value is exactly "on".
bool isOnValue(const char* value);

// True when text is valid UTF-8 and holds at least one character outside
// ASCII: a file saved as UTF-8 rather than in code page 932. Text in code
// page 932 with Japanese characters is almost never valid UTF-8.
bool looksLikeUtf8(const char* text);

// Reads the whole file into state (captions, comparison modes, the three
// flags, the key table), hands the trace and Pravikon flags and the key table
// to the library, and logs what it read. Takes state.settingsLock for the
// whole load. Never touches savedMode or hookedWindow. A file saved as UTF-8
// (with a byte order mark, or with values that read as UTF-8) is read as it
// is, and one more line at the end of the load names the file and the
// encoding to save it in. findings, when given, gets what the user must be
// told of: a file that is missing or empty, one saved as UTF-8, how many
// key definition warnings the load logged.
void LoadSettings(AppState& state, ProfileSource& profile, HookLibrary& library, LoadFindings* findings = nullptr);

}  // namespace vorbix
