// The browsing window on a display, over a generated root: a day of solid-colour pictures at
// known times, a numbered one, a corrupt one, a file that is no picture and an older day. What
// is drawn is read back from the screen and compared to the files.
#include "fakes/CannedTextIndex.h"
#include "fakes/Fakes.h"
#include "forms/Resources.h"
#include "forms/ufrmBrowse.h"
#include "platform/qt/QtDispatcher.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

namespace {

constexpr int Pictures = 30;
// The numbered picture's colour, after those of the day's 30 others.
constexpr int NumberedColour = Pictures;

QColor colourOf(int index)
{
    return QColor::fromHsv(index * 11, 220, 220);
}

class QuietOpener final : public platform::DesktopOpener
{
public:
    void openFolder(const std::string&) override {}
    void openFile(const std::string&) override {}
    void showInFolder(const std::string&) override {}
};

bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) <= 12 && std::abs(a.green() - b.green()) <= 12 &&
           std::abs(a.blue() - b.blue()) <= 12;
}

QString describe(QColor colour)
{
    return colour.name();
}

} // namespace

class TestFrmBrowse : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void daysAreListedNewestFirstWithTheirCounts();
    void movingThroughTheDayShowsThePictureOfThatTime();
    void aBadTypedTimeSaysSoAndStaysPut();
    void shiftDragOnTheTimelinePicksARange();
    void aFoundMomentIsShownWithItsWordsOutlined();

private:
    void writePicture(const QString& day, const QString& name, QColor colour);
    // The picture drawn: its caption and what the middle of the picture area shows.
    bool shows(const QString& time, std::optional<QColor> colour) const;
    QImage drawn() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    fakes::FakeClock m_clock;
    QuietOpener m_opener;
    platform::QtDispatcher m_dispatcher;
    std::unique_ptr<forms::TfrmBrowse> m_form;
    std::shared_ptr<fakes::CannedTextIndex::Shared> m_index =
        std::make_shared<fakes::CannedTextIndex::Shared>();
};

void TestFrmBrowse::writePicture(const QString& day, const QString& name, QColor colour)
{
    QDir(m_dir->path()).mkpath(day);
    QImage image(320, 180, QImage::Format_RGB32);
    image.fill(colour);
    QVERIFY(image.save(m_dir->path() + '/' + day + '/' + name, "JPG", 95));
}

