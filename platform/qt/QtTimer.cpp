#include "QtTimer.h"

namespace platform {

QtTimer::QtTimer()
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { fire(); });
}

void QtTimer::start(int periodMs)
{
    m_period = periodMs > 0 ? periodMs : 1;
    m_clock.start();
    m_tick = 1;
    arm();
}

void QtTimer::stop()
{
    m_timer.stop();
}

bool QtTimer::active() const
{
    return m_timer.isActive();
}

void QtTimer::arm()
{
    const qint64 left = m_tick * m_period - m_clock.elapsed();
    m_timer.start(static_cast<int>(left > 0 ? left : 0));
}

void QtTimer::fire()
{
    const qint64 elapsed = m_clock.elapsed();
    if (elapsed < m_tick * m_period) {
        arm(); // woke early
        return;
    }
    m_tick = elapsed / m_period + 1;
    // Re-armed before the handler runs: a handler that opens a modal box must not stall the
    // timer, just as the system's timers keep ticking under a message box.
    arm();
    if (onTimeout) {
        onTimeout();
    }
}

} // namespace platform
