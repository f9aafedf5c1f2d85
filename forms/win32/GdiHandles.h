#pragma once

#include <algorithm>
#include <memory>
#include <type_traits>

#include <windows.h>

namespace forms::win32 {

// Owners of the GDI handles the windows create, so each is released once on every path.

struct GdiObjectDeleter
{
    void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
template<typename Handle>
using GdiObjectPtr = std::unique_ptr<std::remove_pointer_t<Handle>, GdiObjectDeleter>;
using BrushPtr = GdiObjectPtr<HBRUSH>;
using FontPtr = GdiObjectPtr<HFONT>;
using BitmapPtr = GdiObjectPtr<HBITMAP>;

// A regular-weight font of the face at a height in pixels.
inline FontPtr makeFont(const wchar_t* face, int pixels)
{
    return FontPtr(CreateFontW(-pixels,
                               0,
                               0,
                               0,
                               FW_NORMAL,
                               FALSE,
                               FALSE,
                               FALSE,
                               DEFAULT_CHARSET,
                               OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS,
                               DEFAULT_QUALITY,
                               DEFAULT_PITCH | FF_DONTCARE,
                               face));
}

struct IconDeleter
{
    void operator()(HICON icon) const { DestroyIcon(icon); }
};
using IconPtr = std::unique_ptr<std::remove_pointer_t<HICON>, IconDeleter>;

// A memory DC from CreateCompatibleDC.
struct MemoryDcDeleter
{
    void operator()(HDC dc) const { DeleteDC(dc); }
};
using MemoryDcPtr = std::unique_ptr<std::remove_pointer_t<HDC>, MemoryDcDeleter>;

// A window's DC from GetDC, given back when the scope ends.
class WindowDc
{
public:
    explicit WindowDc(HWND window)
        : m_window(window)
        , m_dc(GetDC(window))
    {}
    ~WindowDc()
    {
        if (m_dc)
            ReleaseDC(m_window, m_dc);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC get() const { return m_dc; }

private:
    HWND m_window;
    HDC m_dc;
};

// An object selected into a DC for the length of a scope; the one it replaced goes back after.
class Selection
{
public:
    Selection(HDC dc, HGDIOBJ object)
        : m_dc(dc)
        , m_old(dc && object ? SelectObject(dc, object) : nullptr)
    {}
    ~Selection()
    {
        if (m_old)
            SelectObject(m_dc, m_old);
    }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

private:
    HDC m_dc;
    HGDIOBJ m_old;
};

// BeginPaint and EndPaint around a WM_PAINT handler.
class PaintScope
{
public:
    explicit PaintScope(HWND window)
        : m_window(window)
        , m_dc(BeginPaint(window, &m_paint))
    {}
    ~PaintScope() { EndPaint(m_window, &m_paint); }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
    HDC get() const { return m_dc; }

private:
    HWND m_window;
    PAINTSTRUCT m_paint{};
    HDC m_dc;
};

// Drawing goes to a bitmap first and onto the screen in one copy, so nothing flickers.
class BackBuffer
{
public:
    BackBuffer(HDC target, const RECT& rect)
        : m_target(target)
        , m_rect(rect)
        , m_dc(CreateCompatibleDC(target))
        , m_bitmap(CreateCompatibleBitmap(target,
                                          std::max<LONG>(rect.right - rect.left, 1),
                                          std::max<LONG>(rect.bottom - rect.top, 1)))
        , m_selection(m_dc.get(), m_bitmap.get())
    {
        SetWindowOrgEx(m_dc.get(), rect.left, rect.top, nullptr);
    }
    ~BackBuffer()
    {
        SetWindowOrgEx(m_dc.get(), 0, 0, nullptr);
        BitBlt(m_target,
               m_rect.left,
               m_rect.top,
               m_rect.right - m_rect.left,
               m_rect.bottom - m_rect.top,
               m_dc.get(),
               0,
               0,
               SRCCOPY);
    }
    BackBuffer(const BackBuffer&) = delete;
    BackBuffer& operator=(const BackBuffer&) = delete;
    HDC get() const { return m_dc.get(); }

private:
    HDC m_target;
    RECT m_rect;
    MemoryDcPtr m_dc;
    BitmapPtr m_bitmap;
    Selection m_selection;
};

} // namespace forms::win32
