#pragma once

#include "GdiHandles.h"
#include "PngImage.h"
#include "app/MainFormLayout.h"
#include "app/MainLogic.h"
#include "app/MainView.h"
#include "platform/win/GdiFont.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <windows.h>

namespace forms::win32 {

class TfrmBigImg;
class TfrmBrowse;

// The main window as native controls built from the control inventory; each event forwards to
// the window logic's handler of the same name, as the Qt window does.
class TfrmMain final : public app::MainView
{
public:
    explicit TfrmMain(app::MainServices services);
    ~TfrmMain() override;
    TfrmMain(const TfrmMain&) = delete;
    TfrmMain& operator=(const TfrmMain&) = delete;

    void setBigImg(TfrmBigImg* bigImg) { m_bigImg = bigImg; }
    HWND handle() const { return m_window; }
    app::MainLogic& logic() { return *m_logic; }
    HWND control(app::ControlId id) const;
    void show();
    // The browsing window, made at its first showing; null until then.
    HWND browseHandle() const;
    TfrmBrowse* browser() const { return m_browse.get(); }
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

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK containerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK
    numericEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR);
    static LRESULT CALLBACK
    handCursorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR);
    LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool command(int controlIndex, int code);
    bool notify(const NMHDR& header, LRESULT& result);
    HBRUSH colors(HWND control, HDC dc);
    void drawControlButton(const DRAWITEMSTRUCT& item);

    struct Placement
    {
        HWND parent;
        app::ScaledRect rect; // in the parent, at the window's DPI
    };
    Placement placement(const app::ControlDef& def) const;
    RECT pagesArea() const;
    void makeFonts();
    HFONT fontOf(app::ControlKind kind) const;
    void setTabPadding();
    void buildControls();
    void placeControls();
    void placeCountdown();
    void placePreview();
    void scrollPreview(int code, int trackPosition);

    // Event handlers, named as the window's events are.
    void FormCreate();
    void FormClose();
    void img1Click();

    HWND m_window = nullptr;
    HWND m_pages = nullptr;
    HWND m_statusBar = nullptr;
    HWND m_tooltips = nullptr;
    HWND m_previewBox = nullptr;
    std::vector<HWND> m_pageWindows;
    std::map<app::ControlId, HWND> m_controls;
    std::unique_ptr<app::MainLogic> m_logic;
    TfrmBigImg* m_bigImg = nullptr;
    std::function<void()> m_closing;
    // What the browsing window needs of the program's services.
    platform::UiDispatcher& m_dispatcher;
    platform::DesktopOpener& m_opener;
    engine::Clock& m_clock;
    std::unique_ptr<TfrmBrowse> m_browse;

    FontPtr m_baseFont;
    FontPtr m_countdownFont;
    std::unique_ptr<platform::GdiFont> m_previewFont;
    BrushPtr m_formBrush;
    BrushPtr m_pageBrush;
    HBRUSH m_editBrush = nullptr; // a stock object: never deleted
    COLORREF m_previewColor = 0;
    PngImage m_start{ L"START_PNG" };
    PngImage m_stop{ L"STOP_PNG" };
    PngImage m_help{ L"HELP_PNG" };
    IconPtr m_icon;
    int m_controlImage = 0;
    bool m_controlHot = false;
    int m_dpi = app::DefaultDpi;
    int m_previewRange = 0;
    int m_previewOffset = 0;
    int m_silent = 0; // > 0 while the view sets a control's value: no change event then
    bool m_closed = false;
    bool m_errorBoxOpen = false;
};

} // namespace forms::win32
