#pragma once

#include <QWidget>

class QLabel;

namespace forms {

// The help picture at full size in a borderless window; a click on it hides the window,
// which stays ready to be shown again.
class TfrmBigImg final : public QWidget
{
    Q_OBJECT

public:
    TfrmBigImg();
    void showPicture(const QPixmap& picture);
    QLabel* img1() const { return m_image; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void img1Click();

    QLabel* m_image = nullptr;
};

} // namespace forms
