/*
 * Tracks whether the user is idle through GNOME Mutter's idle monitor over D-Bus. watch() asks for
 * an idle watch with a threshold; when it fires, m_idle turns true and a one-shot active watch is
 * added, whose firing turns it false again. Watch ids come back asynchronously, so a slot holds
 * pendingWatch until its reply lands. A generation counter lets replies to superseded requests
 * remove the watches they created. Signals for ids not yet known are kept and replayed once the id
 * arrives.
 */
#include "GnomeIdleMonitor.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <algorithm>

namespace platform {

namespace {

const QString service = QStringLiteral("org.gnome.Mutter.IdleMonitor");
const QString path = QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core");
const QString interfaceName = QStringLiteral("org.gnome.Mutter.IdleMonitor");
// Where a watch id is kept while the monitor has not answered yet.
constexpr uint pendingWatch = ~0U;

} // namespace

// Returns null unless the bus is connected and the idle monitor service is registered; the service
// check is made synchronously, so a monitor is created only where the service can answer.
std::unique_ptr<GnomeIdleMonitor> GnomeIdleMonitor::create(QDBusConnection bus)
{
    if (!bus.isConnected() || bus.interface() == nullptr ||
        !bus.interface()->isServiceRegistered(service).value()) {
        return nullptr;
    }
    return std::unique_ptr<GnomeIdleMonitor>(new GnomeIdleMonitor(std::move(bus)));
}

GnomeIdleMonitor::GnomeIdleMonitor(QDBusConnection bus)
    : m_bus(std::move(bus))
{
    // Subscribes to WatchFired on the monitor's object path; the firing of any watch arrives at
    // onWatchFired with its id.
    m_bus.connect(
        service, path, interfaceName, QStringLiteral("WatchFired"), this, SLOT(onWatchFired(uint)));
}

void GnomeIdleMonitor::call(const QString& method, const QVariantList& arguments, uint* answer)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interfaceName, method);
    message.setArguments(arguments);
    // With no slot for an answer, the call is sent and its reply ignored, as for RemoveWatch.
    if (answer == nullptr) {
        m_bus.asyncCall(message);
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
    // The answer lands where the watch id is kept, unless watch() was called again meanwhile:
    // then the watch is of a threshold no longer wanted.
    connect(watcher,
            &QDBusPendingCallWatcher::finished,
            this,
            [this, answer, generation = m_generation](QDBusPendingCallWatcher* w) {
                // The watcher is freed later because it is still emitting finished.
                w->deleteLater();
                const QDBusPendingReply<uint> reply = *w;
                if (reply.isError()) {
                    return;
                }
                // The answer is stored only while the slot is still pendingWatch and the
                // generation is unchanged; forget() or a newer watch() changes one or the other.
                if (generation == m_generation && *answer == pendingWatch) {
                    *answer = reply.value();
                    // A watch that fires at once may be heard of before its id.
                    const auto early = std::find(m_firedEarly.begin(), m_firedEarly.end(), *answer);
                    if (early != m_firedEarly.end()) {
                        m_firedEarly.erase(early);
                        onWatchFired(*answer);
                    }
                } else {
                    // Dropped before it was made.
                    call(QStringLiteral("RemoveWatch"), { reply.value() }, nullptr);
                }
            });
}

// 0 means no watch and pendingWatch means one not yet answered, so neither has an id to remove; a
// pending watch is removed when its answer arrives under a newer generation.
void GnomeIdleMonitor::forget(uint& watch)
{
    if (watch != 0 && watch != pendingWatch) {
        call(QStringLiteral("RemoveWatch"), { watch }, nullptr);
    }
    watch = 0;
}

void GnomeIdleMonitor::watch(std::chrono::milliseconds threshold)
{
    // Old watches are dropped first and the generation rises, so replies still on their way for
    // them are treated as dropped and removed.
    forget(m_idleWatch);
    forget(m_activeWatch);
    m_idle = false;
    m_firedEarly.clear();
    ++m_generation;
    // A threshold of zero or less only stops watching.
    if (threshold.count() <= 0) {
        return;
    }
    // The slot is marked pending before the call, so onWatchFired knows to keep ids it cannot
    // match yet.
    m_idleWatch = pendingWatch;
    call(QStringLiteral("AddIdleWatch"),
         { QVariant::fromValue(static_cast<qulonglong>(threshold.count())) },
         &m_idleWatch);
}

void GnomeIdleMonitor::onWatchFired(uint id)
{
    // 0 is never taken as a real id here; it marks an empty slot.
    if (id == 0) {
        return;
    }
    if (id != m_idleWatch && id != m_activeWatch) {
        // Unmatched ids are kept only while some id is still awaited; otherwise they are ignored.
        if (m_idleWatch == pendingWatch || m_activeWatch == pendingWatch) {
            m_firedEarly.push_back(id);
        }
        return;
    }
    if (id == m_idleWatch) {
        m_idle = true;
        // Fires once, at the next input.
        m_activeWatch = pendingWatch;
        call(QStringLiteral("AddUserActiveWatch"), {}, &m_activeWatch);
    } else if (id == m_activeWatch) {
        m_idle = false;
        // The active watch's slot is simply cleared, while the idle watch id stays in its slot.
        m_activeWatch = 0;
    }
}

} // namespace platform
