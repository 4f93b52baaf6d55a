#pragma once
// Phones keep a portrait picture stored landscape, with a display matrix that
// tells players how to turn it. A converted file carries no such matrix, so
// its pictures are turned upright before they are fitted into its frame.

#include <string>
#include <utility>

struct AVStream;

namespace fennick {

// The clockwise quarter turns (0..3) that show the stream upright; 0 when it
// has no display matrix or one that is no whole quarter turn.
int QuarterTurns(const AVStream* stream);

// The filters that turn a decoded picture upright, each followed by ",";
// empty for none.
std::string UprightFilters(int quarterTurns);

// The size a picture of width x height is shown in once turned upright.
inline void UprightSize(int quarterTurns, int& width, int& height) {
    if (quarterTurns % 2 == 1)
        std::swap(width, height);
}

} // namespace fennick
