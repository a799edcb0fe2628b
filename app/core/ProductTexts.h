// The product's name and the names of its two builds, as every text of the
// program writes them (code page 932; the escapes spell the comments).
// Literals, so that a longer text is put together from them where it is
// written.
#pragma once

#define VORBIX_PRODUCT_NAME "Hanetoki"
#define VORBIX_BITS32_NAME "32\x83\x72\x83\x62\x83\x67\x94\xc5"  // 32ビット版
#define VORBIX_BITS64_NAME "64\x83\x72\x83\x62\x83\x67\x94\xc5"  // 64ビット版
