// The Startup folder's shortcut to this build's program, through the shell:
// the folder from SHGetFolderPathW, the shortcut through IShellLinkW and
// IPersistFile. Every call initialises COM on its own thread for its own
// length (the user interface thread's, where the menu's item runs).
#pragma once

#include <windows.h>

#include "StartupItem.h"

namespace vorbix {

class Win32StartupShortcut : public StartupPlatform {
public:
    // bits: this build, which names the shortcut.
    explicit Win32StartupShortcut(BuildBits bits) : bits_(bits) {}

    StartupShortcut find() override;
    std::uint32_t make() override;
    std::uint32_t remove() override;
    // A box without owner, titled with the build, with the warning sign.
    void tellFailure(StartupAction action, std::uint32_t error) override;

private:
    // The shortcut's full path; false when the folder cannot be had (error
    // then holds the system's code as an HRESULT).
    bool linkPath(wchar_t (&out)[MAX_PATH], HRESULT& error) const;

    BuildBits bits_;
};

}  // namespace vorbix
