#include "ufrmMain.h"

#include "DarkStyle.h"
#include "MaskPreview.h"
#include "MessageLine.h"
#include "StatusLabel.h"
#include "app/FolderTools.h"
#include "app/FormCommands.h"
#include "app/Palette.h"
#include "engine/ScreenMasks.h"
#include "engine/Utf8Path.h"
#include "platform/qt/QtTextPainter.h"
#include "ufrmBigImg.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QStatusBar>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace forms {
namespace {

using app::ControlId;
using app::ControlKind;

QString qs(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Keys that move the cursor or the focus, or delete, rather than type.
bool isEditingKey(int key)
{
    switch (key) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Delete:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
            return true;
        default:
            return false;
    }
}

// Two stacked arrow buttons that step the edit beside them.
class UpDownArrows final : public QWidget
{
public:
    UpDownArrows(QWidget* parent, std::function<void(int)> step)
        : QWidget(parent)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (const auto& [arrow, delta] :
             { std::pair{ Qt::UpArrow, 1 }, std::pair{ Qt::DownArrow, -1 } }) {
            auto* button = new QToolButton(this);
            button->setArrowType(arrow);
            button->setAutoRepeat(true);
            button->setFocusPolicy(Qt::NoFocus);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            button->setObjectName(delta > 0 ? QStringLiteral("up") : QStringLiteral("down"));
            connect(button, &QToolButton::clicked, this, [step, d = delta] { step(d); });
            layout->addWidget(button);
        }
    }
};

// A picture that reports clicks of the left button.
class ClickableLabel final : public QLabel
{
public:
    using QLabel::QLabel;
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QLabel::mouseReleaseEvent(event);
        if (onClick && event->button() == Qt::LeftButton &&
            rect().contains(event->position().toPoint())) {
            onClick();
        }
    }
};

} // namespace

TfrmMain::TfrmMain(app::MainServices services)
    : QWidget(nullptr,
              Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                  Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                  Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(qs(app::MainCaption));
    setWindowIcon(QIcon(QStringLiteral(":/dravin.png")));
    setFixedSize(app::MainClientWidth, app::MainClientHeight);
    QFont base(QStringLiteral("Tahoma"));
    base.setPixelSize(app::BaseFontPixels);
    setFont(base);
    setStyleSheet(darkStyleSheet());

    buildControls();
    m_logic = std::make_unique<app::MainLogic>(*this, std::move(services));
    // The browsing window follows the pictures written while it is open. Handed over through
    // the event loop, whichever thread tells.
    m_logic->setPictureListener([this](const std::filesystem::path& file) {
        QMetaObject::invokeMethod(
            this,
            [this, file] {
                if (TfrmBrowse* browser = m_browse.data()) {
                    browser->pictureWritten(file);
                }
            },
            Qt::QueuedConnection);
    });
    // And what the text index says of itself, told on this thread.
    m_logic->setIndexStateListener([this](const app::TextIndexState& state) {
        if (TfrmBrowse* browser = m_browse.data()) {
            browser->indexStateChanged(state);
        }
    });

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
    // The screen is grabbed for the preview only when its page is looked at.
    connect(m_pages, &QTabWidget::currentChanged, this, [this] {
        if (m_pages->currentWidget() == control(ControlId::tsRules)) {
            showMaskPreview();
        }
    });
    connect(qobject_cast<QLineEdit*>(control(ControlId::edtMaskRects)),
            &QLineEdit::textChanged,
            this,
            &TfrmMain::followMaskRects);
    FormCreate();
}

void TfrmMain::showMaskPreview()
{
    if (const auto screen = m_logic->maskPreview(m_maskPreview->box())) {
        m_maskPreview->setScreen(*screen);
    }
    followMaskRects();
}

void TfrmMain::followMaskRects()
{
    m_maskPreview->setRects(engine::parseMaskRects(text(ControlId::edtMaskRects)).rects);
}

TfrmMain::~TfrmMain()
{
    FormClose();
    delete m_browse.data();
}

void TfrmMain::FormCreate()
{
    app::forward(*m_logic, &app::MainLogic::FormCreate);
    platform::GlobalHotkeys& hotkeys = m_logic->services().hotkeys;
    if (const int fd = hotkeys.eventDescriptor(); fd >= 0) {
        m_hotkeyNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(m_hotkeyNotifier, &QSocketNotifier::activated, this, [&hotkeys] {
            hotkeys.dispatchPending();
        });
        // Events that arrived while the window was being built wait in the client's queue.
        queueHotkeyDispatch();
        // A press that some other call read into the client's queue leaves the descriptor
        // quiet; a cheap look every second makes sure it is still handled.
        auto* poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [&hotkeys] { hotkeys.dispatchPending(); });
        poll->start(1000);
    }
}

