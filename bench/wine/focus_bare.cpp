// The baseline of the focus benchmark: a program that only listens for the
// system's foreground and focus events, as the watch thread does (out of
// context, no window of its own), and stamps each one into a named block
// that focus_bench reads, a focus event with the top-level window it is in.
// It ends when the block's stop flag is set.
#include <windows.h>

#include <initializer_list>

#include "FocusStamps.h"

namespace {

focus::Stamps* stamps = nullptr;

void CALLBACK heard(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD) {
    if (window == nullptr) return;
    if (event == EVENT_OBJECT_FOCUS) {
        window = GetAncestor(window, GA_ROOT);
    } else if (object != OBJID_WINDOW || child != CHILDID_SELF) {
        return;
    }
    const LONG n = stamps->count;
    if (n >= focus::kCapacity) return;
    stamps->at[n] = focus::nowTicks();
    stamps->window[n] = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window));
    InterlockedIncrement(&stamps->count);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    HANDLE mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, focus::kBlockName);
    if (mapping == nullptr) return 2;
    stamps = static_cast<focus::Stamps*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
    if (stamps == nullptr) return 3;
    const HWINEVENTHOOK foreground =
        SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr, &heard, 0, 0, WINEVENT_OUTOFCONTEXT);
    const HWINEVENTHOOK focus =
        SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS, nullptr, &heard, 0, 0, WINEVENT_OUTOFCONTEXT);
    stamps->listening = foreground != nullptr && focus != nullptr ? 1 : -1;
    while (stamps->stop == 0) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        MsgWaitForMultipleObjectsEx(0, nullptr, 50, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
    for (HWINEVENTHOOK hook : {foreground, focus})
        if (hook != nullptr) UnhookWinEvent(hook);
    UnmapViewOfFile(stamps);
    CloseHandle(mapping);
    return 0;
}
