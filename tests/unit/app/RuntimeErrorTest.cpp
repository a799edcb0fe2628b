// The runtime error box's text: the message, "\r", the system text cut and
// stripped, at most 255 bytes in all.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "RuntimeError.h"

namespace {

// CP932 bytes: "Vorbix.dllの読み込みに失敗しました。"
const std::string kLoadFailed =
    "Vorbix.dll\x82\xcc\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x82\xc9\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd"
    "\x81\x42";
// "あ", a double-byte character.
const std::string kA = "\x82\xa0";
// CP932 bytes: "は有効な Win32 アプリケーションではありません。"
const std::string kNotWin32 =
    "\x82\xcd\x97\x4c\x8c\xf8\x82\xc8 Win32 \x83\x41\x83\x76\x83\x8a\x83\x50\x81\x5b\x83\x56\x83\x87\x83\x93"
    "\x82\xc5\x82\xcd\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81\x42";

struct ComposeRow {
    const char* name;
    std::string message;
    bool hasSystemText;
    std::string systemText;
    std::size_t reportedLength;  // what FormatMessageA said; npos: the text's size
    std::string expected;
    const char* insert = nullptr;  // what %1 stands for
};

const std::size_t npos = std::string::npos;

const ComposeRow kRows[] = {
    {"no error code: empty system text", kLoadFailed, false, "", 0, kLoadFailed + "\r"},
    {"line end and blanks after the system text removed", kLoadFailed, true,
     "The specified module could not be found. \r\n", npos,
     kLoadFailed + "\rThe specified module could not be found."},
    {"every byte up to 0x20 removed from the end", "m", true, std::string("text\t\x01\x1f \r\n", 10), npos,
     "m\rtext"},
    {"a system text of control bytes only is empty", "m", true, " \r\n", npos, "m\r"},
    {"221 bytes cut to 220", "m", true, std::string(221, 'x'), npos, "m\r" + std::string(220, 'x')},
    {"220 bytes kept", "m", true, std::string(220, 'y'), npos, "m\r" + std::string(220, 'y')},
    {"the shorter reported length wins", "m", true, "abcdef", 3, "m\rabc"},
    {"a reported length past a NUL stops at the NUL", "m", true, std::string("ab\0cd", 5), 5, "m\rab"},
    {"a cut at 220 keeps no half character", "m", true, std::string(219, 'z') + kA + "tail", npos,
     "m\r" + std::string(219, 'z')},
    {"the whole text stops at 255 bytes", std::string(100, 'm'), true, std::string(220, 's'), npos,
     std::string(100, 'm') + "\r" + std::string(154, 's')},
    {"a long message alone fills 255 bytes", std::string(300, 'm'), true, "system", npos, std::string(255, 'm')},
    {"the 255-byte cut keeps no half character", std::string(253, 'm'), true, kA + kA, npos,
     std::string(253, 'm') + "\r"},
    // A library of the other bitness: "%1 は有効な Win32 アプリケーションではありません。"
    {"%1 becomes the file name", kLoadFailed, true, "%1 " + kNotWin32 + "\r\n", npos,
     kLoadFailed + "\r" + "Vorbix.dll " + kNotWin32, "Vorbix.dll"},
    {"every %1 becomes the file name", "m", true, "%1, %1.", npos, "m\rf.dll, f.dll.", "f.dll"},
    {"%1 without a file name is left out", "m", true, "%1 is not valid", npos, "m\r is not valid"},
    {"%10 and other inserts are no %1", "m", true, "%10 %2 %", npos, "m\r%10 %2 %", "f.dll"},
    {"the 220-byte cut counts the file name", "m", true, std::string(200, 'x') + "%1", npos,
     "m\r" + std::string(200, 'x') + std::string(20, 'n'), "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn"},
    {"a file name with double-byte characters cut whole", "m", true, std::string(219, 'x') + "%1", npos,
     "m\r" + std::string(219, 'x'), "\x82\xa0"},
};

TEST(RuntimeError, Composition) {
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        char out[vorbix::kRuntimeErrorTextSize];
        std::memset(out, '#', sizeof out);
        const std::size_t length = row.reportedLength == npos ? row.systemText.size() : row.reportedLength;
        vorbix::composeRuntimeError(row.message.c_str(), row.hasSystemText ? row.systemText.data() : nullptr,
                                    length, out, row.insert);
        EXPECT_EQ(std::string(out), row.expected);
        EXPECT_LE(std::strlen(out), 255u);
    }
}

// FormatMessageA's buffer may be longer than 256 bytes: no more is read.
TEST(RuntimeError, ReadsAtMost256BytesOfTheSystemText) {
    const std::vector<char> longText(256, 'q');  // no NUL at all: ASan sees a read past it
    char out[vorbix::kRuntimeErrorTextSize];
    vorbix::composeRuntimeError("m", longText.data(), 100000, out);
    EXPECT_EQ(std::string(out), "m\r" + std::string(220, 'q'));
}

}  // namespace
