#include "Bitness.h"

namespace vorbix {

// Every process counts as one of the program's own bitness for now.
Bitness bitnessOfWindow(HWND) { return Bitness::Unknown; }

}  // namespace vorbix
