// The fixture: a plain top-level window in a process of its own that records
// every key message it receives, in order, into a named shared block (see
// WineHarness.h). It stands in for the hooked emulator window.
//
//   fixture_window.exe [lifetime-seconds] [peek] [screen]
//
// With "peek" it looks at each message with PeekMessage(PM_NOREMOVE) before
// it takes it, as many programs do: the hook then sees every keystroke twice,
// first with HC_NOREMOVE, then with HC_ACTION.
//
// With "screen" the window hands the keyboard focus on to a child window
// that fills it whenever it gets the focus, as an emulator's screen takes
// it: the keys then arrive at the child, which records them as the window
// does.
//
// It ends when its window is closed (WM_CLOSE from the driver), so that the
// library's process detach runs in it, or after its lifetime as a guard
// against a driver that died.
#include <windows.h>

#include <imm.h>

#include <cstdlib>
#include <cstring>

#include "WineHarness.h"

namespace {

harness::FixtureBlock* block = nullptr;
// The window's own context while it is taken away.
HIMC savedContext = nullptr;
bool contextTaken = false;
HWND screen = nullptr;

struct InputMethodState {
    bool open;
    DWORD conversion;
};

InputMethodState inputMethodState(HWND window) {
    HIMC context = ImmGetContext(window);
    DWORD conversion = 0;
    DWORD sentence = 0;
    if (!ImmGetConversionStatus(context, &conversion, &sentence)) conversion = 0;
    const InputMethodState state{ImmGetOpenStatus(context) != 0, conversion};
    ImmReleaseContext(window, context);
    return state;
}

void record(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const LONG index = block->count;
    if (index >= static_cast<LONG>(harness::kFixtureCapacity)) {
        block->overflow = 1;
        return;
    }
    const InputMethodState ime = inputMethodState(window);
    harness::KeyRecord& entry = block->records[index];
    entry = {message, static_cast<std::uint32_t>(wParam), static_cast<std::uint32_t>(lParam), ime.open ? 1u : 0u,
             ime.conversion, 0, {}};
    HIMC context = ImmGetContext(window);
    const LONG length = ImmGetCompositionStringA(context, GCS_COMPREADSTR, entry.reading, sizeof entry.reading);
    ImmReleaseContext(window, context);
    entry.readingLength = length > 0 ? static_cast<std::uint32_t>(length) : 0;
    // Publishes the record before the count that makes it visible.
    InterlockedIncrement(&block->count);
}

LRESULT CALLBACK screenProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (harness::isKeyMessage(message)) {
        record(GetParent(window), message, wParam, lParam);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK fixtureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (harness::isKeyMessage(message)) {
        record(window, message, wParam, lParam);
        return 0;
    }
    switch (message) {
    case WM_SETFOCUS:
        if (screen != nullptr) SetFocus(screen);
        return 0;
    case harness::kFixtureBusyMessage:
        // Keeps the thread away from its queue so that a test can line up
        // messages of both kinds before any is fetched.
        Sleep(static_cast<DWORD>(lParam));
        return 0;
    case harness::kFixtureSetImeMessage: {
        HIMC context = ImmGetContext(window);
        ImmSetOpenStatus(context, wParam != 0);
        DWORD conversion = 0;
        DWORD sentence = 0;
        if (static_cast<LONG>(lParam) != -1 && ImmGetConversionStatus(context, &conversion, &sentence))
            ImmSetConversionStatus(context, static_cast<DWORD>(lParam), sentence);
        ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_CANCEL, 0);
        ImmReleaseContext(window, context);
        const InputMethodState ime = inputMethodState(window);
        return (ime.open ? harness::kImeOpenBit : 0) | static_cast<LRESULT>(ime.conversion & 0x7FFFFFFF);
    }
    case harness::kFixtureSetContextMessage: {
        if (wParam == 0 && !contextTaken) {
            savedContext = ImmAssociateContext(window, nullptr);
            contextTaken = true;
        } else if (wParam != 0 && contextTaken) {
            ImmAssociateContext(window, savedContext);
            contextTaken = false;
        }
        HIMC context = ImmGetContext(window);
        if (context) ImmReleaseContext(window, context);
        return context ? 1 : 0;
    }
    case WM_TIMER:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    const long lifetime = commandLine && *commandLine ? std::strtol(commandLine, nullptr, 10) : 0;
    const bool peekFirst = commandLine && std::strstr(commandLine, "peek") != nullptr;
    const bool withScreen = commandLine && std::strstr(commandLine, "screen") != nullptr;

    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                        sizeof(harness::FixtureBlock),
                                        harness::fixtureBlockName(GetCurrentProcessId()).c_str());
    if (!mapping) return 2;
    block = static_cast<harness::FixtureBlock*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
    if (!block) return 3;

    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = fixtureProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = harness::kFixtureClass;
    if (!RegisterClassA(&windowClass)) return 4;

    HWND window = CreateWindowExA(0, harness::kFixtureClass, "Hanetoki fixture", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  100, 100, 320, 200, nullptr, nullptr, instance, nullptr);
    if (!window) return 5;
    if (withScreen) {
        WNDCLASSA screenClass{};
        screenClass.lpfnWndProc = screenProc;
        screenClass.hInstance = instance;
        screenClass.lpszClassName = "HanetokiFixtureScreen";
        RECT client;
        GetClientRect(window, &client);
        if (!RegisterClassA(&screenClass) ||
            !(screen = CreateWindowExA(0, screenClass.lpszClassName, "", WS_CHILD | WS_VISIBLE, 0, 0, client.right,
                                       client.bottom, window, nullptr, instance, nullptr)))
            return 6;
    }
    // The guard grows with the driver's waits where 32-bit code is emulated.
    if (lifetime > 0) SetTimer(window, 1, static_cast<UINT>(lifetime * 1000 * harness::waitScale()), nullptr);

    block->window = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window));
    block->threadId = GetCurrentThreadId();
    MemoryBarrier();
    block->ready = 1;

    // No TranslateMessage: only the key messages themselves are of interest.
    MSG msg;
    for (;;) {
        if (peekFirst && !PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            WaitMessage();
            continue;
        }
        if (GetMessageA(&msg, nullptr, 0, 0) <= 0) break;
        DispatchMessageA(&msg);
    }

    UnmapViewOfFile(block);
    CloseHandle(mapping);
    return 0;
}
