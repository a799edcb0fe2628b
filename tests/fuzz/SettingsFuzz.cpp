// A settings file of any bytes through the whole loader: no crash, no read
// past a buffer, every caption within its 255 bytes, the key table by its
// rules, and the log lines the load always writes. The key
// warnings: each key's are its line's, their number is what the load
// returns, and they are the same however the reader lists the section.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AppState.h"
#include "FakeAppSeams.h"
#include "FakeProfile.h"
#include "FuzzChecks.h"
#include "KeyLine.h"
#include "KeyLineWarnings.h"
#include "Settings.h"
#include "SettingsLoad.h"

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
    }
    fuzz::require(t.savedMode[1] == 3 && t.hookedWindow == 0x42);
    // The watch pass's copies agree with the value.
    fuzz::require(state->PravikonSupport == loaded.PravikonSupport);
    for (int n = 0; n < kTargetCount; ++n) {
        fuzz::require(std::strcmp(t.caption[n], loaded.caption[n]) == 0);
        fuzz::require(t.prefixMatch[n] == loaded.prefixMatch[n]);
    }

    // Each entry is its line's, as the reader hands the line over.
    int defined = 0;
    for (int s = 0; s < 256; ++s) {
        const ScanMapEntry& e = state->keyTable.entries[s];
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
    fuzz::require(library.tables == 1 && std::memcmp(&library.table, &state->keyTable, sizeof(ScanMap)) == 0);

    // The name, three targets and three flags; the listing when it is on; the
    // warnings; one line when a file with bytes defines no key; at most one
    // line about the file's encoding.
    const std::vector<std::string> logged = library.logLines();
    std::vector<std::string> warned;
    for (const std::string& line : logged)
        if (line.rfind(kKeyWarningHead, 0) == 0) warned.push_back(line);
    const std::size_t lines = logged.size() - warned.size();
    const std::size_t fixed = 7 + (loaded.KeyDefineList ? 2 + static_cast<std::size_t>(defined) : 0) +
                              (defined == 0 && size != 0 ? 1 : 0);
    fuzz::require(lines == fixed || lines == fixed + 1);

    // The same warnings again from the table's builder alone, which counts
    // them; each key's first, in key order, as its line alone gives them.
    struct Collected : KeyWarnings {
        std::vector<std::string> lines;
        void add(const char* line) override { lines.push_back(line); }
    };
    static ScanMap table;
    static std::unique_ptr<SettingsRead> read;
    auto build = [&](bool asWritten, FakeHookLibrary& out) {
        profile.linesAsWritten = asWritten;
        read.reset(new SettingsRead(readSettings(profile, "C:\\Hanetoki")));
        const std::size_t count = BuildScanMap(read->keyLines, false, table, out);
        fuzz::require(count == out.logLines().size());
        return out.logLines();
    };
    FakeHookLibrary again;
    fuzz::require(build(false, again) == warned);
    Collected perKey;
    for (int s = 0; s < 256; ++s) {
        char key[8], value[kKeyLineBytes];
        std::snprintf(key, sizeof key, "0x%3.3x", static_cast<unsigned>(s));
        profile.read("C:\\Hanetoki\\Vorbix.ini", kScanCodeSection, key, value, sizeof value);
        keyLineWarnings(s, value, perKey);
    }
    fuzz::require(perKey.lines.size() <= warned.size() &&
                  std::equal(perKey.lines.begin(), perKey.lines.end(), warned.begin()));
    for (const std::string& line : warned) fuzz::require(line.size() < kKeyWarningBytes);

    // Lines as they stand add comment lines, which give nothing, and empty
    // names, which Wine's reader leaves out. A NUL byte in a line would split
    // the line listed as it stands into two texts: text files have none.
    if (std::memchr(data, 0, size) != nullptr) return 0;
    FakeHookLibrary written;
    std::vector<std::string> asWritten;
    for (const std::string& line : build(true, written))
        if (line.rfind(std::string(kKeyWarningHead) + "\"\":", 0) != 0) asWritten.push_back(line);
    std::vector<std::string> wine;
    for (const std::string& line : warned)
        if (line.rfind(std::string(kKeyWarningHead) + "\"\":", 0) != 0) wine.push_back(line);
    fuzz::require(asWritten == wine);
    return 0;
}
