#include "PortalGlobalHotkeys.h"

#include "PortalRequest.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QEventLoop>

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

PortalGlobalHotkeys::PortalGlobalHotkeys()
{
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<PortalShortcutList>();
}

PortalGlobalHotkeys::~PortalGlobalHotkeys()
{
    closeSession();
}

QString PortalGlobalHotkeys::shortcutId(const std::string& atomName, int functionKey)
{
    QString base = QString::fromStdString(atomName);
    if (atomName == "HotKeyShow") {
        base = QStringLiteral("toggle-window");
    } else if (atomName == "HotKeyCapture") {
        base = QStringLiteral("capture-screen");
    }
    return base + QStringLiteral("-ctrl-f") + QString::number(functionKey);
}

QString PortalGlobalHotkeys::shortcutDescription(const std::string& atomName)
{
    if (atomName == "HotKeyShow") {
        return QStringLiteral("显示/隐藏主界面");
    }
    if (atomName == "HotKeyCapture") {
        return QStringLiteral("截取当前屏幕");
    }
    return QString::fromStdString(atomName);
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

int PortalGlobalHotkeys::addAtom(std::string_view name)
{
    for (std::size_t i = 0; i < m_atoms.size(); ++i) {
        if (m_atoms[i] == name) {
            return FirstAtom + static_cast<int>(i);
        }
    }
    m_atoms.emplace_back(name);
    return FirstAtom + static_cast<int>(m_atoms.size() - 1);
}

GlobalHotkeys::Result PortalGlobalHotkeys::registerHotkey(int id, int functionKey)
{
    if (id < FirstAtom || id - FirstAtom >= static_cast<int>(m_atoms.size()) || functionKey < 1 ||
        functionKey > 12) {
        return Result::Failed;
    }
    if (!offered()) {
        return Result::Unsupported;
    }
    for (const auto& [otherId, key] : m_keys) {
        if (otherId != id && key == functionKey) {
            return Result::Taken;
        }
    }
    std::map<int, int> wanted = m_keys;
    wanted[id] = functionKey;
    Result result = Result::Failed;
    const QString name = shortcutId(m_atoms[static_cast<std::size_t>(id - FirstAtom)], functionKey);
    std::optional<std::map<QString, QString>> triggers = bind(wanted);
    // KDE 5.27 answers the first binding of a shortcut it does not know with the key asked
    // for, even when one of its own actions keeps that key; a second session reads back what
    // it really bound.
    if (triggers && m_known.insert(name).second) {
        triggers = bind(wanted);
    }
    if (triggers) {
        const auto given = triggers->find(name);
        if (given == triggers->end() || describesTrigger(given->second, functionKey)) {
            m_keys = std::move(wanted);
            return Result::Registered;
        }
        result = Result::Taken;
    }
    // The id keeps what it had.
    if (m_keys.empty()) {
        closeSession();
    } else {
        bind(m_keys);
    }
    return result;
}

void PortalGlobalHotkeys::unregisterHotkey(int id)
{
    if (m_keys.erase(id) == 0) {
        return;
    }
    if (m_keys.empty()) {
        closeSession();
    } else {
        bind(m_keys);
    }
}

void PortalGlobalHotkeys::unregisterAll()
{
    m_keys.clear();
    closeSession();
}

bool PortalGlobalHotkeys::offered()
{
    if (!m_offered) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bool offered = false;
        if (bus.isConnected()) {
            QDBusMessage get =
                QDBusMessage::createMethodCall(Desktop,
                                               DesktopPath,
                                               QStringLiteral("org.freedesktop.DBus.Properties"),
                                               QStringLiteral("Get"));
            get << Shortcuts << QStringLiteral("version");
            offered =
                bus.call(get, QDBus::Block, CallTimeoutMs).type() == QDBusMessage::ReplyMessage;
        }
        if (offered) {
            bus.connect(Desktop,
                        DesktopPath,
                        Shortcuts,
                        QStringLiteral("Activated"),
                        this,
                        SLOT(activated(QDBusMessage)));
            bus.connect(Desktop,
                        DesktopPath,
                        Shortcuts,
                        QStringLiteral("ShortcutsChanged"),
                        this,
                        SLOT(shortcutsChanged(QDBusMessage)));
        }
        m_offered = offered;
    }
    return *m_offered;
}

std::optional<std::map<QString, QString>> PortalGlobalHotkeys::bind(const std::map<int, int>& keys)
{
    closeSession();
    PortalShortcutList shortcuts;
    for (const auto& [id, key] : keys) {
        const std::string& name = m_atoms[static_cast<std::size_t>(id - FirstAtom)];
        shortcuts.append({ shortcutId(name, key),
                           { { QStringLiteral("description"), shortcutDescription(name) },
                             { QStringLiteral("preferred_trigger"), trigger(key) } } });
    }

    const std::optional<QVariantMap> created =
        request(QStringLiteral("CreateSession"),
                {},
                { { QStringLiteral("session_handle_token"), SessionToken },
                  { QStringLiteral("shortcuts"), QVariant::fromValue(shortcuts) } });
    if (!created) {
        return std::nullopt;
    }
    // The handle comes as an object path, or as a string from older portals.
    const QVariant handle = created->value(QStringLiteral("session_handle"));
    m_session = handle.canConvert<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path()
                                                     : handle.toString();
    if (m_session.isEmpty()) {
        return std::nullopt;
    }

    const std::optional<QVariantMap> bound =
        request(QStringLiteral("BindShortcuts"),
                { QVariant::fromValue(QDBusObjectPath(m_session)),
                  QVariant::fromValue(shortcuts),
                  QString() },
                {});
    if (!bound) {
        closeSession();
        return std::nullopt;
    }
    return triggersOf(bound->value(QStringLiteral("shortcuts")));
}

void PortalGlobalHotkeys::closeSession()
{
    if (m_session.isEmpty()) {
        return;
    }
    const QDBusMessage close =
        QDBusMessage::createMethodCall(Desktop, m_session, Session, QStringLiteral("Close"));
    QDBusConnection::sessionBus().call(close, QDBus::Block, CallTimeoutMs);
    m_session.clear();
}

std::optional<QVariantMap> PortalGlobalHotkeys::request(const QString& method,
                                                        const QVariantList& arguments,
                                                        const QVariantMap& options)
{
    std::optional<PortalResponse> answer;
    PortalRequest::send(QDBusConnection::sessionBus(),
                        Shortcuts,
                        method,
                        arguments,
                        options,
                        std::chrono::milliseconds(ResponseTimeoutMs),
                        this,
                        [&answer](const PortalResponse& response) { answer = response; });
    // Input waits until the portal answered; timers and bus messages go on. The request ends
    // by itself at the latest when its time is up.
    while (!answer) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                        QEventLoop::WaitForMoreEvents);
    }
    if (!answer->ok()) {
        return std::nullopt;
    }
    return answer->results;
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
        if (shortcutId(m_atoms[static_cast<std::size_t>(id - FirstAtom)], key) == shortcut) {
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
        const auto given =
            triggers.find(shortcutId(m_atoms[static_cast<std::size_t>(id - FirstAtom)], key));
        if (given != triggers.end() && !describesTrigger(given->second, key)) {
            onLost(key);
        }
    }
}

} // namespace platform
