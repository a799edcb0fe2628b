#include "TrayStatus.h"

#include <cstdio>
#include <cstring>

#include "Cp932.h"
#include "ProductTexts.h"
#include "Settings.h"

namespace vorbix {

namespace {

// The escapes spell the comments.
constexpr char kProgram[] = VORBIX_PRODUCT_NAME;
constexpr char kBits32[] = VORBIX_BITS32_NAME;
constexpr char kBits64[] = VORBIX_BITS64_NAME;
constexpr char kTarget[] = "\x83\x51\x83\x58\x83\x67(";           // ゲスト(
// その他のウィンドウ
constexpr char kOther[] = "\x82\xbb\x82\xcc\x91\xbc\x82\xcc\x83\x45\x83\x42\x83\x93\x83\x68\x83\x45";
constexpr char kPaused[] = "\x88\xea\x8e\x9e\x92\xe2\x8e\x7e\x92\x86";  // 一時停止中

constexpr char kOpenQuote[] = "\x81\x75";   // 「
constexpr char kCloseQuote[] = "\x81\x76";  // 」
// このウィンドウ: a window without a text
constexpr char kThisWindow[] = "\x82\xb1\x82\xcc\x83\x45\x83\x42\x83\x93\x83\x68\x83\x45";
constexpr char kIs[] = "\x82\xcd";  // は
// ビットのプログラムのウィンドウです。
constexpr char kBitsWindow[] =
    "\x83\x72\x83\x62\x83\x67\x82\xcc\x83\x76\x83\x8d\x83\x4f\x83\x89\x83\x80\x82\xcc\x83\x45\x83\x42\x83\x93\x83"
    "\x68\x83\x45\x82\xc5\x82\xb7\x81\x42";
// を起動してください。
constexpr char kPleaseStart[] = "\x82\xf0\x8b\x4e\x93\xae\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81\x42";
// をフックできませんでした。
constexpr char kNotHooked[] =
    "\x82\xf0\x83\x74\x83\x62\x83\x4e\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd\x81\x42";
constexpr char kError[] = "\x83\x47\x83\x89\x81\x5b ";  // "エラー "
// 実行中のHanetokiを終了してから、エミュレーターと同じく管理者として起動してください。
constexpr char kAsAdministrator[] =
    "\x8e\xc0\x8d\x73\x92\x86\x82\xcc" VORBIX_PRODUCT_NAME "\x82\xf0\x8f\x49\x97\xb9\x82\xb5\x82\xc4\x82\xa9\x82\xe7\x81"
    "\x41\x83\x47\x83\x7e\x83\x85\x83\x8c\x81\x5b\x83\x5e\x81\x5b\x82\xc6\x93\xaf\x82\xb6\x82\xad\x8a\xc7"
    "\x97\x9d\x8e\xd2\x82\xc6\x82\xb5\x82\xc4\x8b\x4e\x93\xae\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82"
    "\xa2\x81\x42";
// Hanetokiは既に起動しています。
constexpr char kAlreadyRunning[] =
    VORBIX_PRODUCT_NAME "\x82\xcd\x8a\xf9\x82\xc9\x8b\x4e\x93\xae\x82\xb5\x82\xc4\x82\xa2\x82\xdc\x82\xb7\x81\x42";
// 設定ファイル Vorbix.ini が見つからないか空です。設定 → 編集... で見本から作れます。
constexpr char kSettingsMissing[] =
    "\x90\xdd\x92\xe8\x83t\x83@\x83" "C\x83\x8b Vorbix.ini \x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe7\x82\xc8\x82\xa2"
    "\x82\xa9\x8b\xf3\x82\xc5\x82\xb7\x81" "B\x90\xdd\x92\xe8 \x81\xa8 \x95\xd2\x8fW... \x82\xc5\x8c\xa9\x96{\x82\xa9"
    "\x82\xe7\x8d\xec\x82\xea\x82\xdc\x82\xb7\x81" "B";
// 設定ファイル Vorbix.ini がUTF-8で保存されています。Shift_JIS(コードページ932)で保存し直してください。
constexpr char kSettingsUtf8[] =
    "\x90\xdd\x92\xe8\x83\x74\x83\x40\x83\x43\x83\x8b Vorbix.ini \x82\xaaUTF-8\x82\xc5\x95\xdb\x91\xb6\x82\xb3\x82"
    "\xea\x82\xc4\x82\xa2\x82\xdc\x82\xb7\x81\x42Shift_JIS(\x83\x52\x81\x5b\x83\x68\x83\x79\x81\x5b\x83\x57"
    "932)\x82\xc5\x95\xdb\x91\xb6\x82\xb5\x92\xbc\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81\x42";
// 設定ファイル Vorbix.ini を読み込めませんでした。
constexpr char kSettingsUnreadable[] =
    "\x90\xdd\x92\xe8\x83t\x83@\x83" "C\x83\x8b Vorbix.ini \x82\xf0\x93\xc7\x82\xdd\x8d\x9e\x82\xdf\x82\xdc\x82"
    "\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd\x81" "B";
// キー定義（[ScanCode]）がありません。設定 → 編集... で見本のキー定義を追加できます。
constexpr char kNoKeyDefinitions[] =
    "\x83L\x81[\x92\xe8\x8b`\x81i[ScanCode]\x81j\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81" "B"
    "\x90\xdd\x92\xe8 \x81\xa8 \x95\xd2\x8fW... \x82\xc5\x8c\xa9\x96{\x82\xcc\x83L\x81[\x92\xe8\x8b`\x82\xf0"
    "\x92\xc7\x89\xc1\x82\xc5\x82\xab\x82\xdc\x82\xb7\x81" "B";
// "キー定義に読めない箇所が "
constexpr char kKeyLines[] =
    "\x83\x4c\x81\x5b\x92\xe8\x8b\x60\x82\xc9\x93\xc7\x82\xdf\x82\xc8\x82\xa2\x89\xd3\x8f\x8a\x82\xaa ";
// " 件あります。ログの KEY DEFINE WARNING の行がその箇所を示します。"
constexpr char kKeyLinesUnread[] =
    " \x8c\x8f\x82\xa0\x82\xe8\x82\xdc\x82\xb7\x81\x42\x83\x8d\x83\x4f\x82\xcc KEY DEFINE WARNING \x82\xcc\x8d\x73\x82"
    "\xaa\x82\xbb\x82\xcc\x89\xd3\x8f\x8a\x82\xf0\x8e\xa6\x82\xb5\x82\xdc\x82\xb7\x81\x42";

// A text built piece by piece into a fixed buffer; what does not fit is cut
// on a whole character.
class Text {
public:
    Text(char* out, std::size_t size) : out_(out), size_(size) { out_[0] = 0; }
    Text& add(const char* text) {
        used_ = cp932::append(out_, size_, used_, text);
        return *this;
    }
    // At most limit bytes of text.
    Text& add(const char* text, std::size_t limit) {
        const std::size_t length = strnlen(text, limit + 1);
        used_ = cp932::append(out_, size_, used_, text, cp932::cut(text, length, limit));
        return *this;
    }
    Text& number(unsigned long value) {
        char digits[24];
        std::snprintf(digits, sizeof digits, "%lu", value);
        return add(digits);
    }
    std::size_t used() const { return used_; }
    // Bytes still free, the terminator not counted.
    std::size_t room() const { return size_ - 1 - used_; }

private:
    char* out_;
    std::size_t size_;
    std::size_t used_ = 0;
};

const char* bitsText(BuildBits bits) { return bits == BuildBits::Bits64 ? kBits64 : kBits32; }

void heading(Text& text, BuildBits bits) { text.add(kProgram).add(" (").add(bitsText(bits)).add(")"); }

// 「caption」, or このウィンドウ for a window without a text.
void subject(Text& text, const char* caption) {
    if (caption == nullptr || caption[0] == 0) {
        text.add(kThisWindow);
    } else {
        text.add(kOpenQuote).add(caption).add(kCloseQuote);
    }
}

}  // namespace

void tooltipText(BuildBits bits, const WatchState& state, char (&out)[kTooltipBytes]) {
    Text text(out, sizeof out);
    heading(text, bits);
    switch (state.kind) {
    case WatchState::Kind::Idle:
        break;
    case WatchState::Kind::Target:
        text.add(" ").add(kTarget).number(static_cast<unsigned long>(state.target)).add("): ");
        text.add(state.caption != nullptr ? state.caption : "");
        break;
    case WatchState::Kind::Other:
        text.add(" ").add(kOther);
        break;
    case WatchState::Kind::Paused:
        text.add(" ").add(kPaused);
        break;
    }
}

void alreadyRunning(BuildBits bits, Balloon& out) {
    Text title(out.title, sizeof out.title);
    heading(title, bits);
    Text(out.text, sizeof out.text).add(kAlreadyRunning);
    // Nothing to do: the copy asked for runs.
    out.icon = BalloonIcon::Info;
}

void logBalloon(HookLibrary& library, const Balloon& balloon) {
    char line[sizeof traytext::kBalloonLogPrefix + kBalloonTextBytes];
    const char* start = balloon.text;
    while (*start != 0) {
        const char* end = std::strchr(start, '\n');
        const std::size_t length = end != nullptr ? static_cast<std::size_t>(end - start) : std::strlen(start);
        std::snprintf(line, sizeof line, "%s%.*s", traytext::kBalloonLogPrefix, static_cast<int>(length), start);
        library.logLine(line);
        if (end == nullptr) break;
        start = end + 1;
    }
}

TrayStatus::TrayStatus(BuildBits bits, const char* otherBuild) : bits_(bits), otherBuild_(otherBuild) {
    // The icon starts idle, with this text.
    tooltipText(bits_, WatchState{}, tooltip_);
}

bool TrayStatus::update(const WatchState& state) {
    char text[kTooltipBytes];
    tooltipText(bits_, state, text);
    if (std::strcmp(text, tooltip_) == 0) return false;
    std::memcpy(tooltip_, text, sizeof tooltip_);
    return true;
}

void TrayStatus::startBalloon() {
    Text title(balloon_.title, sizeof balloon_.title);
    heading(title, bits_);
    balloon_.text[0] = 0;
    balloon_.icon = BalloonIcon::Warning;
}

const Balloon* TrayStatus::otherBitness(WindowHandle window, const char* caption) {
    if (!otherBitness_.first(window)) return nullptr;
    startBalloon();
    Text text(balloon_.text, sizeof balloon_.text);
    subject(text, caption);
    // The window's bitness is the other build's.
    text.add(kIs).add(bits_ == BuildBits::Bits64 ? "32" : "64").add(kBitsWindow);
    text.add(otherBuild_).add(" ").add(kPleaseStart);
    return &balloon_;
}

const Balloon* TrayStatus::hookFailed(WindowHandle window, const char* caption, std::uint32_t error,
                                      const char* reason) {
    if (!hookFailed_.first(window)) return nullptr;
    startBalloon();
    Text text(balloon_.text, sizeof balloon_.text);
    subject(text, caption);
    text.add(kNotHooked);
    if (error != 0) {
        text.add(kError).number(error);
        if (reason == nullptr || reason[0] == 0) {
            text.add("\x81\x42");  // 。
        } else {
            text.add(": ");
            // The advice matters more than the system's wording: the reason
            // gives way to it when the room runs out.
            const std::size_t advice = error == kHookAccessDenied ? std::strlen(kAsAdministrator) + 1 : 0;
            if (text.room() > advice) text.add(reason, text.room() - advice);
        }
        if (error == kHookAccessDenied) text.add(" ").add(kAsAdministrator);
    }
    return &balloon_;
}

const Balloon* TrayStatus::loaded(const LoadFindings& findings) {
    if (!findings.missing && findings.readError == 0 && !findings.noKeys && !findings.utf8 &&
        findings.keyWarnings <= 0)
        return nullptr;
    startBalloon();
    Text text(balloon_.text, sizeof balloon_.text);
    auto line = [&text](const char* piece) {
        if (text.used() != 0) text.add("\n");
        text.add(piece);
    };
    if (findings.readError != 0) {
        line(kSettingsUnreadable);
        text.add(kError).number(findings.readError);
        if (findings.readReason[0] != 0) text.add(": ").add(findings.readReason, sizeof findings.readReason - 1);
    }
    if (findings.missing) line(kSettingsMissing);
    if (findings.noKeys) line(kNoKeyDefinitions);
    if (findings.utf8) line(kSettingsUtf8);
    if (findings.keyWarnings > 0) {
        line(kKeyLines);
        text.number(static_cast<unsigned long>(findings.keyWarnings)).add(kKeyLinesUnread);
    }
    return &balloon_;
}

}  // namespace vorbix
