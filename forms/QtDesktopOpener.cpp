#include "QtDesktopOpener.h"

#include <QDesktopServices>
#include <QUrl>

namespace forms {

void QtDesktopOpener::openFolder(const std::string& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

} // namespace forms
