#include "SettingsLoad.h"

#include <cstring>

#include "AppState.h"

namespace vorbix {

namespace {

// The watch pass reads its copies without a lock: the loader runs where the
// watch thread does (on it, or before it exists).
void store(AppState& state, const Settings& value, const ScanMap& table) {
    TargetWindowTable& targets = state.targets;
    for (int n = 0; n < kTargetCount; ++n) {
        std::memcpy(targets.caption[n], value.caption[n], kCaptionBytes);
        targets.prefixMatch[n] = value.prefixMatch[n];
    }
    state.PravikonSupport = value.PravikonSupport;
    std::memcpy(&state.keyTable, &table, sizeof table);
    state.storeSettings(value);
}

}  // namespace

LoadFindings LoadSettings(AppState& state, ProfileSource& profile, HookLibrary& library) {
    // On the loading thread's stack: the load allocates nothing, and the
    // state is replaced only once the load is complete.
    const SettingsRead read = readSettings(profile, state.programDirectory);
    ScanMap table;
    const LoadFindings findings = applySettings(read, table, library);
    store(state, read.values, table);
    return findings;
}

}  // namespace vorbix
