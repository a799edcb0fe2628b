// The built program's application manifest (resource type 24, id 1): its
// text carries the entries, and the system's loader reads them from the
// file as an activation context (run level, supported systems, DPI
// awareness, common controls 6).
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "WineHarness.h"

namespace {

using Attributes = std::map<std::string, std::string>;

// The attributes of every element of that name in the XML text (names
// without a namespace prefix, values in double quotes, as the manifest is written).
std::vector<Attributes> elements(const std::string& xml, const std::string& name) {
    std::vector<Attributes> out;
    const std::string open = "<" + name;
    for (std::size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
        const char after = xml[at + open.size()];
        if (after != ' ' && after != '\t' && after != '\r' && after != '\n' && after != '/' && after != '>') continue;
        const std::size_t end = xml.find('>', at);
        if (end == std::string::npos) break;
        Attributes attributes;
        std::size_t p = at + open.size();
        while (p < end) {
            const std::size_t equals = xml.find('=', p);
            if (equals == std::string::npos || equals > end) break;
            std::size_t keyStart = p;
            while (keyStart < equals && std::isspace(static_cast<unsigned char>(xml[keyStart]))) ++keyStart;
            const std::size_t quote = xml.find('"', equals);
            const std::size_t close = xml.find('"', quote + 1);
            if (quote == std::string::npos || close == std::string::npos || close > end) break;
            attributes[xml.substr(keyStart, equals - keyStart)] = xml.substr(quote + 1, close - quote - 1);
            p = close + 1;
        }
        out.push_back(attributes);
    }
    return out;
}

// The text between <name ...> and </name> of the first such element.
std::string content(const std::string& xml, const std::string& name) {
    const std::size_t at = xml.find("<" + name);
    if (at == std::string::npos) return {};
    const std::size_t start = xml.find('>', at);
    const std::size_t end = xml.find("</" + name, start);
    if (start == std::string::npos || end == std::string::npos) return {};
    return xml.substr(start + 1, end - start - 1);
}

const char* const kSupportedOs[] = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  // Vista
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // 7
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10 and 11
};

std::string programPath() { return harness::moduleDirectory() + "\\" + VORBIX_EXE_FILE; }

// The manifest resource of the program file, read as data (the file is not run).
std::string manifestOf(const std::string& path) {
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (module == nullptr) return {};
    std::string text;
    HRSRC found = FindResourceA(module, CREATEPROCESS_MANIFEST_RESOURCE_ID, RT_MANIFEST);
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (bytes != nullptr) text.assign(static_cast<const char*>(bytes), SizeofResource(module, found));
    FreeLibrary(module);
    return text;
}

TEST(Manifest, TheProgramCarriesItsEntries) {
    const std::string xml = manifestOf(programPath());
    ASSERT_FALSE(xml.empty()) << "no manifest resource 1 in " << programPath();

    const auto level = elements(xml, "requestedExecutionLevel");
    ASSERT_EQ(level.size(), 1u) << xml;
    EXPECT_EQ(level[0].count("level") ? level[0].at("level") : "", "asInvoker");
    EXPECT_EQ(level[0].count("uiAccess") ? level[0].at("uiAccess") : "", "false");

    std::vector<std::string> systems;
    for (const auto& os : elements(xml, "supportedOS")) systems.push_back(os.count("Id") ? os.at("Id") : "");
    EXPECT_EQ(systems, std::vector<std::string>(std::begin(kSupportedOs), std::end(kSupportedOs)));

    bool controls = false;
    for (const auto& identity : elements(xml, "assemblyIdentity")) {
        if (identity.count("name") == 0 || identity.at("name") != "Microsoft.Windows.Common-Controls") continue;
        controls = true;
        EXPECT_EQ(identity.at("version"), "6.0.0.0");
        EXPECT_EQ(identity.at("processorArchitecture"), "*");
        EXPECT_EQ(identity.at("publicKeyToken"), "6595b64144ccf1df");
        EXPECT_EQ(identity.at("type"), "win32");
    }
    EXPECT_TRUE(controls) << "no dependency on the common controls";
    EXPECT_EQ(content(xml, "dpiAware"), "true");
}

