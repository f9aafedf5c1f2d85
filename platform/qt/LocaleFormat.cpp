#include "LocaleFormat.h"

#include "engine/LocaleFormats.h"

#include <QLocale>

namespace platform {
namespace {

// The first character of a Qt date or time format that is neither a letter nor a blank, outside
// quoted text. Invisible marks (the right-to-left marks around Arabic separators) are skipped.
// The time separator comes from the short time: some locales spell the long one out in words
// (Thai's "H นาฬิกา mm นาที ss วินาที").
std::string firstSeparator(const QString& format, const std::string& fallback)
{
    bool quoted = false;
    for (const QChar ch : format) {
        if (ch == QLatin1Char('\'')) {
            quoted = !quoted;
            continue;
        }
        if (!quoted && !ch.isLetterOrNumber() && !ch.isMark() && !ch.isSpace() &&
            ch.category() != QChar::Other_Format) {
            return QString(ch).toStdString();
        }
    }
    return fallback;
}

void setPattern(std::string& target, const QString& format)
{
    std::string pattern = engine::patternFromLocaleFormat(format.toStdString());
    if (!pattern.empty()) {
        target = std::move(pattern);
    }
}

} // namespace

engine::FormatSettings localeFormatSettings()
{
    return localeFormatSettings(QLocale::system());
}

engine::FormatSettings localeFormatSettings(const QLocale& locale)
{
    engine::FormatSettings settings;
    if (locale.language() == QLocale::C) {
        return settings;
    }
    const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    const QString longTime = locale.timeFormat(QLocale::LongFormat);
    settings.dateSeparator = firstSeparator(shortDate, settings.dateSeparator);
    settings.timeSeparator =
        firstSeparator(locale.timeFormat(QLocale::ShortFormat), settings.timeSeparator);
    setPattern(settings.shortDateFormat, shortDate);
    setPattern(settings.longTimeFormat, longTime);
    return settings;
}

} // namespace platform
