#include "SettingsDialogModel.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "Cp932.h"
#include "Modes.h"
#include "Settings.h"

namespace vorbix {
namespace {

constexpr const char* kFlagKeys[] = {kPravikonSupportKey, kKeyDefineListKey, kKeybordTraceKey};

const char* keyOf(SettingsFlag flag) { return kFlagKeys[static_cast<int>(flag)]; }

const char* onOff(bool on) { return on ? "on" : "off"; }

// 設定ファイルに書き込めませんでした。
constexpr char kWriteFailed[] =
    "\x90\xdd\x92\xe8\x83t\x83@\x83" "C\x83\x8b\x82\xc9\x8f\x91\x82\xab\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1"
    "\x82\xc5\x82\xb5\x82\xbd\x81" "B";

}  // namespace

void SettingsDialogModel::initialise() {
    {
        std::lock_guard<std::mutex> lock(state_.settingsLock);
        for (int n = 0; n < kTargetCount; ++n) {
            view_.setCaption(n, state_.targets.caption[n]);
            view_.setPrefixMatch(n, isOn(state_.targets.prefixMatch[n]));
        }
        view_.setFlag(SettingsFlag::PravikonSupport, isOn(state_.PravikonSupport));
        view_.setFlag(SettingsFlag::KeyDefineList, isOn(state_.KeyDefineList));
        view_.setFlag(SettingsFlag::KeybordTrace, isOn(state_.KeybordTrace));
    }
    char name[kLogNameBytes];
    view_.logName(name, sizeof name);
    view_.showLogName(name);
    view_.connectMonitor(true);
    view_.makeTopmost();
}

bool SettingsDialogModel::write(const char* key, const char* text) {
    if (WriteSetting(profile_, state_.programDirectory, kSettingsSection, key, text)) return true;
    // Read at once: the last error is the failed write's.
    char systemText[kErrorTextBytes];
    view_.lastErrorText(systemText, sizeof systemText);
    char path[kSettingsPathBytes];
    SettingsPath(state_.programDirectory, path, sizeof path);
    char message[kWriteErrorBytes];
    writeErrorText(path, systemText, message, sizeof message);
    view_.showError(message);
    return false;
}

bool SettingsDialogModel::ok() {
    char key[kTargetKeyBytes];
    for (int n = 0; n < kTargetCount; ++n) {
        char text[kCaptionReadBytes];
        const std::size_t length = view_.caption(n, text, sizeof text);
        text[cp932::cut(text, length < sizeof text ? length : sizeof text - 1, kCaptionWriteLimit)] = 0;
        TargetKey(kCaptionKeyStem, n + 1, key);
        if (!write(key, text)) return false;
    }
    for (int n = 0; n < kTargetCount; ++n) {
        TargetKey(kCompareKeyStem, n + 1, key);
        if (!write(key, onOff(view_.prefixMatch(n)))) return false;
    }
    for (SettingsFlag flag : {SettingsFlag::KeyDefineList, SettingsFlag::KeybordTrace, SettingsFlag::PravikonSupport}) {
        if (!write(keyOf(flag), onOff(view_.flag(flag)))) return false;
    }
    return true;
}

void SettingsDialogModel::logNameFocused() { view_.selectLogName(); }

void SettingsDialogModel::openLogFile() {
    char name[kLogNameBytes];
    view_.logName(name, sizeof name);
    view_.showLogName(name);
    // Asked again: the file may have changed with the date since.
    view_.logName(name, sizeof name);
    // An empty name (the log goes to the console) opens nothing.
    if (name[0] != 0) view_.openFile(name);
}

void SettingsDialogModel::editSettings() {
    char path[kSettingsPathBytes];
    SettingsPath(state_.programDirectory, path, sizeof path);
    view_.openFile(path);
}

void SettingsDialogModel::closing() { view_.connectMonitor(false); }

void SettingsDialogModel::writeErrorText(const char* path, const char* systemText, char* out, std::size_t size) {
    if (out == nullptr || size == 0) return;
    out[0] = 0;
    std::size_t length = std::strlen(systemText);
    // FormatMessage ends its texts with a line end (and sometimes a blank).
    while (length > 0 && static_cast<unsigned char>(systemText[length - 1]) <= 0x20) --length;
    std::size_t used = cp932::append(out, size, 0, kWriteFailed);
    used = cp932::append(out, size, used, "\r\n\r\n");
    used = cp932::append(out, size, used, path);
    used = cp932::append(out, size, used, "\r\n\r\n");
    cp932::append(out, size, used, systemText, length);
}

}  // namespace vorbix
