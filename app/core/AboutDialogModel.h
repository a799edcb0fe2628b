// What the about dialog's support button opens: the page its text names.
#pragma once

#include <cstddef>

namespace vorbix {

// The README that comes with the program: the about dialog's button shows
// this name and opens the file of that name in the program's directory.
constexpr char kSupportPage[] = "README.md";

// An address with a scheme ("https://...") as it is; any other text as the
// name of a file in programDirectory. out is NUL terminated, cut to fit
// without a half character. true when the target is a file: a file type
// that no program is associated with (".md" on many systems) can still be
// shown as text.
bool SupportPageTarget(const char* programDirectory, const char* page, char* out, std::size_t size);

}  // namespace vorbix
