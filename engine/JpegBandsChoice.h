#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <initializer_list>
#include <optional>

namespace engine {

// The last few times of one kind, the newest replacing the oldest, so that a choice made from
// them is not swayed by one picture that happened to be slow or fast.
class RecentTimes
{
public:
    static constexpr std::size_t Kept = 5;

    RecentTimes() = default;
    RecentTimes(std::initializer_list<std::chrono::microseconds> times);

    void add(std::chrono::microseconds time);
    void clear();
    bool empty() const { return m_count == 0; }
    // The middle one (of an even count, the later of the two middles); 0 when empty.
    std::chrono::microseconds median() const;

private:
    std::array<std::chrono::microseconds, Kept> m_times{};
    std::size_t m_count = 0;
    std::size_t m_next = 0;
};

// What the choice between one thread and bands for one JPEG is made from.
struct JpegBandsQuestion
{
    // Threads the encoder may use, the calling one included.
    unsigned threads = 1;
    // Until the next picture is due; none when someone waits for this one (the button, the
    // hotkey, the command), which is then encoded as fast as the cores allow.
    std::optional<std::chrono::microseconds> interval;
    // Wall times of the recent one-thread encodes of pictures this size.
    RecentTimes oneThread;
    // What the worker spends per picture besides the encode (the folder, the file, the sync).
    std::chrono::microseconds otherWork{ 0 };
    // Pictures of this size encoded in bands since the last one-thread encode was timed.
    unsigned bandedSinceTimed = 0;
};

// Bands cost more CPU in all than one thread (restart markers, joins, waking the workers), and
// with the other cores busy they are not even faster. So a picture on a schedule goes on one
// thread unless the recent one-thread encodes of its size, with the rest of the worker's work,
// would not finish within four fifths of the interval (the rest is kept for the grab, the
// window's work and the clock's jitter). A size not timed yet is timed on one thread, and after
// a run of banded pictures one is timed again, so a slow spell does not keep the bands forever.
bool jpegBandsPay(const JpegBandsQuestion& question);

// Banded pictures after which one is encoded on one thread again to time it.
constexpr unsigned JpegRetimeAfterBanded = 20;

} // namespace engine
