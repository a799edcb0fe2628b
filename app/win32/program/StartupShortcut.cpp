#include "StartupShortcut.h"

#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include <cstdio>
#include <cwchar>

#include "ProductTexts.h"
#include "win32/SystemErrorText.h"

namespace vorbix {

namespace {

// COM on the calling thread for one call. A thread that has it already (in
// either model) keeps it; only a successful start here is undone here.
class ComScope {
public:
    ComScope() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~ComScope() {
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT result_;
};

// An interface pointer released once.
template <typename Interface>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() {
        if (pointer_ != nullptr) pointer_->Release();
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    Interface* operator->() const { return pointer_; }
    Interface** out() { return &pointer_; }
    void** outVoid() { return reinterpret_cast<void**>(&pointer_); }

private:
    Interface* pointer_ = nullptr;
};

// This program's own full path; false when it does not fit.
bool ownPath(wchar_t (&out)[MAX_PATH]) {
    const DWORD length = GetModuleFileNameW(nullptr, out, MAX_PATH);
    return length != 0 && length < MAX_PATH;
}

HRESULT lastError() { return HRESULT_FROM_WIN32(GetLastError()); }

}  // namespace

bool Win32StartupShortcut::linkPath(wchar_t (&out)[MAX_PATH], HRESULT& error) const {
    wchar_t folder[MAX_PATH] = {};
    error = SHGetFolderPathW(nullptr, CSIDL_STARTUP | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, folder);
    if (FAILED(error)) return false;
    wchar_t name[64] = {};
    // The name is code page 932 whatever the system's code page.
    if (MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, startupShortcutName(bits_), -1, name, 64) == 0) {
        error = lastError();
        return false;
    }
    if (std::swprintf(out, MAX_PATH, L"%ls\\%ls", folder, name) < 0) {
        error = HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    return true;
}

StartupShortcut Win32StartupShortcut::find() {
    HRESULT error = S_OK;
    wchar_t path[MAX_PATH];
    wchar_t own[MAX_PATH];
    if (!linkPath(path, error) || !ownPath(own)) return StartupShortcut::Unreadable;
    if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) {
        const DWORD missing = GetLastError();
        return missing == ERROR_FILE_NOT_FOUND || missing == ERROR_PATH_NOT_FOUND ? StartupShortcut::Missing
                                                                                 : StartupShortcut::Unreadable;
    }
    ComScope com;
    ComPtr<IShellLinkW> link;
    ComPtr<IPersistFile> file;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.outVoid())) ||
        FAILED(link->QueryInterface(IID_IPersistFile, file.outVoid())) || FAILED(file->Load(path, STGM_READ)))
        return StartupShortcut::Unreadable;
    wchar_t target[MAX_PATH] = {};
    if (FAILED(link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH)) || target[0] == 0)
        return StartupShortcut::Unreadable;
    // Paths are told apart as the file system does, without regard to case.
    return CompareStringOrdinal(target, -1, own, -1, TRUE) == CSTR_EQUAL ? StartupShortcut::ThisProgram
                                                                        : StartupShortcut::OtherProgram;
}

std::uint32_t Win32StartupShortcut::make() {
    HRESULT error = S_OK;
    wchar_t path[MAX_PATH];
    if (!linkPath(path, error)) return static_cast<std::uint32_t>(error);
    wchar_t own[MAX_PATH];
    if (!ownPath(own)) return static_cast<std::uint32_t>(HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE));
    // The program sets its own directory at start; the shortcut says it all the same.
    wchar_t directory[MAX_PATH];
    std::wcscpy(directory, own);
    if (wchar_t* slash = std::wcsrchr(directory, L'\\')) *slash = 0;

    ComScope com;
    ComPtr<IShellLinkW> link;
    ComPtr<IPersistFile> file;
    error = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.outVoid());
    if (SUCCEEDED(error)) error = link->SetPath(own);
    if (SUCCEEDED(error)) error = link->SetWorkingDirectory(directory);
    if (SUCCEEDED(error)) error = link->SetDescription(L"" VORBIX_PRODUCT_NAME);
    if (SUCCEEDED(error)) error = link->QueryInterface(IID_IPersistFile, file.outVoid());
    if (SUCCEEDED(error)) error = file->Save(path, TRUE);
    return SUCCEEDED(error) ? 0 : static_cast<std::uint32_t>(error);
}

std::uint32_t Win32StartupShortcut::remove() {
    HRESULT error = S_OK;
    wchar_t path[MAX_PATH];
    if (!linkPath(path, error)) return static_cast<std::uint32_t>(error);
    if (DeleteFileW(path)) return 0;
    const DWORD code = GetLastError();
    // Gone already: what the user asked for.
    if (code == ERROR_FILE_NOT_FOUND) return 0;
    return static_cast<std::uint32_t>(HRESULT_FROM_WIN32(code));
}

void Win32StartupShortcut::tellFailure(StartupAction action, std::uint32_t error) {
    // The system's text for a Win32 error is found under its own code.
    const HRESULT result = static_cast<HRESULT>(error);
    const std::uint32_t code =
        HRESULT_FACILITY(result) == FACILITY_WIN32 ? static_cast<std::uint32_t>(HRESULT_CODE(result)) : error;
    char reason[256];
    systemErrorText(code, reason, sizeof reason, SystemTextLines::Kept);
    if (reason[0] == 0) std::snprintf(reason, sizeof reason, "0x%08X", static_cast<unsigned>(error));
    char text[512];
    startupFailureText(action, reason, text, sizeof text);
    const char* title = bits_ == BuildBits::Bits64 ? VORBIX_PRODUCT_NAME " (" VORBIX_BITS64_NAME ")"
                                                   : VORBIX_PRODUCT_NAME " (" VORBIX_BITS32_NAME ")";
    MessageBoxA(nullptr, text, title, MB_OK | MB_ICONWARNING);
}

}  // namespace vorbix
