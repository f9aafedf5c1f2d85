// The repeating timer behind the schedule: late ticks are delivered once, never as a burst,
// and the deadlines stay on the start + k × period grid.
#include "platform/qt/QtTimer.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <vector>

class TestQtTimer : public QObject
{
    Q_OBJECT

private slots:
    void lateTickIsDeliveredOnceAndTheGridHolds();
    void stoppedTimerIsSilent();
};

void TestQtTimer::lateTickIsDeliveredOnceAndTheGridHolds()
{
    platform::QtTimer timer;
    QElapsedTimer clock;
    std::vector<qint64> ticks;
    timer.onTimeout = [&] { ticks.push_back(clock.elapsed()); };
    clock.start();
    timer.start(100);
    QVERIFY(timer.active());

    // The thread is busy through three deadlines: one tick follows, not three.
    QThread::msleep(350);
    QTest::qWait(30);
    QCOMPARE(ticks.size(), std::size_t{ 1 });

    QTRY_VERIFY_WITH_TIMEOUT(ticks.size() >= 4, 5000);
    // Later ticks come on the grid again, never before their deadline.
    for (std::size_t i = 1; i < ticks.size(); ++i) {
        QVERIFY2(ticks[i] >= static_cast<qint64>(400 + (i - 1) * 100) - 1,
                 qPrintable(QString::number(ticks[i])));
    }
}

void TestQtTimer::stoppedTimerIsSilent()
{
    platform::QtTimer timer;
    int ticks = 0;
    timer.onTimeout = [&] { ++ticks; };
    timer.start(20);
    QTRY_VERIFY(ticks >= 1);
    timer.stop();
    const int atStop = ticks;
    QTest::qWait(100);
    QCOMPARE(ticks, atStop);
    QVERIFY(!timer.active());
}

QTEST_MAIN(TestQtTimer)
#include "tst_QtTimer.moc"
