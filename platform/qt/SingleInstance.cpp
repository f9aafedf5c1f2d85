#include "SingleInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

namespace platform {

namespace {

// Long enough for a program busy loading its settings, short enough for a key binding.
constexpr int CallTimeoutMs = 5000;
// A capture is answered once its picture is on disk, which a slow disk may take a while for.
constexpr int CaptureTimeoutMs = 30000;
// An owner may go away between the failed claim and the call; then the name is tried again.
constexpr int Attempts = 3;

const char* methodName(SingleInstance::Command command)
{
    switch (command) {
        case SingleInstance::Command::Toggle:
            return "Toggle";
        case SingleInstance::Command::Capture:
            return "Capture";
        case SingleInstance::Command::Browse:
            return "Browse";
        case SingleInstance::Command::Raise:
            break;
    }
    return "Raise";
}

} // namespace

SingleInstance::SingleInstance(QObject* parent)
    : QObject(parent)
{}

SingleInstance::~SingleInstance()
{
    if (m_registered) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService(QString::fromLatin1(ServiceName));
        bus.unregisterObject(QString::fromLatin1(ObjectPath));
    }
}

SingleInstance::Outcome SingleInstance::start(Command command)
{
    if (!QDBusConnection::sessionBus().isConnected()) {
        return Outcome::NoBus;
    }
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        if (claim()) {
            return Outcome::Owner;
        }
        switch (hand(command)) {
            case Handing::Taken:
                return Outcome::Handed;
            case Handing::Gone:
                continue;
            case Handing::NoAnswer:
                return Outcome::NoAnswer;
            case Handing::Refused:
                return Outcome::Refused;
        }
    }
    return Outcome::NoAnswer;
}

bool SingleInstance::claim()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString path = QString::fromLatin1(ObjectPath);
    // The object is there before the name, so no caller finds the name without it.
    if (!bus.registerObject(path, this, QDBusConnection::ExportScriptableSlots)) {
        return false;
    }
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus.interface()->registerService(QString::fromLatin1(ServiceName),
                                         QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        m_registered = true;
        return true;
    }
    bus.unregisterObject(path);
    return false;
}

SingleInstance::Handing SingleInstance::hand(Command command)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(ServiceName),
                                                       QString::fromLatin1(ObjectPath),
                                                       QString::fromLatin1(ServiceName),
                                                       QString::fromLatin1(methodName(command)));
    // Never start the program through bus activation: this start is the program.
    call.setAutoStartService(false);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        call, QDBus::Block, command == Command::Capture ? CaptureTimeoutMs : CallTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage) {
        return Handing::Taken;
    }
    if (reply.errorName() == QLatin1String(RefusedError)) {
        m_refusal = reply.errorMessage();
        return Handing::Refused;
    }
    // Only an owner that is gone is worth a second claim; one that did not answer may still
    // carry the command out, which must not happen twice.
    const QString error = reply.errorName();
    const bool gone = error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
                      error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
    return gone ? Handing::Gone : Handing::NoAnswer;
}

void SingleInstance::setHandler(std::function<void(Command, Reply)> handler)
{
    m_handler = std::move(handler);
    std::vector<std::pair<Command, Reply>> pending;
    pending.swap(m_pending);
    for (auto& [command, reply] : pending) {
        m_handler(command, std::move(reply));
    }
}

void SingleInstance::received(Command command, Reply reply)
{
    // The command runs from the event loop afterwards, so a message box it opens never holds
    // the bus call up.
    QMetaObject::invokeMethod(
        this,
        [this, command, reply = std::move(reply)] {
            if (m_handler) {
                m_handler(command, reply);
            } else {
                m_pending.emplace_back(command, reply);
            }
        },
        Qt::QueuedConnection);
}

void SingleInstance::Raise()
{
    received(Command::Raise, [](const QString&) {});
}

void SingleInstance::Toggle()
{
    received(Command::Toggle, [](const QString&) {});
}

void SingleInstance::Browse()
{
    received(Command::Browse, [](const QString&) {});
}

void SingleInstance::Capture(const QDBusMessage& message)
{
    // The caller waits for the picture: its answer is sent when the handler replies.
    message.setDelayedReply(true);
    received(Command::Capture, [message](const QString& failure) {
        QDBusConnection::sessionBus().send(
            failure.isEmpty() ? message.createReply()
                              : message.createErrorReply(QLatin1String(RefusedError), failure));
    });
}

} // namespace platform
