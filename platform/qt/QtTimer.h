#pragma once

#include "platform/Timer.h"

#include <QElapsedTimer>
#include <QTimer>

namespace platform {

// A repeating timer whose ticks are due at start + k × period on the monotonic clock. Each
// tick re-arms a single-shot precise timer for the time left to the next deadline, so lateness
// never accumulates; deadlines missed while the thread was busy or the machine slept are
// skipped, not delivered as a burst.
class QtTimer final : public platform::Timer
{
public:
    QtTimer();
    void start(int periodMs) override;
    void stop() override;
    bool active() const override;

private:
    void fire();
    void arm();

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_period = 1000;
    qint64 m_tick = 0;
};

} // namespace platform