void TfrmMain::queueHotkeyDispatch()
{
    QMetaObject::invokeMethod(
        this, [this] { m_logic->services().hotkeys.dispatchPending(); }, Qt::QueuedConnection);
}

void TfrmMain::FormClose()
{
    if (m_closed) {
        return;
    }
    m_closed = true;
    delete m_hotkeyNotifier;
    m_hotkeyNotifier = nullptr;
    app::forward(*m_logic, &app::MainLogic::FormClose);
    if (m_bigImg) {
        m_bigImg->hide();
    }
    if (m_browse) {
        m_browse->hide();
    }
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_clockPanel->setText(m_clock);
}

void TfrmMain::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && !isMinimized()) {
        m_clockPanel->setText(m_clock);
    }
    // The window takes no input while one of its boxes is open. A compositor that keeps a
    // child above its parent never lets the window come forward; one that does not (sway 1.7
    // raises whatever is clicked) would hide the box behind a window that seems frozen, so
    // the box comes back to the front.
    if (event->type() != QEvent::ActivationChange || !isActiveWindow()) {
        return;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == this || !modal->isVisible()) {
        return;
    }
    // A window shown anew goes on top and gets the focus everywhere; raising is only a wish.
    // The dialogs of Qt's own (folder, font, colour) end when hidden, so they only ask.
    QTimer::singleShot(0, modal, [modal, box = m_openBox] {
        if (box == modal && modal->isVisible()) {
            modal->hide();
            modal->show();
        }
        modal->raise();
        modal->activateWindow();
    });
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (m_closing)
        m_closing();
    // Off the screen before the close waits for the pictures still being written.
    hide();
    for (QWidget* window :
         { static_cast<QWidget*>(m_browse.data()), static_cast<QWidget*>(m_bigImg.data()) }) {
        if (window)
            window->hide();
    }
    FormClose();
    event->accept();
    QApplication::quit();
}

