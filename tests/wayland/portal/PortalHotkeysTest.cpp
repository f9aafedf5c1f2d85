// The portal's global shortcuts against a small portal of our own on a private bus: it answers
// each request when told to, refuses the keys it is told to keep, and says what it was asked.
// It runs on a thread of its own, as a real portal runs in a process of its own; the hotkeys
// run on the test's thread, which plays the window's.
#include "platform/wayland/PortalGlobalHotkeys.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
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
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Result = platform::GlobalHotkeys::Result;

const QString DesktopPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString Shortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

struct Shortcut
{
    QString id;
    QVariantMap properties;
};

QDBusArgument& operator<<(QDBusArgument& argument, const Shortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Shortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(Shortcut)

namespace {

// The GlobalShortcuts part of a desktop portal, as far as the hotkeys use it.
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
        if (message.interface() == QStringLiteral("org.freedesktop.DBus.Properties") &&
            member == QStringLiteral("Get")) {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(1u))));
        } else if (message.interface() == Shortcuts && member == QStringLiteral("CreateSession")) {
            const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().at(0));
            const QString session =
                DesktopPath + QStringLiteral("/session/") + senderElement(message) +
                QLatin1Char('/') + options.value(QStringLiteral("session_handle_token")).toString();
            {
                const std::lock_guard lock(m_mutex);
                m_seen.open.insert(session);
            }
            answer(message, connection, options, { { QStringLiteral("session_handle"), session } });
        } else if (message.interface() == Shortcuts && member == QStringLiteral("BindShortcuts")) {
            const QVariantList arguments = message.arguments();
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
            }
            answer(message,
                   connection,
                   qdbus_cast<QVariantMap>(arguments.at(3)),
                   { { QStringLiteral("shortcuts"), QVariant::fromValue(given) } });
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

QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "portal-hotkeys-test";
    static char* argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);
    return app;
}

class PortalHotkeysTest : public ::testing::Test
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

        hotkeys = std::make_unique<platform::PortalGlobalHotkeys>(
            QDBusConnection::connectToBus(m_address, QStringLiteral("window")));
        show = hotkeys->addAtom({ "HotKeyShow", "toggle-window", "显示/隐藏主界面" });
        capture = hotkeys->addAtom({ "HotKeyCapture", "capture-screen", "截取当前屏幕" });
    }

    void TearDown() override
    {
        hotkeys.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("window"));
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        if (portal) {
            QMetaObject::invokeMethod(
                portal, [this] { delete portal; }, Qt::BlockingQueuedConnection);
        }
        m_portalThread.quit();
        m_portalThread.wait();
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            m_daemon.waitForFinished(5000);
        }
    }

    // Runs the window's event loop until `done` holds or ten seconds went by.
    static void runUntil(const std::function<bool()>& done)
    {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }

    // Asks for the key; the answers land in `answers` in the order they come.
    void ask(int id, int n)
    {
        hotkeys->registerHotkey(id, n, [this, id, n](Result result) {
            answers.push_back({ id, n, result });
        });
    }

    struct Answered
    {
        int id;
        int functionKey;
        Result result;
        bool operator==(const Answered&) const = default;
    };

    // The shortcuts of the one open session, or nothing when not exactly one is open.
    std::optional<std::map<QString, QString>> boundNow() const
    {
        const FakePortal::Seen seen = portal->seen();
        if (seen.open.size() != 1 || !seen.bound.count(*seen.open.begin())) {
            return std::nullopt;
        }
        return seen.bound.at(*seen.open.begin());
    }

    FakePortal* portal = nullptr;
    std::unique_ptr<platform::PortalGlobalHotkeys> hotkeys;
    int show = 0;
    int capture = 0;
    std::vector<Answered> answers;

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QThread m_portalThread;
};

