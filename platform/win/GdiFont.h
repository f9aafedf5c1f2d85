#pragma once

#include "engine/Watermark.h"

#include <windows.h>

namespace platform {

// Logical pixels per inch of the screen; 96 when it cannot be read.
int screenDpi();

// Creates the GDI font a MarkFont describes (size in points at the screen's DPI); owns it.
class GdiFont
{
public:
    explicit GdiFont(const engine::MarkFont& font);
    ~GdiFont();
    GdiFont(const GdiFont&) = delete;
    GdiFont& operator=(const GdiFont&) = delete;
    HFONT get() const { return m_font; }

private:
    HFONT m_font = nullptr;
};

} // namespace platform
