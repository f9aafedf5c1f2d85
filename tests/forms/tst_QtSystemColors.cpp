// System colours follow the application palette, as 0x00BBGGRR.
#include "platform/qt/QtSystemColors.h"

#include <QApplication>
#include <QPalette>
#include <QTest>

// Sets a palette in which each colour is distinct, then checks that each system colour index reads
// the right group and role, packed as 0x00BBGGRR.
class TestQtSystemColors : public QObject
{
    Q_OBJECT

private slots:
    void indexesTakeTheirPaletteRole();
};

void TestQtSystemColors::indexesTakeTheirPaletteRole()
{
    // Every role of every group a colour of its own, so that a wrong row shows.
    QPalette palette;
    // n counts from 1 across three groups × NColorRoles roles, so no two cells share a colour; the
    // first is (0x11, 0x81, 0xEF).
    int n = 1;
    for (const QPalette::ColorGroup group :
         { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            palette.setColor(group,
                             static_cast<QPalette::ColorRole>(role),
                             QColor(0x10 + n, 0x80 + n, 0xF0 - n));
            ++n;
        }
    }
    // A known colour, so the check below can use a literal: red 0x12, green 0x34, blue 0x56.
    palette.setColor(QPalette::Active, QPalette::WindowText, QColor(0x12, 0x34, 0x56));
    QApplication::setPalette(palette);

    auto bgr = [&](QPalette::ColorGroup group, QPalette::ColorRole role) {
        const QColor c = palette.color(group, role);
        // Blue goes in the high byte and red in the low byte, so (0x12, 0x34, 0x56) packs to
        // 0x563412.
        return static_cast<engine::Color>(c.blue() << 16 | c.green() << 8 | c.red());
    };
    // The last three rows are indexes outside the table, which are expected to give the active
    // WindowText colour.
    const struct
    {
        int index;
        QPalette::ColorGroup group;
        QPalette::ColorRole role;
    } cases[] = {
        { 5, QPalette::Active, QPalette::Base },               // Window
        { 8, QPalette::Active, QPalette::WindowText },         // WindowText
        { 15, QPalette::Active, QPalette::Button },            // BtnFace
        { 17, QPalette::Disabled, QPalette::Text },            // GrayText
        { 19, QPalette::Inactive, QPalette::HighlightedText }, // InactiveCaptionText
        { 24, QPalette::Active, QPalette::ToolTipBase },       // InfoBk
        { 26, QPalette::Active, QPalette::Link },              // HotLight
        { 30, QPalette::Active, QPalette::Button },            // MenuBar
        // indexes that name no display element
        { 25, QPalette::Active, QPalette::WindowText },
        { 31, QPalette::Active, QPalette::WindowText },
        { -1, QPalette::Active, QPalette::WindowText },
    };
    platform::QtSystemColors colors;
    QCOMPARE(colors.color(8), engine::Color{ 0x563412 });
    // The failure message names the index that failed.
    for (const auto& c : cases)
        QVERIFY2(colors.color(c.index) == bgr(c.group, c.role),
                 qPrintable(QString::number(c.index)));
}

QTEST_MAIN(TestQtSystemColors)
#include "tst_QtSystemColors.moc"
