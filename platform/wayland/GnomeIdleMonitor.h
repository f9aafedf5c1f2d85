#pragma once

#include "platform/ActivitySources.h"

#include <QDBusConnection>
#include <QObject>

#include <memory>
#include <vector>

namespace platform {

// Idle from GNOME Shell's idle monitor on the session bus (org.gnome.Mutter.IdleMonitor), for a
// GNOME Wayland session, whose compositor offers no idle protocol to programs. An idle watch
// says when the user has been away for the watched time, then a user-active watch says when
// they are back; idle() answers from the last of these signals and never waits on the bus.
// Needs the thread's event loop.
class GnomeIdleMonitor
    : public QObject
    , public IdleSource
{
    Q_OBJECT
public:
    // Null when no idle monitor is on the bus.
    static std::unique_ptr<GnomeIdleMonitor> create(QDBusConnection bus);

    bool available() const override { return true; }
    void watch(std::chrono::milliseconds threshold) override;
    bool idle() override { return m_idle; }

private slots:
    void onWatchFired(uint id);

private:
    explicit GnomeIdleMonitor(QDBusConnection bus);
    // Calls a method of the monitor; `answer` gets the watch id it returns.
    void call(const QString& method, const QVariantList& arguments, uint* answer);
    void forget(uint& watch);

    QDBusConnection m_bus;
    // Counts the calls of watch(), to drop the answers meant for an earlier one.
    unsigned m_generation = 0;
    // Watch ids; zero: none.
    uint m_idleWatch = 0;
    uint m_activeWatch = 0;
    bool m_idle = false;
    // Watches that fired while their id was not known yet (the signal may overtake the answer
    // that gives the id).
    std::vector<uint> m_firedEarly;
};

} // namespace platform
