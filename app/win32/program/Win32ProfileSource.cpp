#include "Win32ProfileSource.h"

#include <windows.h>

#include <string>

#include "Handle.h"
#include "win32/SystemErrorText.h"

namespace vorbix {

namespace {
DWORD clampSize(std::size_t size) { return size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<DWORD>(size); }
}  // namespace

std::size_t Win32ProfileSource::read(const char* path, const char* section, const char* key, char* out,
                                     std::size_t size) {
    if (size == 0) return 0;
    return GetPrivateProfileStringA(section, key, "", out, clampSize(size), path);
}

bool Win32ProfileSource::write(const char* path, const char* section, const char* key, const char* text) {
    return WritePrivateProfileStringA(section, key, text, path) != 0;
}

std::size_t Win32ProfileSource::readStart(const char* path, unsigned char* out, std::size_t size,
                                          std::uint32_t& error) {
    error = 0;
    // Shared as widely as an editor's own handle allows: a file is "held"
    // only when another program keeps others from reading it.
    const win32::UniqueFile file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        error = GetLastError();
        return 0;
    }
    DWORD got = 0;
    // A range locked by another program (error 33) fails the read.
    if (!ReadFile(file.get(), out, clampSize(size), &got, nullptr)) {
        error = GetLastError();
        got = 0;
    }
    return got;
}

bool Win32ProfileSource::create(const char* path, const void* bytes, std::size_t size, std::uint32_t& error) {
    error = 0;
    bool whole = false;
    {
        const win32::UniqueFile file(
            CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid()) {
            error = GetLastError();
            return false;
        }
        DWORD written = 0;
        whole = WriteFile(file.get(), bytes, clampSize(size), &written, nullptr) && written == size;
        if (!whole) error = GetLastError();
    }  // closed before a half-written file is removed
    // Half a sample would read as a broken one: nothing rather than that.
    if (!whole) DeleteFileA(path);
    return whole;
}

bool Win32ProfileSource::readFile(const char* path, std::string& out, std::uint32_t& error) {
    error = 0;
    out.clear();
    const win32::UniqueFile file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        error = GetLastError();
        return false;
    }
    char chunk[4096];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr)) {
            error = GetLastError();
            return false;
        }
        if (got == 0) return true;
        out.append(chunk, got);
    }
}

bool Win32ProfileSource::insert(const char* path, std::size_t offset, const void* bytes, std::size_t size,
                                std::uint32_t& error) {
    error = 0;
    // Nobody else writes while the rest of the file is moved up.
    const win32::UniqueFile file(CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        error = GetLastError();
        return false;
    }
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    std::string rest;
    char chunk[4096];
    bool ok = SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN) != FALSE;
    for (DWORD got = 1; ok && got != 0;) {
        ok = ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr) != FALSE;
        if (ok) rest.append(chunk, got);
    }
    ok = ok && SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN);
    DWORD written = 0;
    ok = ok && WriteFile(file.get(), bytes, clampSize(size), &written, nullptr) && written == size;
    written = 0;
    ok = ok && (rest.empty() || (WriteFile(file.get(), rest.data(), clampSize(rest.size()), &written, nullptr) &&
                                 written == rest.size()));
    if (!ok) error = GetLastError();
    return ok;
}

void Win32ProfileSource::errorText(std::uint32_t error, char* out, std::size_t size) {
    systemErrorText(error, out, size);
}

// Wine's reader hands each line over as "key=value" without the blanks
// around "=" and leaves comment lines out; Windows' may keep both. Neither
// removes quotes here, unlike GetPrivateProfileStringA. The key checks read
// names only, alike in both.
std::size_t Win32ProfileSource::readSection(const char* path, const char* section, char* out, std::size_t size) {
    if (size < 2) return 0;
    out[0] = out[1] = 0;
    return GetPrivateProfileSectionA(section, out, clampSize(size), path);
}

}  // namespace vorbix
