#pragma once

#include "StatusLabel.h"

namespace forms {

// The status bar's message line. A text too long for the line is cut at its end with "…";
// the whole text is always in the line's tooltip. The line never asks for more width than
// the status bar gives it.
class MessageLine final : public StatusLabel
{
    Q_OBJECT

public:
    explicit MessageLine(QWidget* parent = nullptr);

    void setMessage(const QString& text);
    // The whole text, as set.
    const QString& message() const { return m_message; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fit();

    QString m_message;
    bool m_unfitted = false;
};

} // namespace forms