QWidget* TfrmMain::control(ControlId id) const
{
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

QWidget* TfrmMain::holderWidget(ControlId holder) const
{
    if (holder == ControlId::frmMain) {
        return const_cast<TfrmMain*>(this);
    }
    if (holder == ControlId::scrlbx1) {
        return m_previewBox->widget();
    }
    return control(holder);
}

void TfrmMain::buildControls()
{
    for (const app::ControlDef& def : app::mainFormControls()) {
        QWidget* parent = holderWidget(def.holder);
        QWidget* widget = nullptr;
        switch (def.kind) {
            case ControlKind::Window:
                m_controls[def.id] = this;
                continue;
            case ControlKind::PageControl:
                m_pages = new QTabWidget(parent);
                widget = m_pages;
                break;
            case ControlKind::Page: {
                auto* page = new QWidget;
                page->setObjectName(QStringLiteral("page"));
                page->setAttribute(Qt::WA_StyledBackground);
                m_pages->addTab(page, qs(def.caption));
                m_controls[def.id] = page;
                page->setAccessibleName(qs(def.name));
                continue;
            }
            case ControlKind::GroupBox:
                widget = new QGroupBox(qs(def.caption), parent);
                break;
            case ControlKind::ScrollBox: {
                m_previewBox = new QScrollArea(parent);
                m_previewBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
                m_previewBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                m_previewBox->setWidgetResizable(false);
                auto* canvas = new QWidget;
                canvas->resize(def.width, def.height - 20);
                m_previewBox->setWidget(canvas);
                m_previewBox->setToolTip(qs(def.caption));
                widget = m_previewBox;
                break;
            }
            case ControlKind::PreviewLabel:
                m_preview = new QLabel(parent);
                m_preview->move(4, 4);
                m_preview->installEventFilter(this); // sized when shown
                m_controls[def.id] = m_preview;
                m_preview->setObjectName(qs(def.name));
                continue;
            case ControlKind::Label: {
                auto* label = new QLabel(qs(def.caption), parent);
                label->setWordWrap(def.caption.find('\n') != std::string_view::npos);
                label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                widget = label;
                break;
            }
            case ControlKind::CountdownLabel: {
                m_countdown = new QLabel(qs(def.initial), parent);
                QFont big(QStringLiteral("Tahoma"));
                big.setPixelSize(app::CountdownFontPixels);
                m_countdown->setFont(big);
                widget = m_countdown;
                break;
            }
            case ControlKind::Edit:
            case ControlKind::NumericEdit: {
                auto* edit = new QLineEdit(qs(def.initial), parent);
                if (def.kind == ControlKind::NumericEdit) {
                    edit->installEventFilter(this);
                }
                widget = edit;
                break;
            }
            case ControlKind::UpDown: {
                const ControlId id = def.id;
                widget = new UpDownArrows(
                    parent, [this, id](int step) { app::forwardStep(*m_logic, id, step); });
                break;
            }
            case ControlKind::ComboBox: {
                auto* list = new QComboBox(parent);
                for (const std::string_view item : def.items) {
                    list->addItem(qs(item));
                }
                list->setCurrentIndex(qs(def.initial).toInt());
                widget = list;
                break;
            }
            case ControlKind::Button:
                widget = new QPushButton(qs(def.caption), parent);
                break;
            case ControlKind::ImageButton:
                m_control = new QPushButton(parent);
                m_control->setIconSize(QSize(128, 128));
                m_control->setIcon(QIcon(QStringLiteral(":/start.png")));
                m_control->setCursor(Qt::PointingHandCursor);
                widget = m_control;
                break;
            case ControlKind::CheckBox: {
                auto* box = new QCheckBox(qs(def.caption), parent);
                box->setChecked(def.initial == "1");
                widget = box;
                break;
            }
            case ControlKind::Image: {
                auto* image = new ClickableLabel(parent);
                // The Linux edition's picture: the autostart entry it writes.
                image->setPixmap(QPixmap(QStringLiteral(":/help-linux.png")));
                image->setScaledContents(true);
                image->setCursor(Qt::PointingHandCursor);
                image->onClick = [this] { img1Click(); };
                widget = image;
                break;
            }
            case ControlKind::MaskPreview: {
                m_maskPreview = new MaskPreview(parent);
                m_maskPreview->onEdited = [this](const std::vector<engine::PixelRect>& rects) {
                    m_logic->run([&] {
                        m_logic->applyText(ControlId::edtMaskRects, engine::maskRectsText(rects));
                    });
                };
                widget = m_maskPreview;
                break;
            }
            case ControlKind::StatusBar: {
                auto* bar = new QStatusBar(parent);
                bar->setSizeGripEnabled(false);
                m_clockPanel = new StatusLabel(bar);
                m_clockPanel->setFixedWidth(app::ClockPanelWidth);
                m_clockPanel->setAlignment(Qt::AlignCenter);
                m_messagePanel = new MessageLine(bar);
                m_messagePanel->setAlignment(Qt::AlignCenter);
                bar->addWidget(m_clockPanel);
                bar->addWidget(m_messagePanel, 1);
                widget = bar;
                break;
            }
        }
        widget->setObjectName(qs(def.name));
        widget->setGeometry(def.left, def.top, def.width, def.height);
        if (!def.hint.empty()) {
            widget->setToolTip(qs(def.hint));
        }
        m_controls[def.id] = widget;
        connectControl(def, widget);
    }
}

void TfrmMain::connectControl(const app::ControlDef& def, QWidget* widget)
{
    const ControlId id = def.id;
    const auto changed = [this, id] { app::forwardChange(*m_logic, id); };
    // Only what the user does reaches the logic: text setters run with signals blocked, and
    // lists and check boxes report user actions only.
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        connect(edit, &QLineEdit::textChanged, this, changed);
        if (id == ControlId::edtHotKeyShow || id == ControlId::edtHotKeyCapture) {
            // A key press read off the connection while grabbing does not wake the notifier.
            connect(edit,
                    &QLineEdit::textChanged,
                    this,
                    &TfrmMain::queueHotkeyDispatch,
                    Qt::QueuedConnection);
        }
    } else if (auto* list = qobject_cast<QComboBox*>(widget)) {
        connect(list, &QComboBox::activated, this, changed);
    } else if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        connect(box, &QCheckBox::clicked, this, changed);
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        if (const app::LogicHandler handler = app::buttonHandler(id)) {
            connect(button, &QPushButton::clicked, this, [this, handler] {
                app::forward(*m_logic, handler);
            });
        }
    }
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_preview && event->type() == QEvent::Show) {
        if (m_previewUnsized) {
            m_previewUnsized = false;
            m_preview->adjustSize();
        }
        return QWidget::eventFilter(watched, event);
    }
    // The numeric edits take typed digits and backspace only; every other typed character is
    // dropped, the control characters of Ctrl+C and Ctrl+V too. Keys that move or delete pass,
    // although X11 gives Tab and Delete a text ("\t", "\x7f"). Text from an input method is
    // typed text; a paste from the context menu sends no event here and stays unfiltered.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!isEditingKey(key->key()) && !key->text().isEmpty() &&
            !app::MainLogic::edtIntervalKeyPress(key->text().toUcs4().value(0))) {
            return true;
        }
    } else if (event->type() == QEvent::InputMethod) {
        auto* input = static_cast<QInputMethodEvent*>(event);
        QString kept;
        for (const char32_t ch : input->commitString().toUcs4()) {
            if (app::MainLogic::edtIntervalKeyPress(ch)) {
                kept += QString::fromUcs4(&ch, 1);
            }
        }
        if (kept != input->commitString()) {
            input->setCommitString(kept, input->replacementStart(), input->replacementLength());
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmMain::img1Click()
{
    const auto* image = qobject_cast<QLabel*>(control(ControlId::img1));
    if (m_bigImg) {
        m_bigImg->showPicture(image->pixmap());
    }
}

// ---- app::MainView -------------------------------------------------------------------------

std::string TfrmMain::text(ControlId id) const
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(control(id))) {
        return edit->text().toStdString();
    }
    if (const auto* label = qobject_cast<const QLabel*>(control(id))) {
        return label->text().toStdString();
    }
    return {};
}

