// The notification-area icon against the real main window on a display: its menu and click run
// the window's own handlers, and picture and tip follow the schedule however it changes.
#include "app/MainFormLayout.h"
#include "forms/Resources.h"
#include "forms/TrayIcon.h"
#include "forms/ufrmBrowse.h"
#include "forms/ufrmMain.h"
#include "platform/NullServices.h"
#include "platform/PlatformFactory.h"
#include "platform/SystemClock.h"
#include "platform/qt/QtDispatcher.h"
#include "platform/qt/QtTextPainter.h"
#include "platform/qt/QtTimer.h"
#include "support/IniHelper.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <stdexcept>

using app::ControlId;

namespace {

class RecordingOpener final : public platform::DesktopOpener
{
public:
    void openFile(const std::string&) override {}
    void showInFolder(const std::string&) override {}
    void openFolder(const std::string& path) override
    {
        if (!failure.empty()) {
            throw std::runtime_error(failure);
        }
        opened.push_back(path);
    }
    std::vector<std::string> opened;
    std::string failure;
};

QImage pictureOf(const QIcon& icon)
{
    return icon.pixmap(QSize(16, 16)).toImage();
}

bool browserShown(const forms::TfrmMain& form)
{
    const QWidget* browser = form.browser();
    return browser != nullptr && browser->isVisible();
}

} // namespace

class TestTrayIcon : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void menuOffersTheCommandsInOrder();
    void iconsShowTheScheduleAtEverySize();
    void startStopRunsTheButtonsHandler();
    void iconFollowsTheButtonWithinASecond();
    void captureAndTodayFolderDoWhatTheirButtonsDo();
    void browseOpensTheBrowsingWindowAlsoWhenTheMainOneIsHidden();
    void clickShowsOrHidesTheWindow();
    void contextRequestOpensTheMenuOnce();
    void closeEndsTheProgramAlsoWhenHidden();
    void failureShowsInTheErrorBox();
    void lowSpaceShowsAWarningUntilSpaceIsBack();

private:
    QAction* entry(const QString& text) const;
    // Chooses a menu entry; its command runs once the menu has closed.
    void choose(const QString& text);
    QString configText() const;
    QString todayFolder() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<support::IniHelper> m_settings;
    platform::NullSystemColors m_colors;
    platform::PlatformServices m_os;
    RecordingOpener m_opener;
    platform::QtTextPainter m_painter;
    platform::SystemClock m_clock;
    platform::QtTimer m_interval;
    platform::QtTimer m_time;
    platform::QtTimer m_trim;
    platform::QtDispatcher m_dispatcher;
    std::unique_ptr<forms::TfrmMain> m_form;
    std::unique_ptr<forms::TrayIcon> m_tray;
    std::optional<std::uintmax_t> m_freeBytes;
};

void TestTrayIcon::init()
{
    forms::initResources();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    const std::string root = m_dir->path().toStdString();
    QDir(m_dir->path()).mkpath(QStringLiteral("bin"));
    qputenv("XDG_CONFIG_HOME", (m_dir->path() + QStringLiteral("/config")).toUtf8());
    m_settings = std::make_unique<support::IniHelper>(
        [root] { return std::filesystem::path(root) / "bin" / "dravin"; },
        [root] { return std::filesystem::path(root) / "config"; });
    m_os = platform::createPlatformServices();
    m_opener.opened.clear();
    m_opener.failure.clear();
    app::MainServices services{ *m_os.grabber,
                                *m_os.cursor,
                                *m_os.hotkeys,
                                *m_os.autostart,
                                *m_os.trimmer,
                                m_opener,
                                m_painter,
                                m_clock,
                                m_interval,
                                m_time,
                                m_trim,
                                *m_settings,
                                m_colors,
                                m_dispatcher,
                                *m_os.idle,
                                *m_os.lock,
                                *m_os.foreground,
                                {},
                                root + "/bin/dravin",
                                root + "/Pictures/",
                                '/' };
    m_freeBytes = std::uintmax_t{ 100 } << 30;
    services.freeSpace = [this](const std::filesystem::path&) { return m_freeBytes; };
    m_form = std::make_unique<forms::TfrmMain>(std::move(services));
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_tray = std::make_unique<forms::TrayIcon>(m_form->logic());
}

