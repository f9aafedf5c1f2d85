#pragma once

#include "platform/GlobalHotkeys.h"
#include "platform/PortalParent.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace platform {

// Ctrl+Fn through the desktop's GlobalShortcuts portal (org.freedesktop.portal.GlobalShortcuts),
// for Wayland desktops, where no program may grab keys itself. Each registered id becomes one
// named shortcut of a portal session with its key as the preferred trigger; every change makes
// a new session with the whole set, passed both to CreateSession (the only place some portals
// read it) and to BindShortcuts. A desktop without the portal answers Result::Unsupported. The
// desktop may bind a shortcut without the key asked for (KDE does when one of its own actions
// holds it): the trigger it reports then differs, and the key counts as taken.
// Nothing here waits for the portal: a change is a chain of calls whose answers come through
// the event loop of the thread that made this object, one change after the other, and each
// registration's answer is given once its change is done. The portal's signals arrive the
// same way: there is no descriptor to watch.
class PortalGlobalHotkeys final
    : public QObject
    , public GlobalHotkeys
{
    Q_OBJECT

public:
    // `parent` names the window a desktop's dialog about the binding is put above.
    explicit PortalGlobalHotkeys(QDBusConnection bus = QDBusConnection::sessionBus(),
                                 PortalParentSource parent = {});
    ~PortalGlobalHotkeys() override;

    int addAtom(const HotkeyName& name) override;
    void registerHotkey(int id, int functionKey, Answer answer) override;
    void unregisterHotkey(int id) override;
    void unregisterAll() override;
    int eventDescriptor() const override { return -1; }
    void dispatchPending() override {}

    // A change is being made or waits for its turn.
    bool busy() const { return m_changing || !m_changes.empty(); }

    // The portal's name for a shortcut on Ctrl+Fn. The key is part of the name: a desktop
    // keeps the trigger it once gave a name (KDE does, whatever trigger is asked for later),
    // so a new key needs a new name.
    static QString shortcutId(const HotkeyName& name, int functionKey);
    // A preferred trigger in the portal's own notation: "CTRL+F4".
    static QString trigger(int functionKey);
    // Whether the portal's trigger_description for a shortcut names Ctrl+Fn. The words are the
    // desktop's ("Ctrl+F4", "CTRL+F4"; several keys separated by commas); empty: no key.
    static bool describesTrigger(const QString& description, int functionKey);

private Q_SLOTS:
    // Activated(o session, s shortcut, t timestamp, a{sv} options), taken as the whole message.
    void activated(const QDBusMessage& message);
    // ShortcutsChanged(o session, a(sa{sv}) shortcuts).
    void shortcutsChanged(const QDBusMessage& message);

private:
    struct Change
    {
        enum class Kind
        {
            Register,
            Unregister,
            Release, // after unregisterAll
        };
        Kind kind = Kind::Register;
        int id = 0;
        int functionKey = 0;
        // unregisterAll calls before it was asked.
        unsigned release = 0;
        Answer answer;
    };
    // The trigger_description the portal gave each shortcut id (empty when it did not list
    // the shortcuts), or nothing when it refused or did not answer.
    using Triggers = std::optional<std::map<QString, QString>>;

    // Starts the next change unless one is being made.
    void advance();
    void finishChange();
    // Answers the change unless it was released, and goes on with the next.
    void conclude(Change& change, Result result);
    bool released(const Change& change) const { return change.release != m_release; }
    void registerChange(Change change);
    void settle(Change change, std::map<int, int> wanted, const QString& name, Triggers triggers);
    // Whether the desktop has the portal; asked once.
    void whenOffered(std::function<void(bool)> then);
    // Replaces the session by one holding `keys` (id → function key).
    void bind(const std::map<int, int>& keys, std::function<void(Triggers)> then);
    void closeSession(std::function<void()> then);
    // Calls a GlobalShortcuts method through the portal's request pattern; `then` gets the
    // results, or nothing when it failed or took too long.
    void request(const QString& method,
                 const QVariantList& arguments,
                 const QVariantMap& options,
                 std::function<void(std::optional<QVariantMap>)> then);
    // Sends a plain method call; `then` runs once it is answered, whatever the answer.
    void call(const QDBusMessage& message, std::function<void(const QDBusMessage&)> then);
    const HotkeyName& nameOf(int id) const;

    QDBusConnection m_bus;
    PortalParentSource m_parent;
    std::vector<HotkeyName> m_atoms; // id - FirstAtom → name
    std::map<int, int> m_keys;       // id → function key, as bound now
    std::set<QString> m_known;       // shortcut ids bound at least once
    std::optional<bool> m_offered;
    QString m_session;
    std::deque<Change> m_changes;
    bool m_changing = false;
    // Counts unregisterAll calls: a change begun before one only tidies up, and answers nothing.
    unsigned m_release = 0;
};

} // namespace platform
