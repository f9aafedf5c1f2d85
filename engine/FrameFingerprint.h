#pragma once

#include "Frame.h"

#include <cstdint>

namespace engine {

// A 64-bit hash of every pixel of the frame and its size, cheap enough to take on each
// capture; equal frames give equal values and a single changed byte changes it (but for
// a 2^-64 chance).
std::uint64_t frameFingerprint(const FrameView& frame);

} // namespace engine
