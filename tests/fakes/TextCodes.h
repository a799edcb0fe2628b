// Code page 932 and UTF-8, converted by iconv, independently of the
// product's byte escapes, so that a test's expected texts read as the user
// reads them.
#pragma once

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace vorbix {
namespace textcodes {

inline std::string convert(const char* to, const char* from, const std::string& text) {
    iconv_t cd = iconv_open(to, from);
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string in = text;
    std::string out(in.size() * 2 + 8, '\0');
    char* inPtr = in.data();
    char* outPtr = out.data();
    std::size_t inLeft = in.size();
    std::size_t outLeft = out.size();
    EXPECT_NE(iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft), static_cast<std::size_t>(-1)) << text;
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

inline std::string cp932(const std::string& utf8Text) { return convert("CP932", "UTF-8", utf8Text); }
inline std::string utf8(const std::string& cp932Text) { return convert("UTF-8", "CP932", cp932Text); }

}  // namespace textcodes
}  // namespace vorbix