// The system's own reading of the manifest in the file.
class ProgramContext : public testing::Test {
protected:
    void SetUp() override {
        path_ = harness::utf8ToWide(programPath());
        ACTCTXW request{};
        request.cbSize = sizeof request;
        request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
        request.lpSource = path_.c_str();
        request.lpResourceName = MAKEINTRESOURCEW(1);  // CREATEPROCESS_MANIFEST_RESOURCE_ID
        context_ = CreateActCtxW(&request);
        ASSERT_NE(context_, INVALID_HANDLE_VALUE) << "the system read no manifest, error " << GetLastError();
    }
    void TearDown() override {
        if (context_ != INVALID_HANDLE_VALUE) ReleaseActCtx(context_);
    }
    std::wstring path_;
    HANDLE context_ = INVALID_HANDLE_VALUE;
};

TEST_F(ProgramContext, RunsAsTheInvokerWithoutUiAccess) {
    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION level{};
    SIZE_T size = 0;
    ASSERT_TRUE(QueryActCtxW(0, context_, nullptr, RunlevelInformationInActivationContext, &level, sizeof level, &size))
        << GetLastError();
    EXPECT_EQ(level.RunLevel, ACTCTX_RUN_LEVEL_AS_INVOKER);
    EXPECT_EQ(level.UiAccess, 0u);
}

// An entry of the compatibility list as newer systems (and Wine) give it,
// with the highest version tested; the older headers know it without.
struct CompatibilityEntry {
    GUID id;
    DWORD type;
    ULONGLONG maxVersionTested;
};

TEST_F(ProgramContext, NamesEverySupportedSystemFromVistaOn) {
    // A count, then that many entries.
    alignas(8) unsigned char buffer[512] = {};
    SIZE_T size = 0;
    ASSERT_TRUE(QueryActCtxW(0, context_, nullptr, CompatibilityInformationInActivationContext, buffer, sizeof buffer,
                             &size))
        << GetLastError();
    DWORD count = 0;
    std::memcpy(&count, buffer, sizeof count);
    const bool wide = size >= 8 + count * sizeof(CompatibilityEntry);
    const std::size_t offset = wide ? 8 : sizeof(DWORD);
    const std::size_t stride = wide ? sizeof(CompatibilityEntry) : sizeof(COMPATIBILITY_CONTEXT_ELEMENT);
    ASSERT_LE(offset + count * stride, sizeof buffer);
    std::vector<std::string> systems;
    for (DWORD i = 0; i < count; ++i) {
        GUID id;
        DWORD type = 0;
        std::memcpy(&id, buffer + offset + i * stride, sizeof id);
        std::memcpy(&type, buffer + offset + i * stride + sizeof id, sizeof type);
        if (type != ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS) continue;
        char text[40];
        std::snprintf(text, sizeof text, "{%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}",
                      static_cast<unsigned long>(id.Data1), id.Data2, id.Data3, id.Data4[0], id.Data4[1], id.Data4[2],
                      id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
        systems.push_back(text);
    }
    EXPECT_EQ(systems, std::vector<std::string>(std::begin(kSupportedOs), std::end(kSupportedOs)));
}

TEST_F(ProgramContext, IsSystemDpiAware) {
    wchar_t value[32] = {};
    SIZE_T size = 0;
    ASSERT_TRUE(QueryActCtxSettingsW(0, context_, L"http://schemas.microsoft.com/SMI/2005/WindowsSettings",
                                     L"dpiAware", value, 32, &size))
        << GetLastError();
    EXPECT_EQ(std::wstring(value), L"true");
}

TEST_F(ProgramContext, DependsOnCommonControlsSix) {
    // Assembly 1 is the program's own; its dependencies follow.
    bool found = false;
    for (DWORD index = 2; index < 8 && !found; ++index) {
        alignas(8) unsigned char buffer[4096] = {};
        SIZE_T size = 0;
        if (!QueryActCtxW(0, context_, &index, AssemblyDetailedInformationInActivationContext, buffer, sizeof buffer,
                          &size))
            break;
        const auto* detail = reinterpret_cast<const ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION*>(buffer);
        const std::wstring identity = detail->lpAssemblyEncodedAssemblyIdentity != nullptr
                                          ? std::wstring(detail->lpAssemblyEncodedAssemblyIdentity)
                                          : std::wstring();
        if (identity.find(L"Microsoft.Windows.Common-Controls") == std::wstring::npos) continue;
        found = true;
        // The assembly the system resolved, with its own version.
        EXPECT_NE(identity.find(L"version=\"6."), std::wstring::npos);
    }
    EXPECT_TRUE(found) << "the activation context holds no common controls";
}

}  // namespace
