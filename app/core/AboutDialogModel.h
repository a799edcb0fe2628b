// What the about dialog shows beside its template: which build runs, and
// what its support button opens (the page its text names).
#pragma once

#include <cstddef>

namespace vorbix {

// The files that come with the program: the Japanese guide, and the README
// (in English). The about dialog's button shows the name of one and opens
// the file of that name in the program's directory.
constexpr char kGuidePage[] = "guide-ja.txt";
constexpr char kReadmePage[] = "README.md";

// The button's file: the guide when it is beside the program, which a
// Japanese user reads first; the README otherwise.
const char* SupportPage(bool guideBeside);

// An address with a scheme ("https://...") as it is; any other text as the
// name of a file in programDirectory. out is NUL terminated, cut to fit
// without a half character. true when the target is a file: a file type
// that no program is associated with (".md" on many systems) can still be
// shown as text.
bool SupportPageTarget(const char* programDirectory, const char* page, char* out, std::size_t size);

// The dialog's second line, in code page 932: which of the two builds this
// is, by the size of its pointers (4: 32-bit, 8: 64-bit), with its two
// files, so that a user with both running tells them apart.
const char* AboutBuildText(std::size_t pointerBytes);

}  // namespace vorbix
