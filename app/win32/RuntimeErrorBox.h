// The box of a fatal start-up failure.
#pragma once

namespace vorbix {

// Shows message with the system's text for the calling thread's last error
// code, in an error box without owner titled "Vorbix - Runtime Error".
void ShowRuntimeError(const char* message);

}  // namespace vorbix
