// The whole load, above both the settings value (Settings) and the program's
// state (AppState) that holds it: the value never includes the state.
#pragma once

#include "Settings.h"

namespace vorbix {

class AppState;
class HookLibrary;
class ProfileSource;

// The whole load: readSettings, applySettings, then the value stored
// (AppState::storeSettings) with the key table, and the captions,
// comparisons and Pravikon flag copied where the watch pass reads them.
// Never touches savedMode or hookedWindow. Allocates nothing.
LoadFindings LoadSettings(AppState& state, ProfileSource& profile, HookLibrary& library);

}  // namespace vorbix
