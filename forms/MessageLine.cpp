#include "MessageLine.h"

#include <QEvent>
#include <QFontMetrics>

#include <algorithm>

namespace forms {

MessageLine::MessageLine(QWidget* parent)
    : StatusLabel(parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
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
    StatusLabel::showEvent(event);
    if (m_unfitted) {
        fit();
    }
}

void MessageLine::resizeEvent(QResizeEvent* event)
{
    StatusLabel::resizeEvent(event);
    fit();
}

void MessageLine::changeEvent(QEvent* event)
{
    StatusLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fit();
}

void MessageLine::fit()
{
    m_unfitted = false;
    const int room = contentsRect().width();
    setText(fontMetrics().elidedText(m_message, Qt::ElideRight, std::max(room, 0)));
}

} // namespace forms
