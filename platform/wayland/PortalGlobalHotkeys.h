#pragma once

#include "platform/GlobalHotkeys.h"

#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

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
// The portal's signals arrive through Qt's event loop: there is no descriptor to watch.
class PortalGlobalHotkeys final
    : public QObject
    , public GlobalHotkeys
{
    Q_OBJECT

public:
    PortalGlobalHotkeys();
    ~PortalGlobalHotkeys() override;

    int addAtom(std::string_view name) override;
    Result registerHotkey(int id, int functionKey) override;
    void unregisterHotkey(int id) override;
    void unregisterAll() override;
    int eventDescriptor() const override { return -1; }
    void dispatchPending() override {}

    // The portal's name for an id's shortcut on Ctrl+Fn, and the words the desktop shows for
    // it. The key is part of the name: a desktop keeps the trigger it once gave a name (KDE
    // does, whatever trigger is asked for later), so a new key needs a new name.
    static QString shortcutId(const std::string& atomName, int functionKey);
    static QString shortcutDescription(const std::string& atomName);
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
    bool offered();
    // Replaces the session by one holding `keys` (id → function key); nothing when the portal
    // refused or did not answer, else the trigger_description the portal gave each shortcut
    // id (empty when it did not list the shortcuts).
    std::optional<std::map<QString, QString>> bind(const std::map<int, int>& keys);
    void closeSession();
    // Calls a GlobalShortcuts method through the portal's request pattern and waits for its
    // answer; the results, or nothing when it failed or took too long.
    std::optional<QVariantMap> request(const QString& method,
                                       const QVariantList& arguments,
                                       const QVariantMap& options);

    std::vector<std::string> m_atoms; // id - FirstAtom → name
    std::map<int, int> m_keys;        // id → function key, as bound now
    std::set<QString> m_known;        // shortcut ids bound at least once
    std::optional<bool> m_offered;
    QString m_session;
};

} // namespace platform
