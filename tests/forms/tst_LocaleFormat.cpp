// The regional formats the program takes from Qt's locale: separators, the short date and the
// long time, shown through the pattern formatter as the message line and the watermark do.
#include "engine/DateTime.h"
#include "engine/DateTimeFormat.h"
#include "platform/qt/LocaleFormat.h"

#include <QLocale>
#include <QTest>

class TestLocaleFormat : public QObject
{
    Q_OBJECT

private slots:
    void followsTheLocale_data();
    void followsTheLocale();
};

void TestLocaleFormat::followsTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("emptyPattern");
    QTest::addColumn<QString>("longTime");
    QTest::addColumn<QString>("userPattern");

    // An evening time, so that a 12-hour clock would show.
    QTest::newRow("zh_CN") << "zh_CN"
                           << "2015/12/21 21:05:04"
                           << "21:05:04"
                           << "2015/12/21 21:05";
    QTest::newRow("de_DE") << "de_DE"
                           << "21.12.15 21:05:04"
                           << "21:05:04"
                           << "2015.12.21 21:05";
    QTest::newRow("en_US") << "en_US"
                           << "12/21/15 21:05:04"
                           << "21:05:04"
                           << "2015/12/21 21:05";
    QTest::newRow("fi_FI") << "fi_FI"
                           << "21.12.2015 21.05.04"
                           << "21.05.04"
                           << "2015.12.21 21.05";
    // Right-to-left marks around the date separator are not the separator.
    QTest::newRow("ar_EG") << "ar_EG"
                           << "21\u200F/12\u200F/2015 21:05:04"
                           << "21:05:04"
                           << "2015/12/21 21:05";
    // The C locale keeps the built-in formats.
    QTest::newRow("C") << "C"
                       << "2015/12/21 21:05:04"
                       << "21:05:04"
                       << "2015/12/21 21:05";
}

void TestLocaleFormat::followsTheLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, emptyPattern);
    QFETCH(QString, longTime);
    QFETCH(QString, userPattern);

    const engine::FormatSettings settings = platform::localeFormatSettings(QLocale(locale));
    const engine::DateTime evening = engine::encodeDateTime({ 2015, 12, 21, 21, 5, 4, 0 });
    auto format = [&](const std::string& pattern) {
        return QString::fromStdString(engine::formatDateTime(pattern, evening, settings));
    };
    QCOMPARE(format(""), emptyPattern);
    QCOMPARE(format(settings.longTimeFormat), longTime);
    QCOMPARE(format("yyyy/MM/dd HH:mm"), userPattern);
}

QTEST_MAIN(TestLocaleFormat)
#include "tst_LocaleFormat.moc"
