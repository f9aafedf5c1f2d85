#pragma once

#include "Frame.h"

namespace engine {

// Channel values up to this count as black: a dark grab that went through a scaler or a
// video stream is rarely exactly zero.
constexpr int BlackLimit = 8;

// True when every pixel of a sparse grid over the frame (at most 64 × 64 points, spread evenly
// from edge to edge) is black in its three colour channels; the fourth byte is not looked at.
// A screen that is locked, switched off or withheld by the desktop comes out like this. Cheap
// enough for every capture; false for an empty frame.
bool looksBlack(const FrameView& frame);

} // namespace engine
