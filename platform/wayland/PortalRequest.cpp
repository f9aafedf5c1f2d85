/*
 * Runs one portal method by the request pattern and hands its outcome to a single callback. send()
 * builds the object, parented to `owner`, and starts listening on the request path predicted from
 * a fresh handle_token before the call goes out. It also starts a timer. The first of these to
 * happen ends the request: an error reply to the call, a Response signal, or the timer running
 * out. finish() then runs the callback once and queues the object's own deletion.
 */
#include "PortalRequest.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <atomic>

namespace platform {

namespace {

constexpr const char* RequestInterface = "org.freedesktop.portal.Request";

} // namespace

PortalRequest::PortalRequest(const QDBusConnection& bus, Done done, QObject* owner)
    : QObject(owner)
    , m_bus(bus)
    , m_done(std::move(done))
{
    // One shot: the timeout ends the request once, like any other outcome.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Dismisses a dialog that may still be up; the answer no longer matters.
        if (!m_path.isEmpty()) {
            m_bus.asyncCall(QDBusMessage::createMethodCall(
                Service, m_path, RequestInterface, QStringLiteral("Close")));
        }
        PortalResponse response;
        response.outcome = PortalResponse::Outcome::TimedOut;
        finish(std::move(response));
    });
}

QString PortalRequest::newToken()
{
    // Atomic and process-wide, so every token within this process is distinct; the pid keeps
    // tokens of different processes apart: the first is "dravin<pid>_1".
    static std::atomic<unsigned> counter{ 0 };
    return QStringLiteral("dravin%1_%2")
        .arg(QCoreApplication::applicationPid())
        .arg(counter.fetch_add(1) + 1);
}

QString PortalRequest::predictedPath(const QDBusConnection& bus, const QString& token)
{
    // The unique name ":1.42" becomes "1_42", giving ObjectPath + "/request/1_42/" + token.
    QString sender = bus.baseService();
    if (sender.startsWith(QLatin1Char(':')))
        sender.remove(0, 1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("%1/request/%2/%3").arg(QLatin1String(ObjectPath), sender, token);
}

QVariantMap PortalRequest::toMap(const QVariant& value)
{
    // A map inside a signal's arguments arrives still marshalled; anything else converts directly.
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return value.toMap();
}

void PortalRequest::send(const QDBusConnection& bus,
                         const QString& interface,
                         const QString& method,
                         const QVariantList& arguments,
                         QVariantMap options,
                         std::chrono::milliseconds timeout,
                         QObject* owner,
                         Done done)
{
    auto* request = new PortalRequest(bus, std::move(done), owner);
    const QString token = newToken();
    options.insert(QStringLiteral("handle_token"), token);
    // Subscribed before the call is sent, so a Response emitted before the reply reaches us is
    // still heard.
    request->listenOn(predictedPath(bus, token));
    request->m_timer.start(timeout);

    QDBusMessage call = QDBusMessage::createMethodCall(Service, ObjectPath, interface, method);
    QVariantList all = arguments;
    all.append(options);
    call.setArguments(all);
    // The D-Bus reply gets the same bound as the whole request; the watcher is a child of the
    // request and goes with it.
    auto* watcher = new QDBusPendingCallWatcher(
        request->m_bus.asyncCall(call, static_cast<int>(timeout.count())), request);
    connect(watcher,
            &QDBusPendingCallWatcher::finished,
            request,
            [request](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *w;
                if (reply.isError()) {
                    PortalResponse response;
                    response.outcome = PortalResponse::Outcome::Error;
                    response.error =
                        reply.error().name() + QStringLiteral(": ") + reply.error().message();
                    request->finish(std::move(response));
                    return;
                }
                // Portals older than the handle_token rule pick their own path.
                const QString path = reply.value().path();
                // Only a differing path moves the subscription; a matching one keeps the one made
                // before the call.
                if (path != request->m_path)
                    request->listenOn(path);
            });
}

void PortalRequest::listenOn(const QString& path)
{
    stopListening();
    m_path = path;
    m_bus.connect(Service,
                  m_path,
                  RequestInterface,
                  QStringLiteral("Response"),
                  this,
                  SLOT(onResponse(QDBusMessage)));
}

void PortalRequest::stopListening()
{
    if (m_path.isEmpty())
        return;
    m_bus.disconnect(Service,
                     m_path,
                     RequestInterface,
                     QStringLiteral("Response"),
                     this,
                     SLOT(onResponse(QDBusMessage)));
}

void PortalRequest::onResponse(const QDBusMessage& message)
{
    const QVariantList args = message.arguments();
    PortalResponse response;
    // A Response without arguments counts as code 2, so it ends as Ended; only 0 is Success and 1
    // Cancelled.
    const uint code = args.isEmpty() ? 2u : args.at(0).toUInt();
    response.outcome = code == 0   ? PortalResponse::Outcome::Success
                       : code == 1 ? PortalResponse::Outcome::Cancelled
                                   : PortalResponse::Outcome::Ended;
    if (args.size() > 1)
        response.results = toMap(args.at(1));
    finish(std::move(response));
}

void PortalRequest::finish(PortalResponse response)
{
    // The timer, an error reply and a Response can all arrive; only the first one counts.
    if (m_finished)
        return;
    m_finished = true;
    m_timer.stop();
    stopListening();
    // The deletion is queued, so the object lives on through the callback unless its owner is
    // deleted there; nothing touches a member after `done` is taken out.
    deleteLater();
    // The callback may delete our owner and with it this object.
    const Done done = std::move(m_done);
    if (done)
        done(response);
}

} // namespace platform