void TestFrmBrowse::init()
{
    forms::initResources();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    const QString day = QStringLiteral("2026-12-13");
    for (int i = 0; i < Pictures; ++i) {
        writePicture(
            day, QStringLiteral("10：%1：00.jpg").arg(i, 2, 10, QLatin1Char('0')), colourOf(i));
    }
    writePicture(day, QStringLiteral("10：15：00 (2).jpg"), colourOf(NumberedColour));
    QFile corrupt(m_dir->path() + QStringLiteral("/2026-12-13/10：45：00.jpg"));
    QVERIFY(corrupt.open(QIODevice::WriteOnly));
    corrupt.write("\xff\xd8\xff\xe0 not a picture after all");
    corrupt.close();
    QFile notes(m_dir->path() + QStringLiteral("/2026-12-13/notes.txt"));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.close();
    writePicture(QStringLiteral("2026-12-01"), QStringLiteral("09：00：00.jpg"), Qt::white);
    QDir(m_dir->path()).mkpath(QStringLiteral("holiday"));

    m_clock.value = engine::encodeDateTime({ 2026, 12, 13, 18, 0, 0, 0 });
    const std::filesystem::path root = m_dir->path().toStdString();
    m_form = std::make_unique<forms::TfrmBrowse>(app::BrowseServices{
        m_dispatcher,
        m_opener,
        m_clock,
        [root] { return root; },
        [index =
             m_index](const std::filesystem::path&) -> std::unique_ptr<platform::TextIndexStore> {
            return std::make_unique<fakes::CannedTextIndex>(index);
        } });
    m_form->resize(1000, 700);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestFrmBrowse::cleanup()
{
    m_form.reset();
    m_dir.reset();
}

QImage TestFrmBrowse::drawn() const
{
    return m_form->findChild<QWidget*>(QStringLiteral("picture"))->grab().toImage();
}

bool TestFrmBrowse::shows(const QString& time, std::optional<QColor> colour) const
{
    // The caption shows the name's time with plain colons.
    if (m_form->caption() != QStringLiteral("2026-12-13 ") + QString(time).replace(u'：', u':')) {
        return false;
    }
    const QImage image = drawn();
    const QColor middle = image.pixelColor(image.width() / 2, image.height() / 2);
    // Without a colour: the grey frame of a picture that cannot be read.
    return colour ? near(middle, *colour) : near(middle, QColor(0x5a, 0x5a, 0x5a));
}

void TestFrmBrowse::daysAreListedNewestFirstWithTheirCounts()
{
    auto* days = m_form->findChild<QListWidget*>(QStringLiteral("lstDays"));
    QVERIFY(days);
    const auto texts = [days] {
        QStringList rows;
        for (int row = 0; row < days->count(); ++row) {
            rows << days->item(row)->text();
        }
        return rows;
    };
    // Only the numbered name besides the times counts; the text file and the folder that is
    // no day do not.
    QTRY_COMPARE(texts(), (QStringList{ "2026-12-13  (32)", "2026-12-01  (1)" }));
    QCOMPARE(days->currentRow(), 0);

    days->setCurrentRow(1);
    QTRY_COMPARE(m_form->caption(), QStringLiteral("2026-12-01 09:00:00"));
    QTRY_VERIFY(near(drawn().pixelColor(drawn().width() / 2, drawn().height() / 2), Qt::white));
}

void TestFrmBrowse::movingThroughTheDayShowsThePictureOfThatTime()
{
    QWidget* picture = m_form->findChild<QWidget*>(QStringLiteral("picture"));
    auto* time = m_form->findChild<QLineEdit*>(QStringLiteral("edtTime"));
    auto* timeline = m_form->findChild<forms::BrowseTimelineBar*>(QStringLiteral("timeline"));
    auto* thumbnails =
        m_form->findChild<forms::BrowseThumbnailStrip*>(QStringLiteral("thumbnails"));
    QVERIFY(picture && time && timeline && thumbnails);
    const auto key = [picture](Qt::Key pressed) {
        return [picture, pressed] { QTest::keyClick(picture, pressed); };
    };
    const auto typed = [time](const char* text) {
        return [time, text] {
            time->setFocus();
            QTest::keyClicks(time, QString::fromLatin1(text));
            QTest::keyClick(time, Qt::Key_Return);
        };
    };
    const auto wheelDown = [picture] {
        QWheelEvent wheel(QPointF(10, 10),
                          picture->mapToGlobal(QPointF(10, 10)),
                          {},
                          QPoint(0, -120),
                          Qt::NoButton,
                          Qt::NoModifier,
                          Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(picture, &wheel);
    };
    const auto clickTimelineAt = [timeline](int second) {
        return [timeline, second] {
            QTest::mouseClick(timeline, Qt::LeftButton, {}, QPoint(timeline->xOf(second), 10));
        };
    };
    const auto clickThumbnail = [thumbnails](int slot) {
        return [thumbnails, slot] {
            QTest::mouseClick(thumbnails, Qt::LeftButton, {}, thumbnails->slotRect(slot).center());
        };
    };
    struct Step
    {
        const char* what;
        std::function<void()> act;
        const char* time;
        std::optional<QColor> colour;
    };
    const Step steps[] = {
        { "opening: the day's last", [] {}, "10：45：00", std::nullopt },
        { "←", key(Qt::Key_Left), "10：29：00", colourOf(29) },
        { "Home", key(Qt::Key_Home), "10：00：00", colourOf(0) },
        { "→", key(Qt::Key_Right), "10：01：00", colourOf(1) },
        { "End", key(Qt::Key_End), "10：45：00", std::nullopt },
        // An hour back from 10:45 is before the day's first; an hour on from 10:00 after its last.
        { "PgUp", key(Qt::Key_PageUp), "10：00：00", colourOf(0) },
        { "PgDn", key(Qt::Key_PageDown), "10：45：00", std::nullopt },
        { "typed 1015", typed("1015"), "10：15：00", colourOf(15) },
        { "→ to the numbered one", key(Qt::Key_Right), "10：15：00 (2)", colourOf(NumberedColour) },
        { "wheel down", wheelDown, "10：16：00", colourOf(16) },
        { "the thumbnail right of the middle",
          clickThumbnail(app::BrowseThumbnailCount / 2 + 1),
          "10：17：00",
          colourOf(17) },
        { "typed 10:03", typed("10:03"), "10：03：00", colourOf(3) },
        // Nothing between 10:29 and 10:45: a click at 10:33 lands on the nearer one.
        { "timeline at 10:33", clickTimelineAt(10 * 3600 + 33 * 60), "10：29：00", colourOf(29) },
    };
    for (const Step& step : steps) {
        step.act();
        QTRY_VERIFY2(shows(QString::fromUtf8(step.time), step.colour),
                     qPrintable(QStringLiteral("%1: shows %2, middle %3")
                                    .arg(QString::fromUtf8(step.what),
                                         m_form->caption(),
                                         describe(drawn().pixelColor(drawn().width() / 2,
                                                                     drawn().height() / 2)))));
    }

    // The picture arrives fitted to the area and is drawn centred, pixel for pixel: a small
    // one is never enlarged.
    const QImage image = drawn();
    QRect painted;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (near(image.pixelColor(x, y), colourOf(29))) {
                painted |= QRect(x, y, 1, 1);
            }
        }
    }
    QCOMPARE(painted.size(), QSize(320, 180));
    QVERIFY(std::abs(painted.center().x() - image.rect().center().x()) <= 1);
    QVERIFY(std::abs(painted.center().y() - image.rect().center().y()) <= 1);
}

