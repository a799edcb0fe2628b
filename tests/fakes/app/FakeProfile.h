// A settings file in memory, read the way the system's initialization-file
// reader reads it: "[section]" lines, "key=value" lines, names compared
// without regard to ASCII case, blanks around names and values dropped, one
// pair of enclosing quotes removed, the first section and key of a name win.
// A section is listed as Wine lists it: "key=value" without the blanks
// around "=" and with the quotes kept, a line without "=" as its text,
// comment and empty lines left out; or, with linesAsWritten, each line as it
// stands (comments too), as Windows' reader may list them.
// Header-only, so the fuzzers can use it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "AppPlatform.h"

namespace vorbix {

class FakeProfile : public ProfileSource {
public:
    std::map<std::string, std::string> files;  // full path -> bytes
    std::set<std::string> unwritable;          // write() and create() fail for these paths
    // Files that are there but held by another program: readStart fails
    // with the error given, and read() gives "" as the system's reader then does.
    std::map<std::string, std::uint32_t> heldFiles;
    static constexpr std::uint32_t kAccessDenied = 5;
    std::vector<std::string> calls;            // "read <path> [section] key", "write ..."
    std::vector<std::string> sectionCalls;     // "section <path> [section]", apart from the values' reads
    bool recordCalls = true;
    bool linesAsWritten = false;

    std::size_t read(const char* path, const char* section, const char* key, char* out,
                     std::size_t size) override {
        if (recordCalls) calls.push_back(std::string("read ") + path + " [" + section + "] " + key);
        std::string value;
        auto file = files.find(path);
        if (file != files.end() && !heldFiles.count(path)) lookUp(parsed(path, file->second), section, key, value);
        const std::size_t n = value.size() < size - 1 ? value.size() : size - 1;
        std::memcpy(out, value.data(), n);
        out[n] = 0;
        return n;
    }

    bool write(const char* path, const char* section, const char* key, const char* text) override {
        calls.push_back(std::string("write ") + path + " [" + section + "] " + key + "=" + text);
        if (unwritable.count(path)) return false;
        std::string& bytes = files[path];
        std::size_t at = 0;
        std::string current;
        bool inSection = false, sectionFound = false;
        std::size_t sectionEnd = std::string::npos;
        while (at < bytes.size()) {
            std::size_t end = bytes.find('\n', at);
            const std::size_t next = end == std::string::npos ? bytes.size() : end + 1;
            std::string line = bytes.substr(at, next - at);
            std::string name;
            if (sectionName(line, name)) {
                if (inSection) sectionEnd = at;
                inSection = sameName(name, section) && !sectionFound;
                if (inSection) sectionFound = true;
            } else if (inSection) {
                std::string k, v;
                if (keyValue(line, k, v) && sameName(k, key)) {
                    bytes.replace(at, next - at, std::string(key) + "=" + text + "\r\n");
                    return true;
                }
            }
            at = next;
        }
        if (!sectionFound) {
            if (!bytes.empty() && bytes.back() != '\n') bytes += "\r\n";
            bytes += std::string("[") + section + "]\r\n" + key + "=" + text + "\r\n";
        } else {
            const std::string pair = std::string(key) + "=" + text + "\r\n";
            if (sectionEnd == std::string::npos) {
                if (!bytes.empty() && bytes.back() != '\n') bytes += "\r\n";
                bytes += pair;
            } else {
                bytes.insert(sectionEnd, pair);
            }
        }
        return true;
    }

    std::size_t readStart(const char* path, unsigned char* out, std::size_t size, std::uint32_t& error) override {
        error = 0;
        auto held = heldFiles.find(path);
        if (held != heldFiles.end()) {
            error = held->second;
            return 0;
        }
        auto file = files.find(path);
        if (file == files.end()) {
            error = kFileNotFound;
            return 0;
        }
        const std::size_t n = file->second.size() < size ? file->second.size() : size;
        std::memcpy(out, file->second.data(), n);
        return n;
    }

    bool create(const char* path, const void* bytes, std::size_t size, std::uint32_t& error) override {
        calls.push_back(std::string("create ") + path + " (" + std::to_string(size) + " bytes)");
        error = 0;
        if (files.count(path) || heldFiles.count(path)) {
            error = kFileExists;
        } else if (unwritable.count(path)) {
            error = kAccessDenied;
        } else {
            files[path] = std::string(static_cast<const char*>(bytes), size);
            return true;
        }
        return false;
    }

    bool readFile(const char* path, std::string& out, std::uint32_t& error) override {
        out.clear();
        error = 0;
        auto held = heldFiles.find(path);
        auto file = files.find(path);
        if (held != heldFiles.end()) error = held->second;
        else if (file == files.end()) error = kFileNotFound;
        else out = file->second;
        return error == 0;
    }

