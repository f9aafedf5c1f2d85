// What the main window shows a person, on a display, with fakes behind it: the skin's colours
// are the palette's, a checked box shows a check mark, a message too long for its line ends in "…"
// with the whole of it in the tooltip, and the "更多选项" page tells what the Linux edition does at
// log-on.
#include "app/FormCommands.h"
#include "app/Palette.h"
#include "fakes/Fakes.h"
#include "fakes/TempDir.h"
#include "forms/MessageLine.h"
#include "forms/Resources.h"
#include "forms/StatusLabel.h"
#include "forms/ufrmMain.h"

#include <QCheckBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <functional>
#include <memory>

using app::ControlId;

namespace {

// The skin's check mark colour and its near neighbours (edges are blended with black).
bool isMarkPixel(QColor colour)
{
    // A pixel counts when red is over 150 and leads green by more than 50 and blue by more than
    // 40; e.g. (200, 100, 120) passes, while (200, 160, 120) fails on green.
    return colour.red() > 150 && colour.red() > colour.green() + 50 &&
           colour.red() > colour.blue() + 40;
}

// The box's indicator: the square of its border colour at the left of the check box.
QRect indicatorRect(const QImage& image)
{
    // Starts as a null rect, and uniting 1x1 rects grows it into the bounding box of every
    // matching pixel; with no match its width and height stay 0, which the caller's size check
    // rejects.
    QRect found;
    for (int y = 0; y < image.height(); ++y) {
        // Only the first 24 columns, or fewer in a narrower image, are scanned, so matching
        // colours further right, as in the label, do not widen the rect.
        for (int x = 0; x < std::min(image.width(), 24); ++x) {
            const QColor colour = image.pixelColor(x, y);
            // Each channel must lie within 11 of the given value.
            if (std::abs(colour.red() - 0x8a) < 12 && std::abs(colour.green() - 0x3a) < 12 &&
                std::abs(colour.blue() - 0x48) < 12) {
                found |= QRect(x, y, 1, 1);
            }
        }
    }
    return found;
}

// Counts the paints each watched widget gets.
class PaintCounter final : public QObject
{
public:
    void watch(QWidget* widget) { widget->installEventFilter(this); }
    // Widgets never watched or never painted read 0, since QHash::value gives a default int for a
    // missing key.
    int operator[](QObject* widget) const { return m_paints.value(widget); }
    void clear() { m_paints.clear(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++m_paints[watched];
        }
        // Returning false passes the paint on to the widget, so counting changes nothing that is
        // drawn.
        return false;
    }

private:
    QHash<QObject*, int> m_paints;
};

} // namespace

// Each slot runs between init and cleanup, so every test gets a fresh directory, rig and window.
class TestFrmMainLook : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void drawnInThePalettesColours();
    void checkedBoxShowsACheckMark();
    void longMessageIsCutAtItsEndWithTheWholeInTheTooltip();
    void aNewTimeOrMessageRepaintsItsOwnPanelAlone();
    void aMarkPreviewedWhileItsPageIsHiddenIsWholeWhenShown();
    void helpPageDescribesTheLinuxAutostart();

private:
    QWidget* clockPanel() const;

    std::unique_ptr<fakes::TempDir> m_dir;
    std::unique_ptr<fakes::Rig> m_rig;
    std::unique_ptr<forms::TfrmMain> m_form;
};

