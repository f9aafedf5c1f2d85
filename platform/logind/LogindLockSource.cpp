/*
 * Tracks logind's LockedHint for this session through asynchronous D-Bus calls. The constructor
 * asks the manager for the session path; the reply subscribes to that session's PropertiesChanged
 * and reads LockedHint once. Signals then set m_locked directly, and m_changes counts them so that
 * a late answer to Get is dropped when a signal has already brought a newer value. Until the first
 * answer m_locked stays false.
 */
#include "LogindLockSource.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace platform {

namespace {

const QString service = QStringLiteral("org.freedesktop.login1");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString lockedHint = QStringLiteral("LockedHint");

} // namespace

LogindLockSource::LogindLockSource(QDBusConnection bus)
    : m_bus(std::move(bus))
{
    // Without a bus the source stays unavailable and asks nothing.
    if (!m_bus.isConnected()) {
        return;
    }
    m_available = true;
    // "auto": the caller's session, or, for a program started outside it (by the user's
    // service manager, as desktops now start programs), the user's graphical session.
    QDBusMessage call =
        QDBusMessage::createMethodCall(service,
                                       QStringLiteral("/org/freedesktop/login1"),
                                       QStringLiteral("org.freedesktop.login1.Manager"),
                                       QStringLiteral("GetSession"));
    call << QStringLiteral("auto");
    // The watcher is parented to this source, so it goes with it if no answer ever comes;
    // deleteLater frees it once handled.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isError()) {
            // No session for this caller: the source reports itself unavailable and locked stays
            // false.
            m_available = false;
            return;
        }
        m_session = reply.value().path();
        // Subscribing before the Get is sent means no change after it can be missed.
        m_bus.connect(service,
                      m_session,
                      QStringLiteral("org.freedesktop.DBus.Properties"),
                      QStringLiteral("PropertiesChanged"),
                      this,
                      SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
        askLockedHint();
    });
}

void LogindLockSource::askLockedHint()
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(service,
                                       m_session,
                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                       QStringLiteral("Get"));
    call << sessionInterface << lockedHint;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    // A change signalled meanwhile is newer than this answer, which may still be handled
    // after it.
    connect(watcher,
            &QDBusPendingCallWatcher::finished,
            this,
            [this, changes = m_changes](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<QDBusVariant> reply = *w;
                // changes is the count when Get was sent; e.g. sent at 3, a signal moves m_changes
                // to 4, and this older answer is dropped.
                if (!reply.isError() && changes == m_changes) {
                    m_locked = reply.value().variant().toBool();
                }
            });
}

void LogindLockSource::onPropertiesChanged(const QString& interface,
                                           const QVariantMap& changed,
                                           const QStringList& invalidated)
{
    // Only the Session interface carries LockedHint.
    if (interface != sessionInterface) {
        return;
    }
    // A new value is taken at once and counted; an invalidated one brings no value, so it is
    // fetched again.
    if (const auto value = changed.constFind(lockedHint); value != changed.constEnd()) {
        m_locked = value->toBool();
        ++m_changes;
    } else if (invalidated.contains(lockedHint)) {
        askLockedHint();
    }
}

} // namespace platform
