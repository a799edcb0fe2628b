// Keystroke scenarios that run the same way against the recording fake and
// in a real hooked window: guest-window rewrites with and without held
// modifiers, swallowed and passed keys, extended keys, the guest actions, the
// guest's mode keys and the rule that a keystroke equal to the last one passed
// on is not rewritten. Scripts hold only keystrokes a keyboard can produce
// (press 0x00SS0001, repeat 0x40SS0001, release 0xC0SS0001, with bit 24 for
// extended keys), modifiers included, because the hook tracks the modifiers
// from those keystrokes itself.
//
// A replay sets the table, the Pravikon flag and startMode before the first
// keystroke, types the separator key (KeyCaseTable.h) between rows, and
// expects exactly the posted messages of the row, in order, and endMode.
// Every row releases the modifiers it presses.
#pragma once

#include "KeyCaseTable.h"
#include "SharedHookState.h"

namespace vorbix {
namespace cases {

constexpr std::uint32_t kQ = 0x10;
constexpr std::uint32_t kA = 0x1E;
constexpr std::uint32_t kB = 0x30;
constexpr std::uint32_t kShiftL = 0x2A;
constexpr std::uint32_t kShiftR = 0x36;
constexpr std::uint32_t kCtrl = 0x1D;     // right Ctrl: the same code, extended
constexpr std::uint32_t kAlnum = 0x3A;    // the guest's alphanumeric key
constexpr std::uint32_t kKana = 0x70;     // the katakana/hiragana key
constexpr std::uint32_t kCtrlRightKey = 0x11D;  // as a key code

constexpr ColumnDef none{};

// The entries that switch the guest to alphanumeric and back to kana, which
// the guest actions post; each taps its own key.
constexpr KeyDef kAlnumSwitch{kAlnum, 1, 0, 0, {keys(kAlnum, -1, -1)}};
constexpr KeyDef kKanaSwitch{kKana, 1, 0, 0, {keys(kKana, -1, -1)}};

// flagMask 8, flagValue 0: presses and repeats, not releases.
constexpr std::int32_t kPresses = 8;

inline constexpr KeyCase kKeyCases[] = {
    {"a press is rewritten to one key, its release passes", 0, GuestHiragana, GuestHiragana,
     {{kQ, 1, kPresses, 0, {keys(kA, -1, -1)}}},
     {swallow(down(kQ)), pass(up(kQ))},
     {pressed(kA), released(kA)}},

    {"flags 0,0 rewrite the release as well", 0, GuestHiragana, GuestHiragana,
     {{kQ, 1, 0, 0, {keys(kA, -1, -1)}}},
     {swallow(down(kQ)), swallow(up(kQ))},
     {pressed(kA), released(kA), pressed(kA), released(kA)}},

    {"Shift+A from -1, 0x02a, 0x01e", 0, GuestAlphanumeric, GuestAlphanumeric,
     {{kQ, 1, kPresses, 0, {keys(-1, kShiftL, kA)}}},
     {swallow(down(kQ)), pass(up(kQ))},
     {pressed(kShiftL), pressed(kA), released(kA), released(kShiftL)}},

    {"k0 is tapped first, k1 is held around k2", 0, GuestHiragana, GuestHiragana,
     {{kQ, 1, kPresses, 0, {keys(kB, kShiftL, kA)}}},
     {swallow(down(kQ)), pass(up(kQ))},
     {pressed(kB), released(kB), pressed(kShiftL), pressed(kA), released(kA), released(kShiftL)}},

    {"held left Shift is released before and pressed after the sequence", 0, GuestHiragana, GuestHiragana,
     {{kQ, 1, kPresses, 0, {none, keys(kA, -1, -1)}}},
     {pass(down(kShiftL)), pass(repeat(kShiftL)), swallow(down(kQ)), pass(up(kQ)), pass(up(kShiftL))},
     {released(kShiftL), pressed(kA), released(kA), pressed(kShiftL)}},

    {"left Shift and left Ctrl held: column 3 inside both modifiers", 0, GuestHiragana, GuestHiragana,
     {{kQ, 1, kPresses, 0, {none, keys(kB, -1, -1), keys(kA, -1, -1)}}},
     {pass(down(kShiftL)), pass(down(kCtrl)), swallow(down(kQ)), pass(up(kQ)), pass(up(kCtrl)),
      pass(up(kShiftL))},
     {released(kShiftL), released(kCtrl), pressed(kA), released(kA), pressed(kShiftL), pressed(kCtrl)}},

    {"right Ctrl wins over left Shift and has no definition: passed", 0, GuestHiragana, GuestHiragana,
     {{kQ, 1, kPresses, 0, {none, keys(kA, -1, -1)}}},
     {pass(down(kShiftL)), pass(downExt(kCtrl)), pass(down(kQ)), pass(up(kQ)), pass(upExt(kCtrl)),
      pass(up(kShiftL))},
     {}},

    {"right Ctrl column 5 is posted inside the extended Ctrl", 0, GuestHiragana, GuestHiragana,
     {{kQ, 1, kPresses, 0, {none, none, none, none, keys(kA, -1, -1)}}},
     {pass(downExt(kCtrl)), swallow(down(kQ)), pass(up(kQ)), pass(upExt(kCtrl))},
     {released(kCtrlRightKey), pressed(kA), released(kA), pressed(kCtrlRightKey)}},

    {"right Shift selects column 4", 0, GuestKatakana, GuestKatakana,
     {{kQ, 1, kPresses, 0, {keys(kB, -1, -1), none, none, keys(kA, -1, -1)}}},
     {pass(down(kShiftR)), swallow(down(kQ)), pass(up(kQ)), pass(up(kShiftR)), swallow(down(kQ)), pass(up(kQ))},
     {released(kShiftR), pressed(kA), released(kA), pressed(kShiftR), pressed(kB), released(kB)}},

    {"key code 0x11D posts the extended right Ctrl", 0, GuestHiragana, GuestHiragana,
     {{kQ, 1, kPresses, 0, {keys(-1, kCtrlRightKey, kA)}}},
     {swallow(down(kQ)), pass(up(kQ))},
     {pressed(kCtrlRightKey), pressed(kA), released(kA), released(kCtrlRightKey)}},

    {"entry 0x1D serves left Ctrl in column 3 and right Ctrl in column 5", 0, GuestHiragana, GuestHiragana,
     {{kCtrl, 1, kPresses, 0, {none, none, keys(kA, -1, -1), none, keys(kB, -1, -1)}}},
     {swallow(down(kCtrl)), pass(up(kCtrl)), swallow(downExt(kCtrl)), pass(upExt(kCtrl))},
     {released(kCtrl), pressed(kA), released(kA), pressed(kCtrl), released(kCtrlRightKey), pressed(kB),
      released(kB), pressed(kCtrlRightKey)}},

    {"guest keys 0, 0, 0 swallow and post nothing", 0, GuestHiragana, GuestHiragana,
     {{kQ, 1, kPresses, 0, {keys(0, 0, 0)}}},
     {swallow(down(kQ)), pass(up(kQ))},
     {}},

    {"guest keys -1, -1, -1 pass the keystroke", 0, GuestHiragana, GuestHiragana,
     {{kQ, 1, 0, 0, {none, keys(kA, -1, -1)}}},
     {pass(down(kQ)), pass(up(kQ))},
     {}},

    {"defined 2 never applies", 0, GuestHiragana, GuestHiragana,
     {{kQ, 2, 0, 0, {keys(kA, -1, -1)}}},
     {pass(down(kQ)), pass(up(kQ))},
     {}},

    {"flags 12,0 rewrite the first press only", 0, GuestHiragana, GuestHiragana,
     {{kQ, 1, 12, 0, {keys(kA, -1, -1)}}},
     {swallow(down(kQ)), pass(repeat(kQ)), pass(repeat(kQ)), pass(up(kQ))},
     {pressed(kA), released(kA)}},

    {"flags 8,8 rewrite releases only", 0, GuestHiragana, GuestHiragana,
     {{kQ, 1, 8, 8, {keys(kA, -1, -1)}}},
     {pass(down(kQ)), swallow(up(kQ))},
     {pressed(kA), released(kA)}},

    {"repeats are rewritten each time", 0, GuestHiragana, GuestHiragana,
     {{kQ, 1, kPresses, 0, {keys(kA, -1, -1)}}},
     {swallow(down(kQ)), swallow(repeat(kQ)), swallow(repeat(kQ)), pass(up(kQ))},
     {pressed(kA), released(kA), pressed(kA), released(kA), pressed(kA), released(kA)}},

    // The second release of A equals the last keystroke passed on (the first
    // release): it is passed without a look-up, although column 4 applies.
    {"a keystroke equal to the last one passed is not rewritten", 0, GuestHiragana, GuestHiragana,
     {{kA, 1, 0, 0, {none, none, none, keys(kB, -1, -1)}}, {kShiftR, 1, 0, 0, {none, none, none, keys(0, 0, 0)}}},
     {pass(down(kA)), pass(up(kA)), swallow(down(kShiftR)), swallow(down(kA)), pass(up(kA)), pass(up(kShiftR))},
     {released(kShiftR), pressed(kShiftR), released(kShiftR), pressed(kB), released(kB), pressed(kShiftR)}},

    {"an other window without Pravikon passes every key", 0, OtherWindow, OtherWindow,
     {{kQ, 1, 0, 0, {keys(kA, -1, -1), keys(kB, -1, -1)}}},
     {pass(down(kQ)), pass(up(kQ)), pass(down(kShiftL)), pass(down(kQ)), pass(up(kQ)), pass(up(kShiftL))},
     {}},

    // The guest's mode keys, followed only with Pravikon on.
    {"Pravikon: the kana key with left Shift sets katakana", 1, GuestAlphanumeric, GuestKatakana,
     {},
     {pass(down(kShiftL)), pass(down(kKana)), pass(up(kKana)), pass(up(kShiftL))},
     {}},

    {"Pravikon: the kana key alone sets hiragana", 1, GuestKatakana, GuestHiragana,
     {},
     {pass(down(kKana)), pass(up(kKana))},
     {}},

    // The guest switches on the press; a release says nothing about its mode.
    {"Pravikon: Shift let go before the kana key still ends in katakana", 1, GuestHiragana, GuestKatakana,
     {},
     {pass(down(kShiftL)), pass(down(kKana)), pass(up(kShiftL)), pass(up(kKana))},
     {}},

    {"Pravikon: the kana key with right Shift sets katakana", 1, GuestHiragana, GuestKatakana,
     {},
     {pass(down(kShiftR)), pass(down(kKana)), pass(up(kKana)), pass(up(kShiftR))},
     {}},

    {"Pravikon: the kana key's release after Shift+kana keeps katakana", 1, GuestKatakana, GuestKatakana,
     {},
     {pass(down(kShiftL)), pass(down(kKana)), pass(up(kShiftL)), pass(down(kB)), pass(up(kB)), pass(up(kKana))},
     {}},

    {"Pravikon: the alphanumeric key sets alphanumeric", 1, GuestKatakana, GuestAlphanumeric,
     {},
     {pass(down(kAlnum)), pass(up(kAlnum))},
     {}},

    {"without Pravikon the mode keys change nothing", 0, GuestHiragana, GuestHiragana,
     {},
     {pass(down(kShiftL)), pass(down(kKana)), pass(up(kKana)), pass(up(kShiftL)), pass(down(kAlnum)),
      pass(up(kAlnum))},
     {}},

    {"a mode key that is rewritten still sets the mode", 1, GuestHiragana, GuestAlphanumeric,
     {{kAlnum, 1, kPresses, 0, {keys(kB, -1, -1)}}},
     {swallow(down(kAlnum)), pass(up(kAlnum))},
     {pressed(kB), released(kB)}},

    // Guest actions (Pravikon on, guest window).
    {"guest action m = 2 from katakana: switch, Shifted taps, back to katakana", 1, GuestKatakana, GuestKatakana,
     {kAlnumSwitch, kKanaSwitch, {kQ, 1, kPresses, 0, {action(2, kA, kB)}}},
     {swallow(down(kQ)), pass(up(kQ))},
     {pressed(kAlnum), released(kAlnum), pressed(kShiftL), pressed(kA), released(kA), pressed(kB), released(kB),
      released(kShiftL), pressed(kShiftL), pressed(kKana), released(kKana), released(kShiftL)}},

    {"guest action m = 2 from alphanumeric: only the Shifted taps", 1, GuestAlphanumeric, GuestAlphanumeric,
     {kAlnumSwitch, kKanaSwitch, {kQ, 1, kPresses, 0, {action(2, kA, kB)}}},
     {swallow(down(kQ)), pass(up(kQ))},
     {pressed(kShiftL), pressed(kA), released(kA), pressed(kB), released(kB), released(kShiftL)}},

    {"guest action m = 1 from hiragana: switch, taps, back to hiragana", 1, GuestHiragana, GuestHiragana,
     {kAlnumSwitch, kKanaSwitch, {kQ, 1, kPresses, 0, {action(1, kA, -1)}}},
     {swallow(down(kQ)), pass(up(kQ))},
     {pressed(kAlnum), released(kAlnum), pressed(kA), released(kA), pressed(kKana), released(kKana)}},

    {"guest action m = 0 swallows and posts nothing", 1, GuestHiragana, GuestHiragana,
     {kAlnumSwitch, kKanaSwitch, {kQ, 1, kPresses, 0, {action(0, kA, kB)}}},
     {swallow(down(kQ)), pass(up(kQ))},
     {}},

    {"guest action with a mode number and no keys switches but passes", 1, GuestHiragana, GuestHiragana,
     {kAlnumSwitch, kKanaSwitch, {kQ, 1, kPresses, 0, {action(1, -1, -1)}}},
     {pass(down(kQ)), pass(up(kQ))},
     {pressed(kAlnum), released(kAlnum), pressed(kKana), released(kKana)}},

    {"guest action m = -1 switches like 1", 1, GuestKatakana, GuestKatakana,
     {kAlnumSwitch, kKanaSwitch, {kQ, 1, kPresses, 0, {action(-1, kA, -1)}}},
     {swallow(down(kQ)), pass(up(kQ))},
     {pressed(kAlnum), released(kAlnum), pressed(kA), released(kA), pressed(kShiftL), pressed(kKana),
      released(kKana), released(kShiftL)}},

    {"guest action m = 3 types the keys as they are", 1, GuestHiragana, GuestHiragana,
     {kAlnumSwitch, kKanaSwitch, {kQ, 1, kPresses, 0, {action(3, kA, kB)}}},
     {swallow(down(kQ)), pass(up(kQ))},
     {pressed(kA), released(kA), pressed(kB), released(kB)}},

    {"guest action m = 4 holds left Shift without switching", 1, GuestKatakana, GuestKatakana,
     {kAlnumSwitch, kKanaSwitch, {kQ, 1, kPresses, 0, {action(4, kA, -1)}}},
     {swallow(down(kQ)), pass(up(kQ))},
     {pressed(kShiftL), pressed(kA), released(kA), released(kShiftL)}},

    {"guest action m = 5 neither switches nor shifts", 1, GuestHiragana, GuestHiragana,
     {kAlnumSwitch, kKanaSwitch, {kQ, 1, kPresses, 0, {action(5, -1, kB)}}},
     {swallow(down(kQ)), pass(up(kQ))},
     {pressed(kB), released(kB)}},

    {"guest keys first, then the guest action", 1, GuestHiragana, GuestHiragana,
     {kAlnumSwitch, kKanaSwitch, {kQ, 1, kPresses, 0, {keysAndAction(kB, -1, -1, 3, kA, -1)}}},
     {swallow(down(kQ)), pass(up(kQ))},
     {pressed(kB), released(kB), pressed(kA), released(kA)}},

    {"guest action with left Shift held: released around the action", 1, GuestAlphanumeric, GuestAlphanumeric,
     {kAlnumSwitch, kKanaSwitch, {kQ, 1, kPresses, 0, {none, action(3, kA, -1)}}},
     {pass(down(kShiftL)), swallow(down(kQ)), pass(up(kQ)), pass(up(kShiftL))},
     {released(kShiftL), pressed(kA), released(kA), pressed(kShiftL)}},

    // The kana entry applies to presses only here, so that the kana key's
    // release, typed without Shift, is not rewritten by column 1.
    {"guest action after Shift+kana with Shift let go first: the Shift-wrapped restore", 1, GuestAlphanumeric,
     GuestKatakana,
     {kAlnumSwitch, {kKana, 1, kPresses, 0, {keys(kKana, -1, -1)}}, {kQ, 1, kPresses, 0, {action(1, kA, -1)}}},
     {pass(down(kShiftL)), pass(down(kKana)), pass(up(kShiftL)), pass(up(kKana)), swallow(down(kQ)), pass(up(kQ))},
     {pressed(kAlnum), released(kAlnum), pressed(kA), released(kA), pressed(kShiftL), pressed(kKana),
      released(kKana), released(kShiftL)}},

    {"guest action after the user typed the kana key with Shift", 1, GuestAlphanumeric, GuestKatakana,
     {kAlnumSwitch, kKanaSwitch, {kQ, 1, kPresses, 0, {action(1, kA, -1)}}},
     {pass(down(kShiftL)), pass(down(kKana)), pass(up(kKana)), pass(up(kShiftL)), swallow(down(kQ)), pass(up(kQ))},
     {pressed(kAlnum), released(kAlnum), pressed(kA), released(kA), pressed(kShiftL), pressed(kKana),
      released(kKana), released(kShiftL)}},
};

}  // namespace cases
}  // namespace vorbix
