// The tray menu's item 「Windows の起動時に実行(&W)」: a shortcut to this build's
// program in the user's Startup folder, made or removed by the item, and
// nothing else (no registry key). Its check mark says whether the shortcut
// of this build's name starts this very program. The decisions are here;
// the shell's calls (the Startup folder, the shortcut file) are app/win32's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "AppPlatform.h"
#include "TrayStatus.h"

namespace vorbix {

// What the Startup folder holds under this build's shortcut name.
enum class StartupShortcut : std::uint8_t {
    Missing,       // no such file
    ThisProgram,   // a shortcut to this program's own path
    OtherProgram,  // a shortcut to another path (a copy in another folder, an older one)
    Unreadable,    // a file that could not be read as a shortcut, or no folder to look in
};

enum class StartupAction : std::uint8_t { Make, Remove };

// The check mark: only a shortcut that starts this program counts.
constexpr bool startupChecked(StartupShortcut found) { return found == StartupShortcut::ThisProgram; }
// Checked, the item removes the shortcut; otherwise it makes one to this
// program, in place of whatever had that name.
constexpr StartupAction startupAction(StartupShortcut found) {
    return found == StartupShortcut::ThisProgram ? StartupAction::Remove : StartupAction::Make;
}

// The file name in the Startup folder, one per build so that both builds
// may start with Windows: "Hanetoki (32ビット版).lnk" (code page 932).
const char* startupShortcutName(BuildBits bits);

// What the item asks of the system. Errors are the system's codes as
// HRESULTs (a Win32 error in the form HRESULT_FROM_WIN32 gives it); 0 is done.
class StartupPlatform {
public:
    virtual ~StartupPlatform() = default;
    virtual StartupShortcut find() = 0;
    virtual std::uint32_t make() = 0;
    virtual std::uint32_t remove() = 0;
    // The box that says what could not be done, with the system's reason
    // for error; text from startupFailureText.
    virtual void tellFailure(StartupAction action, std::uint32_t error) = 0;
};

// The item chosen: the shortcut looked for, made or removed, the result
// logged ("STARTUP SHORTCUT -> MADE", "... -> REMOVED", "... -> NOT MADE
// (error 0x80070005)", "... -> NOT REMOVED (...)"), a failure told.
void switchStartup(StartupPlatform& platform, HookLibrary& log);

// The failure box's text: what was not done, then the system's reason on
// a line of its own (none when reason is empty). Code page 932, cut on a
// whole character to size.
void startupFailureText(StartupAction action, const char* reason, char* out, std::size_t size);

}  // namespace vorbix
