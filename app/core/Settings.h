// The settings file "Vorbix.ini" in the program's directory: one value read
// or written, the values of section Settings read into a Settings value, and
// the whole load into the program's state and the library.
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

// What the system's reader takes off either end of a value: blanks and tabs,
// and in Wine's reader the other white-space characters too; and the quotes
// of one enclosing pair.
inline bool isReaderBlank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool isReaderQuote(char c) { return c == '"' || c == '\''; }

// The text to hand to WriteSetting so that ReadSetting gives text back
// exactly. The system's reader drops leading and trailing blanks and one pair
// of enclosing quotes ("..." or '...'): such a value is written enclosed in
// double quotes, which the reader then takes off again; any other value is
// written as it is. out gets the text and a NUL: size strlen(text) + 3 holds
// every case (a longer text is cut).
void valueAsWritten(const char* text, char* out, std::size_t size);

// The values of section "Settings" into value: the three captions (their
// first 255 bytes), the comparisons and the three flags. Reads nothing else,
// logs nothing, and leaves value.keyTable alone. utf8Seen is set when a value
// reads as UTF-8 text (see looksLikeUtf8) and left alone otherwise.
void readSettingsSection(ProfileSource& profile, const char* programDirectory, Settings& value, bool& utf8Seen);

// The whole load: the values of section Settings (readSettingsSection), their
// log lines with the trace and Pravikon flags handed to the library, the key
// table built by BuildScanMap (which logs its listing as it reads) and handed
// to the library. A file saved as UTF-8 (with a byte order mark, or with
// values that read as UTF-8) is read as it is, and one more line at the end
// of the load names the file and the encoding to save it in. Then the value
// replaces the state's whole (AppState::storeSettings), and the captions,
// comparisons and Pravikon flag are copied where the watch pass reads them.
// A file that is there but cannot be read (held by another program, access
// denied) gets a line naming the system's reason; one that was read but
// defines no key gets a line naming section [ScanCode].
// Never touches savedMode or hookedWindow. findings, when given, gets what
// the user must be told of: a file that is missing or empty, one that could
// not be read and why, one without key definitions, one saved as UTF-8, how
// many key definition warnings the load logged.
void LoadSettings(AppState& state, ProfileSource& profile, HookLibrary& library, LoadFindings* findings = nullptr);

}  // namespace vorbix
