// The box of a fatal start-up failure.
#pragma once

namespace vorbix {

// Shows message with the system's text for the calling thread's last error
// code, in an error box without owner titled "Vorbix - Runtime Error".
// insert: what the system text's %1 stands for (the file the failed call
// was about), or nullptr.
void ShowRuntimeError(const char* message, const char* insert = nullptr);

}  // namespace vorbix
