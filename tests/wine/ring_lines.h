// The lines the writers of ring_processes put through the ring, known to the
// writer that writes them and to the test that finds them in the files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "LogRing.h"

namespace ringlines {

constexpr int kWriters = 4;
constexpr int kLinesPerWriter = 300;
constexpr std::size_t kLongPayload = 3000;

// Line `index` of writer `letter`: its own letters, in a length that varies
// from line to line, every 40th one long, and every 9th one in two parts
// (the file holds them as two lines): a torn or mixed line cannot pass for
// a whole one.
inline std::string message(char letter, int index) {
    char head[16];
    std::snprintf(head, sizeof head, "%c %05d ", letter, index);
    const std::size_t length = index % 40 == 39 ? kLongPayload : 10 + static_cast<std::size_t>(index * 37) % 280;
    std::string text = head + std::string(length, letter);
    if (index % 9 == 4) text.insert(text.size() / 2, "\n" + std::string(5, static_cast<char>(letter + 0x20)));
    return text;
}

// A writer writes its next line only while the ring holds at most this
// much: then the writers' lines together never fill it.
constexpr std::uint32_t kRoomLeft = vorbix::LogRing::kBytes / 2;
static_assert(kRoomLeft + kWriters * vorbix::ring::recordBytes(48 + kLongPayload + 16) <= vorbix::LogRing::kBytes,
              "the writers' longest lines fit beside what the ring may hold");

}  // namespace ringlines
