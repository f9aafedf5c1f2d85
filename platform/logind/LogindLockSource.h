#pragma once

#include "platform/ActivitySources.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace platform {

// Whether systemd-logind calls this user's session locked (its LockedHint, which GNOME, KDE and
// the lockers that speak to logind set, on X11 and Wayland alike). Every call to logind is
// asynchronous: locked() answers from what logind last said, through its PropertiesChanged
// signal, so it never waits on the bus. Needs the thread's event loop.
class LogindLockSource
    : public QObject
    , public LockSource
{
    Q_OBJECT
public:
    // `bus` is the system bus but for tests.
    explicit LogindLockSource(QDBusConnection bus = QDBusConnection::systemBus());

    // False without a system bus, or once logind has said it knows no session of ours.
    bool available() const override { return m_available; }
    bool locked() override { return m_locked; }

private slots:
    void onPropertiesChanged(const QString& interface,
                             const QVariantMap& changed,
                             const QStringList& invalidated);

private:
    void askLockedHint();

    QDBusConnection m_bus;
    QString m_session;
    bool m_available = false;
    bool m_locked = false;
    // Counts the values PropertiesChanged brought.
    unsigned m_changes = 0;
};

} // namespace platform
