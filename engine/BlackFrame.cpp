#include "BlackFrame.h"

#include <algorithm>

namespace engine {

namespace {

constexpr int GridPoints = 64;

// The i-th of n points spread over [0, size): the first at 0, the last at size - 1.
int gridPosition(int i, int n, int size)
{
    return n <= 1 ? 0 : static_cast<int>(static_cast<long long>(i) * (size - 1) / (n - 1));
}

} // namespace

bool looksBlack(const FrameView& frame)
{
    if (frame.empty()) {
        return false;
    }
    const int columns = std::min(frame.width, GridPoints);
    const int rows = std::min(frame.height, GridPoints);
    for (int r = 0; r < rows; ++r) {
        const std::uint8_t* row = frame.row(gridPosition(r, rows, frame.height));
        for (int c = 0; c < columns; ++c) {
            const std::uint8_t* pixel = row + 4 * gridPosition(c, columns, frame.width);
            if (pixel[0] > BlackLimit || pixel[1] > BlackLimit || pixel[2] > BlackLimit) {
                return false;
            }
        }
    }
    return true;
}

} // namespace engine
