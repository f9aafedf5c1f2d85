#pragma once

#include <cstddef>
#include <cstdint>

#include <windows.h>

namespace platform {

// A 32-bit top-down DIB section (bytes B, G, R, X) selected into a memory DC of its own; all
// three are released together.
class GdiCanvas
{
public:
    GdiCanvas(int width, int height);
    ~GdiCanvas();
    GdiCanvas(const GdiCanvas&) = delete;
    GdiCanvas& operator=(const GdiCanvas&) = delete;

    bool valid() const { return m_old != nullptr; }
    HDC dc() const { return m_dc; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    std::uint8_t* bits() const { return static_cast<std::uint8_t*>(m_bits); }
    std::size_t stride() const { return static_cast<std::size_t>(m_width) * 4; }
    const std::uint32_t* pixels() const { return static_cast<const std::uint32_t*>(m_bits); }

private:
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    void* m_bits = nullptr;
    int m_width = 0;
    int m_height = 0;
};

} // namespace platform
