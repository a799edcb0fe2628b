// The whole seam of the hook library with real calls: the log writer's part
// from Win32LogPlatform, the hook engine's part here.
#pragma once

#include <windows.h>

#include "Platform.h"
#include "Win32LogPlatform.h"

class Win32Platform : public Win32LogPlatform, public vorbix::HookPlatform {
public:
    // keyProc is what setKeyboardHook installs: the DLL's exported hook
    // procedure, handed in so this glue does not depend on the DLL.
    explicit Win32Platform(HOOKPROC keyProc) : keyProc_(keyProc) {}

    void postMessage(vorbix::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                     std::uint32_t lParam) override;
    void setWindowText(vorbix::WindowHandle window, const char* text) override;

    void keyboardLayoutDescription(char* out, int size) override;
    vorbix::ImeContext immGetContext(vorbix::WindowHandle window) override;
    void immReleaseContext(vorbix::WindowHandle window, vorbix::ImeContext context) override;
    bool immGetOpenStatus(vorbix::ImeContext context) override;
    void immSetOpenStatus(vorbix::ImeContext context, bool open) override;
    bool immGetConversionStatus(vorbix::ImeContext context, std::uint32_t& conversion,
                                std::uint32_t& sentence) override;
    void immSetConversionStatus(vorbix::ImeContext context, std::uint32_t conversion,
                                std::uint32_t sentence) override;
    void immSetReadingA(vorbix::ImeContext context, const char* reading, int length) override;
    void immSetCompositionW(vorbix::ImeContext context, std::uint16_t unit) override;
    std::uint16_t toWideUnit(const char* bytes, int length) override;

    std::int32_t atokGetKanjiOn(const vorbix::AtokBinding& atok, vorbix::ImeContext context) override;
    void atokSetKanjiOn(const vorbix::AtokBinding& atok, vorbix::ImeContext context) override;
    void atokSetInputModeEx(const vorbix::AtokBinding& atok, vorbix::ImeContext context,
                            std::uint32_t mode) override;

    std::uint32_t windowThreadProcessId(vorbix::WindowHandle window, std::uint32_t& processId) override;
    vorbix::HookHandle setKeyboardHook(vorbix::ModuleHandle module, std::uint32_t threadId) override;
    bool unhookKeyboard(vorbix::HookHandle hook) override;
    std::uint32_t lastError() override;
    std::uint32_t currentThreadId() override;

    bool processRuns(std::uint32_t processId) override;
    void modulePath(vorbix::ModuleHandle module, char* out, std::size_t size) override;
    void bindAtok(vorbix::AtokBinding& out) override;
    void freeAtok(vorbix::AtokBinding& binding) override;

    // Loads a library by name from the application's directory and the
    // system directory only, never from the current directory or PATH: a
    // DLL planted in a hooked program's working directory must not run
    // inside it. Null when not found.
    static HMODULE loadLibrarySecurely(const char* name);
    // The two ways of it: the system's restricted search (application
    // directory, system directory, added directories), or, where the system
    // lacks that, the system directory by full path.
    enum class Search { DefaultDirectories, SystemDirectoryOnly };
    static HMODULE loadLibraryBy(const char* name, Search search);

private:
    HOOKPROC keyProc_;
};
