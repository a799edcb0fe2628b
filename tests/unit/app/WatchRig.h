// The watch pass with its fakes and a loaded settings file, as the thread
// and the entry would set it up: the first load, then savedMode 2 for all
// three targets.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "AppState.h"
#include "FakeAppSeams.h"
#include "FakeProfile.h"
#include "Settings.h"
#include "SettingsLoad.h"
#include "WindowWatch.h"

namespace vorbix {

constexpr char kTestDirectory[] = "C:\\Program Files\\Hanetoki";
constexpr char kTestIniPath[] = "C:\\Program Files\\Hanetoki\\Vorbix.ini";

struct WatchRig {
    std::unique_ptr<AppState> state{new AppState()};  // 62 KB: kept off the stack
    FakeProfile profile;
    FakeHookLibrary library;
    FakeTrayView tray{library.calls};
    FakeWindows windows;
    TrayStatus status{BuildBits::Bits32, "Vorbix64.exe"};
    WindowWatch watch{*state, windows, library, tray, profile, "Vorbix64.exe", status};

    explicit WatchRig(const char* ini) {
        std::snprintf(state->programDirectory, sizeof state->programDirectory, "%s", kTestDirectory);
        if (ini != nullptr) profile.files[kTestIniPath] = ini;
        profile.recordCalls = false;
        LoadSettings(*state, profile, library);
        setStartModes(state->targets);
        library.calls.clear();
    }

    // The tooltip the tray shows: the last one set, else the idle one it
    // starts with.
    std::string tooltip() const {
        if (tray.tooltipChanges > 0) return tray.tooltip;
        char idle[kTooltipBytes];
        tooltipText(BuildBits::Bits32, WatchState{}, idle);
        return idle;
    }

    // The calls so far, each whole settings load (its first log line to the
    // table handed over) as "load"; then the list is emptied.
    std::vector<std::string> takeCalls() {
        std::vector<std::string> out;
        bool inLoad = false;
        for (const std::string& c : library.calls) {
            if (!inLoad && c.rfind("log INI File name = ", 0) == 0) {
                inLoad = true;
                out.push_back("load");
            }
            if (!inLoad) out.push_back(c);
            if (inLoad && c == "scanmap") inLoad = false;
        }
        library.calls.clear();
        return out;
    }
};

// The key table as a load builds it from the file that profile holds: read
// through the reader, then built and logged (BuildScanMap). Returns the
// number of warnings logged.
inline std::size_t loadKeyTable(ProfileSource& profile, bool listing, ScanMap& table, HookLibrary& library) {
    const std::unique_ptr<SettingsRead> read(new SettingsRead(readSettings(profile, kTestDirectory)));
    return BuildScanMap(read->keyLines, listing, table, library);
}

inline std::vector<std::string> listOf(const char* const* calls, int max) {
    std::vector<std::string> out;
    for (int i = 0; i < max && calls[i] != nullptr; ++i) out.push_back(calls[i]);
    return out;
}

}  // namespace vorbix
