#pragma once

// A small desktop portal of the tests' own on a private bus (dbus-daemon): the GlobalShortcuts
// and ScreenCast parts as far as Dravin uses them. It answers each request when told to,
// refuses the keys it is told to keep, and says what it was asked. It runs on a thread of its
// own, as a real portal runs in a process of its own; the code under test runs on the test's
// thread, which plays the window's.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <set>
#include <utility>
#include <vector>

// Failures show texts as texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace portaltest {

using namespace std::chrono_literals;

inline const QString DesktopPath = QStringLiteral("/org/freedesktop/portal/desktop");
inline const QString Shortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
inline const QString ScreenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");

struct Shortcut
{
    QString id;
    QVariantMap properties;
};

inline QDBusArgument& operator<<(QDBusArgument& argument, const Shortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

inline const QDBusArgument& operator>>(const QDBusArgument& argument, Shortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace portaltest

Q_DECLARE_METATYPE(portaltest::Shortcut)

namespace portaltest {

class FakePortal : public QDBusVirtualObject
{
public:
    // What the portal has: its sessions, and for each the shortcuts (id → description) it
    // bound last.
    struct Seen
    {
        std::set<QString> open;
        std::map<QString, std::map<QString, QString>> bound;
        int requests = 0;
        // The parent_window of each request that takes one, in the order asked: the method
        // and the identifier.
        std::vector<std::pair<QString, QString>> parents;
    };

    // Each request's answer waits the next of these (none: it comes at once).
    void delayAnswers(std::deque<std::chrono::milliseconds> delays)
    {
        const std::lock_guard lock(m_mutex);
        m_delays = std::move(delays);
    }
    // Keys bound without their trigger, as a desktop does for a key it keeps.
    void keep(std::set<int> functionKeys)
    {
        const std::lock_guard lock(m_mutex);
        m_kept = std::move(functionKeys);
    }
    Seen seen() const
    {
        const std::lock_guard lock(m_mutex);
        return m_seen;
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QString member = message.member();
        const QVariantList arguments = message.arguments();
        if (message.interface() == QStringLiteral("org.freedesktop.DBus.Properties") &&
            member == QStringLiteral("Get")) {
            // Version 1 of GlobalShortcuts; ScreenCast's cursor modes: hidden only.
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(1u))));
        } else if ((message.interface() == Shortcuts || message.interface() == ScreenCast) &&
                   member == QStringLiteral("CreateSession")) {
            const QVariantMap options = qdbus_cast<QVariantMap>(arguments.at(0));
            const QString session =
                DesktopPath + QStringLiteral("/session/") + senderElement(message) +
                QLatin1Char('/') + options.value(QStringLiteral("session_handle_token")).toString();
            {
                const std::lock_guard lock(m_mutex);
                m_seen.open.insert(session);
            }
            answer(message, connection, options, { { QStringLiteral("session_handle"), session } });
        } else if (message.interface() == Shortcuts && member == QStringLiteral("BindShortcuts")) {
            const QString session = arguments.at(0).value<QDBusObjectPath>().path();
            QList<Shortcut> asked;
            arguments.at(1).value<QDBusArgument>() >> asked;
            QList<Shortcut> given;
            std::map<QString, QString> bound;
            {
                const std::lock_guard lock(m_mutex);
                for (const Shortcut& shortcut : asked) {
                    const QString trigger =
                        shortcut.properties.value(QStringLiteral("preferred_trigger")).toString();
                    const int key = trigger.mid(trigger.indexOf(QLatin1Char('F')) + 1).toInt();
                    given.append(
                        { shortcut.id,
                          { { QStringLiteral("trigger_description"),
                              m_kept.count(key) ? QString()
                                                : QStringLiteral("Ctrl+F%1").arg(key) } } });
                    bound[shortcut.id] =
                        shortcut.properties.value(QStringLiteral("description")).toString();
                }
                m_seen.bound[session] = bound;
                m_seen.parents.emplace_back(member, arguments.at(2).toString());
            }
            answer(message,
                   connection,
                   qdbus_cast<QVariantMap>(arguments.at(3)),
                   { { QStringLiteral("shortcuts"), QVariant::fromValue(given) } });
        } else if (message.interface() == ScreenCast && member == QStringLiteral("SelectSources")) {
            answer(message, connection, qdbus_cast<QVariantMap>(arguments.at(1)), {});
        } else if (message.interface() == ScreenCast && member == QStringLiteral("Start")) {
            {
                const std::lock_guard lock(m_mutex);
                m_seen.parents.emplace_back(member, arguments.at(1).toString());
            }
            // No stream: the screen cast ends there, failing, which is all the tests need.
            answer(message, connection, qdbus_cast<QVariantMap>(arguments.at(2)), {});
        } else if (message.interface() == QStringLiteral("org.freedesktop.portal.Session") &&
                   member == QStringLiteral("Close")) {
            {
                const std::lock_guard lock(m_mutex);
                m_seen.open.erase(message.path());
                m_seen.bound.erase(message.path());
            }
            connection.send(message.createReply());
        } else {
            return false;
        }
        return true;
    }

private:
    static QString senderElement(const QDBusMessage& message)
    {
        QString sender = message.service();
        sender.remove(0, 1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        return sender;
    }

    // Replies with the request's path, and answers on it when its delay is over.
    void answer(const QDBusMessage& message,
                const QDBusConnection& connection,
                const QVariantMap& options,
                const QVariantMap& results)
    {
        const QString request = DesktopPath + QStringLiteral("/request/") + senderElement(message) +
                                QLatin1Char('/') +
                                options.value(QStringLiteral("handle_token")).toString();
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        std::chrono::milliseconds delay = 0ms;
        {
            const std::lock_guard lock(m_mutex);
            ++m_seen.requests;
            if (!m_delays.empty()) {
                delay = m_delays.front();
                m_delays.pop_front();
            }
        }
        // Calls may come on the bus's own thread; the timer runs on the portal's.
        QMetaObject::invokeMethod(
            this,
            [this, delay, connection, request, results] {
                QTimer::singleShot(delay, this, [connection, request, results] {
                    QDBusMessage response =
                        QDBusMessage::createSignal(request,
                                                   QStringLiteral("org.freedesktop.portal.Request"),
                                                   QStringLiteral("Response"));
                    response << 0u << results;
                    connection.send(response);
                });
            },
            Qt::QueuedConnection);
    }

    mutable std::mutex m_mutex;
    std::deque<std::chrono::milliseconds> m_delays;
    std::set<int> m_kept;
    Seen m_seen;
};

inline QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "portal-test";
    static char* argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);
    return app;
}

