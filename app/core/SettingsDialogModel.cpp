#include "SettingsDialogModel.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "Cp932.h"
#include "Settings.h"

namespace vorbix {
namespace {

constexpr const char* kFlagKeys[] = {kPravikonSupportKey, kKeyDefineListKey, kKeybordTraceKey};

const char* keyOf(SettingsFlag flag) { return kFlagKeys[static_cast<int>(flag)]; }

const char* onOff(bool on) { return on ? "on" : "off"; }

bool& shownFlag(Settings& settings, SettingsFlag flag) {
    switch (flag) {
    case SettingsFlag::PravikonSupport: return settings.PravikonSupport;
    case SettingsFlag::KeyDefineList: return settings.KeyDefineList;
    case SettingsFlag::KeybordTrace: break;
    }
    return settings.KeybordTrace;
}

// 設定ファイルに書き込めませんでした。
constexpr char kWriteFailed[] =
    "\x90\xdd\x92\xe8\x83t\x83@\x83" "C\x83\x8b\x82\xc9\x8f\x91\x82\xab\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1"
    "\x82\xc5\x82\xb5\x82\xbd\x81" "B";

// 設定ファイル Vorbix.ini がありません。
constexpr char kNoSettingsFile[] =
    "\x90\xdd\x92\xe8\x83t\x83@\x83" "C\x83\x8b Vorbix.ini \x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81" "B";
// 見本の設定をプログラムと同じフォルダーに書き込んで開きますか？
constexpr char kOfferSample[] =
    "\x8c\xa9\x96{\x82\xcc\x90\xdd\x92\xe8\x82\xf0\x83v\x83\x8d\x83O\x83\x89\x83\x80\x82\xc6\x93\xaf\x82\xb6"
    "\x83t\x83H\x83\x8b\x83_\x81[\x82\xc9\x8f\x91\x82\xab\x8d\x9e\x82\xf1\x82\xc5\x8aJ\x82\xab\x82\xdc\x82\xb7"
    "\x82\xa9\x81H";
// 設定ファイル Vorbix.ini にキー定義（[ScanCode]）がありません。
constexpr char kNoKeyLines[] =
    "\x90\xdd\x92\xe8\x83t\x83@\x83" "C\x83\x8b Vorbix.ini \x82\xc9\x83L\x81[\x92\xe8\x8b`\x81i[ScanCode]\x81j\x82\xaa"
    "\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81" "B";
// 見本のキー定義をこのファイルに追加しますか？
constexpr char kOfferKeyLines[] =
    "\x8c\xa9\x96{\x82\xcc\x83L\x81[\x92\xe8\x8b`\x82\xf0\x82\xb1\x82\xcc\x83t\x83@\x83" "C\x83\x8b\x82\xc9"
    "\x92\xc7\x89\xc1\x82\xb5\x82\xdc\x82\xb7\x82\xa9\x81H";
// （今は書き込めません）
constexpr char kNotWritableNow[] =
    "\x81i\x8d\xa1\x82\xcd\x8f\x91\x82\xab\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1\x81j";
// The log's folder beside the program, and its weekday files.
constexpr char kLogFileStem[] = "\\log\\log#";

// The log line of a failed write: the file, what was written, the reason.
constexpr std::size_t kWriteErrorLineBytes = 96 + kSettingsPathBytes + kErrorTextBytes;

// A question: what is wrong, the file, what the program offers.
template <std::size_t N>
void questionText(const char* what, const char* path, const char* offer, char (&out)[N]) {
    std::size_t used = cp932::append(out, N, 0, what);
    used = cp932::append(out, N, used, "\r\n\r\n");
    used = cp932::append(out, N, used, path);
    used = cp932::append(out, N, used, "\r\n\r\n");
    cp932::append(out, N, used, offer);
}

// The system's text without its trailing line end (FormatMessage ends its
// texts with one, and sometimes a blank): its length.
std::size_t oneLine(const char* systemText) {
    std::size_t length = std::strlen(systemText);
    while (length > 0 && static_cast<unsigned char>(systemText[length - 1]) <= 0x20) --length;
    return length;
}

// The box text for a write that failed: what went wrong, the file, and the
// system's text.
void writeErrorText(const char* path, const char* systemText, char* out, std::size_t size) {
    out[0] = 0;
    std::size_t used = cp932::append(out, size, 0, kWriteFailed);
    used = cp932::append(out, size, used, "\r\n\r\n");
    used = cp932::append(out, size, used, path);
    used = cp932::append(out, size, used, "\r\n\r\n");
    cp932::append(out, size, used, systemText, oneLine(systemText));
}

}  // namespace

void SettingsDialogModel::initialise() {
    shown_ = state_.settings();
    for (int n = 0; n < kTargetCount; ++n) {
        view_.setCaption(n, shown_.caption[n]);
        view_.setPrefixMatch(n, shown_.prefixMatch[n]);
    }
    view_.setFlag(SettingsFlag::PravikonSupport, shown_.PravikonSupport);
    view_.setFlag(SettingsFlag::KeyDefineList, shown_.KeyDefineList);
    view_.setFlag(SettingsFlag::KeybordTrace, shown_.KeybordTrace);
    char name[kLogNameBytes];
    view_.logName(name, sizeof name);
    showLogName(name);
    view_.connectMonitor(true);
    view_.makeTopmost();
}

bool SettingsDialogModel::write(const char* key, const char* text) {
    if (WriteSetting(profile_, state_.programDirectory, kSettingsSection, key, text)) {
        wroteAny_ = true;
        return true;
    }
    // Read at once: the last error is the failed write's.
    char systemText[kErrorTextBytes];
    view_.lastErrorText(systemText, sizeof systemText);
    char path[kSettingsPathBytes];
    SettingsPath(state_.programDirectory, path, sizeof path);
    char what[kTargetKeyBytes + 16];
    std::snprintf(what, sizeof what, "[%s] %s", kSettingsSection, key);
    reportWriteError(path, what, systemText);
    return false;
}

void SettingsDialogModel::reportWriteError(const char* path, const char* what, const char* systemText) {
    // The log keeps what the box showed once the box is gone.
    char line[kWriteErrorLineBytes];
    std::snprintf(line, sizeof line, "INI FILE WRITE ERROR: %s %s not written: %.*s", path, what,
                  static_cast<int>(oneLine(systemText)), systemText);
    view_.logLine(line);
    char message[kWriteErrorBytes];
    writeErrorText(path, systemText, message, sizeof message);
    view_.showError(message);
}

void SettingsDialogModel::readCaption(int n, char (&text)[kCaptionReadBytes]) {
    const std::size_t length = view_.caption(n, text, sizeof text);
    text[cp932::cut(text, length < sizeof text ? length : sizeof text - 1, kCaptionWriteLimit)] = 0;
}

bool SettingsDialogModel::fileMissing(const char* path) {
    unsigned char first[1];
    std::uint32_t error = 0;
    profile_.readStart(path, first, sizeof first, error);
    return error == kFileNotFound;
}

bool SettingsDialogModel::ok() {
    char path[kSettingsPathBytes];
    SettingsPath(state_.programDirectory, path, sizeof path);
    // Without a file, the system's writer would make one of section
    // Settings alone: no key would ever be rewritten. The sample brings the
    // key table; its values then differ from what the dialog showed, so
    // every control is written.
    bool every = false;
    if (fileMissing(path)) {
        const Sample sample = writeSample(path);
        if (sample == Sample::Failed) return false;
        every = sample != Sample::AlreadyThere;
    }
    char key[kTargetKeyBytes];
    for (int n = 0; n < kTargetCount; ++n) {
        char text[kCaptionReadBytes];
        readCaption(n, text);
        if (!every && std::strcmp(text, shown_.caption[n]) == 0) continue;
        char written[kCaptionWriteLimit + 3];
        valueAsWritten(text, written, sizeof written);
        TargetKey(kCaptionKeyStem, n + 1, key);
        if (!write(key, written)) return false;
        std::memcpy(shown_.caption[n], text, std::strlen(text) + 1);
    }
    for (int n = 0; n < kTargetCount; ++n) {
        const bool on = view_.prefixMatch(n);
        if (!every && on == shown_.prefixMatch[n]) continue;
        TargetKey(kCompareKeyStem, n + 1, key);
        if (!write(key, onOff(on))) return false;
        shown_.prefixMatch[n] = on;
    }
    for (SettingsFlag flag : {SettingsFlag::KeyDefineList, SettingsFlag::KeybordTrace, SettingsFlag::PravikonSupport}) {
        bool& shown = shownFlag(shown_, flag);
        const bool on = view_.flag(flag);
        if (!every && on == shown) continue;
        if (!write(keyOf(flag), onOff(on))) return false;
        shown = on;
    }
    return true;
}

void SettingsDialogModel::showLogName(const char* name) {
    if (name[0] != 0) {
        view_.showLogName(name);
        return;
    }
    // The library's own name stays empty while its lines go to the console;
    // the field still tells the user which file to look for.
    int day = view_.weekday();
    if (day < 1 || day > 7) day = 1;
    char file[kDirectoryBytes + sizeof kLogFileStem + sizeof "NN.txt" + sizeof kNotWritableNow];
    std::size_t used = cp932::append(file, sizeof file, 0, state_.programDirectory);
    used = cp932::append(file, sizeof file, used, kLogFileStem);
    const char digits[] = {'0', static_cast<char>('0' + day), '.', 't', 'x', 't', 0};
    used = cp932::append(file, sizeof file, used, digits);
    cp932::append(file, sizeof file, used, kNotWritableNow);
    view_.showLogName(file);
}

void SettingsDialogModel::logNameFocused() { view_.selectLogName(); }

void SettingsDialogModel::openLogFile() {
    char name[kLogNameBytes];
    view_.logName(name, sizeof name);
    showLogName(name);
    // Asked again: the file may have changed with the date since.
    view_.logName(name, sizeof name);
    // An empty name (the log goes to the console) opens nothing.
    if (name[0] != 0) view_.openFile(name);
}

void SettingsDialogModel::editSettings() {
    char path[kSettingsPathBytes];
    SettingsPath(state_.programDirectory, path, sizeof path);
    unsigned char first[1];
    std::uint32_t error = 0;
    profile_.readStart(path, first, sizeof first, error);
    char question[sizeof kNoKeyLines + sizeof kOfferSample + kSettingsPathBytes + 8];
    if (error == kFileNotFound) {
        questionText(kNoSettingsFile, path, kOfferSample, question);
        if (!view_.ask(question)) return;
        const Sample sample = writeSample(path);
        if (sample == Sample::Failed || sample == Sample::NotCarried) return;
        if (sample == Sample::Written) showFileValues();
    } else if (error == 0 && !definesAnyKeyLine(profile_, state_.programDirectory)) {
        questionText(kNoKeyLines, path, kOfferKeyLines, question);
        if (view_.ask(question)) addSampleKeyLines(path);
    }
    // A file that is there but held is opened all the same: the editor says
    // what holds it.
    view_.openFile(path);
}

void SettingsDialogModel::showFileValues() {
    const Settings file = readSettingValues(profile_, state_.programDirectory);
    for (int n = 0; n < kTargetCount; ++n) {
        char text[kCaptionReadBytes];
        readCaption(n, text);
        if (std::strcmp(text, shown_.caption[n]) == 0) view_.setCaption(n, file.caption[n]);
        std::memcpy(shown_.caption[n], file.caption[n], kCaptionBytes);
        if (view_.prefixMatch(n) == shown_.prefixMatch[n]) view_.setPrefixMatch(n, file.prefixMatch[n]);
        shown_.prefixMatch[n] = file.prefixMatch[n];
    }
    // What the user changed stays, and differs from the file: OK writes it.
    Settings from = file;
    for (SettingsFlag flag : {SettingsFlag::PravikonSupport, SettingsFlag::KeyDefineList, SettingsFlag::KeybordTrace}) {
        bool& shown = shownFlag(shown_, flag);
        if (view_.flag(flag) == shown) view_.setFlag(flag, shownFlag(from, flag));
        shown = shownFlag(from, flag);
    }
}

SettingsDialogModel::Sample SettingsDialogModel::writeSample(const char* path) {
    const void* bytes = nullptr;
    std::size_t size = 0;
    if (!view_.sampleSettings(bytes, size)) return Sample::NotCarried;
    std::uint32_t error = 0;
    if (!profile_.create(path, bytes, size, error)) {
        // Made meanwhile (by an editor, or a write of OK elsewhere): that
        // file is the user's, and is used as it is.
        if (error == kFileExists) return Sample::AlreadyThere;
        char systemText[kErrorTextBytes];
        profile_.errorText(error, systemText, sizeof systemText);
        reportWriteError(path, "(the sample settings)", systemText);
        return Sample::Failed;
    }
    // The file differs from what the program loaded: even a Cancel reloads.
    wroteAny_ = true;
    char line[kWriteErrorLineBytes];
    std::snprintf(line, sizeof line, "INI FILE CREATED: %s from the sample settings (%u bytes)", path,
                  static_cast<unsigned>(size));
    view_.logLine(line);
    return Sample::Written;
}

void SettingsDialogModel::addSampleKeyLines(const char* path) {
    const void* bytes = nullptr;
    std::size_t size = 0;
    if (!view_.sampleSettings(bytes, size)) return;
    std::string file;
    std::uint32_t error = 0;
    KeyLinesInsertion insertion;
    if (!profile_.readFile(path, file, error) ||
        (sampleKeyLinesInsertion(file, std::string(static_cast<const char*>(bytes), size), insertion) &&
         !profile_.insert(path, insertion.offset, insertion.bytes.data(), insertion.bytes.size(), error))) {
        char systemText[kErrorTextBytes];
        profile_.errorText(error, systemText, sizeof systemText);
        reportWriteError(path, "(the sample's key lines)", systemText);
        return;
    }
    if (insertion.bytes.empty()) return;  // the sample has no key lines
    wroteAny_ = true;
    char line[kWriteErrorLineBytes];
    std::snprintf(line, sizeof line, "INI FILE KEYS ADDED: %s the sample's key lines (%u bytes at byte %u)", path,
                  static_cast<unsigned>(insertion.bytes.size()), static_cast<unsigned>(insertion.offset));
    view_.logLine(line);
}

void SettingsDialogModel::closing() { view_.connectMonitor(false); }

}  // namespace vorbix
