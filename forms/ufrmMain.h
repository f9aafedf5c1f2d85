#pragma once

#include "app/MainLogic.h"
#include "app/MainView.h"
#include "ufrmBigImg.h"
#include "ufrmBrowse.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QComboBox;
class QCheckBox;
class QPushButton;
class QTabWidget;
class QScrollArea;
class QSocketNotifier;

namespace forms {

class MaskPreview;
class MessageLine;
class StatusLabel;

// The main window: every control comes from the inventory table; each event forwards to the
// window logic's handler of the same name.
class TfrmMain final
    : public QWidget
    , public app::MainView
{
    Q_OBJECT

public:
    explicit TfrmMain(app::MainServices services);
    ~TfrmMain() override;

    app::MainLogic& logic() { return *m_logic; }
    // The picture viewer, made after this window as the program starts.
    void setBigImg(TfrmBigImg* bigImg) { m_bigImg = bigImg; }
    QWidget* control(app::ControlId id) const;
    // The browsing window once it has been asked for.
    TfrmBrowse* browser() const { return m_browse.data(); }
    // Runs first when the window closes for good, before the close waits for the disk.
    void setClosing(std::function<void()> closing) { m_closing = std::move(closing); }

    // app::MainView
    std::string text(app::ControlId id) const override;
    void setText(app::ControlId id, const std::string& text) override;
    int itemIndex(app::ControlId id) const override;
    std::string itemText(app::ControlId id) const override;
    void setItemIndex(app::ControlId id, int index) override;
    bool checked(app::ControlId id) const override;
    void setChecked(app::ControlId id, bool checked) override;
    void setHint(app::ControlId id, const std::string& hint) override;
    using QWidget::setEnabled;
    void setEnabled(app::ControlId id, bool enabled) override;
    void setCountdown(const std::string& text) override;
    void setControlImage(int index) override;
    void setMessage(const std::string& text) override;
    void setClock(const std::string& text) override;
    void setMarkPreview(const std::string& text, const engine::MarkFont& font) override;
    void setPreviewScrollRange(int range) override;
    void showPage(int index) override;
    void minimize() override;
    bool isShown() const override;
    bool dialogOpen() const override;
    void hideCompletely() override;
    void showAndRaise() override;
    void closeWindow() override;
    void showBrowser() override;
    void wait(int milliseconds) override;
    void processPendingEvents() override;
    void showError(const std::string& message) override;
    void closeError() override;
    bool confirm(const std::string& text) override;
    std::optional<std::string> chooseFolder() override;
    std::optional<engine::MarkFont> chooseFont(const engine::MarkFont& current) override;
    std::optional<engine::Color> chooseColor(engine::Color current) override;

    // The last message line and clock texts (status bar panels 1 and 0).
    QString messageText() const;
    QString clockText() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows the box modally until it is answered; its result.
    int runBox(QMessageBox& box);
    void buildControls();
    QWidget* holderWidget(app::ControlId holder) const;
    void connectControl(const app::ControlDef& def, QWidget* widget);
    void centerCountdown();
    // The capture rules' page was shown, or the masked areas' edit changed.
    void showMaskPreview();
    void followMaskRects();
    void queueHotkeyDispatch();

    // Event handlers, named as the window's events are.
    void FormCreate();
    void FormClose();
    void img1Click();

    std::unique_ptr<app::MainLogic> m_logic;
    QPointer<TfrmBigImg> m_bigImg;
    std::function<void()> m_closing;
    // Made when first asked for; closing only hides it.
    QPointer<TfrmBrowse> m_browse;
    QPointer<QMessageBox> m_errorBox;
    // The message box open now, run by runBox().
    QPointer<QMessageBox> m_openBox;
    std::map<app::ControlId, QWidget*> m_controls;
    QTabWidget* m_pages = nullptr;
    QScrollArea* m_previewBox = nullptr;
    QLabel* m_preview = nullptr;
    std::optional<engine::MarkFont> m_previewFont;
    bool m_previewUnsized = false;
    MaskPreview* m_maskPreview = nullptr;
    QLabel* m_countdown = nullptr;
    QPushButton* m_control = nullptr;
    StatusLabel* m_clockPanel = nullptr;
    // The clock as last told, shown while the window can be seen.
    QString m_clock;
    MessageLine* m_messagePanel = nullptr;
    QSocketNotifier* m_hotkeyNotifier = nullptr;
    bool m_closed = false;
};

} // namespace forms
