#include "Lifecycle.h"

#include <cstdio>
#include <cstring>

#include "Cp932.h"
#include "HookEngine.h"

namespace vorbix {

namespace {

constexpr char kStars[] = "********************************************************************************";
constexpr char kStartTitle[] = "*  S T A R T                                                                   *";
constexpr char kStopTitle[] = "*  S T O P                                                                     *";
static_assert(sizeof kStars == 81 && sizeof kStartTitle == 81 && sizeof kStopTitle == 81,
              "banner lines are 80 characters");

[[noreturn]] void raiseOutOfMemory() { throw OutOfMemory(); }

}  // namespace

void installOutOfMemoryHandler() { std::set_new_handler(raiseOutOfMemory); }

bool ExtensionModule::initialize(ModuleHandle module) {
    module_ = module;
    return module_ != 0;
}

void ExtensionModule::terminate() { module_ = 0; }

void buildLogDirectory(const char* libraryPath, char* out, std::size_t size) {
    if (size == 0) return;
    const char* path = libraryPath != nullptr ? libraryPath : "";
    // The last backslash that is a character of its own, not the second
    // byte of a double-byte character.
    const char* slash = cp932::findLast(path, '\\');
    const std::size_t keep = slash != nullptr ? static_cast<std::size_t>(slash - path) : std::strlen(path);
    // snprintf cuts an overlong directory instead of writing past `out`.
    std::snprintf(out, size, "%.*s\\log", static_cast<int>(keep), path);
}

Lifecycle::~Lifecycle() {
    // Without a detach (a test that stops half-way) the writer goes with this
    // object; the process state must not keep pointing at it.
    if (process_.log == log()) process_.log = nullptr;
}

// Attach and detach run in the library's entry point, under the loader lock
// and inside whatever program was hooked: their lines make one attempt at
// the file (LogWriter::writeOnce), never a wait or a question box.
bool Lifecycle::attach(ModuleHandle module, std::uintptr_t keyProcAddress) noexcept {
    if (attached()) return true;  // the loader attaches a process once; a repeat changes nothing
    try {
        installOutOfMemoryHandler();
        if (!extension_.initialize(module)) return false;

        const std::int32_t count = __atomic_add_fetch(&shared_.referenceCount, 1, __ATOMIC_SEQ_CST);
        counted_ = true;
        // Decided on this process's own increment: another process may attach
        // or detach at the same moment.
        const bool first = count - 1 <= 0;
        if (first)
            firstProcessSetup(module);
        else
            awaitLogDirectory();

        process_.module = module;
        log_.emplace(platform_);
        log_->configure(DateRotated, shared_.logDirectory, DayOfWeek);
        // A hooked program's lines, these ones too, go to the process that
        // drains the ring, while one does: no file work in that program.
        log_->setRing(&shared_.ring);
        // Before the first direct line: what a drain that is gone left.
        log_->setBeforeDirectLine(before_, beforeContext_);
        process_.log = &*log_;

        if (first) {
            writeBanner(kStartTitle);
            log_->writeOnce(1, "%s", "[VorbixDll]: START");
        }
        log_->writeOnce(1, "%s%d", "[VorbixDll]: PROCESS ATTACH, REFERNCE COUNT = ", static_cast<int>(count));
        log_->setLevel(1);
        log_->writeOnce(1, "%s%d", "[VorbixDll]: LOG OUTPUT LEVEL = ", 1);
        // Eight digits at least, all of a 64-bit build's address.
        log_->writeOnce(1, "%s0x%8.8llx", "[VorbixDll]: DLL KEYPROC ADDR = ",
                        static_cast<unsigned long long>(keyProcAddress));

        platform_.bindAtok(process_.atok);
        AtokBinding& atok = process_.atok;
        if (atok.module != 0 && atok.setInputModeEx == nullptr && atok.getKanjiOn == nullptr &&
            atok.setKanjiOn == nullptr) {
            // A library of that name with none of the entry points is not ATOK.
            platform_.freeAtok(atok);
            atok = AtokBinding{};
        }
        log_->writeOnce(1, "%s",
                    process_.atok.module != 0 ? "[VorbixDll]: ATOLLIB.DLL LOADED" : "[VorbixDll]: ATOLLIB.DLL NOT FOUND");
    } catch (...) {
        // The process keeps the library with what was set up so far; only a
        // failed registration may refuse the attach.
    }
    return true;
}

void Lifecycle::firstProcessSetup(ModuleHandle module) {
    // From the library's own file, not the executable's: the first process
    // may be a hooked program (a killed copy's hook loads the library into
    // the emulator) in a folder of its own. The program loads the library
    // from its own folder, so this is the program's folder.
    char path[sizeof shared_.logDirectory] = {};
    platform_.modulePath(module, path, sizeof path);
    path[sizeof path - 1] = 0;
    char text[sizeof shared_.logDirectory] = {};
    buildLogDirectory(path, text, sizeof text);
    // Published first byte last: a process attaching at this moment sees
    // either an empty text or the whole one (awaitLogDirectory).
    std::memcpy(shared_.logDirectory + 1, text + 1, sizeof text - 1);
    __atomic_store_n(&shared_.logDirectory[0], text[0], __ATOMIC_RELEASE);
    for (ScanMapEntry& entry : shared_.scanMap.entries) entry.defined = 0;
}

void Lifecycle::awaitLogDirectory() {
    // Only a process that attaches while the first is still between its
    // increment and its directory text ever waits; a first process that
    // never gets there costs half a second, then the writer's default stands.
    for (unsigned step = 0; step < kDirectoryWaitSteps; ++step) {
        if (__atomic_load_n(&shared_.logDirectory[0], __ATOMIC_ACQUIRE) != 0) return;
        platform_.sleepMilliseconds(kDirectoryWaitStepMs);
    }
}

void Lifecycle::writeBanner(const char* title) {
    log_->writeOnce(1, "%s", kStars);
    log_->writeOnce(1, "%s", title);
    log_->writeOnce(1, "%s", kStars);
}

void Lifecycle::detach(bool processEnding) noexcept {
    if (!attached()) return;
    try {
        if (process_.atok.module != 0) {
            try {
                // Freeing another library from the entry point of an ending
                // process may run code that is already gone; the system
                // unloads it with the process.
                if (!processEnding) platform_.freeAtok(process_.atok);
            } catch (...) {
                // The count below must still go down.
            }
            process_.atok = AtokBinding{};
            if (log_) log_->writeOnce(1, "%s", "[VorbixDll]: ATOLLIB.DLL UNLOADED");
        }
        if (counted_) {
            counted_ = false;
            const std::int32_t count = __atomic_sub_fetch(&shared_.referenceCount, 1, __ATOMIC_SEQ_CST);
            if (log_) {
                log_->writeOnce(1, "%s%d", "[VorbixDll]: PROCESS DETACH, REFERNCE COUNT = ", static_cast<int>(count));
                if (count <= 0) {
                    log_->writeOnce(1, "%s", "[VorbixDll]: STOP");
                    writeBanner(kStopTitle);
                    for (int i = 0; i < 3; ++i) log_->writeOnce(1, "%s", "");
                }
            }
        }
    } catch (...) {
        // Nothing may leave the library entry; the rest of the detach still runs.
    }
    process_.log = nullptr;
    log_.reset();
    process_.module = 0;
    extension_.terminate();
}

InstallResult Lifecycle::hook(WindowHandle window, std::int32_t mode) noexcept {
    try {
        return HookEngine(shared_, process_, platform_).install(window, mode);
    } catch (...) {
        shared_.L_Shift = shared_.L_Ctrl = shared_.R_Shift = shared_.R_Ctrl = 0;
        // install clears the flag first: a flag set here is the new hook's.
        return InstallResult{isOn(shared_.hookInstalled), 0};
    }
}

std::int32_t Lifecycle::unhook() noexcept {
    try {
        return HookEngine(shared_, process_, platform_).uninstall();
    } catch (...) {
        return shared_.GuestMode;
    }
}

std::int32_t Lifecycle::referenceCount() const { return __atomic_load_n(&shared_.referenceCount, __ATOMIC_SEQ_CST); }

void Lifecycle::logOutputLevel(std::int32_t level) noexcept {
    if (!log_) return;
    try {
        // Written under the level in force before the change.
        log_->write(1, "%s%d", "[VorbixDll]: LOG OUTPUT LEVEL = ", static_cast<int>(level));
        log_->setLevel(level);
    } catch (...) {
    }
}

void Lifecycle::logPrintfV(std::int32_t level, const char* format, va_list args) noexcept {
    if (!log_) return;
    try {
        log_->logPrintfV(level, format, args);
    } catch (...) {
    }
}

void Lifecycle::logName(char* out, std::size_t size) noexcept {
    if (out == nullptr || size == 0) return;
    out[0] = 0;
    if (!log_) return;
    try {
        log_->logName(out, size);
        out[size - 1] = 0;
    } catch (...) {
        out[0] = 0;
    }
}

void Lifecycle::setScanMap(const std::int32_t* table) noexcept {
    static_assert(sizeof(ScanMap) == kTableIntegers * sizeof(std::int32_t), "the table is copied whole");
    if (table == nullptr) return;
    std::memcpy(&shared_.scanMap, table, sizeof(ScanMap));
}

void Lifecycle::keyTrace(bool on) noexcept { shared_.traceFlag = on ? 1 : 0; }

void Lifecycle::pravikon(bool on) noexcept { shared_.pravikonFlag = on ? 1 : 0; }

void Lifecycle::setScanOutput(WindowHandle keystroke, WindowHandle mode, WindowHandle ime) noexcept {
    shared_.keystrokeMonitor = keystroke;
    shared_.modeMonitor = mode;
    shared_.imeMonitor = ime;
}

}  // namespace vorbix
