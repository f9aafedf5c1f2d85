#include "PortalGlobalHotkeys.h"

#include "PortalRequest.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QMetaObject>

namespace {

const QString Desktop = QStringLiteral("org.freedesktop.portal.Desktop");
const QString DesktopPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString Shortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString Session = QStringLiteral("org.freedesktop.portal.Session");

// Every session gets the same name. KDE files the shortcuts of a program without an app id
// under its session's name: one name keeps one set, which each new session takes over,
// instead of leaving the keys with the sessions closed before.
const QString SessionToken = QStringLiteral("dravin");

// Ids of the atoms, away from 0 so that an unset id is never taken for one.
constexpr int FirstAtom = 0xC000;
// The portal is started on first use; a desktop that shows a dialog for the binding waits for
// the user.
constexpr int CallTimeoutMs = 10000;
constexpr int ResponseTimeoutMs = 60000;

// One entry of the a(sa{sv}) the portal takes: the shortcut's id and its properties.
struct PortalShortcut
{
    QString id;
    QVariantMap properties;
};
using PortalShortcutList = QList<PortalShortcut>;

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(PortalShortcut)

namespace {

// Each shortcut's trigger_description from a list that came in a variant (still marshalled)
// or as a signal's argument.
std::map<QString, QString> triggersOf(const QVariant& value)
{
    PortalShortcutList list;
    if (value.canConvert<QDBusArgument>()) {
        value.value<QDBusArgument>() >> list;
    } else {
        list = value.value<PortalShortcutList>();
    }
    std::map<QString, QString> triggers;
    for (const PortalShortcut& shortcut : list) {
        triggers[shortcut.id] =
            shortcut.properties.value(QStringLiteral("trigger_description")).toString();
    }
    return triggers;
}

} // namespace

namespace platform {

PortalGlobalHotkeys::PortalGlobalHotkeys(QDBusConnection bus, PortalParentSource parent)
    : m_bus(std::move(bus))
    , m_parent(std::move(parent))
{
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<PortalShortcutList>();
}

PortalGlobalHotkeys::~PortalGlobalHotkeys()
{
    // The requests and calls still out are children and go with this object, their answers
    // unheard. A session still being created closes when our bus connection does.
    if (!m_session.isEmpty()) {
        m_bus.asyncCall(
            QDBusMessage::createMethodCall(Desktop, m_session, Session, QStringLiteral("Close")));
    }
}

QString PortalGlobalHotkeys::shortcutId(const HotkeyName& name, int functionKey)
{
    return QString::fromStdString(name.shortcut) + QStringLiteral("-ctrl-f") +
           QString::number(functionKey);
}

QString PortalGlobalHotkeys::trigger(int functionKey)
{
    return QStringLiteral("CTRL+F") + QString::number(functionKey);
}

bool PortalGlobalHotkeys::describesTrigger(const QString& description, int functionKey)
{
    const QString wanted = trigger(functionKey);
    for (QString key : description.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        key.remove(QLatin1Char(' '));
        if (key.compare(wanted, Qt::CaseInsensitive) == 0 ||
            key.compare(QStringLiteral("CONTROL+F") + QString::number(functionKey),
                        Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

int PortalGlobalHotkeys::addAtom(const HotkeyName& name)
{
    for (std::size_t i = 0; i < m_atoms.size(); ++i) {
        if (m_atoms[i].atom == name.atom) {
            m_atoms[i] = name;
            return FirstAtom + static_cast<int>(i);
        }
    }
    m_atoms.push_back(name);
    return FirstAtom + static_cast<int>(m_atoms.size() - 1);
}

const HotkeyName& PortalGlobalHotkeys::nameOf(int id) const
{
    return m_atoms[static_cast<std::size_t>(id - FirstAtom)];
}

void PortalGlobalHotkeys::registerHotkey(int id, int functionKey, Answer answer)
{
    m_changes.push_back({ Change::Kind::Register, id, functionKey, m_release, std::move(answer) });
    // From the event loop, so that no answer runs within this call.
    QMetaObject::invokeMethod(this, &PortalGlobalHotkeys::advance, Qt::QueuedConnection);
}

void PortalGlobalHotkeys::unregisterHotkey(int id)
{
    m_changes.push_back({ Change::Kind::Unregister, id, 0, m_release, {} });
    QMetaObject::invokeMethod(this, &PortalGlobalHotkeys::advance, Qt::QueuedConnection);
}

void PortalGlobalHotkeys::unregisterAll()
{
    ++m_release;
    m_changes.clear();
    // No key is reported from here on, whatever the session still being closed sends.
    m_keys.clear();
    m_changes.push_back({ Change::Kind::Release, 0, 0, m_release, {} });
    QMetaObject::invokeMethod(this, &PortalGlobalHotkeys::advance, Qt::QueuedConnection);
}

void PortalGlobalHotkeys::advance()
{
    if (m_changing || m_changes.empty()) {
        return;
    }
    Change change = std::move(m_changes.front());
    m_changes.pop_front();
    m_changing = true;
    switch (change.kind) {
        case Change::Kind::Register:
            registerChange(std::move(change));
            break;
        case Change::Kind::Unregister:
            if (m_keys.erase(change.id) == 0) {
                finishChange();
            } else if (m_keys.empty()) {
                closeSession([this] { finishChange(); });
            } else {
                bind(m_keys, [this](const Triggers&) { finishChange(); });
            }
            break;
        case Change::Kind::Release:
            closeSession([this] { finishChange(); });
            break;
    }
}

void PortalGlobalHotkeys::finishChange()
{
    m_changing = false;
    advance();
}

void PortalGlobalHotkeys::conclude(Change& change, Result result)
{
    // The answer may ask for the next change; it is made once this one is finished.
    const Answer answer = std::move(change.answer);
    if (!released(change) && answer) {
        answer(result);
    }
    finishChange();
}

void PortalGlobalHotkeys::registerChange(Change change)
{
    if (change.id < FirstAtom || change.id - FirstAtom >= static_cast<int>(m_atoms.size()) ||
        change.functionKey < 1 || change.functionKey > 12) {
        conclude(change, Result::Failed);
        return;
    }
    whenOffered([this, change = std::move(change)](bool offered) mutable {
        if (!offered || released(change)) {
            conclude(change, Result::Unsupported);
            return;
        }
        for (const auto& [otherId, key] : m_keys) {
            if (otherId != change.id && key == change.functionKey) {
                conclude(change, Result::Taken);
                return;
            }
        }
        std::map<int, int> wanted = m_keys;
        wanted[change.id] = change.functionKey;
        const QString name = shortcutId(nameOf(change.id), change.functionKey);
        bind(wanted, [this, change = std::move(change), wanted, name](Triggers triggers) mutable {
            // KDE 5.27 answers the first binding of a shortcut it does not know with the key
            // asked for, even when one of its own actions keeps that key; a second session
            // reads back what it really bound.
            if (triggers && !released(change) && m_known.insert(name).second) {
                bind(wanted,
                     [this, change = std::move(change), wanted, name](Triggers again) mutable {
                         settle(std::move(change), std::move(wanted), name, std::move(again));
                     });
                return;
            }
            settle(std::move(change), std::move(wanted), name, std::move(triggers));
        });
    });
}

void PortalGlobalHotkeys::settle(Change change,
                                 std::map<int, int> wanted,
                                 const QString& name,
                                 Triggers triggers)
{
    if (released(change)) {
        // The release queued behind this change closes whatever session it left.
        conclude(change, Result::Failed);
        return;
    }
    Result result = Result::Failed;
    if (triggers) {
        const auto given = triggers->find(name);
        if (given == triggers->end() || describesTrigger(given->second, change.functionKey)) {
            m_keys = std::move(wanted);
            conclude(change, Result::Registered);
            return;
        }
        result = Result::Taken;
    }
    // The id keeps what it had; the answer comes once it has it again.
    auto restored = [this, change = std::move(change), result]() mutable {
        conclude(change, result);
    };
    if (m_keys.empty()) {
        closeSession(std::move(restored));
    } else {
        bind(m_keys, [restored = std::move(restored)](const Triggers&) mutable { restored(); });
    }
}

void PortalGlobalHotkeys::whenOffered(std::function<void(bool)> then)
{
    if (m_offered) {
        then(*m_offered);
        return;
    }
    if (!m_bus.isConnected()) {
        m_offered = false;
        then(false);
        return;
    }
    QDBusMessage get =
        QDBusMessage::createMethodCall(Desktop,
                                       DesktopPath,
                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                       QStringLiteral("Get"));
    get << Shortcuts << QStringLiteral("version");
    call(get, [this, then = std::move(then)](const QDBusMessage& reply) {
        const bool offered = reply.type() == QDBusMessage::ReplyMessage;
        if (offered && !m_offered) {
            m_bus.connect(Desktop,
                          DesktopPath,
                          Shortcuts,
                          QStringLiteral("Activated"),
                          this,
                          SLOT(activated(QDBusMessage)));
            m_bus.connect(Desktop,
                          DesktopPath,
                          Shortcuts,
                          QStringLiteral("ShortcutsChanged"),
                          this,
                          SLOT(shortcutsChanged(QDBusMessage)));
        }
        m_offered = offered;
        then(offered);
    });
}

void PortalGlobalHotkeys::bind(const std::map<int, int>& keys, std::function<void(Triggers)> then)
{
    PortalShortcutList shortcuts;
    for (const auto& [id, key] : keys) {
        const HotkeyName& name = nameOf(id);
        shortcuts.append(
            { shortcutId(name, key),
              { { QStringLiteral("description"), QString::fromStdString(name.description) },
                { QStringLiteral("preferred_trigger"), trigger(key) } } });
    }
    closeSession([this, shortcuts, then = std::move(then)]() mutable {
        request(
            QStringLiteral("CreateSession"),
            {},
            { { QStringLiteral("session_handle_token"), SessionToken },
              { QStringLiteral("shortcuts"), QVariant::fromValue(shortcuts) } },
            [this, shortcuts, then = std::move(then)](std::optional<QVariantMap> created) mutable {
                if (!created) {
                    then(std::nullopt);
                    return;
                }
                // The handle comes as an object path, or as a string from older portals.
                const QVariant handle = created->value(QStringLiteral("session_handle"));
                m_session = handle.canConvert<QDBusObjectPath>()
                                ? handle.value<QDBusObjectPath>().path()
                                : handle.toString();
                if (m_session.isEmpty()) {
                    then(std::nullopt);
                    return;
                }
                // The desktop may ask the user here; the export behind the identifier is
                // kept until it answered.
                PortalParent parent = m_parent ? m_parent() : PortalParent{};
                request(QStringLiteral("BindShortcuts"),
                        { QVariant::fromValue(QDBusObjectPath(m_session)),
                          QVariant::fromValue(shortcuts),
                          QString::fromStdString(parent.id) },
                        {},
                        [this, then = std::move(then), keep = std::move(parent.keep)](
                            std::optional<QVariantMap> bound) mutable {
                            if (!bound) {
                                closeSession([then = std::move(then)] { then(std::nullopt); });
                                return;
                            }
                            then(triggersOf(bound->value(QStringLiteral("shortcuts"))));
                        });
            });
    });
}

void PortalGlobalHotkeys::closeSession(std::function<void()> then)
{
    if (m_session.isEmpty()) {
        then();
        return;
    }
    // Forgotten at once: its signals no longer count. The next session, which has the same
    // name, is asked for only once the portal has closed this one.
    const QDBusMessage close =
        QDBusMessage::createMethodCall(Desktop, m_session, Session, QStringLiteral("Close"));
    m_session.clear();
    call(close, [then = std::move(then)](const QDBusMessage&) { then(); });
}

void PortalGlobalHotkeys::call(const QDBusMessage& message,
                               std::function<void(const QDBusMessage&)> then)
{
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message, CallTimeoutMs), this);
    connect(watcher,
            &QDBusPendingCallWatcher::finished,
            this,
            [then = std::move(then)](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                then(finished->reply());
            });
}

void PortalGlobalHotkeys::request(const QString& method,
                                  const QVariantList& arguments,
                                  const QVariantMap& options,
                                  std::function<void(std::optional<QVariantMap>)> then)
{
    PortalRequest::send(m_bus,
                        Shortcuts,
                        method,
                        arguments,
                        options,
                        std::chrono::milliseconds(ResponseTimeoutMs),
                        this,
                        [then = std::move(then)](const PortalResponse& response) {
                            if (!response.ok()) {
                                then(std::nullopt);
                                return;
                            }
                            then(response.results);
                        });
}

void PortalGlobalHotkeys::activated(const QDBusMessage& message)
{
    const QVariantList arguments = message.arguments();
    if (arguments.size() < 2 || !onPressed) {
        return;
    }
    const QString session = arguments[0].value<QDBusObjectPath>().path();
    const QString shortcut = arguments[1].toString();
    if (session != m_session) {
        return;
    }
    for (const auto& [id, key] : m_keys) {
        if (shortcutId(nameOf(id), key) == shortcut) {
            onPressed(key);
            return;
        }
    }
}

void PortalGlobalHotkeys::shortcutsChanged(const QDBusMessage& message)
{
    const QVariantList arguments = message.arguments();
    if (arguments.size() < 2 || arguments[0].value<QDBusObjectPath>().path() != m_session ||
        !onLost) {
        return;
    }
    const std::map<QString, QString> triggers = triggersOf(arguments[1]);
    for (const auto& [id, key] : m_keys) {
        const auto given = triggers.find(shortcutId(nameOf(id), key));
        if (given != triggers.end() && !describesTrigger(given->second, key)) {
            onLost(key);
        }
    }
}

} // namespace platform