    bool insert(const char* path, std::size_t offset, const void* bytes, std::size_t size,
                std::uint32_t& error) override {
        calls.push_back(std::string("insert ") + path + " at " + std::to_string(offset) + " (" +
                        std::to_string(size) + " bytes)");
        error = 0;
        auto file = files.find(path);
        if (heldFiles.count(path)) error = heldFiles[path];
        else if (file == files.end()) error = kFileNotFound;
        else if (unwritable.count(path)) error = kAccessDenied;
        else if (offset > file->second.size()) error = 87;  // ERROR_INVALID_PARAMETER
        if (error != 0) return false;
        file->second.insert(offset, static_cast<const char*>(bytes), size);
        return true;
    }

    void errorText(std::uint32_t error, char* out, std::size_t size) override {
        std::snprintf(out, size, "system text %u", static_cast<unsigned>(error));
    }

    std::size_t readSection(const char* path, const char* section, char* out, std::size_t size) override {
        if (recordCalls) sectionCalls.push_back(std::string("section ") + path + " [" + section + "]");
        if (size < 2) return 0;
        std::string texts;
        auto file = files.find(path);
        if (file != files.end() && !heldFiles.count(path)) {
            for (const Section& s : parsed(path, file->second)) {
                if (!sameName(s.name, section)) continue;
                for (const std::string& line : linesAsWritten ? s.written : s.listed) texts += line + '\0';
                break;
            }
        }
        // As the system does: what fits, the last text cut, two NULs at the end.
        if (texts.size() + 1 > size) {
            std::memcpy(out, texts.data(), size - 2);
            out[size - 2] = out[size - 1] = 0;
            return size - 2;
        }
        std::memcpy(out, texts.data(), texts.size());
        out[texts.size()] = 0;
        if (texts.empty()) out[1] = 0;
        return texts.size();
    }

private:
    static bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

    static std::string trim(const std::string& s) {
        std::size_t b = 0, e = s.size();
        while (b < e && blank(s[b])) ++b;
        while (e > b && blank(s[e - 1])) --e;
        return s.substr(b, e - b);
    }

    static bool sameName(const std::string& a, const char* b) {
        if (a.size() != std::strlen(b)) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            char x = a[i], y = b[i];
            if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
            if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
            if (x != y) return false;
        }
        return true;
    }

    static bool sectionName(const std::string& line, std::string& name) {
        const std::string t = trim(line.back() == '\n' ? line.substr(0, line.size() - 1) : line);
        if (t.empty() || t[0] != '[') return false;
        const std::size_t close = t.find(']');
        name = trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        return true;
    }

    static bool keyValue(const std::string& line, std::string& key, std::string& value) {
        std::string t = line;
        if (!t.empty() && t.back() == '\n') t.pop_back();
        const std::size_t eq = t.find('=');
        if (eq == std::string::npos) return false;
        key = trim(t.substr(0, eq));
        value = trim(t.substr(eq + 1));
        if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0]) {
            value = value.substr(1, value.size() - 2);
        }
        return true;
    }

    // A file's sections in order, each with its pairs in order; comment
    // lines and lines without "=" left out.
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> pairs;
        std::vector<std::string> listed;   // readSection's texts
        std::vector<std::string> written;  // the lines as they stand
    };
    struct Parsed {
        std::string bytes;  // what it was parsed from
        std::vector<Section> sections;
    };
    std::map<std::string, Parsed> parsed_;

    // Parsed once per content: the loader reads 265 keys of one file.
    const std::vector<Section>& parsed(const std::string& path, const std::string& bytes) {
        Parsed& p = parsed_[path];
        if (p.bytes == bytes) return p.sections;
        p.bytes = bytes;
        p.sections.clear();
        Section* current = nullptr;
        std::size_t at = 0;
        while (at < bytes.size()) {
            const std::size_t end = bytes.find('\n', at);
            const std::size_t next = end == std::string::npos ? bytes.size() : end + 1;
            const std::string line = bytes.substr(at, next - at);
            at = next;
            std::string name;
            if (sectionName(line, name)) {
                p.sections.push_back(Section{name, {}, {}, {}});
                current = &p.sections.back();
                continue;
            }
            if (current == nullptr) continue;
            const std::string t = trim(line.back() == '\n' ? line.substr(0, line.size() - 1) : line);
            if (!t.empty()) current->written.push_back(t);
            if (t.empty() || t[0] == ';') continue;
            std::string k, v;
            if (keyValue(line, k, v)) current->pairs.emplace_back(k, v);
            const std::size_t eq = t.find('=');
            if (eq == std::string::npos) {
                current->listed.push_back(t);
            } else if (!trim(t.substr(0, eq)).empty()) {  // Wine lists no empty name
                current->listed.push_back(trim(t.substr(0, eq)) + "=" + trim(t.substr(eq + 1)));
            }
        }
        return p.sections;
    }

    // Only the first section of a name is read, and its first key of a name.
    static void lookUp(const std::vector<Section>& sections, const char* section, const char* key,
                       std::string& value) {
        for (const Section& s : sections) {
            if (!sameName(s.name, section)) continue;
            for (const auto& pair : s.pairs) {
                if (sameName(pair.first, key)) {
                    value = pair.second;
                    return;
                }
            }
            return;
        }
    }
};

}  // namespace vorbix
