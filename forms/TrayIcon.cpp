#include "TrayIcon.h"

#include "app/MainFormLayout.h"
#include "app/MainLogic.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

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
        // An amber disc with an exclamation mark in the lower right corner.
        QImage picture = QImage(file).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal badge = size * 0.56;
        const QRectF disc(size - badge, size - badge, badge, badge);
        painter.setPen(QPen(QColor(0x40, 0x28, 0x00), std::max(1.0, size / 24.0)));
        painter.setBrush(QColor(0xFF, 0xB0, 0x00));
        painter.drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x40, 0x28, 0x00));
        const qreal bar = badge * 0.16;
        const QPointF centre = disc.center();
        painter.drawRect(QRectF(centre.x() - bar / 2, disc.top() + badge * 0.2, bar, badge * 0.38));
        painter.drawEllipse(QPointF(centre.x(), disc.top() + badge * 0.74), bar * 0.6, bar * 0.6);
        painter.end();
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
        app::trayToolTip(running, schedule.countdownText(), running ? warning : std::string()));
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
