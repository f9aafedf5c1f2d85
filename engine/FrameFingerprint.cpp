/*
 * Hashes a BGRX frame into 64 bits. Each row's bytes are folded into eight lanes by
 * xor-and-multiply, then the frame's size and every lane are stirred together through mix. Only
 * the first width × 4 bytes of each row are read, so the padding between rows never changes the
 * result.
 */
#include "FrameFingerprint.h"

#include <cstring>

namespace engine {

namespace {

constexpr std::uint64_t Prime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t Prime2 = 0xC2B2AE3D27D4EB4FULL;

// Shifts and multiplies alternate so that every input bit reaches the high and low halves of the
// result.
std::uint64_t mix(std::uint64_t h)
{
    h ^= h >> 33;
    h *= Prime2;
    h ^= h >> 29;
    h *= Prime1;
    h ^= h >> 32;
    return h;
}

} // namespace

std::uint64_t frameFingerprint(const FrameView& frame)
{
    // Eight independent lanes keep the multiplier busy; the bytes of a row are read as
    // 64-bit words, the tail byte by byte.
    std::uint64_t lanes[8] = { Prime1,  Prime2,     Prime1 ^ Prime2, ~Prime1,
                               ~Prime2, Prime1 + 1, Prime2 + 1,      Prime1 * 3 };
    // A negative width counts as zero bytes per row. For width 100, a row has 400 bytes: six
    // 64-byte blocks (384 bytes), then two 8-byte words, then no tail bytes.
    const std::size_t rowBytes = static_cast<std::size_t>(frame.width > 0 ? frame.width : 0) * 4;
    for (int y = 0; y < frame.height; ++y) {
        const std::uint8_t* p = frame.row(y);
        std::size_t i = 0;
        for (; i + 64 <= rowBytes; i += 64) {
            for (int lane = 0; lane < 8; ++lane) {
                std::uint64_t word = 0;
                // memcpy reads the word at any alignment of the row; the word's byte order is the
                // machine's.
                std::memcpy(&word, p + i + 8 * static_cast<std::size_t>(lane), 8);
                lanes[lane] = (lanes[lane] ^ word) * Prime1;
            }
        }
        for (; i + 8 <= rowBytes; i += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, p + i, 8);
            lanes[1] = (lanes[1] ^ word) * Prime2;
        }
        for (; i < rowBytes; ++i) {
            lanes[0] = (lanes[0] ^ p[i]) * Prime2;
        }
    }
    // Width sits in the high 32 bits and height in the low, because << binds tighter than ^.
    std::uint64_t h =
        static_cast<std::uint64_t>(frame.width) << 32 ^ static_cast<std::uint64_t>(frame.height);
    for (const std::uint64_t lane : lanes) {
        // Each lane goes through mix before it is joined, so the lanes' order counts.
        h = mix(h ^ mix(lane));
    }
    return h;
}

} // namespace engine
