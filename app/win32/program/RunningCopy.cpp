#include "RunningCopy.h"

#include "ProgramTexts.h"
#include "TrayStatus.h"

namespace vorbix {

namespace {

constexpr DWORD kRetryMs = 100;
// A copy that runs answers at once; one that hangs is not waited on for long.
constexpr UINT kAnswerWaitMs = 2000;

enum class Reached : unsigned char { Answered, NoAnswer, Refused };

Reached tellOnce(UINT message) {
    bool refused = false;
    HWND window = nullptr;
    while ((window = FindWindowExA(nullptr, window, texts::kProgramName, texts::kProgramName)) != nullptr) {
        DWORD_PTR answer = 0;
        SetLastError(0);
        if (SendMessageTimeoutA(window, message, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, kAnswerWaitMs, &answer) != 0) {
            if (answer == static_cast<DWORD_PTR>(kRunningCopyAnswer)) return Reached::Answered;
        } else if (GetLastError() == ERROR_ACCESS_DENIED) {
            refused = true;
        }
    }
    return refused ? Reached::Refused : Reached::NoAnswer;
}

}  // namespace

UINT runningCopyMessage() { return RegisterWindowMessageA("Hanetoki." VORBIX_EXE_FILE ".AlreadyRunning"); }

bool tellRunningCopy(DWORD waitMs) {
    const UINT message = runningCopyMessage();
    if (message == 0) return false;
    const DWORD start = GetTickCount();
    for (;;) {
        switch (tellOnce(message)) {
            case Reached::Answered: return true;
            // A window of higher rights: waiting longer changes nothing.
            case Reached::Refused: return false;
            case Reached::NoAnswer: break;
        }
        if (GetTickCount() - start >= waitMs) return false;
        Sleep(kRetryMs);
    }
}

void showAlreadyRunningBox() {
    Balloon shown;
    alreadyRunning(kThisBuild, shown);
    MessageBoxA(nullptr, shown.text, shown.title, MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
}

}  // namespace vorbix