void TestFrmMainLook::init()
{
    // Runs before the form is built so that anything the form loads from the resources is there
    // when it is constructed.
    forms::initResources();
    m_dir = std::make_unique<fakes::TempDir>();
    // The rig works over the temporary directory and supplies the services the form is built with.
    m_rig = std::make_unique<fakes::Rig>(m_dir->path());
    m_form = std::make_unique<forms::TfrmMain>(m_rig->services());
    m_form->show();
    // Pixel grabs and visibility checks in every slot need the window really exposed; if the wait
    // fails, init fails and that slot does not run.
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestFrmMainLook::cleanup()
{
    // Destroyed in reverse of construction: the form goes before the rig whose services it holds,
    // and the directory outlives the rig that uses it.
    m_form.reset();
    m_rig.reset();
    m_dir.reset();
}

void TestFrmMainLook::drawnInThePalettesColours()
{
    // Every colour the style sheet names comes from the palette.
    QVERIFY2(!m_form->styleSheet().contains(QLatin1Char('@')), qPrintable(m_form->styleSheet()));

    // Expected colours go through app::toRgb into a QColor, so they compare with grabbed pixels by
    // QColor equality.
    const auto rgbOf = [](engine::Color colour) {
        const app::RgbColor c = app::toRgb(colour);
        return QColor(c.red, c.green, c.blue);
    };
    QWidget* edit = m_form->control(ControlId::edtInterval);
    QWidget* button = m_form->control(ControlId::btnCap);
    QWidget* bar = m_form->control(ControlId::sStatusBar1);
    QVERIFY(qobject_cast<QLineEdit*>(edit) && qobject_cast<QPushButton*>(button) && bar);
    struct Sample
    {
        const char* what;
        QWidget* widget;
        QPoint at;
        engine::Color colour;
    };
    // Points sit just off corners or on a border line: the edit's border at x 0, mid-height, its
    // field 3 px in from the right, the button's border on its top row. For a 100x24 edit these
    // are (0, 12) and (97, 12).
    const Sample samples[] = {
        { "window", m_form.get(), { 1, 1 }, app::palette::Form },
        { "edit's border", edit, { 0, edit->height() / 2 }, app::palette::EditBorder },
        { "edit's field", edit, { edit->width() - 3, edit->height() / 2 }, app::palette::Field },
        { "button's border", button, { button->width() / 2, 0 }, app::palette::FaceBorder },
        { "status bar", bar, { 1, bar->height() / 2 }, app::palette::Trough },
        { "clock's ground", clockPanel(), { 1, 1 }, app::palette::Trough },
    };
    for (const Sample& sample : samples) {
        // Each widget is rendered on its own by grab() and a single pixel is read from the result.
        const QColor seen = sample.widget->grab().toImage().pixelColor(sample.at);
        QVERIFY2(
            seen == rgbOf(sample.colour),
            qPrintable(
                QStringLiteral("%1: %2, the palette says %3")
                    .arg(QLatin1String(sample.what), seen.name(), rgbOf(sample.colour).name())));
    }
}

void TestFrmMainLook::checkedBoxShowsACheckMark()
{
    // The check box lives on page 4, which is brought to the front first so the box is laid out
    // before it is grabbed.
    m_form->showPage(4);
    auto* box = qobject_cast<QCheckBox*>(m_form->control(ControlId::chkIncludeCur));
    QVERIFY(box);
    // Unchecked runs first and must show no mark pixel at all; only the checked pass goes on to
    // test the mark's shape.
    for (const bool checked : { false, true }) {
        box->setChecked(checked);
        const QImage image = box->grab().toImage();
        const QRect indicator = indicatorRect(image);
        // An indicator under 11 px on a side means its border was not found, so the pixel tests
        // below would mean nothing.
        QVERIFY2(indicator.width() >= 11 && indicator.height() >= 11, "no indicator found");
        // The mark's pixels: where they lie and how far they reach.
        QRect mark;
        int count = 0;
        // Only pixels inside the indicator are examined, so red elsewhere in the box's drawing is
        // ignored.
        for (int y = indicator.top(); y <= indicator.bottom(); ++y) {
            for (int x = indicator.left(); x <= indicator.right(); ++x) {
                if (isMarkPixel(image.pixelColor(x, y))) {
                    mark |= QRect(x, y, 1, 1);
                    ++count;
                }
            }
        }
        if (!checked) {
            QCOMPARE(count, 0);
            continue;
        }
        // A check mark spans most of the box and is centred in it; a dot in a corner does not.
        QVERIFY2(mark.width() >= indicator.width() / 2 && mark.height() >= indicator.height() / 3,
                 qPrintable(QStringLiteral("mark %1x%2 in %3x%4")
                                .arg(mark.width())
                                .arg(mark.height())
                                .arg(indicator.width())
                                .arg(indicator.height())));
        // The mark's centre must lie within 2 px of the indicator's centre on each axis.
        QVERIFY(std::abs(mark.center().x() - indicator.center().x()) <= 2);
        QVERIFY(std::abs(mark.center().y() - indicator.center().y()) <= 2);
        // The rising stroke: its right end sits higher than its left end.
        int leftmostY = -1;
        int rightmostY = -1;
        for (int y = mark.top(); y <= mark.bottom(); ++y) {
            if (isMarkPixel(image.pixelColor(mark.left(), y)) && leftmostY < 0)
                leftmostY = y;
            if (isMarkPixel(image.pixelColor(mark.right(), y)) && rightmostY < 0)
                rightmostY = y;
        }
        // Smaller y is higher on screen, so a rising stroke gives rightmostY < leftmostY.
        QVERIFY2(
            rightmostY < leftmostY,
            qPrintable(
                QStringLiteral("left end at %1, right end at %2").arg(leftmostY).arg(rightmostY)));
    }
}

void TestFrmMainLook::longMessageIsCutAtItsEndWithTheWholeInTheTooltip()
{
    auto* line = m_form->findChild<forms::MessageLine*>();
    QVERIFY(line);
    auto* bar = qobject_cast<QStatusBar*>(m_form->control(ControlId::sStatusBar1));
    QVERIFY(bar);

    const QString text = QStringLiteral(" 磁盘剩余空间不足 (剩余 300 MB，低于 500 "
                                        "MB)，已跳过截屏：/home/someone/Pictures/2026-12-13/");
    const QString shortText = QStringLiteral(" 截屏成功 (时间: 14:05:09)");
    // The long message comes first, so the short one must also undo the elision the long one left.
    for (const QString& message : { text, shortText }) {
        m_form->setMessage(message.toStdString());
        // Lets the pending layout and repaint work run before geometry and text are read.
        QCoreApplication::processEvents();
        // The form's message text and the tooltip keep the whole message even when the label shows
        // less.
        QCOMPARE(m_form->messageText(), message);
        QCOMPARE(line->toolTip(), message);
        // The line stays inside the status bar, right of the clock.
        QVERIFY(line->geometry().right() < bar->width());
        // The width of what is drawn must fit the label's contents rect, so nothing is clipped
        // past the "…".
        QVERIFY(line->fontMetrics().horizontalAdvance(line->text()) <=
                line->contentsRect().width());
        if (message == shortText) {
            QCOMPARE(line->text(), message);
            continue;
        }
        // The start is shown as it is, the end gives way to "…".
        QVERIFY2(line->text().endsWith(QChar(0x2026)), qPrintable(line->text()));
        // More than 10 characters shown means elision kept a real start, not just the ellipsis.
        QVERIFY(line->text().size() > 10);
        // chopped(1) drops the ellipsis; what is left must be the message's own start, unchanged.
        QVERIFY(message.startsWith(line->text().chopped(1)));
    }
}

QWidget* TestFrmMainLook::clockPanel() const
{
    // Returns the first StatusLabel that is not a MessageLine, in findChildren order, or nullptr
    // when there is none.
    for (auto* panel : m_form->findChildren<forms::StatusLabel*>()) {
        if (!qobject_cast<forms::MessageLine*>(panel)) {
            return panel;
        }
    }
    return nullptr;
}

void TestFrmMainLook::aNewTimeOrMessageRepaintsItsOwnPanelAlone()
{
    // Both change every second: neither may lay out or paint the bar and its other panel.
    QWidget* bar = m_form->control(ControlId::sStatusBar1);
    QWidget* clock = clockPanel();
    QWidget* line = m_form->findChild<forms::MessageLine*>();
    QVERIFY(bar && clock && line);
    PaintCounter paints;
    for (QWidget* widget : { bar, clock, line }) {
        paints.watch(widget);
    }
    const struct
    {
        const char* what;
        std::function<void()> change;
        QWidget* changed;
        QWidget* other;
    } changes[] = {
        { "time", [&] { m_form->setClock("时间: 2026-12-14 20:11:43"); }, clock, line },
        { "message", [&] { m_form->setMessage(" 截屏成功 (时间: 20:11:43)"); }, line, clock },
    };
    for (const auto& change : changes) {
        // The 50 ms wait lets paints from earlier changes finish before the counts are cleared.
        QTest::qWait(50);
        paints.clear();
        change.change();
        // QTRY_VERIFY2 keeps processing events until the changed panel has painted or the timeout
        // passes.
        QTRY_VERIFY2(paints[change.changed] > 0, change.what);
        // A further 50 ms gives any stray repaint of the bar or the other panel time to arrive
        // before both are required to be 0.
        QTest::qWait(50);
        QVERIFY2(paints[bar] == 0 && paints[change.other] == 0, change.what);
    }
}

void TestFrmMainLook::aMarkPreviewedWhileItsPageIsHiddenIsWholeWhenShown()
{
    auto* preview = qobject_cast<QLabel*>(m_form->control(ControlId::lblFullMarkText));
    QVERIFY(preview);
    // Seen once, then another page in front while a longer mark comes.
    m_form->showPage(2);
    QTRY_VERIFY(preview->isVisible());
    m_form->showPage(0);
    QTRY_VERIFY(!preview->isVisible());
    const std::string mark =
        "截屏 2026-12-14 20:11:43 a mark far longer than the one the window starts with, "
        "longer than the box it scrolls in";
    // The longer mark arrives while the preview is hidden; it must still be sized to the new text
    // when its page returns.
    m_form->setMarkPreview(mark, engine::MarkFont{});
    m_form->showPage(2);
    QTRY_VERIFY(preview->isVisible());
    QCOMPARE(preview->text(), QString::fromStdString(mark));
    // The label must be at least as wide as its text's advance, not the width it had when first
    // shown.
    QVERIFY2(preview->width() >= preview->fontMetrics().horizontalAdvance(preview->text()),
             qPrintable(QStringLiteral("%1 px wide").arg(preview->width())));
}

void TestFrmMainLook::helpPageDescribesTheLinuxAutostart()
{
    // Page 4 holds both the help text and the picture tested here.
    m_form->showPage(4);
    auto* help = qobject_cast<QLabel*>(m_form->control(ControlId::sLabel18));
    QVERIFY(help);
    const QString text = help->text();
    // The help must name the autostart directory and a desktop file named after DRAVIN_APP_ID, and
    // must not contain either of the two excluded phrases.
    QVERIFY2(text.contains(QStringLiteral("~/.config/autostart")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral(DRAVIN_APP_ID ".desktop")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("注册表")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("杀毒")), qPrintable(text));
    // It fits its label.
    QVERIFY(help->heightForWidth(help->width()) <= help->height());

    auto* picture = qobject_cast<QLabel*>(m_form->control(ControlId::img1));
    QVERIFY(picture);
    const QImage expected(QStringLiteral(":/help-linux.png"));
    QVERIFY(!expected.isNull());
    // Both images are converted to ARGB32, so the comparison is pixel by pixel whatever formats
    // they were loaded in.
    QCOMPARE(picture->pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
             expected.convertToFormat(QImage::Format_ARGB32));
}

// QTEST_MAIN builds the application and runs every private slot; the moc include is needed because
// a Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestFrmMainLook)
#include "tst_frmMainLook.moc"
