#pragma once

#include "app/FormCommands.h"

#include <QIcon>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>

#include <memory>
#include <optional>

class QMenu;

namespace forms {

// The program's icon in the desktop's notification area. The picture tells whether the
// schedule runs, the tip shows the countdown, and the menu offers the window's everyday
// commands, each running the same handler of the window logic as its button or hotkey; a
// click on the icon shows or hides the window as Ctrl+F3 does. On a desktop without a
// notification area nothing shows; Qt docks the icon when one starts later.
class TrayIcon final : public QObject
{
    Q_OBJECT

public:
    explicit TrayIcon(app::MainLogic& logic, QObject* parent = nullptr);
    ~TrayIcon() override;

    QSystemTrayIcon& icon() { return m_icon; }
    QMenu& menu() { return *m_menu; }

    // Brings picture and tip up to date with the schedule. Runs every second and after each
    // menu command, so a change made with a button or hotkey shows within a second.
    void refresh();

    // The running icon carries an amber badge while captures are skipped for want of space.
    static QIcon stateIcon(bool running, bool warning = false);

private:
    void activated(QSystemTrayIcon::ActivationReason reason);
    void run(app::LogicHandler handler);

    app::MainLogic& m_logic;
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon m_icon;
    QTimer m_poll;
    // The picture shown: running, and with the warning badge.
    std::optional<std::pair<bool, bool>> m_shownState;
};

} // namespace forms
