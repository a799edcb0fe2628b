// Foreground-window sequences for the watch thread: each row is a settings
// file and a series of passes, each pass the window in front (with what the
// system says about it) and the calls the pass makes, in order. Plain data,
// no test framework and no fake, so a Windows test can replay the rows with
// fixture windows of the same captions.
//
// Calls: "hook 0x42 2" (GST_HOOK with window and mode; a window's hookError
// makes it fail), "unhook -> 3"
// (GST_UNHOOK and the mode it reported), "icon 143" (ChangeIcon), "log <text>"
// (a log line), and "load" for a whole settings load, whose own calls the
// settings tests check line by line.
#pragma once

#include <cstdint>

#include "AppPlatform.h"

namespace vorbix {
namespace cases {

// Braced initialisers fill the fields by position, so their order is part of the table. The first
// five are given for each window, while hookError and vanishes default to a window that hooks and
// stays alive. A value is a snapshot, not an identity: 0x42 appears enabled, disabled and gone,
// and putting those snapshots in successive passes is how a row shows one window changing.
struct WatchWindow {
    // The expected strings repeat the handle by hand in two forms: 0x42 is "hook 0x42 2" in the
    // hook call but "hWnd=0x00000042" in the log. A changed handle must be changed in both.
    WindowHandle handle;  // 0: no foreground window
    // The caption as the window has it, which can be longer than what a pass gets to see: at most
    // 79 bytes are read, and a window with vanishes set reads as empty whatever stands here.
    const char* text;
    // With 0 the outcome depends on the state before the pass: a hooked window is released without
    // a check line, and with nothing hooked "WINDOW CHECK  -> INACTIVE" is logged, again in each
    // pass that finds it so. A paused watch makes no such test in these rows.
    std::uint8_t valid;    // IsWindow
    // A 0 has the same effect as a 0 in valid, and either one is enough: kPlainDisabled is valid
    // but disabled, kInvalid enabled but not valid, and both expect the same line.
    std::uint8_t enabled;  // IsWindowEnabled
    // Own and Unknown go on to the hook; Other stops before it, with a log line in place of the
    // hook call.
    Bitness bitness;
    // Matters only in a pass that gets as far as the hook. The hook call is still listed, and its
    // failure shows in what follows: 5 adds the advice to start as administrator to the log line
    // and the balloon, 1400 gives the bare number.
    std::uint32_t hookError = 0;  // GST_HOOK on it fails with this last error; 0 it succeeds
    // The pass still sees valid and enabled as 1, then reads an empty text. So a caption that
    // would match a target matches nothing, and a failed hook is reported as a closed window
    // instead of a refusal.
    std::uint8_t vanishes = 0;    // destroyed between the validity tests and the text read
};

// A pass has one event at most, and the moment differs: Reload and Pause are in place before the
// pass looks at the window, while Quit arrives during it, so the calls of a Quit pass run to their
// end.
enum class WatchEvent : std::uint8_t {
    None,
    // When a window is hooked, the release comes before the load and the check of the window in
    // front after it, all in one pass. The mode is thus saved before the new hook asks for it:
    // "unhook -> 3", "load", then "hook 0x42 3".
    Reload,  // the settings dialog's OK set reloadRequested before the pass
    // A pass with this event is the last of its row. Releasing the window is not its work: a
    // hooked window keeps its icon through the pass, and the release stands in stopCalls.
    Quit,    // the exit command set quitRequested during the pass
    // A toggle, so a row needs it twice to pause and resume. The state lasts over the passes
    // between, where windows that would otherwise be hooked bring no calls.
    Pause,   // the menu's pause command was chosen before the pass (again: the pause ends)
};

// What the tooltip tells after a pass, beside the build: nothing hooked, the
// target of that number with the window's text, an other window, the pause.
enum class TooltipShows : std::uint8_t { Unchecked, Idle, Target1, Target2, Target3, Other, Paused };

// The longest list below has eight calls (a reload while hooked), which leaves null entries behind
// it. A list of exactly ten would have no nullptr, so a reader must also stop at this bound. An
// eleventh call does not compile.
constexpr int kMaxWatchCalls = 10;
// The longest rows have six passes; the remaining elements are zero-filled and so carry the icon 0
// that ends the row. With eight passes there would be no such end mark, and the bound itself has
// to stop the reader.
constexpr int kMaxWatchPasses = 8;

// Elements a row leaves out are zero-filled: icon is 0, but foreground.text is a null pointer and
// typedMode is 0 rather than -1. Look at icon before using the other fields of a pass.
struct WatchPass {
    // Held by value, so each pass has its own snapshot. When the window in front changes while
    // another is hooked, one pass only releases and the next one hooks. That is why a row lists
    // kTarget2 twice in succession: first for "unhook", then for "hook 0x43 2".
    WatchWindow foreground;
    WatchEvent event;
    // Brings no call by itself and shows at the next release. With 3 set in a pass that makes no
    // calls, the following pass expects "unhook -> 3" and a later hook of the same target "hook
    // 0x42 3". Unchanged is -1 because 0 is a real mode, the one other windows are hooked with.
    std::int32_t typedMode;  // the guest's mode when this pass begins, as the hook tracked it; -1 unchanged
    // A state, not a call: 145 while a target is hooked, 144 for an other window, 143 for nothing
    // hooked or paused. A pass without calls still names the picture left by an earlier one. The
    // "icon" entry in calls is the change itself, and a failed hook makes it even though the
    // picture was 143 already.
    int icon;                // the tray's picture after the pass; 0 ends a row's passes
    // Order counts, and a release has two: when the window in front changes, "unhook", "icon 143"
    // and then the INACTIVE line; for a reload, a pause or the stop, the line with its *RESTART*,
    // *PAUSE* or *STOP* mark comes first. An empty list is an expectation too: the pass makes no
    // call.
    const char* calls[kMaxWatchCalls];  // nullptr ends the list
    // Unchecked is the default, so a row that is not about the tooltip can leave it out. The pause
    // rows name it in each pass, since a paused watch and an idle one both show icon 143 and the
    // tooltip tells them apart.
    TooltipShows tooltip = TooltipShows::Unchecked;
};

// A row stands alone: it begins with nothing hooked and the saved modes at 2, which is why the
// first hook of a target asks for mode 2. State carries over from pass to pass, so inserting or
// removing a pass can change the calls expected in later ones, in stopCalls and in savedModes.
struct WatchCase {
    const char* name;
    // The file's bytes, with \r\n line ends and captions in code page 932. Null is not the same as
    // a file without targets: there is no file at all, and the row for it expects no hook and no
    // window line.
    const char* ini;          // the settings file; nullptr for none
    // Takes effect only through a pass with Reload. Left null in a row that reloads, it means the
    // same text is loaded again, and a window that matched before is hooked again in that pass.
    const char* reloadedIni;  // the file when a reload runs; nullptr: unchanged
    // With 1 the thread makes no pass, so passes is left empty and stopCalls has the end line
    // alone.
    std::uint8_t quitBeforeStart;
    WatchPass passes[kMaxWatchPasses];
    // Ends with the thread's STOP line in each row. If the last pass leaves a window hooked, the
    // *STOP* line, the unhook and "icon 143" come before it; if it leaves none, the end line
    // stands alone.
    const char* stopCalls[kMaxWatchCalls];  // the calls of stop() at the thread's end
    // Index 0 is target 1. A value changes when its target is released: with target 1 left in mode
    // 1 and target 2 in mode 3 the row ends in {1, 3, 2}, target 3 keeping its first 2. The mode
    // reported for an other window is dropped: after "unhook -> 3" on one, target 1 is still
    // hooked with 2.
    std::int32_t savedModes[3];             // savedMode of targets 1 to 3 at the end
};

// The 32-bit build names the 64-bit one in the bitness line.
constexpr char kOtherBuild[] = "Vorbix64.exe";
// The balloon's log line for a target of the other bitness, in code page 932:
// "「<caption>」は64ビットのプログラムのウィンドウです。Vorbix64.exe を起動してください。"
// The balloon's log line for a failed hook without the system's text for the
// error: "<subject>をフックできませんでした。エラー <error>。", and for error 5
// " 実行中のHanetokiを終了してから、エミュレーターと同じく管理者として起動してください。".
#define VORBIX_HOOK_FAILED_BALLOON(subject, error)                                                          \
    "log TRAY BALLOON   -> " subject "\x82\xf0\x83\x74\x83\x62\x83\x4e\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x82\xc5" \
    "\x82\xb5\x82\xbd\x81\x42\x83\x47\x83\x89\x81\x5b " error "\x81\x42"
// Written right after VORBIX_HOOK_FAILED_BALLOON so that the compiler joins both into one expected
// line; the leading space is the gap between the two sentences. Only the row with error 5 adds it,
// the one with 1400 ends after the number.
#define VORBIX_ADMIN_ADVICE                                                                                   \
    " \x8e\xc0\x8d\x73\x92\x86\x82\xccHanetoki\x82\xf0\x8f\x49\x97\xb9\x82\xb5\x82\xc4\x82\xa9\x82\xe7\x81\x41" \
    "\x83\x47\x83\x7e\x83\x85\x83\x8c\x81\x5b\x83\x5e\x81\x5b\x82\xc6\x93\xaf\x82\xb6\x82\xad\x8a\xc7\x97\x9d"   \
    "\x8e\xd2\x82\xc6\x82\xb5\x82\xc4\x8b\x4e\x93\xae\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81\x42"
// 「 and 」 around a caption; このウィンドウ for a window without a text.
#define VORBIX_QUOTED(caption) "\x81\x75" caption "\x81\x76"
#define VORBIX_THIS_WINDOW "\x82\xb1\x82\xcc\x83\x45\x83\x42\x83\x93\x83\x68\x83\x45"
// The break before "64" is needed: a \x escape takes in all hex digits that follow, so \xcd
// directly before 64 would be read as one oversized escape. The caption is safe from this as a
// literal of its own, and must be a literal for the joining to work. For the same reason the
// program name is spelled out here instead of taken from kOtherBuild, so the two must be changed
// together.
#define VORBIX_OTHER_BITS_BALLOON(caption)                                                                    \
    "log TRAY BALLOON   -> \x81\x75" caption "\x81\x76\x82\xcd" "64\x83\x72\x83\x62\x83\x67\x82\xcc\x83\x76\x83\x8d\x83\x4f" \
    "\x83\x89\x83\x80\x82\xcc\x83\x45\x83\x42\x83\x93\x83\x68\x83\x45\x82\xc5\x82\xb7\x81\x42Vorbix64.exe \x82\xf0"    \
    "\x8b\x4e\x93\xae\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81\x42"

// The key line every file here carries: a file without one is told of in
// its own balloon, which these sequences are not about.
#define VORBIX_WATCH_KEY_LINE "[ScanCode]\r\n0x01e=80,\r\n"

// The usual settings. Caption 1 is kTarget1's whole text; caption 2 is only the beginning of
// kTarget2's text and matches through ForwardCompareMode2. Pravikon is not turned on, so a window
// matching neither caption is left alone. Target 3 has no caption, and its saved mode stays 2 in
// the rows using this file.
constexpr char kIni[] =
    "[Settings]\r\n"
    "VirtualPC_WindowCaption1=Virtual PC - Windows 98\r\n"
    "VirtualPC_WindowCaption2=Windows XP Mode\r\n"
    "ForwardCompareMode2=on\r\n" VORBIX_WATCH_KEY_LINE;
// kIni with one line more, so a difference between rows using the two comes from that setting:
// windows that match no target are hooked with mode 0. The line has to stand before the key line,
// which opens the [ScanCode] section.
constexpr char kIniPravikon[] =
    "[Settings]\r\n"
    "VirtualPC_WindowCaption1=Virtual PC - Windows 98\r\n"
    "VirtualPC_WindowCaption2=Windows XP Mode\r\n"
    "ForwardCompareMode2=on\r\n"
    "PravikonSupport=on\r\n" VORBIX_WATCH_KEY_LINE;
// Its only caption parts from kTarget1's text after "Virtual PC - Windows ", so a reload to this
// file leaves the hooked window without a match. The load does not reset the mode saved in the
// release before it: the row ends with 1 for target 1.
constexpr char kIniOtherCaption[] =
    "[Settings]\r\n"
    "VirtualPC_WindowCaption1=Virtual PC - Windows 2000\r\n" VORBIX_WATCH_KEY_LINE;
// A file that loads but gives no caption and does not turn Pravikon on. The watch stays idle with
// kTarget1 in front until a reload brings in kIni, which shows that a load alone is enough to get
// the same window hooked.
constexpr char kIniNoTargets[] = "[Settings]\r\nKeybordTrace=on\r\n" VORBIX_WATCH_KEY_LINE;
// Target 1 is the first 80 bytes of kLong's text (never read whole), target
// 2 its first 79 bytes (all that is read of it). Target 3 is the prefix of
// target 2's caption.
constexpr char kIniLong[] =
    "[Settings]\r\n"
    "VirtualPC_WindowCaption1=Windows 98 Second Edition - Microsoft Virtual PC 2007 - Japanese test guest mach\r\n"
    "ForwardCompareMode1=on\r\n"
    "VirtualPC_WindowCaption2=Windows 98 Second Edition - Microsoft Virtual PC 2007 - Japanese test guest mac\r\n"
    "VirtualPC_WindowCaption3=Windows 98\r\n"
    "ForwardCompareMode3=on\r\n";
// A Japanese title (code page 932) of 44 characters, 88 bytes: the 79 bytes
// that are read end in the lead byte of the 40th character, cut as the
// system cuts it. Target 1 is the first 40 characters (80 bytes, never read
// whole), target 2 the 79 bytes read.
#define VORBIX_JAPANESE_79 \
    "\x89\xbc\x91\x7a\x83\x7d\x83\x56\x83\x93\x81\x45\x83\x45\x83\x42\x83\x93\x83\x68\x83\x45\x83\x59" \
    "\x8b\xe3\x8f\x5c\x94\xaa\x91\xe6\x93\xf1\x94\xc5\x81\x45\x83\x7d\x83\x43\x83\x4e\x83\x8d\x83\x5c" \
    "\x83\x74\x83\x67\x89\xbc\x91\x7a\x83\x70\x83\x5c\x83\x52\x83\x93\x93\xf1\x90\xe7\x8e\xb5\x94\x4e" \
    "\x94\xc5\x81\x45\x93\xfa\x96"
// The macro gives 79 bytes and the literal after it 9, together 88. The seam lies inside the 40th
// character: \x96 ends the macro and \x7b, its second byte, begins the rest. Adding or removing a
// byte in the macro would move the cut and the row would no longer test half a character.
constexpr char kJapaneseLongText[] = VORBIX_JAPANESE_79 "\x7b\x8c\xea\x8e\x8e\x8c\xb1\x97\x70";
// Neither target has ForwardCompareMode. The text read has 79 bytes, so the 80-byte caption 1
// differs from it and caption 2 equals it, which is why the row expects GST[2]. Caption 2 ends in
// half a character right before \r\n: treat this as bytes, since converting it as text could
// change them.
constexpr char kIniJapaneseLong[] =
    "[Settings]\r\n"
    "VirtualPC_WindowCaption1=" VORBIX_JAPANESE_79 "\x7b\r\n"
    "VirtualPC_WindowCaption2=" VORBIX_JAPANESE_79 "\r\n";
// Both targets match "Virtual PC - Windows 98": the lower number wins.
constexpr char kIniBothMatch[] =
    "[Settings]\r\n"
    "VirtualPC_WindowCaption1=Virtual PC\r\n"
    "ForwardCompareMode1=on\r\n"
    "VirtualPC_WindowCaption2=Virtual PC - Windows 98\r\n";

// valid and enabled are 1 on purpose, so that handle 0 alone decides: an idle pass makes no call
// here, while a window that fails the checks gets the "WINDOW CHECK" line. With a window hooked it
// causes an ordinary release.
constexpr WatchWindow kNoWindow{0, "", 1, 1, Bitness::Own};
// Its text equals caption 1 of kIni and also begins with the "Virtual PC" of kIniBothMatch, where
// both targets fit it.
constexpr WatchWindow kTarget1{0x42, "Virtual PC - Windows 98", 1, 1, Bitness::Own};
// The same window as kTarget1, still there but taking no input, as Windows leaves a window that
// owns an open modal dialog. The first pass releases it, later ones log the check line, and
// kTarget1 in front again is hooked anew with its saved mode.
constexpr WatchWindow kTarget1Disabled{0x42, "Virtual PC - Windows 98", 1, 0, Bitness::Own};
// The hooked handle is still reported in front but is no window any more. The pass must release it
// although the foreground handle has not changed, so comparing handles alone would not be enough.
constexpr WatchWindow kTarget1Gone{0x42, "", 0, 0, Bitness::Own};
// Same text as kTarget1 under another handle: the saved mode belongs to the target, not to the
// window. Mode 3 left in 0x42 is handed on as "hook 0x44 3", after a pass that only releases.
constexpr WatchWindow kTarget1Again{0x44, "Virtual PC - Windows 98", 1, 1, Bitness::Own};
// Longer than caption 2 of kIni, so it is found only because ForwardCompareMode2 lets the caption
// match the beginning of the text.
constexpr WatchWindow kTarget2{0x43, "Windows XP Mode - Windows Virtual PC", 1, 1, Bitness::Own};
// Matches no caption in the files here. The settings decide its fate: no calls with Pravikon off,
// "hook 0x50 0" and icon 144 with it on.
constexpr WatchWindow kPlain{0x50, "Untitled - Notepad", 1, 1, Bitness::Own};
// An empty text is no reason to skip a window: with Pravikon on it is hooked like other windows.
// Its log line then ends in a comma and a space, and that last space is part of the expected
// string.
constexpr WatchWindow kUntitled{0x51, "", 1, 1, Bitness::Own};
constexpr WatchWindow kPlainDisabled{0x50, "Untitled - Notepad", 1, 0, Bitness::Own};
// The counterpart of kPlainDisabled, with the other flag at 0. The two alternate in one row to
// show that the check line is repeated in each pass and not held back as a duplicate.
constexpr WatchWindow kInvalid{0x52, "", 0, 1, Bitness::Own};
// Brings its log line and balloon once: the row puts kPlain in front and then returns to this
// window without a second message. The refusal is tied to the window, since kTarget1 with the same
// text is hooked afterwards.
constexpr WatchWindow kTarget1OtherBits{0x60, "Virtual PC - Windows 98", 1, 1, Bitness::Other};
// Gets the log line but no balloon; that is kept for windows matching a target. Hooking kPlain
// right after it shows that other windows of the own bitness are still served.
constexpr WatchWindow kPlainOtherBits{0x61, "Untitled - Notepad", 1, 1, Bitness::Other};
// When the system cannot tell the bitness the hook is tried rather than withheld, so the calls are
// those of kTarget1 with this handle.
constexpr WatchWindow kTarget1UnknownBits{0x62, "Virtual PC - Windows 98", 1, 1, Bitness::Unknown};
// Windows refuses the hook: a process of higher rights (5), a window that
// vanished just before GST_HOOK (1400).
constexpr WatchWindow kTarget1Refused{0x46, "Virtual PC - Windows 98", 1, 1, Bitness::Own, 5};
// The error is 1400, yet the window is still there, so it counts as refused: failure line, icon
// call and balloon. While it stays in front even a reload does not try again. After a pass with
// kNoWindow the hook is tried once more, and the failure is logged without a second balloon.
constexpr WatchWindow kPlainRefused{0x53, "Untitled - Notepad", 1, 1, Bitness::Own, 1400};
// With kIni the empty text matches nothing and the hook is not reached, so its error plays no
// part. With kIniPravikon it is taken for an other window, "hook 0x54 0" fails, and one WINDOW
// CLOSED line follows, with neither balloon nor icon call.
constexpr WatchWindow kTarget1Vanishing{0x54, "Virtual PC - Windows 98", 1, 1, Bitness::Own, 1400, 1};
// What the next pass sees of handle 0x54: no window, so the check line and nothing else.
constexpr WatchWindow kTarget1Vanished{0x54, "", 0, 0, Bitness::Own};
// The same handle, a window again (the system reuses handles).
constexpr WatchWindow kTarget1Reborn{0x54, "Virtual PC - Windows 98", 1, 1, Bitness::Own};
// Fits only target 1 of kIniBothMatch, so leaving it in mode 3 sets the two targets' modes apart
// (3 and 2). When kTarget1, which fits both, is then hooked with 3, the mode proves that target 1
// was chosen.
constexpr WatchWindow kOnlyTarget1{0x47, "Virtual PC 2007", 1, 1, Bitness::Own};
// The text is a named array because it is put together from the same macro as the captions and the
// expected log lines, which keeps the three in step. The log lines carry the 79 bytes read, not
// the 88 given here.
constexpr WatchWindow kJapaneseLong{0x48, kJapaneseLongText, 1, 1, Bitness::Own};
// The text has 83 bytes and the first 79 end in "mac". Caption 1 ends in "mach", one byte more
// than is read, so it fails even with its ForwardCompareMode on. Captions 2 and 3 both fit, and
// the lower number gives GST[2].
constexpr WatchWindow kLong{0x45, "Windows 98 Second Edition - Microsoft Virtual PC 2007 - Japanese test guest machine",
                            1, 1, Bitness::Own};

// clang-format off
constexpr WatchCase kWatchCases[] = {
    {"a target is hooked with its saved mode and released when another window comes to the front",
     kIni, nullptr, 0,
     {{kTarget1, WatchEvent::None, -1, 145,
       {"log GST[1] WINDOW -> FOUND (hWnd=0x00000042), Virtual PC - Windows 98",
        "log GST    WINDOW -> ACTIVE, Virtual PC - Windows 98", "hook 0x42 2", "icon 145"}},
      {kTarget1, WatchEvent::None, -1, 145, {}},
      {kPlain, WatchEvent::None, -1, 143, {"unhook -> 2", "icon 143", "log TARGET WINDOW -> INACTIVE"}},
      {kPlain, WatchEvent::None, -1, 143, {}}},
     {"log WINDOW WATCH THREAD STOP"},
     {2, 2, 2}},

    {"the mode the guest was left in is handed to the next hook of the target",
     kIni, nullptr, 0,
     {{kTarget1, WatchEvent::None, -1, 145,
       {"log GST[1] WINDOW -> FOUND (hWnd=0x00000042), Virtual PC - Windows 98",
        "log GST    WINDOW -> ACTIVE, Virtual PC - Windows 98", "hook 0x42 2", "icon 145"}},
      {kTarget1, WatchEvent::None, 3, 145, {}},
      {kPlain, WatchEvent::None, -1, 143, {"unhook -> 3", "icon 143", "log TARGET WINDOW -> INACTIVE"}},
      {kTarget1, WatchEvent::None, -1, 145,
       {"log GST[1] WINDOW -> FOUND (hWnd=0x00000042), Virtual PC - Windows 98",
        "log GST    WINDOW -> ACTIVE, Virtual PC - Windows 98", "hook 0x42 3", "icon 145"}}},
     {"log TARGET WINDOW -> INACTIVE *STOP*", "unhook -> 3", "icon 143", "log WINDOW WATCH THREAD STOP"},
     {3, 2, 2}},

    {"each target keeps a mode of its own, and going from one to the other passes through idle",
     kIni, nullptr, 0,
     {{kTarget1, WatchEvent::None, -1, 145,
       {"log GST[1] WINDOW -> FOUND (hWnd=0x00000042), Virtual PC - Windows 98",
        "log GST    WINDOW -> ACTIVE, Virtual PC - Windows 98", "hook 0x42 2", "icon 145"}},
      {kTarget2, WatchEvent::None, 1, 143, {"unhook -> 1", "icon 143", "log TARGET WINDOW -> INACTIVE"}},
      {kTarget2, WatchEvent::None, -1, 145,
       {"log GST[2] WINDOW -> FOUND (hWnd=0x00000043), Windows XP Mode - Windows Virtual PC",
        "log GST    WINDOW -> ACTIVE, Windows XP Mode - Windows Virtual PC", "hook 0x43 2", "icon 145"}},
      {kTarget1, WatchEvent::None, 3, 143, {"unhook -> 3", "icon 143", "log TARGET WINDOW -> INACTIVE"}},
      {kTarget1, WatchEvent::None, -1, 145,
       {"log GST[1] WINDOW -> FOUND (hWnd=0x00000042), Virtual PC - Windows 98",
        "log GST    WINDOW -> ACTIVE, Virtual PC - Windows 98", "hook 0x42 1", "icon 145"}}},
     {"log TARGET WINDOW -> INACTIVE *STOP*", "unhook -> 1", "icon 143", "log WINDOW WATCH THREAD STOP"},
     {1, 3, 2}},

    {"two windows of one target share its saved mode",
     kIni, nullptr, 0,
     {{kTarget1, WatchEvent::None, -1, 145,
       {"log GST[1] WINDOW -> FOUND (hWnd=0x00000042), Virtual PC - Windows 98",
        "log GST    WINDOW -> ACTIVE, Virtual PC - Windows 98", "hook 0x42 2", "icon 145"}},
      {kTarget1Again, WatchEvent::None, 3, 143, {"unhook -> 3", "icon 143", "log TARGET WINDOW -> INACTIVE"}},
      {kTarget1Again, WatchEvent::None, -1, 145,
       {"log GST[1] WINDOW -> FOUND (hWnd=0x00000044), Virtual PC - Windows 98",
        "log GST    WINDOW -> ACTIVE, Virtual PC - Windows 98", "hook 0x44 3", "icon 145"}}},
     {"log TARGET WINDOW -> INACTIVE *STOP*", "unhook -> 3", "icon 143", "log WINDOW WATCH THREAD STOP"},
     {3, 2, 2}},

    {"a closed target is released in the next pass and keeps the mode the library reported",
     kIni, nullptr, 0,
     {{kTarget1, WatchEvent::None, -1, 145,
       {"log GST[1] WINDOW -> FOUND (hWnd=0x00000042), Virtual PC - Windows 98",
        "log GST    WINDOW -> ACTIVE, Virtual PC - Windows 98", "hook 0x42 2", "icon 145"}},
      {kNoWindow, WatchEvent::None, 1, 143, {"unhook -> 1", "icon 143", "log TARGET WINDOW -> INACTIVE"}},
      {kNoWindow, WatchEvent::None, -1, 143, {}}},
     {"log WINDOW WATCH THREAD STOP"},
     {1, 2, 2}},

    {"a hooked window that is no longer a window is released even while reported in front",
     kIni, nullptr, 0,
     {{kTarget1, WatchEvent::None, -1, 145,
       {"log GST[1] WINDOW -> FOUND (hWnd=0x00000042), Virtual PC - Windows 98",
        "log GST    WINDOW -> ACTIVE, Virtual PC - Windows 98", "hook 0x42 2", "icon 145"}},
      {kTarget1Gone, WatchEvent::None, 3, 143, {"unhook -> 3", "icon 143", "log TARGET WINDOW -> INACTIVE"}},
      {kTarget1Gone, WatchEvent::None, -1, 143, {"log WINDOW CHECK  -> INACTIVE"}}},
     {"log WINDOW WATCH THREAD STOP"},
     {3, 2, 2}},

    {"a hooked target that becomes disabled is released, and not hooked again while disabled",
     kIni, nullptr, 0,
     {{kTarget1, WatchEvent::None, -1, 145,
       {"log GST[1] WINDOW -> FOUND (hWnd=0x00000042), Virtual PC - Windows 98",
        "log GST    WINDOW -> ACTIVE, Virtual PC - Windows 98", "hook 0x42 2", "icon 145"}},
      {kTarget1Disabled, WatchEvent::None, -1, 143, {"unhook -> 2", "icon 143", "log TARGET WINDOW -> INACTIVE"}},
      {kTarget1Disabled, WatchEvent::None, -1, 143, {"log WINDOW CHECK  -> INACTIVE"}},
      {kTarget1Disabled, WatchEvent::None, -1, 143, {"log WINDOW CHECK  -> INACTIVE"}},
      {kTarget1, WatchEvent::None, -1, 145,
       {"log GST[1] WINDOW -> FOUND (hWnd=0x00000042), Virtual PC - Windows 98",
        "log GST    WINDOW -> ACTIVE, Virtual PC - Windows 98", "hook 0x42 2", "icon 145"}}},
     {"log TARGET WINDOW -> INACTIVE *STOP*", "unhook -> 2", "icon 143", "log WINDOW WATCH THREAD STOP"},
     {2, 2, 2}},

    {"an invalid or disabled foreground window is logged in every pass while nothing is hooked",
     kIniPravikon, nullptr, 0,
     {{kPlainDisabled, WatchEvent::None, -1, 143, {"log WINDOW CHECK  -> INACTIVE"}},
      {kInvalid, WatchEvent::None, -1, 143, {"log WINDOW CHECK  -> INACTIVE"}},
      {kPlainDisabled, WatchEvent::None, -1, 143, {"log WINDOW CHECK  -> INACTIVE"}},
      {kNoWindow, WatchEvent::None, -1, 143, {}}},
     {"log WINDOW WATCH THREAD STOP"},
     {2, 2, 2}},

    {"with Pravikon off a window that matches nothing is left alone without a log line",
     kIni, nullptr, 0,
     {{kPlain, WatchEvent::None, -1, 143, {}},
      {kUntitled, WatchEvent::None, -1, 143, {}},
      {kPlain, WatchEvent::None, -1, 143, {}}},
     {"log WINDOW WATCH THREAD STOP"},
     {2, 2, 2}},

    {"with Pravikon on other windows are hooked with mode 0 and their mode is not kept",
     kIniPravikon, nullptr, 0,
     {{kPlain, WatchEvent::None, -1, 144,
       {"log OTHER  WINDOW -> FOUND (hWnd=0x00000050)", "log OTHER  WINDOW -> ACTIVE, Untitled - Notepad",
        "hook 0x50 0", "icon 144"}},
      {kTarget1, WatchEvent::None, 3, 143, {"unhook -> 3", "icon 143", "log TARGET WINDOW -> INACTIVE"}},
      {kTarget1, WatchEvent::None, -1, 145,
       {"log GST[1] WINDOW -> FOUND (hWnd=0x00000042), Virtual PC - Windows 98",
        "log GST    WINDOW -> ACTIVE, Virtual PC - Windows 98", "hook 0x42 2", "icon 145"}},
      {kUntitled, WatchEvent::None, -1, 143, {"unhook -> 2", "icon 143", "log TARGET WINDOW -> INACTIVE"}},
      {kUntitled, WatchEvent::None, -1, 144,
       {"log OTHER  WINDOW -> FOUND (hWnd=0x00000051)", "log OTHER  WINDOW -> ACTIVE, ", "hook 0x51 0",
        "icon 144"}}},
     {"log TARGET WINDOW -> INACTIVE *STOP*", "unhook -> 0", "icon 143", "log WINDOW WATCH THREAD STOP"},
     {2, 2, 2}},

    {"without a settings file nothing is ever hooked and no window is logged",
     nullptr, nullptr, 0,
     {{kTarget1, WatchEvent::None, -1, 143, {}},
      {kPlain, WatchEvent::None, -1, 143, {}},
      {kUntitled, WatchEvent::None, -1, 143, {}}},
     {"log WINDOW WATCH THREAD STOP"},
     {2, 2, 2}},

    {"a reload while hooked releases the window, loads and hooks it again in the same pass",
     kIni, nullptr, 0,
     {{kTarget1, WatchEvent::None, -1, 145,
       {"log GST[1] WINDOW -> FOUND (hWnd=0x00000042), Virtual PC - Windows 98",
        "log GST    WINDOW -> ACTIVE, Virtual PC - Windows 98", "hook 0x42 2", "icon 145"}},
      {kTarget1, WatchEvent::Reload, 3, 145,
       {"log TARGET WINDOW -> INACTIVE *RESTART*", "unhook -> 3", "icon 143", "load",
        "log GST[1] WINDOW -> FOUND (hWnd=0x00000042), Virtual PC - Windows 98",
        "log GST    WINDOW -> ACTIVE, Virtual PC - Windows 98", "hook 0x42 3", "icon 145"}},
      {kTarget1, WatchEvent::None, -1, 145, {}}},
     {"log TARGET WINDOW -> INACTIVE *STOP*", "unhook -> 3", "icon 143", "log WINDOW WATCH THREAD STOP"},
     {3, 2, 2}},

    {"a reload that changes the caption releases the window for good",
     kIni, kIniOtherCaption, 0,
     {{kTarget1, WatchEvent::None, -1, 145,
       {"log GST[1] WINDOW -> FOUND (hWnd=0x00000042), Virtual PC - Windows 98",
        "log GST    WINDOW -> ACTIVE, Virtual PC - Windows 98", "hook 0x42 2", "icon 145"}},
      {kTarget1, WatchEvent::Reload, 1, 143,
       {"log TARGET WINDOW -> INACTIVE *RESTART*", "unhook -> 1", "icon 143", "load"}},
      {kTarget1, WatchEvent::None, -1, 143, {}}},
     {"log WINDOW WATCH THREAD STOP"},
     {1, 2, 2}},

    {"a reload while idle hooks the window in front when the new captions match it",
     kIniNoTargets, kIni, 0,
     {{kTarget1, WatchEvent::None, -1, 143, {}},
      {kTarget1, WatchEvent::Reload, -1, 145,
       {"load", "log GST[1] WINDOW -> FOUND (hWnd=0x00000042), Virtual PC - Windows 98",
        "log GST    WINDOW -> ACTIVE, Virtual PC - Windows 98", "hook 0x42 2", "icon 145"}}},
     {"log TARGET WINDOW -> INACTIVE *STOP*", "unhook -> 2", "icon 143", "log WINDOW WATCH THREAD STOP"},
     {2, 2, 2}},

    {"a reload that turns Pravikon on hooks an other window in the same pass",
     kIni, kIniPravikon, 0,
     {{kPlain, WatchEvent::None, -1, 143, {}},
      {kPlain, WatchEvent::Reload, -1, 144,
       {"load", "log OTHER  WINDOW -> FOUND (hWnd=0x00000050)", "log OTHER  WINDOW -> ACTIVE, Untitled - Notepad",
        "hook 0x50 0", "icon 144"}}},
     {"log TARGET WINDOW -> INACTIVE *STOP*", "unhook -> 0", "icon 143", "log WINDOW WATCH THREAD STOP"},
     {2, 2, 2}},

    {"a quit while hooked ends the pass; stop() releases the window",
     kIni, nullptr, 0,
     {{kTarget1, WatchEvent::None, -1, 145,
       {"log GST[1] WINDOW -> FOUND (hWnd=0x00000042), Virtual PC - Windows 98",
        "log GST    WINDOW -> ACTIVE, Virtual PC - Windows 98", "hook 0x42 2", "icon 145"}},
      {kTarget1, WatchEvent::Quit, 1, 145, {}}},
     {"log TARGET WINDOW -> INACTIVE *STOP*", "unhook -> 1", "icon 143", "log WINDOW WATCH THREAD STOP"},
     {1, 2, 2}},

    {"a quit in the pass that finds a target still hooks it, and stop() releases it",
     kIni, nullptr, 0,
     {{kTarget1, WatchEvent::Quit, -1, 145,
       {"log GST[1] WINDOW -> FOUND (hWnd=0x00000042), Virtual PC - Windows 98",
        "log GST    WINDOW -> ACTIVE, Virtual PC - Windows 98", "hook 0x42 2", "icon 145"}}},
     {"log TARGET WINDOW -> INACTIVE *STOP*", "unhook -> 2", "icon 143", "log WINDOW WATCH THREAD STOP"},
     {2, 2, 2}},

    {"a quit while idle ends after the pass with the end line only",
     kIni, nullptr, 0,
     {{kPlain, WatchEvent::Quit, -1, 143, {}}},
     {"log WINDOW WATCH THREAD STOP"},
     {2, 2, 2}},

    {"a quit before the thread starts makes no pass",
     kIni, nullptr, 1,
     {},
     {"log WINDOW WATCH THREAD STOP"},
     {2, 2, 2}},

    {"a target of the other bitness is not hooked, and named in the log and a balloon once",
     kIni, nullptr, 0,
     {{kTarget1OtherBits, WatchEvent::None, -1, 143,
       {"log OTHER BITNESS  -> NOT HOOKED (hWnd=0x00000060), Virtual PC - Windows 98: served by Vorbix64.exe",
        VORBIX_OTHER_BITS_BALLOON("Virtual PC - Windows 98")},
       TooltipShows::Idle},
      {kTarget1OtherBits, WatchEvent::None, -1, 143, {}},
      {kPlain, WatchEvent::None, -1, 143, {}},
      {kTarget1OtherBits, WatchEvent::None, -1, 143, {}},
      {kTarget1, WatchEvent::None, -1, 145,
       {"log GST[1] WINDOW -> FOUND (hWnd=0x00000042), Virtual PC - Windows 98",
        "log GST    WINDOW -> ACTIVE, Virtual PC - Windows 98", "hook 0x42 2", "icon 145"}}},
     {"log TARGET WINDOW -> INACTIVE *STOP*", "unhook -> 2", "icon 143", "log WINDOW WATCH THREAD STOP"},
     {2, 2, 2}},

    {"with Pravikon on an other window of the other bitness is not hooked either",
     kIniPravikon, nullptr, 0,
     {{kPlainOtherBits, WatchEvent::None, -1, 143,
       {"log OTHER BITNESS  -> NOT HOOKED (hWnd=0x00000061), Untitled - Notepad: served by Vorbix64.exe"}},
      {kPlainOtherBits, WatchEvent::None, -1, 143, {}},
      {kPlain, WatchEvent::None, -1, 144,
       {"log OTHER  WINDOW -> FOUND (hWnd=0x00000050)", "log OTHER  WINDOW -> ACTIVE, Untitled - Notepad",
        "hook 0x50 0", "icon 144"}}},
     {"log TARGET WINDOW -> INACTIVE *STOP*", "unhook -> 0", "icon 143", "log WINDOW WATCH THREAD STOP"},
     {2, 2, 2}},

    {"a window whose bitness cannot be told is hooked as one of the program's own",
     kIni, nullptr, 0,
     {{kTarget1UnknownBits, WatchEvent::None, -1, 145,
       {"log GST[1] WINDOW -> FOUND (hWnd=0x00000062), Virtual PC - Windows 98",
        "log GST    WINDOW -> ACTIVE, Virtual PC - Windows 98", "hook 0x62 2", "icon 145"}}},
     {"log TARGET WINDOW -> INACTIVE *STOP*", "unhook -> 2", "icon 143", "log WINDOW WATCH THREAD STOP"},
     {2, 2, 2}},

    {"79 bytes of a window text are read: an 80-byte caption never matches, its first 79 bytes do",
     kIniLong, nullptr, 0,
     {{kLong, WatchEvent::None, -1, 145,
       {"log GST[2] WINDOW -> FOUND (hWnd=0x00000045), "
        "Windows 98 Second Edition - Microsoft Virtual PC 2007 - Japanese test guest mac",
        "log GST    WINDOW -> ACTIVE, Windows 98 Second Edition - Microsoft Virtual PC 2007 - Japanese test guest mac",
        "hook 0x45 2", "icon 145"}}},
     {"log TARGET WINDOW -> INACTIVE *STOP*", "unhook -> 2", "icon 143", "log WINDOW WATCH THREAD STOP"},
     {2, 2, 2}},

    {"when two targets match, the lower number and its saved mode win",
     kIniBothMatch, nullptr, 0,
     {{kOnlyTarget1, WatchEvent::None, -1, 145,
       {"log GST[1] WINDOW -> FOUND (hWnd=0x00000047), Virtual PC 2007",
        "log GST    WINDOW -> ACTIVE, Virtual PC 2007", "hook 0x47 2", "icon 145"}},
      {kPlain, WatchEvent::None, 3, 143, {"unhook -> 3", "icon 143", "log TARGET WINDOW -> INACTIVE"}},
      {kTarget1, WatchEvent::None, -1, 145,
       {"log GST[1] WINDOW -> FOUND (hWnd=0x00000042), Virtual PC - Windows 98",
        "log GST    WINDOW -> ACTIVE, Virtual PC - Windows 98", "hook 0x42 3", "icon 145"}},
      {kPlain, WatchEvent::None, 1, 143, {"unhook -> 1", "icon 143", "log TARGET WINDOW -> INACTIVE"}}},
     {"log WINDOW WATCH THREAD STOP"},
     {1, 2, 2}},

    {"a Japanese title is read as its first 79 bytes, even where they end in half a character",
     kIniJapaneseLong, nullptr, 0,
     {{kJapaneseLong, WatchEvent::None, -1, 145,
       {"log GST[2] WINDOW -> FOUND (hWnd=0x00000048), " VORBIX_JAPANESE_79,
        "log GST    WINDOW -> ACTIVE, " VORBIX_JAPANESE_79, "hook 0x48 2", "icon 145"}}},
     {"log TARGET WINDOW -> INACTIVE *STOP*", "unhook -> 2", "icon 143", "log WINDOW WATCH THREAD STOP"},
     {2, 2, 2}},

    {"a refused hook is one line, one balloon and the idle icon, not retried in front, retried when the window "
     "returns without a second balloon",
     kIni, nullptr, 0,
     {{kTarget1Refused, WatchEvent::None, -1, 143,
       {"log GST[1] WINDOW -> FOUND (hWnd=0x00000046), Virtual PC - Windows 98",
        "log GST    WINDOW -> ACTIVE, Virtual PC - Windows 98", "hook 0x46 2",
        "log HOOK FAILED    -> NOT HOOKED (hWnd=0x00000046), Virtual PC - Windows 98: error 5 (access denied): "
        "the emulator probably runs as administrator; exit the running Hanetoki, then start it as administrator",
        "icon 143", VORBIX_HOOK_FAILED_BALLOON(VORBIX_QUOTED("Virtual PC - Windows 98"), "5") VORBIX_ADMIN_ADVICE}},
      {kTarget1Refused, WatchEvent::None, -1, 143, {}},
      {kTarget1Refused, WatchEvent::None, -1, 143, {}},
      {kPlain, WatchEvent::None, -1, 143, {}},
      {kTarget1Refused, WatchEvent::None, -1, 143,
       {"log GST[1] WINDOW -> FOUND (hWnd=0x00000046), Virtual PC - Windows 98",
        "log GST    WINDOW -> ACTIVE, Virtual PC - Windows 98", "hook 0x46 2",
        "log HOOK FAILED    -> NOT HOOKED (hWnd=0x00000046), Virtual PC - Windows 98: error 5 (access denied): "
        "the emulator probably runs as administrator; exit the running Hanetoki, then start it as administrator",
        "icon 143"}},
      {kTarget1, WatchEvent::None, -1, 145,
       {"log GST[1] WINDOW -> FOUND (hWnd=0x00000042), Virtual PC - Windows 98",
        "log GST    WINDOW -> ACTIVE, Virtual PC - Windows 98", "hook 0x42 2", "icon 145"}}},
     {"log TARGET WINDOW -> INACTIVE *STOP*", "unhook -> 2", "icon 143", "log WINDOW WATCH THREAD STOP"},
     {2, 2, 2}},

    {"a refused other window is not retried while in front, even as the system's checks change",
     kIniPravikon, nullptr, 0,
     {{kPlainRefused, WatchEvent::None, -1, 143,
       {"log OTHER  WINDOW -> FOUND (hWnd=0x00000053)", "log OTHER  WINDOW -> ACTIVE, Untitled - Notepad",
        "hook 0x53 0", "log HOOK FAILED    -> NOT HOOKED (hWnd=0x00000053), Untitled - Notepad: error 1400",
        "icon 143", VORBIX_HOOK_FAILED_BALLOON(VORBIX_QUOTED("Untitled - Notepad"), "1400")}},
      {kPlainRefused, WatchEvent::Reload, -1, 143, {"load"}},
      {kNoWindow, WatchEvent::None, -1, 143, {}},
      {kPlainRefused, WatchEvent::None, -1, 143,
       {"log OTHER  WINDOW -> FOUND (hWnd=0x00000053)", "log OTHER  WINDOW -> ACTIVE, Untitled - Notepad",
        "hook 0x53 0", "log HOOK FAILED    -> NOT HOOKED (hWnd=0x00000053), Untitled - Notepad: error 1400",
        "icon 143"}}},
     {"log WINDOW WATCH THREAD STOP"},
     {2, 2, 2}},

    {"a target that vanishes before its text is read matches nothing, and is then no window",
     kIni, nullptr, 0,
     {{kTarget1Vanishing, WatchEvent::None, -1, 143, {}},
      {kTarget1Vanished, WatchEvent::None, -1, 143, {"log WINDOW CHECK  -> INACTIVE"}}},
     {"log WINDOW WATCH THREAD STOP"},
     {2, 2, 2}},

    {"with Pravikon on a window that vanishes before its text is read is closed, not refused: one quiet line",
     kIniPravikon, nullptr, 0,
     {{kTarget1Vanishing, WatchEvent::None, -1, 143,
       {"log OTHER  WINDOW -> FOUND (hWnd=0x00000054)", "log OTHER  WINDOW -> ACTIVE, ", "hook 0x54 0",
        "log WINDOW CLOSED  -> NOT HOOKED (hWnd=0x00000054), "}},
      {kTarget1Vanished, WatchEvent::None, -1, 143, {"log WINDOW CHECK  -> INACTIVE"}}},
     {"log WINDOW WATCH THREAD STOP"},
     {2, 2, 2}},

    {"a closed window is not remembered as refused: its handle, made again in front, is hooked at once",
     kIniPravikon, nullptr, 0,
     {{kTarget1Vanishing, WatchEvent::None, -1, 143,
       {"log OTHER  WINDOW -> FOUND (hWnd=0x00000054)", "log OTHER  WINDOW -> ACTIVE, ", "hook 0x54 0",
        "log WINDOW CLOSED  -> NOT HOOKED (hWnd=0x00000054), "}},
      {kTarget1Reborn, WatchEvent::None, -1, 145,
       {"log GST[1] WINDOW -> FOUND (hWnd=0x00000054), Virtual PC - Windows 98",
        "log GST    WINDOW -> ACTIVE, Virtual PC - Windows 98", "hook 0x54 2", "icon 145"}}},
     {"log TARGET WINDOW -> INACTIVE *STOP*", "unhook -> 2", "icon 143", "log WINDOW WATCH THREAD STOP"},
     {2, 2, 2}},

    {"a pause releases a hooked target at once and hooks nothing while it lasts; its end hooks the window in "
     "front again, with the mode it was left in",
     kIni, nullptr, 0,
     {{kTarget1, WatchEvent::None, -1, 145,
       {"log GST[1] WINDOW -> FOUND (hWnd=0x00000042), Virtual PC - Windows 98",
        "log GST    WINDOW -> ACTIVE, Virtual PC - Windows 98", "hook 0x42 2", "icon 145"},
       TooltipShows::Target1},
      {kTarget1, WatchEvent::Pause, 3, 143,
       {"log TARGET WINDOW -> INACTIVE *PAUSE*", "unhook -> 3", "icon 143", "log WINDOW WATCH   -> PAUSED"},
       TooltipShows::Paused},
      {kTarget2, WatchEvent::None, -1, 143, {}, TooltipShows::Paused},
      {kTarget1, WatchEvent::None, -1, 143, {}, TooltipShows::Paused},
      {kTarget1, WatchEvent::Pause, -1, 145,
       {"log WINDOW WATCH   -> RESUMED", "log GST[1] WINDOW -> FOUND (hWnd=0x00000042), Virtual PC - Windows 98",
        "log GST    WINDOW -> ACTIVE, Virtual PC - Windows 98", "hook 0x42 3", "icon 145"},
       TooltipShows::Target1},
      {kTarget2, WatchEvent::None, -1, 143, {"unhook -> 3", "icon 143", "log TARGET WINDOW -> INACTIVE"},
       TooltipShows::Idle}},
     {"log WINDOW WATCH THREAD STOP"},
     {3, 2, 2}},

    {"a pause with nothing hooked: a reload while it lasts hooks nothing, and a quit ends it as usual",
     kIniPravikon, nullptr, 0,
     {{kPlain, WatchEvent::Pause, -1, 143, {"log WINDOW WATCH   -> PAUSED"}, TooltipShows::Paused},
      {kTarget1, WatchEvent::Reload, -1, 143, {"load"}, TooltipShows::Paused},
      {kTarget1OtherBits, WatchEvent::None, -1, 143, {}, TooltipShows::Paused},
      {kPlain, WatchEvent::Quit, -1, 143, {}, TooltipShows::Paused}},
     {"log WINDOW WATCH THREAD STOP"},
     {2, 2, 2}},

    {"an other window paused and resumed (Pravikon on): released and hooked again as an other window",
     kIniPravikon, nullptr, 0,
     {{kPlain, WatchEvent::None, -1, 144,
       {"log OTHER  WINDOW -> FOUND (hWnd=0x00000050)", "log OTHER  WINDOW -> ACTIVE, Untitled - Notepad",
        "hook 0x50 0", "icon 144"},
       TooltipShows::Other},
      {kPlain, WatchEvent::Pause, -1, 143,
       {"log TARGET WINDOW -> INACTIVE *PAUSE*", "unhook -> 0", "icon 143", "log WINDOW WATCH   -> PAUSED"},
       TooltipShows::Paused},
      {kPlain, WatchEvent::Pause, -1, 144,
       {"log WINDOW WATCH   -> RESUMED", "log OTHER  WINDOW -> FOUND (hWnd=0x00000050)",
        "log OTHER  WINDOW -> ACTIVE, Untitled - Notepad", "hook 0x50 0", "icon 144"},
       TooltipShows::Other}},
     {"log TARGET WINDOW -> INACTIVE *STOP*", "unhook -> 0", "icon 143", "log WINDOW WATCH THREAD STOP"},
     {2, 2, 2}},
};
// clang-format on
#undef VORBIX_JAPANESE_79
#undef VORBIX_HOOK_FAILED_BALLOON
#undef VORBIX_ADMIN_ADVICE
#undef VORBIX_QUOTED
#undef VORBIX_THIS_WINDOW
#undef VORBIX_OTHER_BITS_BALLOON

}  // namespace cases
}  // namespace vorbix