// Starts the private bus and the portal on it; the code under test connects as "window"
// (windowBus()).
class PortalBusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        application();
        qDBusRegisterMetaType<Shortcut>();
        qDBusRegisterMetaType<QList<Shortcut>>();
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) {
            GTEST_SKIP() << "dbus-daemon is not installed (scripts/install-deps.sh)";
        }
        ASSERT_TRUE(m_dir.isValid());
        QFile config(m_dir.filePath(QStringLiteral("bus.conf")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(
            QStringLiteral(
                "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">"
                "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                "<auth>EXTERNAL</auth><policy context=\"default\">"
                "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>")
                .arg(m_dir.path())
                .toUtf8());
        config.close();
        m_daemon.start(daemon,
                       { QStringLiteral("--config-file=") + config.fileName(),
                         QStringLiteral("--nofork"),
                         QStringLiteral("--nopidfile"),
                         QStringLiteral("--print-address") });
        ASSERT_TRUE(m_daemon.waitForReadyRead(10000)) << "the private bus did not start";
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();

        m_portalThread.start();
        portal = new FakePortal;
        portal->moveToThread(&m_portalThread);
        QDBusConnection bus = QDBusConnection::connectToBus(m_address, QStringLiteral("portal"));
        ASSERT_TRUE(bus.isConnected());
        ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
        bool registered = false;
        QMetaObject::invokeMethod(
            portal,
            [&] {
                registered =
                    bus.registerVirtualObject(DesktopPath, portal, QDBusConnection::SubPath);
            },
            Qt::BlockingQueuedConnection);
        ASSERT_TRUE(registered);
    }

    // Call after the objects that use windowBus() are gone.
    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("window"));
        // The portal goes while its connection still stands: a call it is answering on its
        // thread replies on that connection, which must not be closed under it. It is taken
        // off the bus first, so that the bus's thread, which may be waiting for it to answer
        // a call, is not also asked to forget it while it goes.
        if (portal) {
            QMetaObject::invokeMethod(
                portal,
                [this] {
                    QDBusConnection::connectToBus(m_address, QStringLiteral("portal"))
                        .unregisterObject(DesktopPath, QDBusConnection::UnregisterTree);
                    delete portal;
                    portal = nullptr;
                },
                Qt::BlockingQueuedConnection);
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        m_portalThread.quit();
        m_portalThread.wait();
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            m_daemon.waitForFinished(5000);
        }
    }

    QDBusConnection windowBus() const
    {
        return QDBusConnection::connectToBus(m_address, QStringLiteral("window"));
    }
    // A folder of the test's own.
    QString folder() const { return m_dir.path(); }

    // Runs the window's event loop until `done` holds or ten seconds went by.
    static void runUntil(const std::function<bool()>& done)
    {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }

    FakePortal* portal = nullptr;

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QThread m_portalThread;
};

} // namespace portaltest
