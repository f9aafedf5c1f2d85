#include "StatusLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace forms {

StatusLabel::StatusLabel(QWidget* parent)
    : QFrame(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Opaque: a new text repaints the label alone, not the bar beneath it too.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void StatusLabel::setText(const QString& text)
{
    if (text == m_text) {
        return;
    }
    m_text = text;
    setAccessibleName(text); // read out as a label's text would be
    update(contentsRect());
}

void StatusLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update(contentsRect());
}

QSize StatusLabel::sizeHint() const
{
    if (m_hintHeight < 0) {
        // A line with a Chinese and a Latin glyph: a fallback font for either may be the taller.
        const QRect line = fontMetrics().boundingRect(QStringLiteral("时间 Ag"));
        const QMargins frame = contentsMargins();
        m_hintHeight =
            std::max(line.height(), fontMetrics().height()) + frame.top() + frame.bottom();
    }
    return { minimumWidth(), m_hintHeight };
}

QSize StatusLabel::minimumSizeHint() const
{
    return sizeHint();
}

void StatusLabel::paintEvent(QPaintEvent* event)
{
    {
        // The window's style sheet gives the background; the palette's is the fallback.
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        QStyleOption option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    }
    QFrame::paintEvent(event);
    QPainter painter(this);
    style()->drawItemText(&painter,
                          contentsRect(),
                          static_cast<int>(m_alignment),
                          palette(),
                          isEnabled(),
                          m_text,
                          foregroundRole());
}

void StatusLabel::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_hintHeight = -1;
        updateGeometry();
    }
}

} // namespace forms