void TfrmMain::setText(ControlId id, const std::string& value)
{
    if (auto* edit = qobject_cast<QLineEdit*>(control(id))) {
        const QSignalBlocker blocker(edit);
        edit->setText(QString::fromStdString(value));
    } else if (auto* label = qobject_cast<QLabel*>(control(id))) {
        label->setText(QString::fromStdString(value));
    }
}

int TfrmMain::itemIndex(ControlId id) const
{
    const auto* list = qobject_cast<const QComboBox*>(control(id));
    return list ? list->currentIndex() : -1;
}

std::string TfrmMain::itemText(ControlId id) const
{
    const auto* list = qobject_cast<const QComboBox*>(control(id));
    return list && list->currentIndex() >= 0 ? list->currentText().toStdString() : std::string();
}

void TfrmMain::setItemIndex(ControlId id, int index)
{
    if (auto* list = qobject_cast<QComboBox*>(control(id))) {
        const QSignalBlocker blocker(list);
        list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
    }
}

bool TfrmMain::checked(ControlId id) const
{
    const auto* box = qobject_cast<const QCheckBox*>(control(id));
    return box && box->isChecked();
}

void TfrmMain::setChecked(ControlId id, bool value)
{
    if (auto* box = qobject_cast<QCheckBox*>(control(id))) {
        const QSignalBlocker blocker(box);
        box->setChecked(value);
    }
}

void TfrmMain::setEnabled(ControlId id, bool enabled)
{
    if (QWidget* widget = control(id)) {
        widget->setEnabled(enabled);
    }
}

void TfrmMain::setHint(ControlId id, const std::string& hint)
{
    if (QWidget* widget = control(id)) {
        widget->setToolTip(QString::fromStdString(hint));
    }
}

void TfrmMain::setCountdown(const std::string& value)
{
    // Asked every second; at short intervals the number rarely changes.
    const QString text = QString::fromStdString(value);
    if (text == m_countdown->text()) {
        return;
    }
    m_countdown->setText(text);
    centerCountdown();
}

void TfrmMain::centerCountdown()
{
    m_countdown->adjustSize();
    m_countdown->resize(m_countdown->width(), app::controlDef(ControlId::lblInterval).height);
    m_countdown->move(app::countdownLeft(frameGeometry().width(), m_countdown->width()),
                      m_countdown->y());
}

void TfrmMain::setControlImage(int index)
{
    m_control->setIcon(
        QIcon(index == 0 ? QStringLiteral(":/start.png") : QStringLiteral(":/stop.png")));
    m_control->setProperty("imageIndex", index);
}

void TfrmMain::setMessage(const std::string& value)
{
    m_messagePanel->setMessage(QString::fromStdString(value));
}

void TfrmMain::setClock(const std::string& value)
{
    // Told every second: a window nobody sees shows it when it comes back.
    m_clock = QString::fromStdString(value);
    if (isVisible() && !isMinimized()) {
        m_clockPanel->setText(m_clock);
    }
}

QString TfrmMain::messageText() const
{
    return m_messagePanel->message();
}

QString TfrmMain::clockText() const
{
    return m_clock;
}

