#pragma once

#include "platform/ScreenGrabber.h"
#include "platform/wayland/PortalScreenCast.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace sessiontest {

// Runs the event loop until `done` or the time is up; true when done.
inline bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

inline void pumpFor(std::chrono::milliseconds time)
{
    pumpUntil([] { return false; }, time);
}

// Grabs until one succeeds (the stream's first frame may still be on its way); the last error
// when none did in time.
inline std::optional<platform::GrabbedFrame> grabWhenReady(platform::ScreenGrabber& grabber,
                                                           std::string& error,
                                                           std::chrono::milliseconds limit)
{
    std::optional<platform::GrabbedFrame> frame;
    pumpUntil(
        [&] {
            try {
                frame = grabber.grab();
                return true;
            } catch (const std::exception& e) {
                error = e.what();
                return false;
            }
        },
        limit);
    return frame;
}

// A pointer mutter moves on our behalf (org.gnome.Mutter.RemoteDesktop); it lives as long as
// this object holds the session.
class VirtualPointer
{
public:
    VirtualPointer()
    {
        QDBusInterface desktop(QStringLiteral("org.gnome.Mutter.RemoteDesktop"),
                               QStringLiteral("/org/gnome/Mutter/RemoteDesktop"),
                               QStringLiteral("org.gnome.Mutter.RemoteDesktop"));
        const QDBusReply<QDBusObjectPath> reply = desktop.call(QStringLiteral("CreateSession"));
        if (!reply.isValid())
            return;
        m_session = reply.value().path();
        m_ok = call(QStringLiteral("Start"), {});
    }
    ~VirtualPointer()
    {
        if (m_ok)
            call(QStringLiteral("Stop"), {});
    }
    VirtualPointer(const VirtualPointer&) = delete;
    VirtualPointer& operator=(const VirtualPointer&) = delete;

    bool ok() const { return m_ok; }

    // To the top left corner first, then by (x, y) from there.
    bool moveTo(int x, int y)
    {
        return call(QStringLiteral("NotifyPointerMotionRelative"), { -100000.0, -100000.0 }) &&
               call(QStringLiteral("NotifyPointerMotionRelative"),
                    { static_cast<double>(x), static_cast<double>(y) });
    }

    bool moveBy(double dx, double dy)
    {
        return call(QStringLiteral("NotifyPointerMotionRelative"), { dx, dy });
    }

private:
    bool call(const QString& method, const QVariantList& args)
    {
        QDBusMessage message =
            QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Mutter.RemoteDesktop"),
                                           m_session,
                                           QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session"),
                                           method);
        message.setArguments(args);
        return QDBusConnection::sessionBus().call(message).type() == QDBusMessage::ReplyMessage;
    }

    QString m_session;
    bool m_ok = false;
};

} // namespace sessiontest