void TestTrayIcon::cleanup()
{
    // A box left open by a failed check would block the next test.
    while (QWidget* modal = QApplication::activeModalWidget()) {
        modal->close();
    }
    m_tray.reset();
    m_form.reset();
    m_os = {};
    m_settings.reset();
    m_dir.reset();
}

QAction* TestTrayIcon::entry(const QString& text) const
{
    for (QAction* action : m_tray->menu().actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

void TestTrayIcon::choose(const QString& text)
{
    QAction* action = entry(text);
    QVERIFY2(action, qPrintable(text));
    action->trigger();
    QCoreApplication::processEvents();
}

QString TestTrayIcon::configText() const
{
    QFile file(m_dir->path() + QStringLiteral("/bin/Config.ini"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

QString TestTrayIcon::todayFolder() const
{
    return m_dir->path() + QStringLiteral("/Pictures/") +
           QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("/");
}

void TestTrayIcon::menuOffersTheCommandsInOrder()
{
    QStringList texts;
    for (const QAction* action : m_tray->menu().actions()) {
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    const QStringList expected{ "显示/隐藏主界面", "手动截屏", "开始/停止定时截屏", "打开今天目录",
                                "浏览截图",        "-",        "关闭程序" };
    QCOMPARE(texts, expected);
    QCOMPARE(m_tray->icon().contextMenu(), &m_tray->menu());
}

void TestTrayIcon::iconsShowTheScheduleAtEverySize()
{
    const QIcon running = forms::TrayIcon::stateIcon(true);
    const QIcon stopped = forms::TrayIcon::stateIcon(false);
    for (const int size : { 16, 20, 24, 32, 48, 64 }) {
        const QSize wanted(size, size);
        QVERIFY2(running.availableSizes().contains(wanted), qPrintable(QString::number(size)));
        QVERIFY2(stopped.availableSizes().contains(wanted), qPrintable(QString::number(size)));
        const QImage on = running.pixmap(wanted).toImage();
        const QImage off = stopped.pixmap(wanted).toImage();
        QCOMPARE(on.size(), wanted);
        QCOMPARE(off.size(), wanted);
        QVERIFY(on != off);
    }
    // Loaded from the defaults the schedule runs.
    QVERIFY(m_form->logic().schedule().running());
    QCOMPARE(pictureOf(m_tray->icon().icon()), pictureOf(running));
}

void TestTrayIcon::startStopRunsTheButtonsHandler()
{
    const auto hint = [this] { return m_form->control(ControlId::btnControl)->toolTip(); };
    QCOMPARE(hint(), QStringLiteral("点击【停止】自动截屏！"));

    choose(QStringLiteral("开始/停止定时截屏"));
    QTRY_VERIFY(!m_form->logic().schedule().running());
    QCOMPARE(hint(), QStringLiteral("点击【开启】自动截屏！"));
    QVERIFY(configText().contains(QStringLiteral("AutoCapture=False\n")));
    QVERIFY(!m_interval.active());
    QCOMPARE(pictureOf(m_tray->icon().icon()), pictureOf(forms::TrayIcon::stateIcon(false)));
    QCOMPARE(m_tray->icon().toolTip(),
             QStringLiteral("Dravin自动定时截屏软件 D2015.12\n定时截屏已停止"));

    choose(QStringLiteral("开始/停止定时截屏"));
    QTRY_VERIFY(m_form->logic().schedule().running());
    QCOMPARE(hint(), QStringLiteral("点击【停止】自动截屏！"));
    QVERIFY(configText().contains(QStringLiteral("AutoCapture=True\n")));
    QVERIFY(m_interval.active());
    QCOMPARE(pictureOf(m_tray->icon().icon()), pictureOf(forms::TrayIcon::stateIcon(true)));
    QCOMPARE(m_tray->icon().toolTip(),
             QStringLiteral("Dravin自动定时截屏软件 D2015.12\n定时截屏倒计时：15 秒"));
}

void TestTrayIcon::iconFollowsTheButtonWithinASecond()
{
    auto* button = qobject_cast<QPushButton*>(m_form->control(ControlId::btnControl));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!m_form->logic().schedule().running());
    QTRY_COMPARE_WITH_TIMEOUT(
        pictureOf(m_tray->icon().icon()), pictureOf(forms::TrayIcon::stateIcon(false)), 1500);
    QVERIFY(m_tray->icon().toolTip().endsWith(QStringLiteral("定时截屏已停止")));

    // Running again, the tip counts down with the window's countdown.
    QTest::mouseClick(button, Qt::LeftButton);
    const QRegularExpression counting(QStringLiteral("\n定时截屏倒计时：(1[0-4]|[1-9]) 秒$"));
    QTRY_VERIFY_WITH_TIMEOUT(counting.match(m_tray->icon().toolTip()).hasMatch(), 3000);
    QCOMPARE(pictureOf(m_tray->icon().icon()), pictureOf(forms::TrayIcon::stateIcon(true)));
}

void TestTrayIcon::captureAndTodayFolderDoWhatTheirButtonsDo()
{
    // As the button does: the window goes down, the picture is written, today's folder opens.
    choose(QStringLiteral("手动截屏"));
    QTRY_COMPARE(m_opener.opened.size(), std::size_t{ 1 });
    // The root keeps its own trailing separator, so the path may hold a doubled one.
    QCOMPARE(QDir::cleanPath(QString::fromStdString(m_opener.opened[0])),
             QDir::cleanPath(todayFolder()));
    QCOMPARE(QDir(todayFolder()).entryList({ "*.jpg" }, QDir::Files).size(), 1);
    QVERIFY(m_form->isMinimized());
    QVERIFY(m_form->messageText().startsWith(QStringLiteral(" 截屏成功 (时间: ")));
    m_form->showNormal();

    choose(QStringLiteral("打开今天目录"));
    QTRY_COMPARE(m_opener.opened.size(), std::size_t{ 2 });
    QTest::mouseClick(qobject_cast<QPushButton*>(m_form->control(ControlId::btnOpenTodayFolder)),
                      Qt::LeftButton);
    QTRY_COMPARE(m_opener.opened.size(), std::size_t{ 3 });
    QCOMPARE(m_opener.opened[1], m_opener.opened[2]);

    // Without today's folder both say so on the message line and open nothing.
    QVERIFY(QDir(todayFolder()).removeRecursively());
    choose(QStringLiteral("打开今天目录"));
    QTRY_COMPARE(m_form->messageText(), QStringLiteral("今天目录不存在！"));
    QCOMPARE(m_opener.opened.size(), std::size_t{ 3 });
}

void TestTrayIcon::browseOpensTheBrowsingWindowAlsoWhenTheMainOneIsHidden()
{
    m_form->hide();
    choose(QStringLiteral("浏览截图"));
    QTRY_VERIFY(browserShown(*m_form));
    QVERIFY(!m_form->isVisible());
    // Closing it, the last window shown, leaves the program running in the tray: the program's
    // loop ends only when told to here.
    QWidget* browser = m_form->browser();
    QVERIFY(browser);
    QTimer::singleShot(0, browser, &QWidget::close);
    QTimer::singleShot(500, [] { QCoreApplication::exit(7); });
    QCOMPARE(QApplication::exec(), 7);
    QVERIFY(!browser->isVisible());
}

void TestTrayIcon::clickShowsOrHidesTheWindow()
{
    struct Case
    {
        QSystemTrayIcon::ActivationReason reason;
        bool toggles;
    };
    // A right click opens the menu (Context); only the plain click toggles.
    const Case cases[] = { { QSystemTrayIcon::Trigger, true },
                           { QSystemTrayIcon::Context, false },
                           { QSystemTrayIcon::MiddleClick, false } };
    for (const Case& c : cases) {
        const bool before = m_form->isVisible();
        emit m_tray->icon().activated(c.reason);
        QCOMPARE(m_form->isVisible(), c.toggles ? !before : before);
    }
    // The Context one opened the menu (contextRequestOpensTheMenuOnce).
    QTest::qWait(20);
    m_tray->menu().hide();
    QVERIFY(!m_form->isVisible());
    choose(QStringLiteral("显示/隐藏主界面"));
    QTRY_VERIFY(m_form->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    choose(QStringLiteral("显示/隐藏主界面"));
    QTRY_VERIFY(!m_form->isVisible());
}

void TestTrayIcon::contextRequestOpensTheMenuOnce()
{
    // A host's ContextMenu call arrives as Context alone: the menu opens at the pointer.
    QMenu& menu = m_tray->menu();
    QVERIFY(!menu.isVisible());
    emit m_tray->icon().activated(QSystemTrayIcon::Context);
    QTRY_VERIFY(menu.isVisible());
    menu.hide();
    QTRY_VERIFY(!menu.isVisible());

    // Where Qt has opened it already (an XEmbed tray), it stays where it is.
    const QPoint at(40, 40);
    menu.popup(at);
    QTRY_VERIFY(menu.isVisible());
    const QPoint placed = menu.pos();
    emit m_tray->icon().activated(QSystemTrayIcon::Context);
    QTest::qWait(50);
    QVERIFY(menu.isVisible());
    QCOMPARE(menu.pos(), placed);
    menu.hide();
}

void TestTrayIcon::closeEndsTheProgramAlsoWhenHidden()
{
    emit m_tray->icon().activated(QSystemTrayIcon::Trigger);
    QVERIFY(!m_form->isVisible());
    QVERIFY(m_interval.active());
    choose(QStringLiteral("关闭程序"));
    // The window's close handling ran: the timers are stopped.
    QTRY_VERIFY(!m_interval.active());
    QVERIFY(!m_time.active());
    QVERIFY(!m_form->isVisible());
}

void TestTrayIcon::failureShowsInTheErrorBox()
{
    QVERIFY(QDir().mkpath(todayFolder()));
    m_opener.failure = "打不开文件夹";
    QString reported;
    QTimer::singleShot(300, [&reported] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            reported = box->text();
            box->accept();
        }
    });
    choose(QStringLiteral("打开今天目录"));
    QTRY_COMPARE(reported, QStringLiteral("打不开文件夹"));

    // The program carries on: the next command works.
    m_opener.failure.clear();
    choose(QStringLiteral("打开今天目录"));
    QTRY_COMPARE(m_opener.opened.size(), std::size_t{ 1 });
}

void TestTrayIcon::lowSpaceShowsAWarningUntilSpaceIsBack()
{
    app::MainLogic& logic = m_form->logic();
    logic.applyText(ControlId::edtMinFreeMB, "500");
    // The disk is asked again every five seconds, off the window's thread; captures go by
    // what it said last.
    const auto diskAnswers = [&](const QString& free) {
        for (int second = 0; second < 5; ++second) {
            logic.run([&] { logic.tmrTimeTimer(); });
        }
        QTRY_VERIFY(
            qobject_cast<QLabel*>(m_form->control(ControlId::lblDiskUse))->text().endsWith(free));
    };
    m_freeBytes = std::uintmax_t{ 100 } << 20;
    diskAnswers(QStringLiteral("磁盘剩余 100.0 MB"));
    logic.run([&] { logic.hotkeyCapture(); });
    m_tray->refresh();
    const QImage warning = pictureOf(forms::TrayIcon::stateIcon(true, true));
    QVERIFY(warning != pictureOf(forms::TrayIcon::stateIcon(true)));
    QCOMPARE(pictureOf(m_tray->icon().icon()), warning);
    QVERIFY2(m_tray->icon().toolTip().endsWith(
                 QStringLiteral("\n磁盘剩余空间不足 (剩余 100 MB，低于 500 MB)，已跳过截屏")),
             qPrintable(m_tray->icon().toolTip()));

    m_freeBytes = std::uintmax_t{ 100 } << 30;
    diskAnswers(QStringLiteral("磁盘剩余 100.0 GB"));
    logic.run([&] { logic.hotkeyCapture(); });
    m_tray->refresh();
    QCOMPARE(pictureOf(m_tray->icon().icon()), pictureOf(forms::TrayIcon::stateIcon(true)));
    QVERIFY(!m_tray->icon().toolTip().contains(QStringLiteral("磁盘剩余空间不足")));
}

QTEST_MAIN(TestTrayIcon)
#include "tst_TrayIcon.moc"