// The portal takes three seconds over its first answer; the window goes on meanwhile, each
// tick from the window's own loop, not from one nested in the hotkeys.
TEST_F(PortalHotkeysTest, TheWindowGoesOnWhileThePortalTakesItsTime)
{
    portal->delayAnswers({ 3s });
    int round = 0; // of the window's loop
    std::set<int> roundsTicked;
    std::size_t roundsTickedWhenAnswered = 0;
    const QThread* window = QThread::currentThread();
    const QThread* answeredOn = nullptr;
    hotkeys->registerHotkey(show, 5, [&](Result result) {
        roundsTickedWhenAnswered = roundsTicked.size();
        answeredOn = QThread::currentThread();
        answers.push_back({ show, 5, result });
    });
    // Not answered within the call, whatever the portal does.
    EXPECT_TRUE(answers.empty());

    QTimer window100ms;
    QObject::connect(&window100ms, &QTimer::timeout, [&] { roundsTicked.insert(round); });
    window100ms.start(100);
    QElapsedTimer waited;
    waited.start();
    while (answers.empty() && waited.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ++round;
    }

    ASSERT_EQ(answers, (std::vector<Answered>{ { show, 5, Result::Registered } }));
    EXPECT_EQ(answeredOn, window);
    // Some 30 ticks came before the answer, in as many rounds of the window's loop.
    EXPECT_GE(roundsTickedWhenAnswered, 20u);
    EXPECT_EQ(boundNow(),
              (std::map<QString, QString>{ { "toggle-window-ctrl-f5", "显示/隐藏主界面" } }));
}

// Keys asked for before the portal answered are bound one after the other, each answered in
// the order asked, as if the portal had answered each at once.
TEST_F(PortalHotkeysTest, KeysAskedMeanwhileAreBoundInTurn)
{
    portal->delayAnswers({ 300ms, 300ms });
    portal->keep({ 2 });
    ask(show, 5);
    ask(capture, 6);
    ask(capture, 5); // the show key's
    ask(capture, 2); // the desktop keeps it
    ask(capture, 7);
    hotkeys->unregisterHotkey(show);
    runUntil([&] { return !hotkeys->busy(); });

    EXPECT_EQ(answers,
              (std::vector<Answered>{ { show, 5, Result::Registered },
                                      { capture, 6, Result::Registered },
                                      { capture, 5, Result::Taken },
                                      { capture, 2, Result::Taken },
                                      { capture, 7, Result::Registered } }));
    EXPECT_EQ(boundNow(),
              (std::map<QString, QString>{ { "capture-screen-ctrl-f7", "截取当前屏幕" } }));
}

// A refused key leaves the id its old one, and that key is reported when pressed.
TEST_F(PortalHotkeysTest, ARefusedKeyLeavesTheOldOneBound)
{
    std::vector<int> pressed;
    hotkeys->onPressed = [&pressed](int n) { pressed.push_back(n); };
    portal->keep({ 2 });
    ask(show, 5);
    ask(show, 2);
    runUntil([&] { return !hotkeys->busy(); });
    EXPECT_EQ(
        answers,
        (std::vector<Answered>{ { show, 5, Result::Registered }, { show, 2, Result::Taken } }));
    const auto bound = boundNow();
    ASSERT_TRUE(bound);
    EXPECT_EQ(*bound,
              (std::map<QString, QString>{ { "toggle-window-ctrl-f5", "显示/隐藏主界面" } }));

    QDBusMessage activated =
        QDBusMessage::createSignal(DesktopPath, Shortcuts, QStringLiteral("Activated"));
    activated << QVariant::fromValue(QDBusObjectPath(*portal->seen().open.begin()))
              << QStringLiteral("toggle-window-ctrl-f5") << qulonglong{ 0 } << QVariantMap{};
    QDBusConnection(QStringLiteral("portal")).send(activated);
    runUntil([&] { return !pressed.empty(); });
    EXPECT_EQ(pressed, std::vector<int>{ 5 });
}

// Keys released, or the program ended, while the portal has not answered yet: no answer
// comes, nothing is left bound, nothing waits.
TEST_F(PortalHotkeysTest, ReleasingOrEndingWhileThePortalThinksLeavesNothing)
{
    portal->delayAnswers({ 1500ms });
    ask(show, 5);
    ask(capture, 6);
    runUntil([&] { return portal->seen().requests > 0; });
    hotkeys->unregisterAll();
    runUntil([&] { return !hotkeys->busy(); });
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(portal->seen().open.empty());

    // The next keys are bound as before.
    ask(capture, 6);
    runUntil([&] { return !hotkeys->busy(); });
    EXPECT_EQ(answers, (std::vector<Answered>{ { capture, 6, Result::Registered } }));

    // The end comes while the portal takes its time over a change.
    portal->delayAnswers({ 1500ms });
    const int before = portal->seen().requests;
    ask(show, 5);
    runUntil([&] { return portal->seen().requests > before; });
    const int asked = portal->seen().requests;
    hotkeys.reset();
    // The portal answers a program that is gone.
    QElapsedTimer after;
    after.start();
    runUntil([&] { return after.elapsed() > 2000; });
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_EQ(portal->seen().requests, asked);
}

} // namespace
