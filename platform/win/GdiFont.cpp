#include "GdiFont.h"

#include "WideText.h"

namespace platform {

int screenDpi()
{
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

GdiFont::GdiFont(const engine::MarkFont& font)
{
    const int height = -MulDiv(font.pointSize, screenDpi(), 72);
    m_font = CreateFontW(height,
                         0,
                         0,
                         0,
                         font.styles.bold ? FW_BOLD : FW_NORMAL,
                         font.styles.italic,
                         font.styles.underline,
                         font.styles.strikeOut,
                         DEFAULT_CHARSET,
                         OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS,
                         DEFAULT_QUALITY,
                         DEFAULT_PITCH | FF_DONTCARE,
                         toWide(font.face).c_str());
}

GdiFont::~GdiFont()
{
    if (m_font)
        DeleteObject(m_font);
}

} // namespace platform
