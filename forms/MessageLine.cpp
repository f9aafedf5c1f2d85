#include "MessageLine.h"

#include <QEvent>
#include <QFontMetrics>

#include <algorithm>

namespace forms {

MessageLine::MessageLine(QWidget* parent)
    : QLabel(parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextFormat(Qt::PlainText);
}

void MessageLine::setMessage(const QString& text)
{
    if (text == m_message) {
        return;
    }
    m_message = text;
    setToolTip(text);
    // Fitting lays the text out; a hidden window fits it when it is shown again.
    if (isVisible()) {
        fit();
    } else {
        m_unfitted = true;
    }
}

void MessageLine::showEvent(QShowEvent* event)
{
    QLabel::showEvent(event);
    if (m_unfitted) {
        fit();
    }
}

QSize MessageLine::sizeHint() const
{
    return { 0, QLabel::sizeHint().height() };
}

QSize MessageLine::minimumSizeHint() const
{
    return { 0, QLabel::minimumSizeHint().height() };
}

void MessageLine::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    fit();
}

void MessageLine::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fit();
}

void MessageLine::fit()
{
    m_unfitted = false;
    const int room = contentsRect().width() - 2 * margin();
    setText(fontMetrics().elidedText(m_message, Qt::ElideRight, std::max(room, 0)));
}

} // namespace forms
