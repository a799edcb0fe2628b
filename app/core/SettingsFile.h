// The settings file "Vorbix.ini" in the program's directory, as the system's
// reader and writer see it: its section and key names, its path, one value
// read or written, and the reader's rules for what a value holds. Nothing
// here knows what a setting means.
#pragma once

#include <cstddef>
#include <string>

namespace vorbix {

class ProfileSource;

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
constexpr int kTargetCount = 3;
constexpr std::size_t kCaptionBytes = 256;       // 255 bytes and the NUL
constexpr std::size_t kTargetKeyBytes = 32;
constexpr std::size_t kSettingsPathBytes = 272;  // the directory, "\\" and "Vorbix.ini"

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

// [begin, end) without the reader's blanks at either end.
void trimReaderBlanks(const char*& begin, const char*& end);

// The text to hand to WriteSetting so that ReadSetting gives text back
// exactly. The system's reader drops leading and trailing blanks and one pair
// of enclosing quotes ("..." or '...'): such a value is written enclosed in
// double quotes, which the reader then takes off again; any other value is
// written as it is. out gets the text and a NUL: size strlen(text) + 3 holds
// every case (a longer text is cut).
void valueAsWritten(const char* text, char* out, std::size_t size);

// Where the sample's key lines go into a settings file whose [ScanCode]
// defines no key, and the bytes that go there: the body of the sample's
// [ScanCode] (every line after its header, comments too, up to the next
// section), right after the file's first [ScanCode] header (the section the
// reader takes), or, without such a header, a header and the body at the
// end. Every byte of the file stays where it was relative to its
// neighbours. false when the sample has no [ScanCode].
struct KeyLinesInsertion {
    std::size_t offset = 0;
    std::string bytes;
};
bool sampleKeyLinesInsertion(const std::string& file, const std::string& sample, KeyLinesInsertion& out);

}  // namespace vorbix
