// The program's own texts, in code page 932 (the escapes spell the comment).
#pragma once

namespace vorbix {
namespace texts {

constexpr const char kProgramName[] = "Vorbix";   // the tray window's class and caption
// 本当に終了しますか？
constexpr const char kConfirmExit[] = "\x96\x7b\x93\x96\x82\xc9\x8f\x49\x97\xb9\x82\xb5\x82\xdc\x82\xb7\x82\xa9\x81\x48";
// Win_TrayIconクラスの構築に失敗しました。
constexpr const char kTrayFailed[] =
    "Win_TrayIcon\x83\x4e\x83\x89\x83\x58\x82\xcc\x8d\x5c\x92\x7a\x82\xc9\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5"
    "\x82\xbd\x81\x42";
// WindowWatchThreadの起動に失敗しました。
constexpr const char kWatchThreadFailed[] =
    "WindowWatchThread\x82\xcc\x8b\x4e\x93\xae\x82\xc9\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd"
    "\x81\x42";

}  // namespace texts
}  // namespace vorbix
