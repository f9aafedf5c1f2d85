/*
 * Builds and releases the memory DC, DIB section and selection the header describes.
 */
#include "GdiCanvas.h"

namespace platform {

GdiCanvas::GdiCanvas(int width, int height)
    : m_width(width)
    , m_height(height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // negative: rows top to bottom, as the encoders read them
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    m_dc = CreateCompatibleDC(nullptr);
    // Any failure here leaves valid() false, since it depends on the selection.
    if (!m_dc)
        return;
    m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &m_bits, nullptr, 0);
    if (m_bitmap)
        m_old = SelectObject(m_dc, m_bitmap);
}

GdiCanvas::~GdiCanvas()
{
    // The original object goes back first, because GDI will not delete a bitmap still selected
    // into a DC.
    if (m_old)
        SelectObject(m_dc, m_old);
    if (m_bitmap)
        DeleteObject(m_bitmap);
    if (m_dc)
        DeleteDC(m_dc);
}

} // namespace platform
