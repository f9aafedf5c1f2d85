// A window that changes all the time: a full-window gradient sliding at 60 frames a second, so
// that the compositor has a new frame to record at every refresh. The benchmarks' stand-in for
// a video or an animation on the screen.
//   QT_QPA_PLATFORM=wayland bench_animated_window [WIDTHxHEIGHT]
#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

class Animated : public QWidget
{
public:
    Animated()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_phase = (m_phase + 4) % 512;
            update();
        });
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.start(16);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QLinearGradient gradient(m_phase - 256, 0, m_phase + 256, height());
        gradient.setColorAt(0, Qt::darkBlue);
        gradient.setColorAt(0.5, Qt::yellow);
        gradient.setColorAt(1, Qt::darkRed);
        painter.fillRect(rect(), gradient);
    }

private:
    QTimer m_timer;
    int m_phase = 0;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    int width = 640;
    int height = 480;
    if (argc > 1)
        std::sscanf(argv[1], "%dx%d", &width, &height);
    Animated window;
    window.resize(width, height);
    window.show();
    return application.exec();
}
