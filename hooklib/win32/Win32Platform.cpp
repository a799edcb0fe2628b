#include "Win32Platform.h"

#include <imm.h>

#include <cstdio>

#include "OwnedHandle.h"
#include "SharedHookState.h"

namespace {

HWND hwndOf(vorbix::WindowHandle window) { return reinterpret_cast<HWND>(window); }
HIMC himcOf(vorbix::ImeContext context) { return reinterpret_cast<HIMC>(context); }

// ATOK's entry points as its library exports them (WINAPI, like IMM32's).
using AtokGetKanjiOnProc = LONG(WINAPI*)(HIMC);
using AtokSetKanjiOnProc = LONG(WINAPI*)(HIMC);
using AtokSetInputModeExProc = LONG(WINAPI*)(HIMC, DWORD);

// Proc must match the export's signature and calling convention exactly, as nothing checks it; on
// 32-bit Windows a mismatch unbalances the stack. The step through an integer avoids a direct cast
// between object and function pointers, which C++ supports only conditionally.
template <typename Proc>
Proc entryPoint(void* address) {
    return reinterpret_cast<Proc>(reinterpret_cast<INT_PTR>(address));
}

void* addressOf(HMODULE module, const char* name) {
    return reinterpret_cast<void*>(reinterpret_cast<INT_PTR>(GetProcAddress(module, name)));
}

}  // namespace

void Win32Platform::postMessage(vorbix::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                std::uint32_t lParam) {
    // The step through LONG sign-extends bit 31 on 64-bit Windows, so a key release's 0xC01C0001
    // arrives as 0xFFFFFFFFC01C0001, the form the system itself uses.
    PostMessageA(hwndOf(window), message, static_cast<WPARAM>(wParam),
                 static_cast<LPARAM>(static_cast<LONG>(lParam)));
}

// The monitor windows belong to the settings dialog's thread in the tray
// program, which may be busy for seconds (the shell starting an editor).
// The hooked program's keystroke must not wait for it: a thread that has
// taken no messages for seconds (hung) is skipped at once, a busy one after
// this limit, and the text of that keystroke is then simply not shown.
constexpr UINT kMonitorTextTimeoutMs = 100;

void Win32Platform::setWindowText(vorbix::WindowHandle window, const char* text) {
    DWORD_PTR result = 0;
    // WM_SETTEXT is sent, not posted: the system copies the text to the other process during the
    // call, so the buffer need only live until it returns. SMTO_ERRORONEXIT also ends the wait if
    // the receiving window is destroyed meanwhile.
    SendMessageTimeoutA(hwndOf(window), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text),
                        SMTO_ABORTIFHUNG | SMTO_ERRORONEXIT, kMonitorTextTimeoutMs, &result);
}

void Win32Platform::keyboardLayoutDescription(char* out, int size) {
    if (out == nullptr || size <= 0) return;
    out[0] = 0;
    // Layout 0 means the calling thread's, so this must run on the thread whose input method is
    // asked about.
    const UINT copied = ImmGetDescriptionA(GetKeyboardLayout(0), out, static_cast<UINT>(size));
    // The count excludes the terminator: 0 leaves an empty string, and with size 4 a count of 4 or
    // more ends the text at index 3.
    out[copied < static_cast<UINT>(size) ? copied : static_cast<UINT>(size - 1)] = 0;
}

vorbix::ImeContext Win32Platform::immGetContext(vorbix::WindowHandle window) {
    return reinterpret_cast<vorbix::ImeContext>(ImmGetContext(hwndOf(window)));
}

void Win32Platform::immReleaseContext(vorbix::WindowHandle window, vorbix::ImeContext context) {
    ImmReleaseContext(hwndOf(window), himcOf(context));
}

bool Win32Platform::immGetOpenStatus(vorbix::ImeContext context) { return ImmGetOpenStatus(himcOf(context)) != 0; }

void Win32Platform::immSetOpenStatus(vorbix::ImeContext context, bool open) {
    ImmSetOpenStatus(himcOf(context), open ? TRUE : FALSE);
}

bool Win32Platform::immGetConversionStatus(vorbix::ImeContext context, std::uint32_t& conversion,
                                           std::uint32_t& sentence) {
    DWORD c = 0, s = 0;
    // On failure both outputs keep the caller's values.
    if (!ImmGetConversionStatus(himcOf(context), &c, &s)) return false;
    conversion = c;
    sentence = s;
    return true;
}

void Win32Platform::immSetConversionStatus(vorbix::ImeContext context, std::uint32_t conversion,
                                           std::uint32_t sentence) {
    ImmSetConversionStatus(himcOf(context), conversion, sentence);
}

void Win32Platform::immSetReadingA(vorbix::ImeContext context, const char* reading, int length) {
    // The text goes in as the reading, with no composition string beside it; length counts bytes.
    ImmSetCompositionStringA(himcOf(context), SCS_SETSTR, nullptr, 0, const_cast<char*>(reading),
                             static_cast<DWORD>(length));
}

void Win32Platform::immSetCompositionW(vorbix::ImeContext context, std::uint16_t unit) {
    WCHAR text[1] = {static_cast<WCHAR>(unit)};
    // The size is in bytes even for the wide call, here 2 for one unit without a terminator.
    ImmSetCompositionStringW(himcOf(context), SCS_SETSTR, text, sizeof text, nullptr, 0);
}

