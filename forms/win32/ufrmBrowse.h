#pragma once

#include "GdiHandles.h"
#include "app/BrowseLogic.h"
#include "app/BrowseView.h"
#include "app/MainFormLayout.h"

#include <memory>
#include <string>
#include <vector>

#include <windows.h>

namespace forms::win32 {

// The browsing window: the day folders, the picture with its time, the day's timeline, a strip
// of thumbnails and the actions on a picture. It draws what the browsing logic hands it and
// forwards every event to it; closing it only hides it.
class TfrmBrowse final : public app::BrowseView
{
public:
    TfrmBrowse(HWND owner, app::BrowseServices services);
    ~TfrmBrowse() override;
    TfrmBrowse(const TfrmBrowse&) = delete;
    TfrmBrowse& operator=(const TfrmBrowse&) = delete;

    // Shows and raises the window and has the logic list the days anew.
    void showAndOpen();
    HWND handle() const { return m_window; }
    app::BrowseLogic& logic() { return *m_logic; }

    // The parts, for the tests and the message loop.
    HWND dayList() const { return m_days; }
    HWND captionLabel() const { return m_caption; }
    HWND pictureArea() const { return m_picture; }
    HWND timeline() const { return m_timeline; }
    HWND thumbnailStrip() const { return m_thumbs; }
    HWND timeEdit() const { return m_timeEdit; }
    HWND statusLabel() const { return m_status; }
    HWND searchEdit() const { return m_searchEdit; }
    HWND searchStatusLabel() const { return m_searchStatus; }
    HWND foundList() const { return m_found; }
    const std::vector<app::OutlineBox>& outlines() const { return m_outlines; }
    enum class Action
    {
        Open,
        ShowInFolder,
        Copy,
        Delete
    };
    HWND actionButton(Action action) const;

    // app::BrowseView
    void setDays(const std::vector<app::BrowseDay>& days, int selected) override;
    void setCaption(const std::string& text) override;
    void showPicture(const engine::DecodedPicture* picture, const std::string& problem) override;
    void setTimeline(const app::BrowseTimeline& timeline) override;
    void setThumbnails(const std::vector<app::BrowseThumbnail>& thumbnails) override;
    void setStatus(const std::string& text) override;
    void setActions(bool picture, bool selection) override;
    app::PixelBox pictureBox() const override;
    app::PixelBox thumbnailBox() const override;
    bool confirm(const std::string& text) override;
    void showError(const std::string& text) override;
    void copyToClipboard(const engine::DecodedPicture& picture) override;
    void setFound(const std::vector<app::BrowseFound>& found, int selected) override;
    void setSearchStatus(const std::string& text) override;
    void setOutlines(const std::vector<app::OutlineBox>& boxes) override;

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK partProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK
    timeEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR);
    LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handlePart(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool key(WPARAM key);
    void command(int id, int code);
    HBRUSH colors(HWND control, HDC dc);
    void drawDay(const DRAWITEMSTRUCT& item);
    void drawFound(const DRAWITEMSTRUCT& item);

    void makeFonts();
    void layout();
    int px(int value) const { return app::scaleToDpi(value, m_dpi); }

    void paintPicture(HDC dc, const RECT& client);
    void paintTimeline(HDC dc, const RECT& client);
    void paintThumbnails(HDC dc, const RECT& client);
    RECT thumbnailSlot(int slot, const RECT& client) const;
    void timelineMouse(UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_window = nullptr;
    HWND m_days = nullptr;
    HWND m_caption = nullptr;
    HWND m_picture = nullptr;
    HWND m_timeline = nullptr;
    HWND m_thumbs = nullptr;
    HWND m_timeLabel = nullptr;
    HWND m_timeEdit = nullptr;
    HWND m_status = nullptr;
    HWND m_searchLabel = nullptr;
    HWND m_searchEdit = nullptr;
    HWND m_searchStatus = nullptr;
    HWND m_found = nullptr;
    HWND m_tips = nullptr;
    std::vector<HWND> m_buttons;
    std::unique_ptr<app::BrowseLogic> m_logic;

    FontPtr m_font;
    FontPtr m_captionFont;
    FontPtr m_smallFont;
    BrushPtr m_formBrush;
    int m_dpi = app::DefaultDpi;
    app::PixelBox m_lastPictureBox;

    // The shown picture as a bitmap of its own, drawn 1:1; none with a problem or nothing.
    BitmapPtr m_shown;
    int m_shownWidth = 0;
    int m_shownHeight = 0;
    std::wstring m_problem;
    app::BrowseTimeline m_line;
    std::vector<app::BrowseThumbnail> m_thumbnails;
    // What the found list draws; its thumbnails stay the logic's until the next setFound.
    std::vector<app::BrowseFound> m_foundRows;
    std::vector<app::OutlineBox> m_outlines;
    bool m_dragging = false;
};

} // namespace forms::win32