void TfrmMain::setMarkPreview(const std::string& value, const engine::MarkFont& font)
{
    // Restyling is costly and most rebuilds (a key typed in an edit) keep the font.
    if (!m_previewFont || *m_previewFont != font) {
        m_preview->setFont(platform::toQFont(font));
        m_preview->setStyleSheet(QStringLiteral("color: %1;").arg(styleColor(font.color)));
        m_previewFont = font;
    }
    m_preview->setText(QString::fromStdString(value));
    // A new mark comes with every picture; sizing lays its words out, which only a preview
    // someone can see needs. A hidden one is sized when it is shown.
    if (m_preview->isVisible()) {
        m_preview->adjustSize();
    } else {
        m_previewUnsized = true;
    }
}

void TfrmMain::setPreviewScrollRange(int range)
{
    QWidget* canvas = m_previewBox->widget();
    const int visible = m_previewBox->viewport()->width();
    canvas->resize(app::previewScrollWidth(range, visible), canvas->height());
}

void TfrmMain::showPage(int index)
{
    m_pages->setCurrentIndex(index);
}

void TfrmMain::minimize()
{
    showMinimized();
}

bool TfrmMain::isShown() const
{
    return isVisible();
}

bool TfrmMain::dialogOpen() const
{
    return QApplication::activeModalWidget() != nullptr;
}

void TfrmMain::hideCompletely()
{
    hide();
}

void TfrmMain::showAndRaise()
{
    showNormal();
    raise();
    activateWindow();
}

void TfrmMain::closeWindow()
{
    close();
}

void TfrmMain::showBrowser()
{
    if (!m_browse) {
        app::MainServices& services = m_logic->services();
        m_browse = new TfrmBrowse(app::BrowseServices{ services.dispatcher,
                                                       services.opener,
                                                       services.clock,
                                                       [this] { return m_logic->rootFolder(); },
                                                       services.textIndex.openForSearch });
        m_browse->indexStateChanged(m_logic->indexState());
    }
    if (m_browse->isMinimized()) {
        m_browse->showNormal();
    } else {
        m_browse->show();
    }
    m_browse->raise();
    m_browse->activateWindow();
}

void TfrmMain::wait(int milliseconds)
{
    QCoreApplication::processEvents();
    QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void TfrmMain::processPendingEvents()
{
    QCoreApplication::processEvents();
}

void TfrmMain::showError(const std::string& message)
{
    QMessageBox box(QMessageBox::Critical,
                    QStringLiteral("Dravin"),
                    QString::fromStdString(message),
                    QMessageBox::Ok,
                    this);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    m_errorBox = &box;
    runBox(box);
}

int TfrmMain::runBox(QMessageBox& box)
{
    // Its own loop rather than exec(): bringing the box back to the front (changeEvent) shows
    // it anew, and hiding a box ends exec().
    box.setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    connect(&box, &QDialog::finished, &loop, &QEventLoop::quit);
    const QPointer<QMessageBox> previous = m_openBox;
    m_openBox = &box;
    box.show();
    loop.exec(QEventLoop::DialogExec);
    m_openBox = previous;
    return box.result();
}

void TfrmMain::closeError()
{
    if (QMessageBox* box = m_errorBox.data()) {
        box->done(QMessageBox::Ok);
    }
}

bool TfrmMain::confirm(const std::string& question)
{
    QMessageBox box(QMessageBox::Question,
                    QStringLiteral("确认"),
                    QString::fromStdString(question),
                    QMessageBox::Yes | QMessageBox::No,
                    this);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
    return runBox(box) == QMessageBox::Yes;
}

std::optional<std::string> TfrmMain::chooseFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(this,
                                                             QStringLiteral("选择目录"),
                                                             QDir::homePath(),
                                                             QFileDialog::ShowDirsOnly |
                                                                 QFileDialog::DontResolveSymlinks);
    if (folder.isEmpty()) {
        return std::nullopt;
    }
    return folder.toStdString();
}

std::optional<engine::MarkFont> TfrmMain::chooseFont(const engine::MarkFont& current)
{
    // The dialog works in points, as the stored size does.
    QFont initial = platform::toQFont(current);
    initial.setPointSize(current.pointSize);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, initial, this, QStringLiteral("水印风格"));
    if (!ok) {
        return std::nullopt;
    }
    return platform::fromQFont(chosen, current.color);
}

std::optional<engine::Color> TfrmMain::chooseColor(engine::Color current)
{
    const app::RgbColor initial = app::toRgb(current);
    const QColor chosen = QColorDialog::getColor(
        QColor(initial.red, initial.green, initial.blue), this, QStringLiteral("水印颜色"));
    if (!chosen.isValid()) {
        return std::nullopt;
    }
    return app::fromRgb({ chosen.red(), chosen.green(), chosen.blue() });
}

} // namespace forms
