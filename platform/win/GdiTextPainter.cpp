#include "GdiTextPainter.h"

#include "GdiCanvas.h"
#include "GdiFont.h"
#include "WideText.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

SIZE extentOf(HDC dc, const std::wstring& text)
{
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size;
}

} // namespace

TextExtent GdiTextPainter::measure(const std::string& text, const engine::MarkFont& font)
{
    const GdiFont gdiFont(font);
    const GdiCanvas canvas(1, 1);
    if (!canvas.valid())
        return {};
    const HGDIOBJ old = SelectObject(canvas.dc(), gdiFont.get());
    const SIZE size = extentOf(canvas.dc(), toWide(text));
    SelectObject(canvas.dc(), old);
    return { size.cx, size.cy };
}

void GdiTextPainter::draw(const engine::FrameView& frame,
                          const std::string& text,
                          const engine::MarkFont& font,
                          int left,
                          int top)
{
    if (frame.empty() || text.empty())
        return;
    const std::wstring wide = toWide(text);
    const GdiFont gdiFont(font);
    SIZE size{};
    {
        const GdiCanvas probe(1, 1);
        if (!probe.valid())
            return;
        const HGDIOBJ old = SelectObject(probe.dc(), gdiFont.get());
        size = extentOf(probe.dc(), wide);
        SelectObject(probe.dc(), old);
    }
    // Italic glyphs may lean past the measured box; a small margin keeps them whole.
    const int margin = static_cast<int>(size.cy / 4);
    const int x0 = std::max(0, left - margin);
    const int y0 = std::max(0, top);
    const int x1 = std::min(frame.width, left + static_cast<int>(size.cx) + margin);
    const int y1 = std::min(frame.height, top + static_cast<int>(size.cy));
    if (x0 >= x1 || y0 >= y1)
        return;

    const GdiCanvas canvas(x1 - x0, y1 - y0);
    if (!canvas.valid())
        return;
    const std::size_t rowBytes = static_cast<std::size_t>(x1 - x0) * 4;
    const std::size_t offset = static_cast<std::size_t>(x0) * 4;
    for (int y = y0; y < y1; ++y)
        std::memcpy(canvas.bits() + static_cast<std::size_t>(y - y0) * canvas.stride(),
                    frame.row(y) + offset,
                    rowBytes);

    const HGDIOBJ old = SelectObject(canvas.dc(), gdiFont.get());
    SetBkMode(canvas.dc(), TRANSPARENT);
    SetTextColor(canvas.dc(), static_cast<COLORREF>(font.color & 0x00FFFFFF));
    TextOutW(canvas.dc(), left - x0, top - y0, wide.c_str(), static_cast<int>(wide.size()));
    SelectObject(canvas.dc(), old);
    GdiFlush();

    for (int y = y0; y < y1; ++y)
        std::memcpy(frame.row(y) + offset,
                    canvas.bits() + static_cast<std::size_t>(y - y0) * canvas.stride(),
                    rowBytes);
}

} // namespace platform