void TestFrmBrowse::aBadTypedTimeSaysSoAndStaysPut()
{
    QTRY_VERIFY(shows(QStringLiteral("10：45：00"), std::nullopt));
    auto* time = m_form->findChild<QLineEdit*>(QStringLiteral("edtTime"));
    time->setFocus();
    QTest::keyClicks(time, QStringLiteral("25:99"));
    QTest::keyClick(time, Qt::Key_Return);
    QVERIFY2(m_form->status().contains(QStringLiteral("不是有效的时间")),
             qPrintable(m_form->status()));
    QCOMPARE(m_form->caption(), QStringLiteral("2026-12-13 10:45:00"));
    // Left for correcting, the keys there edit the text instead of moving through the day.
    QCOMPARE(time->text(), QStringLiteral("25:99"));
    QTest::keyClick(time, Qt::Key_Home);
    QCOMPARE(m_form->caption(), QStringLiteral("2026-12-13 10:45:00"));
}

void TestFrmBrowse::shiftDragOnTheTimelinePicksARange()
{
    QTRY_VERIFY(shows(QStringLiteral("10：45：00"), std::nullopt));
    auto* timeline = m_form->findChild<forms::BrowseTimelineBar*>(QStringLiteral("timeline"));
    auto* remove = m_form->findChild<QPushButton*>(QStringLiteral("btnDeleteRange"));
    QVERIFY(!remove->isEnabled());

    const int from = timeline->xOf(10 * 3600);
    const int to = timeline->xOf(10 * 3600 + 10 * 60);
    QTest::mousePress(timeline, Qt::LeftButton, Qt::ShiftModifier, QPoint(from, 10));
    QMouseEvent drag(QEvent::MouseMove,
                     QPointF(to, 10),
                     timeline->mapToGlobal(QPointF(to, 10)),
                     Qt::NoButton,
                     Qt::LeftButton,
                     Qt::ShiftModifier);
    QApplication::sendEvent(timeline, &drag);
    QTest::mouseRelease(timeline, Qt::LeftButton, Qt::ShiftModifier, QPoint(to, 10));

    QTRY_VERIFY(remove->isEnabled());
    const app::BrowseTimeline& shown = timeline->timeline();
    QVERIFY2(std::abs(shown.selectionFrom - 10 * 3600) < 300 &&
                 std::abs(shown.selectionTo - (10 * 3600 + 600)) < 300,
             qPrintable(QStringLiteral("%1 … %2").arg(shown.selectionFrom).arg(shown.selectionTo)));
    // Picking a range moves nothing.
    QCOMPARE(m_form->caption(), QStringLiteral("2026-12-13 10:45:00"));
}

