#include "QtDesktopOpener.h"

#include <QDesktopServices>
#include <QUrl>

namespace platform {

void QtDesktopOpener::openFolder(const std::string& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

} // namespace platform
