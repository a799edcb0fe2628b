// The settings file through the system's initialization-file reader and
// writer (GetPrivateProfileStringA, WritePrivateProfileStringA), and its
// first bytes and the whole file through plain reads, a new file and an
// insertion through plain writes; a whole section (GetPrivateProfileSectionA)
// for the key checks.
#pragma once

#include "AppPlatform.h"

namespace vorbix {

class Win32ProfileSource : public ProfileSource {
public:
    std::size_t read(const char* path, const char* section, const char* key, char* out, std::size_t size) override;
    bool write(const char* path, const char* section, const char* key, const char* text) override;
    std::size_t readStart(const char* path, unsigned char* out, std::size_t size, std::uint32_t& error) override;
    bool create(const char* path, const void* bytes, std::size_t size, std::uint32_t& error) override;
    bool readFile(const char* path, std::string& out, std::uint32_t& error) override;
    bool insert(const char* path, std::size_t offset, const void* bytes, std::size_t size,
                std::uint32_t& error) override;
    void errorText(std::uint32_t error, char* out, std::size_t size) override;
    std::size_t readSection(const char* path, const char* section, char* out, std::size_t size) override;
};

}  // namespace vorbix
