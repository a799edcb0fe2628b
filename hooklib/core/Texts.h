// Texts the hook shows in the settings dialog's mode monitor. The dialog and
// the whole system run in code page 932, so these are CP932 bytes, written as
// escapes to keep the source independent of the editor's encoding.
#pragma once

namespace vorbix {
namespace texts {

constexpr const char kNoConversion[] = "\x96\xb3\x95\xcf\x8a\xb7";              // 無変換
constexpr const char kPravFullHiragana[] = "Prav\x91S\x82\xa9\x82\xc8(WIN)";     // Prav全かな(WIN)
constexpr const char kPravHalfHiragana[] = "Prav\x94\xbc\x82\xa9\x82\xc8(WIN)";  // Prav半かな(WIN)
constexpr const char kPravFullKatakana[] = "Prav\x91S\x83J\x83i(WIN)";           // Prav全カナ(WIN)
constexpr const char kPravHalfKatakana[] = "Prav\x94\xbc\x83J\x83i(WIN)";        // Prav半カナ(WIN)
constexpr const char kGuestPlain[] = "\x95\xe2\x90\xb3(GST)";                   // 補正(GST)
constexpr const char kPravGuestAlpha[] = "Prav\x95\xe2\x90\xb3(GST)";           // Prav補正(GST)
constexpr const char kPravGuestHiragana[] = "Prav\x82\xa9\x82\xc8(GST)";        // Pravかな(GST)
constexpr const char kPravGuestKatakana[] = "Prav\x83J\x83i(GST)";              // Pravカナ(GST)

// The mode-key rules of an other window show these instead.
constexpr const char kAtokAlphaNow[] = "ATOK ON / ALPHA (Now)";
constexpr const char kAtokKanaNow[] = "ATOK ON / KANA (Now)";
constexpr const char kImeOnNow[] = "IME ON (Now)";
constexpr const char kImeAlphaNow[] = "IME ALPHA (Now)";

}  // namespace texts
}  // namespace vorbix
