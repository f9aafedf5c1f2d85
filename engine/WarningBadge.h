#pragma once

#include <cstdint>

namespace engine {

// Draws the low-disk warning onto an icon: an amber disc with a dark rim and an exclamation
// mark, over the lower right of the picture, smoothed at its edges. `pixels` are rows of
// 0xAARRGGBB values with straight (not premultiplied) alpha, as both toolkits hand an icon's
// pixels over.
void drawWarningBadge(std::uint32_t* pixels, int width, int height);

} // namespace engine
