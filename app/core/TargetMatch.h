// The caption test: which configured target a window text belongs to.
#pragma once

#include "AppState.h"

namespace vorbix {

// Target number 1..3 of the first entry that matches windowText (raw bytes,
// case-sensitive), 0 when none does. An empty caption never matches; with
// prefixMatch the text must begin with the caption, otherwise equal it.
int matchTarget(const TargetWindowTable& targets, const char* windowText);

}  // namespace vorbix
