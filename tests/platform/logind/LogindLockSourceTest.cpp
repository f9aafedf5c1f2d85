// The logind lock source against a logind of the test's own on a private bus.
#include "platform/logind/LogindLockSource.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QProcess>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

using namespace platform;
using namespace std::chrono_literals;

namespace {

const QString sessionPath = QStringLiteral("/org/freedesktop/login1/session/_32");

// The one session logind knows, with its LockedHint.
class FakeSession : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
    Q_PROPERTY(bool LockedHint READ lockedHint)
public:
    bool lockedHint() const
    {
        const bool answer = m_locked;
        if (m_whileAsked) {
            m_whileAsked();
        }
        return answer;
    }
    bool m_locked = false;
    // Runs while the property is read, after its value is taken.
    std::function<void()> m_whileAsked;
};

class FakeManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public slots:
    QDBusObjectPath GetSession(const QString& id)
    {
        asked = id;
        return QDBusObjectPath(sessionPath);
    }

public:
    QString asked;
};

bool eventually(const std::function<bool()>& check)
{
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (check()) {
            return true;
        }
    }
    return false;
}

class LogindLockSourceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "dravin_logind_tests";
        static char* argv[] = { name, nullptr };
        if (QCoreApplication::instance() == nullptr) {
            new QCoreApplication(argc, argv);
        }
    }

    void SetUp() override
    {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       { QStringLiteral("--session"),
                         QStringLiteral("--nofork"),
                         QStringLiteral("--print-address=1") });
        if (!m_daemon.waitForReadyRead(5000)) {
            GTEST_SKIP() << "no dbus-daemon";
        }
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }

    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("logind"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        m_daemon.kill();
        m_daemon.waitForFinished();
    }

    QDBusConnection connect(const QString& name)
    {
        return QDBusConnection::connectToBus(m_address, name);
    }

    // logind comes up with the session locked or not.
    void startLogind(bool locked)
    {
        QDBusConnection bus = connect(QStringLiteral("logind"));
        m_session.m_locked = locked;
        bus.registerObject(
            QStringLiteral("/org/freedesktop/login1"), &m_manager, QDBusConnection::ExportAllSlots);
        bus.registerObject(sessionPath, &m_session, QDBusConnection::ExportAllProperties);
        ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.login1")));
    }

    // What logind does on a lock or an unlock: the property changes, a signal says so (with
    // the value, or only that it changed).
    void setLocked(bool locked, bool withValue = true)
    {
        m_session.m_locked = locked;
        QDBusMessage signal =
            QDBusMessage::createSignal(sessionPath,
                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                       QStringLiteral("PropertiesChanged"));
        QVariantMap changed;
        QStringList invalidated;
        if (withValue) {
            changed.insert(QStringLiteral("LockedHint"), locked);
        } else {
            invalidated << QStringLiteral("LockedHint");
        }
        signal << QStringLiteral("org.freedesktop.login1.Session") << changed << invalidated;
        connect(QStringLiteral("logind")).send(signal);
    }

    QProcess m_daemon;
    QString m_address;
    FakeManager m_manager;
    FakeSession m_session;
};

TEST_F(LogindLockSourceTest, FollowsTheSessionsLockedHint)
{
    startLogind(true);
    LogindLockSource source(connect(QStringLiteral("client")));
    EXPECT_TRUE(source.available());
    // Nothing waits on logind: the first answer comes through the event loop.
    EXPECT_FALSE(source.locked());
    ASSERT_TRUE(eventually([&] { return source.locked(); }));
    EXPECT_EQ(m_manager.asked, QStringLiteral("auto"));

    setLocked(false);
    EXPECT_TRUE(eventually([&] { return !source.locked(); }));
    setLocked(true, false);
    EXPECT_TRUE(eventually([&] { return source.locked(); }));
    setLocked(false, false);
    EXPECT_TRUE(eventually([&] { return !source.locked(); }));
}

// The session locks while its first answer is on the way: the signal may be handled before that
// older answer, which must not undo it.
TEST_F(LogindLockSourceTest, AnOlderAnswerDoesNotUndoANewerSignal)
{
    startLogind(false);
    m_session.m_whileAsked = [this] {
        m_session.m_whileAsked = nullptr;
        setLocked(true);
    };
    LogindLockSource source(connect(QStringLiteral("client")));
    ASSERT_TRUE(eventually([&] { return source.locked(); }));
    // Both have arrived by now.
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_TRUE(source.locked());
}

TEST_F(LogindLockSourceTest, WithoutLogindNothingIsLocked)
{
    LogindLockSource source(connect(QStringLiteral("client")));
    EXPECT_TRUE(eventually([&] { return !source.available(); }));
    EXPECT_FALSE(source.locked());

    LogindLockSource noBus(QDBusConnection(QStringLiteral("none")));
    EXPECT_FALSE(noBus.available());
}

} // namespace

#include "LogindLockSourceTest.moc"
