// A second start is never silent: it asks the copy that runs to show its
// balloon, by a registered message of this build sent to the tray windows of
// the desktop. Where no copy answers (another session's, or one of higher
// rights, which the system keeps from being sent to), this copy shows the
// same text in a box.
#pragma once

#include <windows.h>

namespace vorbix {

// The message's id, the same in every copy of this build; 0 when it cannot
// be registered.
UINT runningCopyMessage();

// What the running copy's tray window answers; a window of another build,
// or one not yet subclassed, gives DefWindowProc's 0.
constexpr LRESULT kRunningCopyAnswer = 1;

// Sends the message to each tray window until one answers, trying again for
// up to waitMs: a copy that has just made its mutex may not have its window
// yet. false when none answered.
bool tellRunningCopy(DWORD waitMs);

// The running copy's balloon as a box of this copy.
void showAlreadyRunningBox();

}  // namespace vorbix
