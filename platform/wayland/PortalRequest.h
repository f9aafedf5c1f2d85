#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

#include <chrono>
#include <functional>

namespace platform {

// One call of the desktop portal's request pattern: the method returns at once with a
// org.freedesktop.portal.Request object, and the answer comes later as that object's Response
// signal. We add a handle_token to the options so the request's path is known before the call
// and listen there first, so a fast answer cannot be missed. Everything runs on the Qt event
// loop of the thread that sends; nothing blocks.
struct PortalResponse
{
    enum class Outcome
    {
        Success,   // response 0
        Cancelled, // response 1: the user said no or closed the dialog
        Ended,     // response 2: the portal ended the interaction some other way
        Error,     // the call itself failed (no portal, no such method, bad arguments)
        TimedOut,  // no answer within the time given
    };
    Outcome outcome = Outcome::Error;
    QVariantMap results;
    // The D-Bus error's name and text for Outcome::Error.
    QString error;

    bool ok() const { return outcome == Outcome::Success; }
};

class PortalRequest : public QObject
{
    Q_OBJECT

public:
    using Done = std::function<void(const PortalResponse&)>;

    static constexpr const char* Service = "org.freedesktop.portal.Desktop";
    static constexpr const char* ObjectPath = "/org/freedesktop/portal/desktop";

    // Calls `interface`.`method`(arguments..., options) on the desktop portal and calls `done`
    // once, on this thread, with the answer. The request lives as a child of `owner`: when the
    // owner goes first, `done` is never called.
    static void send(const QDBusConnection& bus,
                     const QString& interface,
                     const QString& method,
                     const QVariantList& arguments,
                     QVariantMap options,
                     std::chrono::milliseconds timeout,
                     QObject* owner,
                     Done done);

    // A token unique in this process, usable as an object-path element (handle_token,
    // session_handle_token).
    static QString newToken();

    // The Request path the portal will use for `token` on this connection.
    static QString predictedPath(const QDBusConnection& bus, const QString& token);

    // Turns a value that arrived as D-Bus a{sv} (possibly still marshalled) into a map.
    static QVariantMap toMap(const QVariant& value);

private slots:
    void onResponse(const QDBusMessage& message);

private:
    PortalRequest(const QDBusConnection& bus, Done done, QObject* owner);
    void listenOn(const QString& path);
    void stopListening();
    void finish(PortalResponse response);

    QDBusConnection m_bus;
    Done m_done;
    QString m_path;
    QTimer m_timer;
    bool m_finished = false;
};

} // namespace platform
