// The library's life in one process: attach and detach with the shared
// reference count, the process's log writer and the ATOK binding, and the
// logic behind the exported class's methods. Free of Win32: the DLL's entry
// point and CVorbix forward here with the real seam, the tests with a fake.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>

#include "HookEngine.h"
#include "LogWriter.h"
#include "Platform.h"
#include "SharedHookState.h"

namespace vorbix {

// A failed allocation anywhere in the library raises this instead of
// yielding no memory.
class OutOfMemory : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "xalloc"; }
};

// Installed at every process attach: makes operator new throw OutOfMemory.
void installOutOfMemoryHandler();

// Stands where the class library's extension-module record would: the
// library's registration with its instance handle. Without a module there is
// nothing to register, which is the one way registration fails.
class ExtensionModule {
public:
    bool initialize(ModuleHandle module);
    void terminate();
    bool registered() const { return module_ != 0; }

private:
    ModuleHandle module_ = 0;
};

class Lifecycle {
public:
    static constexpr std::int32_t kDllVersion = 6;
    static constexpr std::size_t kTableIntegers = 15360;  // 256 entries of 60
    // How long a later process waits for the first one's log directory text.
    static constexpr unsigned kDirectoryWaitSteps = 50;
    static constexpr unsigned kDirectoryWaitStepMs = 10;

    // All three outlive the object. `process` is this process's state; the
    // attach points its `log` at the writer owned here.
    Lifecycle(SharedHookState& shared, HookProcessState& process, HookPlatform& platform)
        : shared_(shared), process_(process), platform_(platform) {}
    Lifecycle(const Lifecycle&) = delete;
    Lifecycle& operator=(const Lifecycle&) = delete;
    ~Lifecycle();

    // Process attach. false only when the registration failed; then nothing
    // was counted or logged. keyProcAddress is logged as this process's
    // address of the hook procedure.
    bool attach(ModuleHandle module, std::uintptr_t keyProcAddress) noexcept;
    // Process detach; does nothing in a process whose attach failed or that
    // detached already. processEnding: the whole process is going (not a
    // FreeLibrary); the system then unloads ATOK's library itself.
    void detach(bool processEnding = false) noexcept;

    bool attached() const { return extension_.registered(); }
    // What the writer calls before each direct line, from its first line on
    // (LogWriter::setBeforeDirectLine); set before attach.
    void directLines(BeforeDirectLine before, void* context) noexcept {
        before_ = before;
        beforeContext_ = context;
    }
    // This process's writer; null before attach and after detach.
    LogWriter* log() { return log_ ? &*log_ : nullptr; }

    // GST_HOOK and GST_UNHOOK: the hook engine's installation, with every
    // failure kept inside. A failure half-way still leaves no modifier held
    // and reports whether the hook got in; the unhook then hands back the
    // mode as it stands.
    InstallResult hook(WindowHandle window, std::int32_t mode) noexcept;
    std::int32_t unhook() noexcept;

    // The exported class's methods.
    std::int32_t referenceCount() const;
    void logOutputLevel(std::int32_t level) noexcept;
    void logPrintfV(std::int32_t level, const char* format, va_list args) noexcept;
    // The current file name, cut to size; "" while the process logs to the
    // console or has no writer.
    void logName(char* out, std::size_t size) noexcept;
    // `table` holds kTableIntegers integers in the ScanMap's layout; null
    // leaves the table as it is.
    void setScanMap(const std::int32_t* table) noexcept;
    void keyTrace(bool on) noexcept;
    void pravikon(bool on) noexcept;
    void setScanOutput(WindowHandle keystroke, WindowHandle mode, WindowHandle ime) noexcept;

private:
    void firstProcessSetup(ModuleHandle module);
    void awaitLogDirectory();
    void writeBanner(const char* title);

    SharedHookState& shared_;
    HookProcessState& process_;
    HookPlatform& platform_;
    BeforeDirectLine before_ = nullptr;
    void* beforeContext_ = nullptr;
    ExtensionModule extension_;
    bool counted_ = false;  // this process's increment of the shared count is in
    std::optional<LogWriter> log_;
};

// The shared log directory: the library's path cut at its last "\\" (the
// whole path without one), followed by "\\log". The result is cut to fit.
void buildLogDirectory(const char* libraryPath, char* out, std::size_t size);

}  // namespace vorbix
