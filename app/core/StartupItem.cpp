#include "StartupItem.h"

#include <cstdio>

#include "Cp932.h"
#include "ProductTexts.h"

namespace vorbix {

namespace {

constexpr char kName32[] = VORBIX_PRODUCT_NAME " (" VORBIX_BITS32_NAME ").lnk";
constexpr char kName64[] = VORBIX_PRODUCT_NAME " (" VORBIX_BITS64_NAME ").lnk";
// スタートアップのショートカットを作成できませんでした。
constexpr char kNotMade[] =
    "\x83\x58\x83\x5e\x81\x5b\x83\x67\x83\x41\x83\x62\x83\x76\x82\xcc\x83\x56\x83\x87\x81\x5b\x83\x67\x83\x4a\x83"
    "\x62\x83\x67\x82\xf0\x8d\xec\x90\xac\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd\x81\x42";
// スタートアップのショートカットを削除できませんでした。
constexpr char kNotRemoved[] =
    "\x83\x58\x83\x5e\x81\x5b\x83\x67\x83\x41\x83\x62\x83\x76\x82\xcc\x83\x56\x83\x87\x81\x5b\x83\x67\x83\x4a\x83"
    "\x62\x83\x67\x82\xf0\x8d\xed\x8f\x9c\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd\x81\x42";

}  // namespace

const char* startupShortcutName(BuildBits bits) { return bits == BuildBits::Bits64 ? kName64 : kName32; }

void switchStartup(StartupPlatform& platform, HookLibrary& log) {
    const StartupAction action = startupAction(platform.find());
    const std::uint32_t error = action == StartupAction::Make ? platform.make() : platform.remove();
    char line[64];
    const char* done = action == StartupAction::Make ? "MADE" : "REMOVED";
    if (error == 0) {
        std::snprintf(line, sizeof line, "STARTUP SHORTCUT -> %s", done);
    } else {
        std::snprintf(line, sizeof line, "STARTUP SHORTCUT -> NOT %s (error 0x%08X)", done,
                      static_cast<unsigned>(error));
    }
    log.logLine(line);
    if (error != 0) platform.tellFailure(action, error);
}

void startupFailureText(StartupAction action, const char* reason, char* out, std::size_t size) {
    if (size == 0) return;
    out[0] = 0;
    std::size_t used = cp932::append(out, size, 0, action == StartupAction::Make ? kNotMade : kNotRemoved);
    if (reason != nullptr && reason[0] != 0) {
        used = cp932::append(out, size, used, "\r\n");
        cp932::append(out, size, used, reason);
    }
}

}  // namespace vorbix
