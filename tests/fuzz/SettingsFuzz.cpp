// A settings file of any bytes through the whole loader: no crash, no read
// past a buffer, every caption within its 255 bytes, every flag 0 or 1, the
// key table by its rules, and the log lines the load always writes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "AppState.h"
#include "FakeAppSeams.h"
#include "FakeProfile.h"
#include "FuzzChecks.h"
#include "KeyLine.h"
#include "Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorbix;
    static std::unique_ptr<AppState> state(new AppState());  // reused: a reload replaces all it fills
    std::snprintf(state->programDirectory, kDirectoryBytes, "%s", "C:\\Hanetoki");
    state->targets.savedMode[1] = 3;
    state->targets.hookedWindow = 0x42;

    FakeProfile profile;
    profile.recordCalls = false;
    profile.files["C:\\Hanetoki\\Vorbix.ini"] = std::string(reinterpret_cast<const char*>(data), size);
    FakeHookLibrary library;
    LoadSettings(*state, profile, library);
    const Settings loaded = state->settings();

    const TargetWindowTable& t = state->targets;
    for (int n = 0; n < kTargetCount; ++n) {
        fuzz::require(std::memchr(t.caption[n], 0, kCaptionBytes) != nullptr);
        fuzz::require(t.prefixMatch[n] <= 1);
    }
    fuzz::require(t.savedMode[1] == 3 && t.hookedWindow == 0x42);
    // The watch pass's copies agree with the value.
    fuzz::require(state->PravikonSupport == (loaded.PravikonSupport ? 1 : 0));
    for (int n = 0; n < kTargetCount; ++n) {
        fuzz::require(std::strcmp(t.caption[n], loaded.caption[n]) == 0);
        fuzz::require(t.prefixMatch[n] == (loaded.prefixMatch[n] ? 1 : 0));
    }

    // Each entry is its line's, as the reader hands the line over.
    int defined = 0;
    for (int s = 0; s < 256; ++s) {
        const ScanMapEntry& e = loaded.keyTable.entries[s];
        fuzz::checkEntry(e, e.defined != 0);
        defined += e.defined;
        char key[8], value[kKeyLineBytes];
        std::snprintf(key, sizeof key, "0x%3.3x", static_cast<unsigned>(s));
        profile.read("C:\\Hanetoki\\Vorbix.ini", kScanCodeSection, key, value, sizeof value);
        ScanMapEntry alone;
        parseKeyLine(value, alone);
        fuzz::require(std::memcmp(&alone, &e, sizeof e) == 0);
    }
    char caption[kCaptionBytes];
    profile.read("C:\\Hanetoki\\Vorbix.ini", kSettingsSection, "VirtualPC_WindowCaption2", caption, sizeof caption);
    fuzz::require(std::strcmp(caption, t.caption[1]) == 0);
    fuzz::require(library.tables == 1 && std::memcmp(&library.table, &loaded.keyTable, sizeof(ScanMap)) == 0);

    // The name, three targets and three flags; the listing when it is on; at
    // most one line about the file's encoding.
    const std::size_t lines = library.logLines().size();
    const std::size_t fixed = 7 + (loaded.KeyDefineList ? 2 + static_cast<std::size_t>(defined) : 0);
    fuzz::require(lines == fixed || lines == fixed + 1);
    return 0;
}
