#pragma once

#include "GdiHandles.h"

#include <windows.h>

namespace forms::win32 {

// A PNG compiled into the executable (RCDATA), decoded into a premultiplied 32-bit DIB ready
// for AlphaBlend. Empty when the resource is missing or not a PNG.
class PngImage
{
public:
    explicit PngImage(const wchar_t* resourceName);

    bool valid() const { return m_bitmap != nullptr; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    // Draws the picture scaled into the rectangle, blended over what is there.
    void draw(HDC dc, int left, int top, int width, int height) const;
    // The picture as a window or taskbar icon (PNG icons need Vista or later).
    IconPtr makeIcon() const;

private:
    BitmapPtr m_bitmap;
    int m_width = 0;
    int m_height = 0;
    const void* m_data = nullptr;
    DWORD m_size = 0;
};

} // namespace forms::win32
