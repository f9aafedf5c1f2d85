#pragma once

#include "app/CaptureController.h"
#include "engine/MaskPreview.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace forms {

// A small picture of the screen with the masked areas on it: a drag adds one, a right click
// on one removes it. The areas are kept in the pictures' pixels.
class MaskPreview final : public QWidget
{
    Q_OBJECT

public:
    explicit MaskPreview(QWidget* parent);

    void setScreen(const app::ScreenPreview& screen);
    void setRects(std::vector<engine::PixelRect> rects);
    const std::vector<engine::PixelRect>& rects() const { return m_rects; }
    // The box the picture of the screen is fitted into.
    engine::PreviewSize box() const { return { width() - 2, height() - 2 }; }

    // The user added or removed an area: the whole list now.
    std::function<void(const std::vector<engine::PixelRect>&)> onEdited;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    engine::PreviewPoint previewPoint(const QPoint& at) const;

    QImage m_image;
    engine::PreviewSize m_size;
    engine::PreviewSize m_picture;
    std::vector<engine::PixelRect> m_rects;
    std::optional<engine::PreviewPoint> m_dragFrom;
    engine::PreviewPoint m_dragTo;
};

} // namespace forms
