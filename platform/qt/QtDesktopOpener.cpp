/*
 * Opens files and folders through QDesktopServices as file URLs, and shows a file in its folder
 * through the FileManager1 D-Bus service when one is running or can be started, falling back on
 * opening the folder that holds it.
 */
#include "QtDesktopOpener.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

namespace platform {

void QtDesktopOpener::openFolder(const std::string& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

void QtDesktopOpener::openFile(const std::string& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

void QtDesktopOpener::showInFolder(const std::string& path)
{
    const QString file = QString::fromStdString(path);
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.interface() != nullptr) {
        // Activatable file managers (Nautilus, Dolphin) are started by the bus when asked.
        const QStringList activatable = bus.interface()->activatableServiceNames();
        // value() waits for the bus's answer.
        if (bus.interface()->isServiceRegistered(service).value() ||
            activatable.contains(service)) {
            QDBusMessage call =
                QDBusMessage::createMethodCall(service,
                                               QStringLiteral("/org/freedesktop/FileManager1"),
                                               service,
                                               QStringLiteral("ShowItems"));
            // ShowItems takes a list of URIs and a startup id, left empty here.
            call << QStringList{ QUrl::fromLocalFile(file).toString() } << QString();
            // send only reports whether the message was queued; the file manager's answer is not
            // awaited.
            if (bus.send(call)) {
                return;
            }
        }
    }
    // absolutePath is the folder holding the file, e.g. /home/u/a.png gives /home/u.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath()));
}

} // namespace platform
