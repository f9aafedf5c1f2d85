#pragma once

#include "platform/TextPainter.h"

#include <QFont>

#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace platform {

// The watermark font as Qt uses it: the point size turned into pixels at 96 dpi, so the
// preview label, the measurement and the picture agree whatever the display's resolution.
QFont toQFont(const engine::MarkFont& font);
engine::MarkFont fromQFont(const QFont& font, engine::Color color);

// Draws on the frame's own memory through a QImage that wraps it (no copy). The last
// measurement is kept: a picture's watermark is measured once for its text and again to place
// it, with the same text and font.
class QtTextPainter final : public platform::TextPainter
{
public:
    platform::TextExtent measure(const std::string& text, const engine::MarkFont& font) override;
    void draw(const engine::FrameView& frame,
              const std::string& text,
              const engine::MarkFont& font,
              int left,
              int top) override;

private:
    std::mutex m_lastMutex;
    std::optional<std::pair<std::string, engine::MarkFont>> m_lastAsked;
    platform::TextExtent m_lastExtent;
};

} // namespace platform
