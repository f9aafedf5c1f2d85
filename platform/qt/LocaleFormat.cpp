#include "LocaleFormat.h"

#include <QLocale>

namespace platform {
namespace {

// The first character of a Qt date or time format that is neither a letter nor a blank.
std::string firstSeparator(const QString& format, const std::string& fallback)
{
    for (const QChar ch : format) {
        if (!ch.isLetter() && !ch.isSpace() && ch != QLatin1Char('\'')) {
            return QString(ch).toStdString();
        }
    }
    return fallback;
}

} // namespace

engine::FormatSettings localeFormatSettings()
{
    engine::FormatSettings settings;
    const QLocale locale = QLocale::system();
    if (locale.language() == QLocale::C) {
        return settings;
    }
    settings.dateSeparator =
        firstSeparator(locale.dateFormat(QLocale::ShortFormat), settings.dateSeparator);
    settings.timeSeparator =
        firstSeparator(locale.timeFormat(QLocale::ShortFormat), settings.timeSeparator);
    settings.shortDateFormat = "yyyy/M/d";
    settings.longTimeFormat = "HH:mm:ss";
    return settings;
}

} // namespace platform
