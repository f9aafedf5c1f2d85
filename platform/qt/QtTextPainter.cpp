/*
 * Converts between engine fonts and QFont at 96 pixels per inch, and measures and draws text with
 * Qt straight into BGRX frames. measure keeps the last text and font asked, under a mutex, so a
 * repeated question returns the stored extent.
 */
#include "QtTextPainter.h"

#include <QColor>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace platform {

QFont toQFont(const engine::MarkFont& font)
{
    QFont result(QString::fromStdString(font.face));
    // Points to pixels at 96 dpi, at least 1; e.g. 12 pt gives 16 px and 0 pt gives 1.
    result.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pointSize * 96.0 / 72.0))));
    result.setBold(font.styles.bold);
    result.setItalic(font.styles.italic);
    result.setUnderline(font.styles.underline);
    result.setStrikeOut(font.styles.strikeOut);
    return result;
}

engine::MarkFont fromQFont(const QFont& font, engine::Color color)
{
    engine::MarkFont result;
    result.face = font.family().toStdString();
    const int pixels = font.pixelSize();
    // A font sized in pixels reports a point size of -1, so points are worked back from pixels;
    // e.g. 16 px gives 12 pt.
    result.pointSize = font.pointSize() > 0 ? font.pointSize()
                                            : static_cast<int>(std::lround(pixels * 72.0 / 96.0));
    result.styles.bold = font.bold();
    result.styles.italic = font.italic();
    result.styles.underline = font.underline();
    result.styles.strikeOut = font.strikeOut();
    result.color = color;
    return result;
}

platform::TextExtent QtTextPainter::measure(const std::string& text, const engine::MarkFont& font)
{
    // The mutex guards the one-entry cache for callers on different threads.
    const std::lock_guard lock(m_lastMutex);
    if (m_lastAsked && m_lastAsked->first == text && m_lastAsked->second == font) {
        return m_lastExtent;
    }
    const QFontMetrics metrics(toQFont(font));
    m_lastExtent = { metrics.horizontalAdvance(QString::fromStdString(text)), metrics.height() };
    m_lastAsked.emplace(text, font);
    return m_lastExtent;
}

void QtTextPainter::draw(const engine::FrameView& frame,
                         const std::string& text,
                         const engine::MarkFont& font,
                         int left,
                         int top)
{
    if (frame.empty()) {
        return;
    }
    // BGRX bytes are what Qt calls RGB32 on a little-endian machine.
    QImage image(frame.data,
                 frame.width,
                 frame.height,
                 static_cast<qsizetype>(frame.stride),
                 QImage::Format_RGB32);
    // The image wraps the frame's bytes, so painting writes into the frame itself.
    QPainter painter(&image);
    const QFont qfont = toQFont(font);
    painter.setFont(qfont);
    // Engine colours hold red in the low byte, then green, then blue.
    painter.setPen(QColor(static_cast<int>(font.color & 0xFF),
                          static_cast<int>((font.color >> 8) & 0xFF),
                          static_cast<int>((font.color >> 16) & 0xFF)));
    painter.setBackgroundMode(Qt::TransparentMode);
    const QFontMetrics metrics(qfont);
    // drawText's y is the baseline, so adding the ascent puts the text's top at top.
    painter.drawText(left, top + metrics.ascent(), QString::fromStdString(text));
}

} // namespace platform