void TestFrmBrowse::aFoundMomentIsShownWithItsWordsOutlined()
{
    QTRY_VERIFY(shows(QStringLiteral("10：45：00"), std::nullopt));
    // Words found on 10:20 (a box in the middle of its 320 × 180) and on the older day.
    platform::SearchHit first;
    first.picture = { "2026-12-13/10：20：00.jpg", "2026-12-13", 10 * 3600 + 20 * 60, 0 };
    first.snippet = "发票 INV-004711";
    first.matchBoxes = { { 100, 60, 120, 40 } };
    platform::SearchHit second;
    second.picture = { "2026-12-01/09：00：00.jpg", "2026-12-01", 9 * 3600, 0 };
    second.snippet = "发票";
    m_index->hits = { first, second };

    auto* search = m_form->findChild<QLineEdit*>(QStringLiteral("edtSearch"));
    auto* found = m_form->findChild<QListWidget*>(QStringLiteral("lstFound"));
    auto* said = m_form->findChild<QLabel*>(QStringLiteral("lblSearchStatus"));
    QVERIFY(search && found && said);
    QVERIFY(!found->isVisible());
    search->setFocus();
    search->setText(QStringLiteral("发票")); // typed keys are ASCII only in tests
    QTest::keyClick(search, Qt::Key_Return);
    QTRY_COMPARE(found->count(), 2);
    QVERIFY(found->isVisible());
    QCOMPARE(said->text(), QStringLiteral("找到 2 个时刻"));
    QVERIFY(found->item(0)->text().startsWith(QStringLiteral("2026-12-13 10:20:00\n发票")));
    QTRY_VERIFY(!found->item(0)->icon().isNull());

    QTest::mouseClick(
        found->viewport(), Qt::LeftButton, {}, found->visualItemRect(found->item(0)).center());
    QTRY_VERIFY(shows(QStringLiteral("10：20：00"), colourOf(20)));
    // The outline: its colour just outside the words' box, the picture itself inside it.
    const QImage image = drawn();
    const QPoint corner((image.width() - 320) / 2, (image.height() - 180) / 2);
    const QColor outline(0xff, 0xa0, 0x00);
    QVERIFY2(near(image.pixelColor(corner + QPoint(160, 58)), outline),
             qPrintable(describe(image.pixelColor(corner + QPoint(160, 58)))));
    QVERIFY(near(image.pixelColor(corner + QPoint(160, 80)), colourOf(20)));
    QVERIFY(near(image.pixelColor(corner + QPoint(160, 30)), colourOf(20)));

    // The other day's moment: the day list follows, and no outline is left on the picture.
    found->setCurrentRow(1);
    QTRY_COMPARE(m_form->caption(), QStringLiteral("2026-12-01 09:00:00"));
    QTRY_COMPARE(m_form->findChild<QListWidget*>(QStringLiteral("lstDays"))->currentRow(), 1);
    QTRY_VERIFY(!near(drawn().pixelColor(corner + QPoint(160, 58)), outline));

    // Emptied with the clear button's effect: the list goes.
    search->clear();
    QTRY_VERIFY(!found->isVisible());
}

QTEST_MAIN(TestFrmBrowse)
#include "tst_frmBrowse.moc"
