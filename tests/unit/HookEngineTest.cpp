// The hook procedure against the recording fake: each row sets up the shared
// and per-process state and the scripted input method, defines a few keys,
// types a script and compares every call, post, window text and log line in
// order.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "HookEngineRig.h"
#include "KeyCaseTable.h"
#include "Texts.h"

namespace vorbix {
namespace {

using cases::action;
using cases::chars;
using cases::ColumnDef;
using cases::down;
using cases::downExt;
using cases::KeyDef;
using cases::keys;
using cases::up;
using cases::upExt;
using Events = std::vector<std::string>;

// Scan codes, which a keystroke message carries in bits 16 to 23 of lParam. With a repeat count of
// 1, a press of 0x1E is 0x001e0001; its release also has bits 30 and 31 set and is 0xc01e0001. The
// expected posts are written in that form.
constexpr std::uint32_t kQ = 0x10, kA = 0x1E, kShiftL = 0x2A, kAlnum = 0x3A, kKana = 0x70;
// The numbers are repeated as literals in keystrokeText (0x0001), modeText (0x0002) and imeText
// (0x0003), so a change here has to be made there too. They differ from one another so that a text
// sent to the wrong monitor fails the comparison.
constexpr WindowHandle kKeystrokeMonitor = 0x0001, kModeMonitor = 0x0002, kImeMonitor = 0x0003;
// Fills the first column of a key whose second column is the one under test. The row that holds
// left Shift before Q needs this: its characters stand in the second column.
const ColumnDef none{};

// Formats through the fake's own helper, so expected numbers do not need a second formatter to be
// kept in step with it.
std::string hex8(std::uint32_t v) { return FakeHookPlatform::hex(v, 8); }
std::string keyDown(std::uint32_t lParam) { return "post KEYDOWN " + hex8(lParam); }
std::string keyUp(std::uint32_t lParam) { return "post KEYUP " + hex8(lParam); }
std::string line(const std::string& message) { return "log " + message; }
// The code is fixed at 0x0000, so this fits only keystrokes sent with code 0; the rows with a
// negative code spell out their lines. The longest prefix used here has 7 characters and gives 57
// in all, well inside the buffer; snprintf would silently cut a much longer one.
std::string keystrokeLine(const char* prefix, std::uint32_t lParam, std::uint32_t wParam = 0) {
    char text[96];
    std::snprintf(text, sizeof text, "%s code=0x0000, wParam=0x%08x, lParam=0x%08x", prefix, wParam, lParam);
    return line(text);
}
std::string nextp(std::uint32_t lParam, std::uint32_t wParam = 0) { return keystrokeLine("*nextp*", lParam, wParam); }
// The trace of a posted key press shows dashes for the code and a zero wParam, unlike the trace of
// a received keystroke, which shows both values. Posted keys are thus told apart in the expected
// lists by more than their prefix.
std::string keyDw(std::uint32_t lParam) { return line("*KeyDw* code=------, wParam=0x00000000, lParam=" + hex8(lParam)); }
std::string keyUpLine(std::uint32_t lParam) { return line("*KeyUp* code=------, wParam=0x00000000, lParam=" + hex8(lParam)); }
// The tabs and CR LF pairs are part of the compared text: one settext event holds all three lines.
// As in keystrokeLine, the code is fixed at 0.
std::string keystrokeText(std::uint32_t lParam, std::uint32_t wParam = 0) {
    char text[96];
    std::snprintf(text, sizeof text, "settext 0x0001 code\t= 0x0000\r\nwParam\t= 0x%08x\r\nlParam\t= 0x%08x", wParam,
                  lParam);
    return text;
}
std::string imeText(const std::string& description) { return "settext 0x0003 " + description; }
std::string modeText(const char* text) { return std::string("settext 0x0002 ") + text; }

// The reads that every keystroke of an other window in Pravikon mode makes.
const std::string kDescription = "imm description";
// 0x0042 is the window asked for its input context and 0x5a5a the context handed back. Later calls
// must carry that same context, and the release must name both values, so a mixed-up handle shows
// as a differing event.
const std::string kGetContext = "imm getContext 0x0042";
const std::string kGetOpen = "imm getOpen 0x5a5a";
const std::string kGetConversion = "imm getConversion 0x5a5a";
const std::string kRelease = "imm releaseContext 0x0042 0x5a5a";

// Joins the event lists of several keystrokes into one, in the order given, so that a row can keep
// them apart visually while runCases still compares a single flat list.
Events cat(std::initializer_list<Events> parts) {
    Events out;
    for (const Events& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// One call of the hook procedure with its expected result: swallow is true when the keystroke must
// not reach the window. The two fields most rows need come first, so {down(kQ), true} means code 0
// and wParam 0.
struct Stroke {
    std::uint32_t lParam;
    bool swallow;
    std::uintptr_t wParam = 0;
    std::int32_t code = 0;
};

// One row of a table. The events cover all strokes of the row together, not one stroke each, and
// must be complete: an unexpected extra call fails the row just as a missing one does. The
// optional check looks at state that leaves no event, such as GuestMode.
struct EngineCase {
    const char* name;
    std::function<void(HookEngineRig&)> setup;
    std::vector<KeyDef> defs;
    std::vector<Stroke> strokes;
    Events events;
    std::function<void(const HookEngineRig&)> check = nullptr;
};

// Setups.
void guestWindow(HookEngineRig& r, std::int32_t mode, std::uint8_t pravikon, std::uint8_t trace) {
    // The scripted input method stays at its defaults here, because a guest-window keystroke is
    // expected to make no call to it at all.
    r.shared.GuestMode = mode;
    r.shared.pravikonFlag = pravikon;
    r.shared.traceFlag = trace;
}
// Turns Pravikon on; a row that needs it off must clear the flag after this call. The conversion
// value is stored even when open is false, which lets rows show that a closed input method's mode
// is not used: kFullHiragana with open false still traces the letter a.
void otherWindow(HookEngineRig& r, bool open, std::uint32_t conversion, std::uint8_t trace,
                 const char* description = "MS-IME") {
    r.shared.GuestMode = OtherWindow;
    r.shared.pravikonFlag = 1;
    r.shared.traceFlag = trace;
    r.fake.ime.open = open;
    r.fake.ime.conversion = conversion;
    r.fake.ime.description = description;
}
// Stands for a loaded ATOK library. This alone does not select the ATOK rules: the description
// must name ATOK as well, so the rows pair it with "ATOK30" and also try each half without the
// other.
void withAtok(HookEngineRig& r) {
    r.process.atok.module = 0x10000000;
    // The pointers matter only by being non-null. A row can therefore take one away again to test
    // a library that lacks that function.
    r.process.atok.getKanjiOn = &r;  // any address: the fake plays the library
    r.process.atok.setKanjiOn = &r;
    r.process.atok.setInputModeEx = &r;
}
// Turns on all three monitor texts. For one keystroke they are expected in the order keystroke,
// input method, mode; a handle left null drops just its own text.
void withMonitors(HookEngineRig& r) {
    r.shared.keystrokeMonitor = kKeystrokeMonitor;
    r.shared.modeMonitor = kModeMonitor;
    r.shared.imeMonitor = kImeMonitor;
}

// IME conversion modes: native 1, katakana 2, full shape 8.
constexpr std::uint32_t kFullHiragana = 0x09, kHalfHiragana = 0x01, kFullKatakana = 0x0B, kHalfKatakana = 0x03;

// Plays rows one after another. A new rig per row keeps modifier flags, imemode and recorded
// events from leaking into the next row. Keys are defined before setup runs, so setup has the last
// word on the state the first stroke meets.
void runCases(const std::vector<EngineCase>& rows) {
    for (const EngineCase& row : rows) {
        SCOPED_TRACE(row.name);
        HookEngineRig rig;
        rig.define(row.defs);
        row.setup(rig);
        for (std::size_t i = 0; i < row.strokes.size(); ++i) {
            const Stroke& s = row.strokes[i];
            // Names the stroke by its index from 0, since a row may send the same key more than
            // once and the return value alone would not tell which one failed.
            SCOPED_TRACE("keystroke " + std::to_string(i) + ", lParam " + hex8(s.lParam));
            // EXPECT rather than ASSERT: after a wrong return value the remaining strokes still
            // run, and the event comparison below then shows what the engine did instead.
            EXPECT_EQ(rig.engine.keyProc(s.code, s.wParam, s.lParam), s.swallow);
        }
        // Compared once after the last stroke, so the order is checked across keystrokes too, not
        // just within one.
        EXPECT_EQ(rig.fake.events, row.events);
        // Rows without a check hold a null function, which tests false here; calling it would
        // throw.
        if (row.check) row.check(rig);
    }
}

// In a guest window a defined key is replaced by posted presses and releases, and its own press is
// then swallowed. If nothing but a mode switch was posted, the keystroke still passes: action(1,
// -1, -1) posts 0x3A and 0x70 and ends with the nextp line. The received keystroke is traced
// before any post, and nextp comes last. The actions need the Pravikon flag, while plain guest
// keys work without it.
TEST(HookEngine, GuestWindowTraceAndRewriting) {
    const std::uint32_t a = down(kA);
    runCases({
        {"A in the guest window: [sccsa] trace, passed with *nextp*",
         [](HookEngineRig& r) { guestWindow(r, GuestHiragana, 0, 1); },
         {},
         {{a, false, 0x41}},
         {keystrokeLine("[sccsa]", a, 0x41), nextp(a, 0x41)}},

        {"a negative code is passed on untouched with *skipp*",
         [](HookEngineRig& r) { guestWindow(r, GuestHiragana, 1, 1); },
         {{kShiftL, 1, 0, 0, {keys(kA, -1, -1), keys(kA, -1, -1)}}},
         {{down(kShiftL), false, 0x10, -1}, {down(kKana), false, 0xF2, -1}},
         {line("*skipp* code=0xffffffff, wParam=0x00000010, lParam=0x002a0001"),
          line("*skipp* code=0xffffffff, wParam=0x000000f2, lParam=0x00700001")},
         [](const HookEngineRig& r) {
             // With code 0 the same press would set L_Shift, as ModifierTracking shows. A negative
             // code has to leave the shared state alone, although both keys sent here are ones the
             // engine otherwise reacts to.
             EXPECT_EQ(r.shared.L_Shift, 0);
             EXPECT_EQ(r.shared.GuestMode, GuestHiragana);
             // Both keystrokes were passed on, yet the field keeps its starting 0: the early way
             // out for negative codes does not record what it passes.
             EXPECT_EQ(r.process.lastPassedLParam, 0u);
         }},

        {"HC_NOREMOVE (code 3) is handled like HC_ACTION",
         [](HookEngineRig& r) { guestWindow(r, GuestHiragana, 0, 0); },
         {{kQ, 1, 0, 0, {keys(kA, -1, -1)}}},
         {{down(kQ), true, 0, 3}},
         {keyDown(0x001e0001), keyUp(0xc01e0001)}},

        {"posted keys are traced after each post, the swallowed key gets no *nextp*",
         [](HookEngineRig& r) { guestWindow(r, GuestHiragana, 0, 1); },
         {{kQ, 1, 8, 0, {keys(kA, -1, -1)}}},
         {{down(kQ), true}},
         {keystrokeLine("[sccsa]", down(kQ)), keyDown(0x001e0001), keyDw(0x001e0001), keyUp(0xc01e0001),
          keyUpLine(0xc01e0001)}},

        {"with trace off nothing is logged",
         [](HookEngineRig& r) { guestWindow(r, GuestHiragana, 0, 0); },
         {{kQ, 1, 8, 0, {keys(kA, -1, -1)}}},
         {{down(kQ), true}, {up(kQ), false}},
         {keyDown(0x001e0001), keyUp(0xc01e0001)}},

        {"trace flag 2 counts as off",
         [](HookEngineRig& r) { guestWindow(r, GuestHiragana, 0, 2); },
         {},
         {{a, false}},
         {}},

        {"guest action m = 2 from katakana: imemode line, then the exact order",
         [](HookEngineRig& r) { guestWindow(r, GuestKatakana, 1, 0); },
         {{kAlnum, 1, 0, 0, {keys(kAlnum, -1, -1)}},
          {kKana, 1, 0, 0, {keys(kKana, -1, -1)}},
          {kQ, 1, 8, 0, {action(2, kA, 0x030)}}},
         {{down(kQ), true}},
         {line("**** imemode = 2"), keyDown(0x003a0001), keyUp(0xc03a0001), keyDown(0x002a0001), keyDown(0x001e0001),
          keyUp(0xc01e0001), keyDown(0x00300001), keyUp(0xc0300001), keyUp(0xc02a0001), keyDown(0x002a0001),
          keyDown(0x00700001), keyUp(0xc0700001), keyUp(0xc02a0001)},
         [](const HookEngineRig& r) {
             // The posts take the guest out of katakana with 0x3A, type both keys under Shift and
             // end with Shift plus 0x70, the combination that selects katakana. The guest is back
             // where it began, so the shared mode must not follow the switch in between.
             EXPECT_EQ(r.shared.GuestMode, GuestKatakana);
             // The action's first number ends up in the per-process imemode, the same 2 that the
             // log line reports.
             EXPECT_EQ(r.process.imemode, 2);
         }},

        {"guest action m = 0: the imemode line with 0, nothing posted, swallowed",
         [](HookEngineRig& r) { guestWindow(r, GuestHiragana, 1, 0); },
         {{kQ, 1, 8, 0, {action(0, kA, kA)}}},
         {{down(kQ), true}},
         {line("**** imemode = 0")}},

        {"guest action with the mode number set and no keys: switching only, passed",
         [](HookEngineRig& r) { guestWindow(r, GuestHiragana, 1, 1); },
         {{kAlnum, 1, 0, 0, {keys(kAlnum, -1, -1)}},
          {kKana, 1, 0, 0, {keys(kKana, -1, -1)}},
          {kQ, 1, 8, 0, {action(1, -1, -1)}}},
         {{down(kQ), false}},
         {keystrokeLine("[sccsa]", down(kQ)), line("**** imemode = 1"), keyDown(0x003a0001), keyDw(0x003a0001),
          keyUp(0xc03a0001), keyUpLine(0xc03a0001), keyDown(0x00700001), keyDw(0x00700001), keyUp(0xc0700001),
          keyUpLine(0xc0700001), nextp(down(kQ))}},

        {"guest action without switching entries: only the Shift around the missing kana keys",
         [](HookEngineRig& r) { guestWindow(r, GuestKatakana, 1, 0); },
         {{kQ, 1, 8, 0, {action(1, kA, -1)}}},
         {{down(kQ), true}},
         {line("**** imemode = 1"), keyDown(0x001e0001), keyUp(0xc01e0001), keyDown(0x002a0001), keyUp(0xc02a0001)}},

        {"the guest action does not run with Pravikon off",
         [](HookEngineRig& r) { guestWindow(r, GuestHiragana, 0, 0); },
         {{kQ, 1, 8, 0, {action(3, kA, -1)}}},
         {{down(kQ), false}},
         {}},

        {"a guest-window keystroke never touches the input method, even with chars defined",
         [](HookEngineRig& r) { guestWindow(r, GuestHiragana, 1, 0); },
         {{kQ, 1, 0, 0, {chars(0xa082, 0xb1ff, 0x4183, 0xb1ff)}}},
         {{down(kQ), false}},
         {}},
    });
}

// The order of reads shows the path: description first, then the context, then the ATOK or the
// IMM32 rule for 0x70 and 0x3A. A rule that applies swallows the key; otherwise the open state
// and, if open, the conversion are read for the trace and the texts. That is why an unhandled 0x3A
// on a closed input method asks for the open state twice, once for the rule and once for the
// trace. An obtained context is released once per keystroke, also when the key is swallowed.
TEST(HookEngine, OtherWindowInputMethodRules) {
    runCases({
        {"closed IME: 0x70 opens it, is swallowed, IME ON (Now); its release is ordinary",
         [](HookEngineRig& r) {
             // The press opens the scripted input method, so the release finds it open and goes on
             // to read the conversion. That is 0, with the native bit clear, hence the
             // no-conversion text for the second stroke.
             otherWindow(r, false, 0, 1);
             withMonitors(r);
         },
         {},
         {{down(kKana), true}, {up(kKana), false}},
         {kDescription, kGetContext, kGetOpen, "imm setOpen 0x5a5a 1", kRelease, line("*imset* IME ON"),
          keystrokeText(down(kKana)), imeText("MS-IME"), modeText(texts::kImeOnNow),
          kDescription, kGetContext, kGetOpen, kGetOpen, kGetConversion, keystrokeLine("[sccsa]", up(kKana)),
          keystrokeText(up(kKana)), imeText("MS-IME"), modeText(texts::kNoConversion), kRelease, nextp(up(kKana))}},

        {"open IME: 0x3A clears only the native bit; texts come before the trace",
         [](HookEngineRig& r) {
             // 0x0B without bit 0 is 0x0A, so the katakana and full-shape bits must survive in the
             // value written back.
             otherWindow(r, true, kFullKatakana, 1);
             // Conversion and sentence mode are set by one call, so the engine has to hand back
             // the sentence mode it read. A non-zero value makes its loss visible: the event would
             // end in 0x0000 instead of 0x0008.
             r.fake.ime.sentence = 0x08;
             withMonitors(r);
         },
         {},
         {{down(kAlnum), true}},
         {kDescription, kGetContext, kGetOpen, kGetConversion, "imm setConversion 0x5a5a 0x000a 0x0008", kRelease,
          keystrokeText(down(kAlnum)), imeText("MS-IME"), modeText(texts::kImeAlphaNow), line("*imset* ALPHA")}},

        {"0x3A with an unreadable conversion status writes nothing back",
         [](HookEngineRig& r) {
             otherWindow(r, true, kFullKatakana, 1);
             // Without a readable status there is no value to clear the bit in, so the set call
             // must be left out. The key is still swallowed and logged as ALPHA.
             r.fake.ime.conversionReadable = false;
         },
         {},
         {{down(kAlnum), true}},
         {kDescription, kGetContext, kGetOpen, kGetConversion, kRelease, line("*imset* ALPHA")}},

        {"0x3A with the IME closed is an ordinary keystroke",
         [](HookEngineRig& r) { otherWindow(r, false, kFullHiragana, 1); },
         {},
         {{down(kAlnum), false}},
         {kDescription, kGetContext, kGetOpen, kGetOpen, keystrokeLine("[sccsa]", down(kAlnum)), kRelease,
          nextp(down(kAlnum))}},

        {"ATOK: 0x70 is swallowed on press and release (KANA)",
         [](HookEngineRig& r) {
             // The input method is closed, yet no open state is read or set: for 0x70 the library
             // calls replace the IMM32 ones. The second stroke repeats the whole sequence, unlike
             // the IMM32 rule, under which the release is an ordinary keystroke.
             otherWindow(r, false, 0, 1, "ATOK30");
             withAtok(r);
             r.shared.modeMonitor = kModeMonitor;
         },
         {},
         {{down(kKana), true}, {up(kKana), true}},
         cat({{kDescription, kGetContext, "atok setKanjiOn 0x5a5a", "atok setInputModeEx 0x5a5a 0x10001", kRelease,
               line("*atset* ATOK ON / KANA"), modeText(texts::kAtokKanaNow)},
              {kDescription, kGetContext, "atok setKanjiOn 0x5a5a", "atok setInputModeEx 0x5a5a 0x10001", kRelease,
               line("*atset* ATOK ON / KANA"), modeText(texts::kAtokKanaNow)}})},

        {"ATOK: 0x3A with kanji input on is swallowed (ALPHA)",
         [](HookEngineRig& r) {
             otherWindow(r, true, kFullHiragana, 1, "ATOK30");
             withAtok(r);
             // For ATOK it is this answer, not the IMM32 open state, that decides whether 0x3A is
             // taken; kGetOpen is missing from the events.
             r.fake.ime.kanjiOn = 1;
             r.shared.modeMonitor = kModeMonitor;
         },
         {},
         {{down(kAlnum), true}},
         {kDescription, kGetContext, "atok getKanjiOn 0x5a5a", "atok setKanjiOn 0x5a5a",
          "atok setInputModeEx 0x5a5a 0x30001", kRelease, line("*atset* ATOK ON / ALPHA"),
          modeText(texts::kAtokAlphaNow)}},

        {"ATOK: 0x3A with kanji input off falls through; the prefix has braces",
         [](HookEngineRig& r) {
             // The input method is open in full-width hiragana, so the IMM32 rule would have
             // swallowed 0x3A. With ATOK active the key falls through to the plain reads instead,
             // without that rule being tried.
             otherWindow(r, true, kFullHiragana, 1, "ATOK30");
             withAtok(r);
         },
         {},
         {{down(kAlnum), false}},
         {kDescription, kGetContext, "atok getKanjiOn 0x5a5a", kGetOpen, kGetConversion,
          keystrokeLine("{sccsH}", down(kAlnum)), kRelease, nextp(down(kAlnum))}},

        {"an ATOK description without the library: the IMM32 rules apply",
         [](HookEngineRig& r) { otherWindow(r, false, 0, 1, "ATOK30"); },
         {},
         {{down(kKana), true}},
         {kDescription, kGetContext, kGetOpen, "imm setOpen 0x5a5a 1", kRelease, line("*imset* IME ON")}},

        {"a lower-case atok description is not ATOK",
         [](HookEngineRig& r) {
             // The library is bound here, so the spelling of the description is the only reason
             // left for taking the IMM32 path: the comparison is case-sensitive.
             otherWindow(r, false, 0, 0, "atok");
             withAtok(r);
         },
         {},
         {{down(kKana), true}},
         {kDescription, kGetContext, kGetOpen, "imm setOpen 0x5a5a 1", kRelease}},

        {"ATOK bound without its kanji query: 0x3A counts as kanji off",
         [](HookEngineRig& r) {
             otherWindow(r, false, 0, 0, "ATOK30");
             withAtok(r);
             // Must follow withAtok, which sets the pointer. The engine has to test for null
             // before asking, and then reads the open state once, for the ordinary path.
             r.process.atok.getKanjiOn = nullptr;
         },
         {},
         {{down(kAlnum), false}},
         {kDescription, kGetContext, kGetOpen, kRelease}},

        {"no input context: the kana key passes, nothing is asked of IMM32 or released",
         [](HookEngineRig& r) {
             otherWindow(r, false, 0, 0);
             // A context of 0 means none was obtained. No further call may be made with it, and
             // there is nothing to release, so two events per keystroke are all that remain.
             r.fake.ime.context = 0;
         },
         {},
         {{down(kKana), false}, {down(kA), false}},
         {kDescription, kGetContext, kDescription, kGetContext}},

        {"no input context: the trace and the monitors show a passed key, not IME ON",
         [](HookEngineRig& r) {
             // A closed input method is where 0x70 would normally be reported as IME ON. Without a
             // context nothing was opened, so trace and texts must describe a passed key.
             otherWindow(r, false, 0, 1);
             r.fake.ime.context = 0;
             withMonitors(r);
         },
         {},
         {{down(kKana), false}, {up(kKana), false}},
         {kDescription, kGetContext, keystrokeLine("[sccsa]", down(kKana)), keystrokeText(down(kKana)),
          imeText("MS-IME"), modeText(texts::kNoConversion), nextp(down(kKana)), kDescription, kGetContext,
          keystrokeLine("[sccsa]", up(kKana)), keystrokeText(up(kKana)), imeText("MS-IME"),
          modeText(texts::kNoConversion), nextp(up(kKana))}},

        {"no input context with ATOK: its mode keys pass as well",
         [](HookEngineRig& r) {
             otherWindow(r, false, 0, 0, "ATOK30");
             withAtok(r);
             // Kanji input is on so that 0x3A would be swallowed if there were a context; its
             // absence is then the only reason for passing the key.
             r.fake.ime.kanjiOn = 1;
             r.fake.ime.context = 0;
         },
         {},
         {{down(kKana), false}, {down(kAlnum), false}},
         {kDescription, kGetContext, kDescription, kGetContext}},

        {"no input context: characters of the table are not injected",
         [](HookEngineRig& r) {
             // Open and in full-width hiragana, the mode for which the first code 0xa082 would be
             // injected. The missing context alone prevents it.
             otherWindow(r, true, kFullHiragana, 0);
             r.fake.ime.context = 0;
         },
         {{kQ, 1, 8, 0, {chars(0xa082, 0xb1ff, 0x4183, 0xb1ff)}}},
         {{down(kQ), false}},
         {kDescription, kGetContext}},

        {"Pravikon off: an other window makes no IMM32 call",
         [](HookEngineRig& r) {
             otherWindow(r, true, kFullHiragana, 0);
             // Has to come after otherWindow, which sets the flag to 1. With it off, even the
             // description is not read.
             r.shared.pravikonFlag = 0;
         },
         {{kQ, 1, 0, 0, {chars(0xa082, -1, -1, -1)}}},
         {{down(kKana), false}, {down(kQ), false}},
         {}},
    });
}

// The four codes of chars stand for full-width hiragana, half-width hiragana, full-width katakana
// and half-width katakana, imemode 1 to 4. The low byte goes out first: 0xa082 becomes 0x82 0xa0.
// Half-width modes send single-byte characters one by one, so 0xdeb6 gives 0xb6 and then 0xde, but
// keep a lead and trail byte together. A byte of 0xFF is no character, and a lead byte without its
// partner is dropped. If no character remains, the key passes.
TEST(HookEngine, CompositionInjection) {
    const std::uint32_t q = down(kQ);
    runCases({
        {"full-width hiragana without ATOK: a two-byte reading string",
         [](HookEngineRig& r) { otherWindow(r, true, kFullHiragana, 1); },
         {{kQ, 1, 8, 0, {chars(0xa082, -1, -1, -1)}}},  // あ
         {{q, true}},
         {kDescription, kGetContext, kGetOpen, kGetConversion, keystrokeLine("[sccsH]", q),
          "imm setReadingA 0x5a5a 0x82 0xa0", line("*imset* code=0x82,0xa0"), kRelease}},

        {"full-width katakana with ATOK: one UTF-16 unit as the composition",
         [](HookEngineRig& r) {
             // Full-width modes with ATOK go through a conversion to UTF-16 and the composition
             // string instead of the reading string. The 0x30c2 is the fake's scripted answer, not
             // the real code of the character (U+30A2), so the row checks that the value is
             // carried on unchanged. The log shows it low byte first.
             otherWindow(r, true, kFullKatakana, 1, "ATOK30");
             withAtok(r);
         },
         {{kQ, 1, 8, 0, {chars(-1, -1, 0x4183, -1)}}},  // ア
         {{q, true}},
         {kDescription, kGetContext, kGetOpen, kGetConversion, keystrokeLine("{sccsK}", q), "toWide 0x83 0x41",
          "imm setCompositionW 0x5a5a 0x30c2", line("*atset* code=0xc2,0x30"), kRelease}},

        {"half-width katakana: two one-byte reading strings, one after the other",
         [](HookEngineRig& r) { otherWindow(r, true, kHalfKatakana, 1); },
         {{kQ, 1, 8, 0, {chars(-1, -1, -1, 0xdeb6)}}},  // ｶﾞ
         {{q, true}},
         {kDescription, kGetContext, kGetOpen, kGetConversion, keystrokeLine("[sccsk]", q),
          "imm setReadingA 0x5a5a 0xb6", line("*imset* code=0xb6"), "imm setReadingA 0x5a5a 0xde",
          line("*imset* code=0xde"), kRelease}},

        {"half-width with ATOK: the same IMM32 call, *atset* lines; 0xFF halves are skipped",
         [](HookEngineRig& r) {
             // ATOK changes just the braces and the log prefix in half-width modes; the wide
             // conversion belongs to the full-width ones. From 0xff78 the low byte 0x78 is sent
             // and the 0xFF half causes no second call.
             otherWindow(r, true, kHalfHiragana, 1, "ATOK30");
             withAtok(r);
         },
         {{kQ, 1, 8, 0, {chars(-1, 0xff78, -1, -1)}}},
         {{q, true}},
         {kDescription, kGetContext, kGetOpen, kGetConversion, keystrokeLine("{sccsh}", q),
          "imm setReadingA 0x5a5a 0x78", line("*atset* code=0x78"), kRelease}},

        {"0xFF78 in a full-width mode: x alone, the 0xFF is no character",
         [](HookEngineRig& r) { otherWindow(r, true, kFullHiragana, 1); },
         {{kQ, 1, 8, 0, {chars(0xff78, -1, -1, -1)}}},
         {{q, true}},
         {kDescription, kGetContext, kGetOpen, kGetConversion, keystrokeLine("[sccsH]", q),
          "imm setReadingA 0x5a5a 0x78", line("*imset* code=0x78"), kRelease}},

        {"0xFF78 in a full-width mode with ATOK: only x is converted",
         [](HookEngineRig& r) {
             // The 0xFF must be removed before the conversion, not after it: toWide receives the
             // single byte 0x78, and a single UTF-16 unit is set.
             otherWindow(r, true, kFullKatakana, 1, "ATOK30");
             withAtok(r);
         },
         {{kQ, 1, 8, 0, {chars(-1, -1, 0xff78, -1)}}},
         {{q, true}},
         {kDescription, kGetContext, kGetOpen, kGetConversion, keystrokeLine("{sccsK}", q), "toWide 0x78",
          "imm setCompositionW 0x5a5a 0x3078", line("*atset* code=0x78,0x30"), kRelease}},

        {"a double-byte character in a half-width mode: lead and trail byte in one reading",
         [](HookEngineRig& r) { otherWindow(r, true, kHalfHiragana, 1); },
         {{kQ, 1, 8, 0, {chars(-1, 0xa082, -1, -1)}}},  // あ
         {{q, true}},
         {kDescription, kGetContext, kGetOpen, kGetConversion, keystrokeLine("[sccsh]", q),
          "imm setReadingA 0x5a5a 0x82 0xa0", line("*imset* code=0x82,0xa0"), kRelease}},

        {"a double-byte character in a half-width mode with ATOK: one reading, *atset*",
         [](HookEngineRig& r) {
             // 0x82 is a lead byte, so the two bytes may not be split into two readings as the
             // half-width modes do with 0xb6 and 0xde.
             otherWindow(r, true, kHalfHiragana, 1, "ATOK30");
             withAtok(r);
         },
         {{kQ, 1, 8, 0, {chars(-1, 0xa082, -1, -1)}}},  // あ
         {{q, true}},
         {kDescription, kGetContext, kGetOpen, kGetConversion, keystrokeLine("{sccsh}", q),
          "imm setReadingA 0x5a5a 0x82 0xa0", line("*atset* code=0x82,0xa0"), kRelease}},

        {"a double-byte character in half-width katakana with ATOK: one reading as well",
         [](HookEngineRig& r) {
             // Trace is off, so the reading call stands without a log line: injection does not
             // depend on the trace.
             otherWindow(r, true, kHalfKatakana, 0, "ATOK30");
             withAtok(r);
         },
         {{kQ, 1, 8, 0, {chars(-1, -1, -1, 0x4183)}}},  // ア
         {{q, true}},
         {kDescription, kGetContext, kGetOpen, kGetConversion, "imm setReadingA 0x5a5a 0x83 0x41", kRelease}},

        {"full-width: a lead byte with 0xFF beside it is half a character: nothing set, passed",
         [](HookEngineRig& r) { otherWindow(r, true, kFullHiragana, 0); },
         {{kQ, 1, 8, 0, {chars(0xff82, -1, -1, -1)}}},
         {{q, false}},
         {kDescription, kGetContext, kGetOpen, kGetConversion, kRelease}},

        {"full-width: a character and a lone lead byte: the character alone",
         [](HookEngineRig& r) { otherWindow(r, true, kFullKatakana, 0); },
         {{kQ, 1, 8, 0, {chars(-1, -1, 0x82b1, -1)}}},
         {{q, true}},
         {kDescription, kGetContext, kGetOpen, kGetConversion, "imm setReadingA 0x5a5a 0xb1", kRelease}},

        {"half-width: a lead byte without its trail byte is skipped",
         [](HookEngineRig& r) { otherWindow(r, true, kHalfKatakana, 0); },
         {{kQ, 1, 8, 0, {chars(-1, -1, -1, 0x82b1)}}},  // ｱ, then a lone lead byte
         {{q, true}},
         {kDescription, kGetContext, kGetOpen, kGetConversion, "imm setReadingA 0x5a5a 0xb1", kRelease}},

        {"a -1 code for the current imemode: modifiers released and re-pressed, passed",
         [](HookEngineRig& r) { otherWindow(r, true, kFullHiragana, 0); },
         {{kQ, 1, 8, 0, {none, chars(-1, 0xb1ff, 0x4183, 0xb1ff)}}},
         {{down(kShiftL), false}, {q, false}},
         {kDescription, kGetContext, kGetOpen, kGetConversion, kRelease, kDescription, kGetContext, kGetOpen,
          kGetConversion, keyUp(0xc02a0001), keyDown(0x002a0001), kRelease},
         [](const HookEngineRig& r) { EXPECT_EQ(r.process.lastPassedLParam, down(kQ)); }},

        {"half-width with both halves 0xFF sets nothing and passes",
         [](HookEngineRig& r) { otherWindow(r, true, kHalfKatakana, 0); },
         {{kQ, 1, 8, 0, {chars(-1, -1, -1, 0xffff)}}},
         {{q, false}},
         {kDescription, kGetContext, kGetOpen, kGetConversion, kRelease}},

        {"IME closed (imemode 0): the characters are not used",
         [](HookEngineRig& r) { otherWindow(r, false, kFullHiragana, 0); },
         {{kQ, 1, 8, 0, {chars(0xa082, 0xb1ff, 0x4183, 0xb1ff)}}},
         {{q, false}},
         {kDescription, kGetContext, kGetOpen, kRelease}},

        {"native bit clear (imemode 0): the characters are not used",
         [](HookEngineRig& r) { otherWindow(r, true, 0x0A, 0); },
         {{kQ, 1, 8, 0, {chars(0xa082, 0xb1ff, 0x4183, 0xb1ff)}}},
         {{q, false}},
         {kDescription, kGetContext, kGetOpen, kGetConversion, kRelease}},

        {"an other window ignores guest keys",
         [](HookEngineRig& r) { otherWindow(r, true, kFullHiragana, 0); },
         {{kQ, 1, 8, 0, {keys(kA, -1, -1)}}},
         {{q, false}},
         {kDescription, kGetContext, kGetOpen, kGetConversion, kRelease}},
    });
}

// The texts are set after the mode and modifier state has been updated for the keystroke, and
// before any key is posted for it.
TEST(HookEngine, MonitorTexts) {
    runCases({
        {"guest window: keystroke text, empty description, new mode shown at once",
         [](HookEngineRig& r) {
             // Left Shift with 0x70 moves the guest from alphanumeric to katakana. The expected
             // text already names katakana, so it has to be built from the new mode, not from the
             // one set here.
             guestWindow(r, GuestAlphanumeric, 1, 0);
             // Set directly rather than by a Shift stroke, which would add its own three texts to
             // the events.
             r.shared.L_Shift = 1;
             withMonitors(r);
         },
         {},
         {{down(kKana), false, 0xF2}},
         {keystrokeText(down(kKana), 0xF2), imeText(""), modeText(texts::kPravGuestKatakana)},
         [](const HookEngineRig& r) { EXPECT_EQ(r.shared.GuestMode, GuestKatakana); }},

        {"each null handle switches off only its own text",
         [](HookEngineRig& r) {
             guestWindow(r, GuestHiragana, 0, 0);
             r.shared.modeMonitor = kModeMonitor;
         },
         {},
         {{down(kA), false}},
         {modeText(texts::kGuestPlain)}},

        {"other window: the description goes to the IME monitor",
         [](HookEngineRig& r) {
             // The description is 18 characters long, but the monitor is expected to show the
             // first 15, "Microsoft IME 2".
             otherWindow(r, true, kHalfHiragana, 0, "Microsoft IME 2002");
             r.shared.imeMonitor = kImeMonitor;
             r.shared.modeMonitor = kModeMonitor;
         },
         {},
         {{down(kA), false}},
         {kDescription, kGetContext, kGetOpen, kGetConversion, imeText("Microsoft IME 2"),
          modeText(texts::kPravHalfHiragana), kRelease}},

        {"a monitor window that no longer exists is harmless",
         [](HookEngineRig& r) {
             guestWindow(r, GuestHiragana, 0, 0);
             r.shared.keystrokeMonitor = kKeystrokeMonitor;
             // The fake marks the text as sent to a vanished window. The engine must carry on
             // regardless: the replacement keys are still posted and the press is still swallowed.
             r.fake.goneWindows.insert(kKeystrokeMonitor);
         },
         {{kQ, 1, 8, 0, {keys(kA, -1, -1)}}},
         {{down(kQ), true}},
         {"settext 0x0001 (gone) code\t= 0x0000\r\nwParam\t= 0x00000000\r\nlParam\t= 0x00100001",
          keyDown(0x001e0001), keyUp(0xc01e0001)}},
    });
}

// The function needs no engine, so the rows can pass values that keystrokes would not produce. For
// an other window imemode alone decides and the Pravikon flag is ignored; for a guest window it is
// the reverse, with imemode ignored and a flag other than 1 counting as off. Values outside the
// known ranges fall back to a fixed text rather than index past a table.
TEST(HookEngine, ModeTextByModeFlagAndImemode) {
    struct Row {
        const char* name;
        std::int32_t guestMode;
        std::uint8_t pravikon;
        std::int32_t imemode;
        const char* text;
    };
    const Row rows[] = {
        {"other 0", OtherWindow, 1, 0, texts::kNoConversion},
        {"other 1", OtherWindow, 0, 1, texts::kPravFullHiragana},
        {"other 2", OtherWindow, 1, 2, texts::kPravHalfHiragana},
        {"other 3", OtherWindow, 1, 3, texts::kPravFullKatakana},
        {"other 4", OtherWindow, 1, 4, texts::kPravHalfKatakana},
        {"other, imemode out of range", OtherWindow, 1, 9, texts::kNoConversion},
        {"other, imemode negative", OtherWindow, 1, -1, texts::kNoConversion},
        {"guest 1 without Pravikon", GuestAlphanumeric, 0, 3, texts::kGuestPlain},
        {"guest 3 without Pravikon", GuestKatakana, 0, 0, texts::kGuestPlain},
        {"guest 2, Pravikon flag 2 counts as off", GuestHiragana, 2, 0, texts::kGuestPlain},
        {"guest 1", GuestAlphanumeric, 1, 0, texts::kPravGuestAlpha},
        {"guest 2", GuestHiragana, 1, 4, texts::kPravGuestHiragana},
        {"guest 3", GuestKatakana, 1, 0, texts::kPravGuestKatakana},
        {"guest mode no operation stores", 7, 1, 0, texts::kGuestPlain},
        {"negative guest mode", -2, 1, 0, texts::kGuestPlain},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Compares the characters, not the pointers, so two constants with the same text would
        // count as equal.
        EXPECT_STREQ(HookEngine::modeText(row.guestMode, row.pravikon, row.imemode), row.text);
    }
    // The bytes are code page 932: 無変換 and Prav全カナ(WIN).
    EXPECT_STREQ(texts::kNoConversion, "\x96\xb3\x95\xcf\x8a\xb7");
    // A hex escape in C++ runs on for as long as hex digits follow, so the trail bytes can be
    // written as S, J and i, none of which is one. A trail byte that is a hex digit, such as A,
    // would need the literal to be split.
    EXPECT_STREQ(texts::kPravFullKatakana, "Prav\x91S\x83J\x83i(WIN)");
}

// The first four letters are left Shift, left Ctrl, right Ctrl and right Shift, upper case when
// held. The fifth gives the input mode: a for none, H or h for full-width or half-width hiragana,
// K or k for katakana. Braces replace the brackets when ATOK is active.
TEST(HookEngine, TracePrefixLettersAndOrder) {
    struct Row {
        const char* name;
        // In the order of the prefix letters, with right Ctrl before right Shift. The row type in
        // ModifierTracking has these two the other way round, so values cannot be copied between
        // the tables.
        std::uint8_t lShift, lCtrl, rCtrl, rShift;
        bool open;
        std::uint32_t conversion;
        bool atok;
        const char* prefix;
    };
    const Row rows[] = {
        {"nothing held, IME closed", 0, 0, 0, 0, false, 0, false, "[sccsa]"},
        {"left Shift", 1, 0, 0, 0, false, 0, false, "[Sccsa]"},
        {"left Ctrl", 0, 1, 0, 0, false, 0, false, "[sCcsa]"},
        {"right Ctrl", 0, 0, 1, 0, false, 0, false, "[scCsa]"},
        {"right Shift", 0, 0, 0, 1, false, 0, false, "[sccSa]"},
        {"all four", 1, 1, 1, 1, false, 0, false, "[SCCSa]"},
        {"flag 2 counts as not held", 2, 2, 2, 2, false, 0, false, "[sccsa]"},
        {"full-width hiragana", 0, 0, 0, 0, true, kFullHiragana, false, "[sccsH]"},
        {"half-width hiragana", 0, 0, 0, 0, true, kHalfHiragana, false, "[sccsh]"},
        {"full-width katakana", 0, 0, 0, 0, true, kFullKatakana, false, "[sccsK]"},
        {"half-width katakana", 0, 0, 0, 0, true, kHalfKatakana, false, "[sccsk]"},
        {"native bit clear", 0, 0, 0, 0, true, 0x0A, false, "[sccsa]"},
        {"ATOK", 1, 0, 0, 0, true, kFullKatakana, true, "{SccsK}"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HookEngineRig rig;
        otherWindow(rig, row.open, row.conversion, 1, row.atok ? "ATOK30" : "MS-IME");
        if (row.atok) withAtok(rig);
        rig.shared.L_Shift = row.lShift;
        rig.shared.L_Ctrl = row.lCtrl;
        rig.shared.R_Ctrl = row.rCtrl;
        rig.shared.R_Shift = row.rShift;
        // Scan code 0x1E is no modifier, so the flags set above reach the trace unchanged.
        EXPECT_FALSE(rig.key(0x001e0001, 0x41));
        // ASSERT, because the next line indexes the list. The two lines are the trace and the
        // nextp line of the passed key; a failure here ends the whole test, not just the row.
        ASSERT_EQ(rig.lines().size(), 2u);
        EXPECT_EQ(rig.lines()[0], std::string(row.prefix) + " code=0x0000, wParam=0x00000041, lParam=0x001e0001");
    }
}

// Both Ctrl keys share scan code 0x1D and are told apart by the extended bit, while right Shift
// has its own code 0x36. For the two Shift codes an extended keystroke must change nothing. Rows
// that start with all flags at 1 prove that a release clears its own flag and leaves the other
// three.
TEST(HookEngine, ModifierTracking) {
    struct Row {
        const char* name;
        std::uint8_t start;  // all four flags start with this value
        std::vector<std::uint32_t> strokes;
        // Expected flags after the last stroke. Right Shift comes before right Ctrl here.
        std::uint8_t lShift, lCtrl, rShift, rCtrl;
    };
    const Row rows[] = {
        {"right Ctrl press sets R_Ctrl only", 0, {downExt(0x1d)}, 0, 0, 0, 1},
        {"right Ctrl release clears it", 0, {downExt(0x1d), upExt(0x1d)}, 0, 0, 0, 0},
        {"left Ctrl press sets L_Ctrl only", 0, {down(0x1d)}, 0, 1, 0, 0},
        {"left Ctrl release clears only L_Ctrl", 1, {up(0x1d)}, 1, 0, 1, 1},
        {"right Ctrl release clears only R_Ctrl", 1, {upExt(0x1d)}, 1, 1, 1, 0},
        {"an auto-repeat of left Shift keeps it held", 0, {down(0x2a), cases::repeat(0x2a)}, 1, 0, 0, 0},
        {"right Shift", 0, {down(0x36)}, 0, 0, 1, 0},
        {"extended 0x2A and 0x36 change no flag", 0, {downExt(0x2a), downExt(0x36)}, 0, 0, 0, 0},
        {"extended releases change no flag either", 1, {upExt(0x2a), upExt(0x36)}, 1, 1, 1, 1},
        {"a release without a press", 1, {up(0x2a)}, 0, 1, 1, 1},
        {"other keys change nothing", 1, {down(0x1e), up(0x1e)}, 1, 1, 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HookEngineRig rig;
        guestWindow(rig, GuestHiragana, 0, 0);
        // Must precede the strokes; guestWindow does not touch these flags, so its place before or
        // after this line makes no difference.
        rig.shared.L_Shift = rig.shared.L_Ctrl = rig.shared.R_Shift = rig.shared.R_Ctrl = row.start;
        // The return values are ignored on purpose: no keys are defined, and only the flags are
        // under test.
        for (std::uint32_t lParam : row.strokes) rig.key(lParam);
        EXPECT_EQ(rig.shared.L_Shift, row.lShift);
        EXPECT_EQ(rig.shared.L_Ctrl, row.lCtrl);
        EXPECT_EQ(rig.shared.R_Shift, row.rShift);
        EXPECT_EQ(rig.shared.R_Ctrl, row.rCtrl);
    }
}

// The field remembers the last keystroke handed on to the window. A swallowed press must leave it
// alone, and an incoming keystroke equal to it is passed without consulting the key table.
TEST(HookEngine, LastPassedLParamChangesOnlyWhenPassing) {
    HookEngineRig rig;
    guestWindow(rig, GuestHiragana, 0, 0);
    rig.define({{kQ, 1, 8, 0, {keys(kA, -1, -1)}}});
    EXPECT_FALSE(rig.key(down(kA)));
    EXPECT_EQ(rig.process.lastPassedLParam, down(kA));
    EXPECT_TRUE(rig.key(down(kQ)));
    // Still the A press from before, because Q was replaced by posted keys and never passed.
    EXPECT_EQ(rig.process.lastPassedLParam, down(kA));
    // The release of Q passes although its press was swallowed: the definition acts on the press,
    // and the posted A already had its own release.
    EXPECT_FALSE(rig.key(up(kQ)));
    EXPECT_EQ(rig.process.lastPassedLParam, up(kQ));
    // Passed on without a look-up: the entry would apply to a press.
    rig.process.lastPassedLParam = down(kQ);
    // The earlier press of Q left its posts in this list; without clearing them the emptiness
    // check below would fail for the wrong reason.
    rig.fake.posted.clear();
    // The same lParam was swallowed and rewritten a few lines above. The only difference now is
    // that it equals lastPassedLParam.
    EXPECT_FALSE(rig.key(down(kQ)));
    EXPECT_TRUE(rig.fake.posted.empty());
}

}  // namespace
}  // namespace vorbix
