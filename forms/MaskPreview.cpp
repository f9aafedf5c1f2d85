#include "MaskPreview.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace forms {
namespace {

// The picture sits inside a one-pixel frame.
constexpr int Inset = 1;

QRect previewRect(const engine::PixelRect& rect)
{
    return { rect.x + Inset, rect.y + Inset, rect.width, rect.height };
}

} // namespace

MaskPreview::MaskPreview(QWidget* parent)
    : QWidget(parent)
{
    setCursor(Qt::CrossCursor);
}

void MaskPreview::setScreen(const app::ScreenPreview& screen)
{
    m_size = screen.size;
    m_picture = screen.picture;
    // BGRX bytes are a little-endian RGB32 word each.
    m_image = QImage(screen.pixels.data(),
                     screen.size.width,
                     screen.size.height,
                     screen.size.width * 4,
                     QImage::Format_RGB32)
                  .copy();
    update();
}

void MaskPreview::setRects(std::vector<engine::PixelRect> rects)
{
    m_rects = std::move(rects);
    update();
}

engine::PreviewPoint MaskPreview::previewPoint(const QPoint& at) const
{
    return { at.x() - Inset, at.y() - Inset };
}

void MaskPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawRect(0, 0, m_size.width + 1, m_size.height + 1);
    if (m_image.isNull()) {
        return;
    }
    painter.drawImage(Inset, Inset, m_image);
    painter.setPen(QColor(0xff, 0x40, 0x40));
    for (const engine::PixelRect& rect : m_rects) {
        const QRect shown = previewRect(engine::pictureToPreview(rect, m_size, m_picture));
        painter.fillRect(shown, QColor(0, 0, 0, 200));
        painter.drawRect(shown.adjusted(0, 0, -1, -1));
    }
    if (m_dragFrom) {
        painter.setPen(QPen(Qt::white, 1, Qt::DashLine));
        painter.drawRect(QRect(QPoint(m_dragFrom->x + Inset, m_dragFrom->y + Inset),
                               QPoint(m_dragTo.x + Inset, m_dragTo.y + Inset))
                             .normalized());
    }
}

void MaskPreview::mousePressEvent(QMouseEvent* event)
{
    if (m_image.isNull()) {
        return;
    }
    const engine::PreviewPoint at = previewPoint(event->position().toPoint());
    if (event->button() == Qt::RightButton) {
        if (engine::removeMaskRectAt(m_rects, at, m_size, m_picture) && onEdited) {
            update();
            onEdited(m_rects);
        }
    } else if (event->button() == Qt::LeftButton) {
        m_dragFrom = at;
        m_dragTo = at;
        update();
    }
}

void MaskPreview::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragFrom) {
        m_dragTo = previewPoint(event->position().toPoint());
        update();
    }
}

void MaskPreview::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragFrom || event->button() != Qt::LeftButton) {
        return;
    }
    const auto rect = engine::dragToPicture(
        *m_dragFrom, previewPoint(event->position().toPoint()), m_size, m_picture);
    m_dragFrom.reset();
    update();
    if (rect && engine::addMaskRect(m_rects, *rect) && onEdited) {
        onEdited(m_rects);
    }
}

} // namespace forms
