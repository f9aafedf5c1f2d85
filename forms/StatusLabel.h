#pragma once

#include <QFrame>
#include <QString>

namespace forms {

// A line of text in the status bar that changes without troubling the bar. The clock and the
// message change every second; a QLabel asks its parent for a new layout at each new text, and
// a status bar answers that by painting itself and every item on it again, each label's words
// laid out anew. This one only repaints itself. Its size hints do not depend on its text: the
// height is one line of its font, the width its minimum (the clock's fixed width).
class StatusLabel : public QFrame
{
    Q_OBJECT

public:
    explicit StatusLabel(QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return m_text; }
    void setAlignment(Qt::Alignment alignment);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_text;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    mutable int m_hintHeight = -1;
};

} // namespace forms