std::uint16_t Win32Platform::toWideUnit(const char* bytes, int length) {
    WCHAR wide[3] = {0, 0, 0};
    // The thread's code page decides the result: under 932 the bytes 82 A0 give 0x3042. Only the
    // first unit is returned, and 0 when nothing could be converted.
    MultiByteToWideChar(CP_THREAD_ACP, MB_PRECOMPOSED, bytes, length, wide, 3);
    return wide[0];
}

std::int32_t Win32Platform::atokGetKanjiOn(const vorbix::AtokBinding& atok, vorbix::ImeContext context) {
    // A caller can't tell this 0 from a 0 that ATOK itself returned.
    if (atok.getKanjiOn == nullptr) return 0;
    return entryPoint<AtokGetKanjiOnProc>(atok.getKanjiOn)(himcOf(context));
}

void Win32Platform::atokSetKanjiOn(const vorbix::AtokBinding& atok, vorbix::ImeContext context) {
    if (atok.setKanjiOn != nullptr) entryPoint<AtokSetKanjiOnProc>(atok.setKanjiOn)(himcOf(context));
}

void Win32Platform::atokSetInputModeEx(const vorbix::AtokBinding& atok, vorbix::ImeContext context,
                                       std::uint32_t mode) {
    if (atok.setInputModeEx != nullptr) entryPoint<AtokSetInputModeExProc>(atok.setInputModeEx)(himcOf(context), mode);
}

std::uint32_t Win32Platform::windowThreadProcessId(vorbix::WindowHandle window, std::uint32_t& processId) {
    DWORD process = 0;
    // For an invalid window both the returned thread and processId are 0.
    const DWORD thread = GetWindowThreadProcessId(hwndOf(window), &process);
    processId = process;
    return thread;
}

vorbix::HookHandle Win32Platform::setKeyboardHook(vorbix::ModuleHandle module, std::uint32_t threadId) {
    return reinterpret_cast<vorbix::HookHandle>(
        SetWindowsHookExA(WH_KEYBOARD, keyProc_, reinterpret_cast<HINSTANCE>(module), threadId));
}

bool Win32Platform::unhookKeyboard(vorbix::HookHandle hook) {
    return UnhookWindowsHookEx(reinterpret_cast<HHOOK>(hook)) != 0;
}

// Call it directly after the failed call on the same thread, before another system call replaces
// the code.
std::uint32_t Win32Platform::lastError() { return GetLastError(); }

std::uint32_t Win32Platform::currentThreadId() { return GetCurrentThreadId(); }

bool Win32Platform::processRuns(std::uint32_t processId) {
    const vorbix::win32::UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, processId));
    // Only a process that is gone makes the id invalid; one of higher
    // rights refuses the open and still runs.
    if (!process) return GetLastError() != ERROR_INVALID_PARAMETER;
    return WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

void Win32Platform::modulePath(vorbix::ModuleHandle module, char* out, std::size_t size) {
    if (out == nullptr || size == 0) return;
    const DWORD length = GetModuleFileNameA(reinterpret_cast<HMODULE>(module), out, static_cast<DWORD>(size));
    // A cut path is not terminated on older systems.
    out[length < size ? length : size - 1] = 0;
}

HMODULE Win32Platform::loadLibrarySecurely(const char* name) {
    // The restricted search flags exist where AddDllDirectory does (Windows 8,
    // Windows 7 with KB2533623, Wine); elsewhere only the system directory is used.
    const HMODULE kernel = GetModuleHandleA("kernel32.dll");
    // A system without these flags would reject the load, so the function that came with them is
    // probed first.
    const bool restricted = kernel != nullptr && GetProcAddress(kernel, "AddDllDirectory") != nullptr;
    return loadLibraryBy(name, restricted ? Search::DefaultDirectories : Search::SystemDirectoryOnly);
}

HMODULE Win32Platform::loadLibraryBy(const char* name, Search search) {
    if (search == Search::DefaultDirectories) return LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);

    char path[MAX_PATH + 16];
    // A length of MAX_PATH or more is the room needed, not a path. The 16 extra bytes leave at
    // least 17 after the longest accepted directory; "\atoklib.dll" takes 13 with its terminator.
    const UINT length = GetSystemDirectoryA(path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    if (std::snprintf(path + length, sizeof path - length, "\\%s", name) >= static_cast<int>(sizeof path - length))
        return nullptr;
    // With a full path, this flag makes the search for the library's own dependencies start in its
    // directory.
    return LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

void Win32Platform::bindAtok(vorbix::AtokBinding& out) {
    // The reset drops any handle still held, so a bound library must go through freeAtok first.
    out = vorbix::AtokBinding{};
    const HMODULE module = loadLibrarySecurely("atoklib.dll");
    if (module == nullptr) return;
    out.module = reinterpret_cast<vorbix::ModuleHandle>(module);
    // Each looked up on its own: a missing one stays null and is never called.
    out.setInputModeEx = addressOf(module, "AT_ImmSetInputModeEx");
    out.getKanjiOn = addressOf(module, "AT_ImmGetKanjiOn");
    out.setKanjiOn = addressOf(module, "AT_ImmSetKanjiOn");
}

void Win32Platform::freeAtok(vorbix::AtokBinding& binding) {
    if (binding.module != 0) FreeLibrary(reinterpret_cast<HMODULE>(binding.module));
    // The entry points dangle once the library is unloaded; clearing them also makes a second call
    // harmless.
    binding = vorbix::AtokBinding{};
}
