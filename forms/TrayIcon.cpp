#include "TrayIcon.h"

#include "app/MainFormLayout.h"
#include "app/MainLogic.h"
#include "engine/WarningBadge.h"

#include <QAction>
#include <QCursor>
#include <QImage>
#include <QMenu>
#include <QPixmap>

#include <optional>

namespace forms {

namespace {

// The sizes drawn for the notification area; the desktop picks the one that fits its panel.
constexpr int IconSizes[] = { 16, 20, 24, 32, 48, 64 };

} // namespace

TrayIcon::TrayIcon(app::MainLogic& logic, QObject* parent)
    : QObject(parent)
    , m_logic(logic)
    , m_menu(std::make_unique<QMenu>())
{
    for (const app::TrayCommand& command : app::trayCommands()) {
        if (command.separatorBefore) {
            m_menu->addSeparator();
        }
        QAction* action = m_menu->addAction(QString::fromUtf8(command.text));
        // Queued, so the menu is off the screen before a picture is taken.
        connect(
            action,
            &QAction::triggered,
            this,
            [this, handler = app::trayHandler(command)] { run(handler); },
            Qt::QueuedConnection);
    }
    m_icon.setContextMenu(m_menu.get());
    connect(&m_icon, &QSystemTrayIcon::activated, this, &TrayIcon::activated);

    refresh();
    m_icon.show();
    connect(&m_poll, &QTimer::timeout, this, &TrayIcon::refresh);
    m_poll.start(1000);
}

TrayIcon::~TrayIcon() = default;

QIcon TrayIcon::stateIcon(bool running, bool warning)
{
    QIcon icon;
    const QString prefix =
        running ? QStringLiteral(":/tray/running-") : QStringLiteral(":/tray/stopped-");
    for (const int size : IconSizes) {
        const QString file = prefix + QString::number(size) + QStringLiteral(".png");
        if (!warning) {
            icon.addFile(file, QSize(size, size));
            continue;
        }
        QImage picture = QImage(file).convertToFormat(QImage::Format_ARGB32);
        engine::drawWarningBadge(
            reinterpret_cast<std::uint32_t*>(picture.bits()), picture.width(), picture.height());
        icon.addPixmap(QPixmap::fromImage(picture));
    }
    return icon;
}

void TrayIcon::refresh()
{
    const engine::CaptureSchedule& schedule = m_logic.schedule();
    const bool running = schedule.running();
    const std::string& warning = m_logic.lowSpaceWarning();
    const std::pair<bool, bool> state{ running, running && !warning.empty() };
    if (m_shownState != state) {
        m_icon.setIcon(stateIcon(state.first, state.second));
        m_shownState = state;
    }
    const QString tip = QString::fromStdString(
        app::trayToolTip(running, m_logic.countdownText(), running ? warning : std::string()));
    if (tip != m_icon.toolTip()) {
        m_icon.setToolTip(tip);
    }
}

void TrayIcon::activated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::Trigger) {
        run(&app::MainLogic::ToggleVisible);
    } else if (reason == QSystemTrayIcon::Context) {
        // A StatusNotifier host that does not draw the exported menu itself (swaybar) sends
        // ContextMenu, which Qt passes on as this and nothing more. In an XEmbed tray Qt opens
        // the menu itself around this signal: looked at once the event is over, it is open.
        QTimer::singleShot(0, this, [this] {
            if (!m_menu->isVisible()) {
                m_menu->popup(QCursor::pos());
            }
        });
    }
}

void TrayIcon::run(app::LogicHandler handler)
{
    app::forward(m_logic, handler);
    refresh();
}

} // namespace forms
