/*
 * Builds the main form from the table of control definitions and links it to the main logic in
 * both directions. Each definition becomes a Win32 child control whose command id is FirstCommand
 * plus its table index, so WM_COMMAND and up-down notifications map back to a definition and are
 * forwarded to MainLogic. The logic drives the form through the view methods (texts, selections,
 * checks, countdown, status panels, preview, dialogs), and a counter mutes the change events that
 * these writes raise. Pages and the preview box use a private container class whose procedure
 * passes their children's notifications to the form's handler. Sizes are 96-DPI units scaled to
 * the window's DPI; a DPI change rebuilds the fonts and places every control again. The browse
 * window is made on first request, and closing runs FormClose once, hides every window, destroys
 * the form and posts the quit message.
 */
#include "ufrmMain.h"

#include "Skin.h"
#include "WindowOwner.h"
#include "ufrmBigImg.h"
#include "ufrmBrowse.h"

#include "app/FormCommands.h"
#include "app/Palette.h"
#include "platform/win/DpiAwareness.h"
#include "platform/win/WideText.h"

#include <algorithm>
#include <cwchar>

#include <windows.h>
// after windows.h, which they need
#include <commctrl.h>
#include <commdlg.h>
#include <shlobj.h>

namespace forms::win32 {

namespace {

using app::ControlId;
using app::ControlKind;
using platform::toUtf8;
using platform::toWide;

// Registered with windowProc below; the constructor creates the form with this class.
constexpr const wchar_t* MainClass = L"TfrmMain";
// Class of the tab pages and the preview box; containerProc forwards their children's events to
// the main window's handler.
constexpr const wchar_t* ContainerClass = L"DravinContainer";
// Control ids start here, so a control's id minus this value is its index in mainFormControls().
constexpr int FirstCommand = 1000;
// In inventory units (pixels at 96 DPI): the preview text's margin in its box, a scroll arrow's
// step, the height a list drops down, the start/stop pictures' size.
constexpr int PreviewMargin = 4;
// Moved by one arrow click on the preview's horizontal bar, before DPI scaling.
constexpr int ScrollStep = 10;
// Added to a combo box's height, because a drop-down list's window height includes the list it
// drops down.
constexpr int ListDropHeight = 220;
// Width and height of the start and stop pictures inside the owner-drawn control button.
constexpr int ControlImageSize = 128;

namespace palette = app::palette;

// Maps a definition's position in the control table to its child-window id; for example, index 3
// gives 1003.
int commandOf(std::size_t index)
{
    // The cast assumes the table is far smaller than INT_MAX, which holds for a table of form
    // controls.
    return FirstCommand + static_cast<int>(index);
}

// Reads a window's whole text as a wide string; an empty control gives an empty string.
std::wstring windowText(HWND window)
{
    // The length excludes the terminator, so the buffer below gets one more character for it.
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(window, text.data(), length + 1);
    // Drops the terminator slot so the string holds exactly the text's characters.
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// Converts the engine's colour to a GDI COLORREF through the app's RGB split.
COLORREF colorRef(engine::Color color)
{
    const app::RgbColor channels = app::toRgb(color);
    return RGB(channels.red, channels.green, channels.blue);
}

// The inverse of colorRef, used for the colours that the font and colour dialogs return.
engine::Color fromColorRef(COLORREF color)
{
    return app::fromRgb({ GetRValue(color), GetGValue(color), GetBValue(color) });
}

// Sizes the window for the inventory's client area at the DPI and centres it on the screen. The
// frame is computed for the styles the window ended up with (the system adds some to those
// asked for), so the client area is right also where no window manager sizes the frame.
void placeCentred(HWND window, int dpi)
{
    // The wanted client area at this DPI, in device pixels, as a rectangle at the origin.
    RECT frame{ 0,
                0,
                app::scaleToDpi(app::MainClientWidth, dpi),
                app::scaleToDpi(app::MainClientHeight, dpi) };
    // Grows the rectangle by the frame and caption for the window's actual styles; FALSE because
    // the form has no menu bar.
    AdjustWindowRectEx(&frame,
                       static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)),
                       FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
    // Outer size, frame included; for example, an 800-pixel client width with an 8-pixel frame on
    // each side gives 816.
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    // Centred on the primary screen: a 1920-pixel screen and an 816-pixel window give x = 552. The
    // z-order is kept, and the window is not activated.
    SetWindowPos(window,
                 nullptr,
                 (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - height) / 2,
                 width,
                 height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// A status-bar panel's text; the leading tab centres it in the panel.
std::wstring centred(const std::string& text)
{
    // A status-bar panel centres the text that follows a single tab, so one tab is prefixed to the
    // converted text.
    return L"\t" + toWide(text);
}

// Registers a window class of this module with the arrow cursor; a null background leaves all
// background painting to the procedure's WM_ERASEBKGND.
void registerClass(const wchar_t* name, WNDPROC proc, HBRUSH background)
{
    // Zero-initialised, so the style, the extra bytes and the icon fields stay at zero.
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = proc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // The main class gets the form brush; the container class gets none, because containerProc
    // fills its windows itself.
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = name;
    // The return value is not checked, so a registration that fails is not reported here.
    RegisterClassExW(&windowClass);
}

} // namespace

// The dispatcher, opener and clock are copied out before services is moved into MainLogic, because
// the browse window needs them later.
TfrmMain::TfrmMain(app::MainServices services)
    : m_dispatcher(services.dispatcher)
    , m_opener(services.opener)
    , m_clock(services.clock)
{
    // Brushes live as long as the form: the form colour for the main window and labels on it, the
    // page colour for tab pages.
    m_formBrush.reset(CreateSolidBrush(palette::Form));
    m_pageBrush.reset(CreateSolidBrush(palette::Page));
    // A stock brush: it is not owned and must not be deleted, so it is kept as a plain handle.
    m_editBrush = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    registerClass(MainClass, &TfrmMain::windowProc, m_formBrush.get());
    // The container class must be registered before buildControls creates pages and the preview
    // box with it.
    registerClass(ContainerClass, &TfrmMain::containerProc, nullptr);

    // Created at the unscaled inventory size; the real DPI is known only once the window exists,
    // so placeCentred sizes it afterwards. `this` is passed as the creation parameter for
    // windowOwner.
    m_window =
        CreateWindowExW(0,
                        MainClass,
                        toWide(app::MainCaption).c_str(),
                        WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN,
                        0,
                        0,
                        app::MainClientWidth,
                        app::MainClientHeight,
                        nullptr,
                        nullptr,
                        GetModuleHandleW(nullptr),
                        this);
    // Styles the caption right after creation, before the window is first shown.
    skin::applyToCaption(m_window);
    // The window's own DPI, which can differ from the system DPI on a monitor with its own
    // scaling.
    m_dpi = platform::windowDpi(m_window);
    // Fonts must exist before buildControls, which hands them to every control through WM_SETFONT.
    makeFonts();
    placeCentred(m_window, m_dpi);
    // The icon comes from a PNG resource; when it cannot be made, the window keeps the class
    // default.
    m_icon = PngImage(L"ICON_PNG").makeIcon();
    if (m_icon) {
        // The same icon is used for both sizes: the big one for Alt+Tab and the small one for the
        // caption and taskbar.
        SendMessageW(m_window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon.get()));
        SendMessageW(m_window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_icon.get()));
    }

    // Builds every child from the control table; this needs m_dpi, the fonts and the tooltips,
    // which exist by now.
    buildControls();
    // Focus marks show once the keyboard is used (the dialog keys clear this), as is usual.
    SendMessageW(m_window, WM_CHANGEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
    // The logic is built only after every control exists, because it receives this form as its
    // view. The services are moved in here, which is why the constructor copied the members it
    // keeps first.
    m_logic = std::make_unique<app::MainLogic>(*this, std::move(services));
    // Runs the logic's start-up step now that the view is complete.
    FormCreate();
}

// Tears down in a fixed order: no more picture notifications, then the browse window, then the
// close step, then the form window itself.
TfrmMain::~TfrmMain()
{
    // Clears the listener first, so a picture written during FormClose cannot reach a browse
    // window that is about to be destroyed.
    m_logic->setPictureListener({});
    m_browse.reset();
    // A no-op when WM_CLOSE or WM_DESTROY has already run it, thanks to m_closed.
    FormClose();
    // Null once WM_DESTROY has run, in which case the window is already gone.
    if (m_window) {
        // The window's user data is cleared before DestroyWindow, so the messages sent during
        // destruction no longer lead back to this object.
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
    }
}

void TfrmMain::show()
{
    // UpdateWindow paints at once instead of waiting for the queued paint message.
    ShowWindow(m_window, SW_SHOWNORMAL);
    UpdateWindow(m_window);
}

HWND TfrmMain::browseHandle() const
{
    // Null until showBrowser has been called the first time.
    return m_browse ? m_browse->handle() : nullptr;
}

// Creates the browse window on first use and after that only shows it again; the listeners are
// registered once, with it.
void TfrmMain::showBrowser()
{
    if (!m_browse) {
        // The browse services get the same dispatcher, opener and clock as the main logic, and a
        // function that reads the root folder at call time, so a later change of root is seen.
        m_browse = std::make_unique<TfrmBrowse>(
            m_window,
            app::BrowseServices{ m_dispatcher,
                                 m_opener,
                                 m_clock,
                                 [this] { return m_logic->rootFolder(); },
                                 m_logic->services().textIndex.openForSearch });
        // Today's timeline takes every picture written while the window exists.
        m_logic->setPictureListener([this](const std::filesystem::path& file) {
            // The window may have been released by the destructor before a late notification
            // arrives, hence the check.
            if (m_browse)
                m_browse->logic().pictureWritten(file);
        });
        // Forwards text-index state changes to the browse logic for as long as the browse window
        // exists.
        m_logic->setIndexStateListener([this](const app::TextIndexState& state) {
            if (m_browse)
                m_browse->logic().indexStateChanged(state);
        });
        // The listener reports only changes, so the current state is pushed once to start from.
        m_browse->logic().indexStateChanged(m_logic->indexState());
    }
    // Every call, the first one included, shows and raises the window and has the list of days
    // rebuilt.
    m_browse->showAndOpen();
}

void TfrmMain::FormCreate()
{
    // Passes the create step to the logic through app::forward.
    app::forward(*m_logic, &app::MainLogic::FormCreate);
}

// Runs the logic's close step at most once, whichever of WM_CLOSE, WM_DESTROY or the destructor
// comes first.
void TfrmMain::FormClose()
{
    if (m_closed)
        return;
    // Set before the logic runs, so a nested close during it returns at once, and command()
    // ignores controls from now on.
    m_closed = true;
    app::forward(*m_logic, &app::MainLogic::FormClose);
    // The big-picture window is hidden and not destroyed; it belongs to its own owner.
    if (m_bigImg)
        ShowWindow(m_bigImg->handle(), SW_HIDE);
}

// Looks up a control's window by id; gives null for ids without a window, such as the mask
// preview, which buildControls skips.
HWND TfrmMain::control(ControlId id) const
{
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

HFONT TfrmMain::fontOf(ControlKind kind) const
{
    // The countdown label has its own larger font; every other control uses the base font.
    return kind == ControlKind::CountdownLabel ? m_countdownFont.get() : m_baseFont.get();
}

// The Qt window's tab padding: 12 pixels beside the text, 4 above and below.
void TfrmMain::setTabPadding()
{
    // Sets the tab control's padding; it is called again on each DPI change, since the padding is
    // in device pixels.
    SendMessageW(m_pages,
                 TCM_SETPADDING,
                 0,
                 MAKELPARAM(app::scaleToDpi(12, m_dpi), app::scaleToDpi(4, m_dpi)));
}

// Builds both fonts at the current DPI, replacing the members; placeControls keeps the previous
// ones alive while the controls switch over.
void TfrmMain::makeFonts()
{
    m_baseFont = makeFont(L"Tahoma", app::scaleToDpi(app::BaseFontPixels, m_dpi));
    m_countdownFont = makeFont(L"Tahoma", app::scaleToDpi(app::CountdownFontPixels, m_dpi));
}

// Works out a control's parent window and its rectangle scaled to the DPI.
TfrmMain::Placement TfrmMain::placement(const app::ControlDef& def) const
{
    // Controls in the group box are children of its page, placed relative to the box.
    HWND parent = m_window;
    // The definition's offsets, in 96-DPI units and relative to its holder.
    int left = def.left;
    int top = def.top;
    // Children of the preview scroll box are placed inside that box's own client area.
    if (def.holder == ControlId::scrlbx1) {
        parent = m_previewBox;
    } else if (def.holder != ControlId::frmMain) {
        const app::ControlDef& holder = app::controlDef(def.holder);
        // A group box is not a real parent: its controls become children of the box's holder,
        // offset by the box's position. A control at (5, 15) in a box at (10, 20) ends up at (15,
        // 35) on the page.
        if (holder.kind == ControlKind::GroupBox) {
            parent = control(holder.holder);
            left += holder.left;
            top += holder.top;
        } else {
            // Any other holder, such as a page, is the parent itself, and the offsets stay as they
            // are.
            parent = control(def.holder);
        }
    }
    // The form itself as holder keeps m_window as parent and the unchanged offsets.
    return { parent, app::scaleRect(left, top, def.width, def.height, m_dpi) };
}

// Gives the tab control's display area, the part below the tabs, in the form's client coordinates;
// the pages are sized to it.
RECT TfrmMain::pagesArea() const
{
    const app::ControlDef& tabs = app::controlDef(ControlId::pgc1);
    // The tab control's rectangle scaled to the DPI, as buildControls gave it.
    const app::ScaledRect place =
        app::scaleRect(tabs.left, tabs.top, tabs.width, tabs.height, m_dpi);
    RECT area{ 0, 0, place.width, place.height };
    // With FALSE, TCM_ADJUSTRECT shrinks a window rectangle to its display area; the rectangle
    // starts at the origin and so comes out relative to the tab control.
    SendMessageW(m_pages, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    // Moves the area from the tab control's coordinates to the form's.
    OffsetRect(&area, place.left, place.top);
    return area;
}

// Everything again at a new DPI: the fonts, then every control's place and size.
void TfrmMain::placeControls()
{
    // The old fonts are held until the end of the function, so that none is deleted while controls
    // still draw with it; they are released only after every control has been sent a new one.
    FontPtr oldBase = std::move(m_baseFont);
    FontPtr oldCountdown = std::move(m_countdownFont);
    makeFonts();
    // The padding changes the tab row's height, so it is set before pagesArea is used below.
    setTabPadding();
    // Walks the same table as buildControls; skipped definitions have no window, and the form
    // itself is not moved here.
    for (const app::ControlDef& def : app::mainFormControls()) {
        HWND window = control(def.id);
        if (!window || def.kind == ControlKind::Window)
            continue;
        // FALSE: no repaint per control, because the whole window is invalidated at the end.
        SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(fontOf(def.kind)), FALSE);
        const app::ScaledRect rect = placement(def).rect;
        switch (def.kind) {
            // Pages follow the tab control's display area and not their own definition.
            case ControlKind::Page: {
                const RECT area = pagesArea();
                SetWindowPos(window,
                             nullptr,
                             area.left,
                             area.top,
                             area.right - area.left,
                             area.bottom - area.top,
                             SWP_NOZORDER | SWP_NOACTIVATE);
                break;
            }
            // These two are sized from their text, by placeCountdown and setMarkPreview, so a
            // scaled definition rectangle would be wrong for them.
            case ControlKind::PreviewLabel:
            case ControlKind::CountdownLabel:
                break; // placed by their text below
            case ControlKind::ComboBox:
                // Combo boxes again get the drop-down height added, as when they were created.
                SetWindowPos(window,
                             nullptr,
                             rect.left,
                             rect.top,
                             rect.width,
                             rect.height + app::scaleToDpi(ListDropHeight, m_dpi),
                             SWP_NOZORDER | SWP_NOACTIVATE);
                break;
            default:
                SetWindowPos(window,
                             nullptr,
                             rect.left,
                             rect.top,
                             rect.width,
                             rect.height,
                             SWP_NOZORDER | SWP_NOACTIVATE);
                break;
        }
    }
    // Panel 0, the clock, is this wide; -1 makes panel 1, the messages, run to the bar's right
    // end.
    int parts[] = { app::scaleToDpi(app::ClockPanelWidth, m_dpi), -1 };
    // The status bar itself is moved in the loop above; only its panel edges need the new scale.
    SendMessageW(m_statusBar, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
    // Each of these depends on the new fonts and DPI, so they follow the loop.
    placeCountdown();
    placePreview();
    // The preview's range is applied again because the box's client width changed.
    setPreviewScrollRange(m_previewRange);
    InvalidateRect(m_window, nullptr, TRUE);
}

// Creates a window for each control definition in table order; because a holder must already exist
// when its children are placed, the table is expected to list holders first.
void TfrmMain::buildControls()
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    // Tooltips come first, since the loop adds a tool for each control that has a hint.
    m_tooltips = skin::createTips(m_window);
    const auto controls = app::mainFormControls();
    for (std::size_t index = 0; index < controls.size(); ++index) {
        const app::ControlDef& def = controls[index];
        const Placement place = placement(def);
        HWND parent = place.parent;
        const int left = place.rect.left;
        const int top = place.rect.top;
        const std::wstring caption = toWide(def.caption);
        // The control's id is its table index plus FirstCommand; command() and notify() reverse
        // this.
        const auto menu = reinterpret_cast<HMENU>(static_cast<INT_PTR>(commandOf(index)));
        // The common child creation: visible, at the scaled place, with `this` as the creation
        // parameter.
        const auto make = [&](const wchar_t* windowClass,
                              DWORD style,
                              const std::wstring& text,
                              DWORD exStyle = 0) {
            return CreateWindowExW(exStyle,
                                   windowClass,
                                   text.c_str(),
                                   WS_CHILD | WS_VISIBLE | style,
                                   left,
                                   top,
                                   place.rect.width,
                                   place.rect.height,
                                   parent,
                                   menu,
                                   instance,
                                   this);
        };
        HWND window = nullptr;
        switch (def.kind) {
            case ControlKind::Window:
                // The form has no child of its own; its id maps to the main window so that lookups
                // by id still work.
                m_controls[def.id] = m_window;
                continue;
            case ControlKind::PageControl:
                // Only one page control is expected; m_pages is set to the last one made.
                window = make(WC_TABCONTROLW, WS_CLIPSIBLINGS | WS_TABSTOP, L"");
                m_pages = window;
                SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(m_baseFont.get()), FALSE);
                setTabPadding();
                skin::apply(window, skin::Part::Tabs);
                break;
            case ControlKind::Page: {
                // The page's tab is inserted at the end: the page count so far is its position.
                TCITEMW item{};
                item.mask = TCIF_TEXT;
                std::wstring text = caption;
                item.pszText = text.data();
                const auto position = static_cast<WPARAM>(m_pageWindows.size());
                SendMessageW(m_pages, TCM_INSERTITEMW, position, reinterpret_cast<LPARAM>(&item));
                // Every page covers the tab control's display area; this is read after the tab was
                // inserted, since inserting can change the tab row.
                const RECT pageArea = pagesArea();
                // WS_EX_CONTROLPARENT lets Tab and the dialog keys move into the page's controls.
                // Only the first page is visible at the start, and showPage switches them later.
                window = CreateWindowExW(WS_EX_CONTROLPARENT,
                                         ContainerClass,
                                         caption.c_str(),
                                         WS_CHILD | WS_CLIPSIBLINGS |
                                             (m_pageWindows.empty() ? WS_VISIBLE : 0),
                                         pageArea.left,
                                         pageArea.top,
                                         pageArea.right - pageArea.left,
                                         pageArea.bottom - pageArea.top,
                                         m_window,
                                         menu,
                                         instance,
                                         this);
                // Raised above its siblings, the tab control among them, so the page is drawn over
                // the tab control's display area.
                SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
                m_pageWindows.push_back(window);
                break;
            }
            case ControlKind::GroupBox:
                // A group box is a frame only; its controls are parented to the page (see
                // placement).
                window = make(L"BUTTON", BS_GROUPBOX, caption);
                skin::apply(window, skin::Part::PushButton);
                break;
            case ControlKind::ScrollBox:
                // The preview box scrolls its label sideways; the horizontal bar is handled by
                // scrollPreview through containerProc.
                window =
                    make(ContainerClass, WS_HSCROLL | WS_CLIPCHILDREN, caption, WS_EX_CLIENTEDGE);
                m_previewBox = window;
                skin::apply(window, skin::Part::HorizontalScroll);
                break;
            case ControlKind::PreviewLabel:
                // Starts at 10 by 10 at the margin; setMarkPreview sizes it to its text and font
                // later.
                window = CreateWindowExW(0,
                                         L"STATIC",
                                         L"",
                                         WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                                         app::scaleToDpi(PreviewMargin, m_dpi),
                                         app::scaleToDpi(PreviewMargin, m_dpi),
                                         10,
                                         10,
                                         parent,
                                         menu,
                                         instance,
                                         nullptr);
                break;
            case ControlKind::Label:
                window = make(L"STATIC", SS_LEFT | SS_NOPREFIX, caption);
                break;
            case ControlKind::CountdownLabel:
                // Shows the definition's starting value, not its caption.
                window = make(L"STATIC", SS_LEFT | SS_NOPREFIX, toWide(def.initial));
                break;
            case ControlKind::Edit:
            case ControlKind::NumericEdit:
                window = make(
                    L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL, toWide(def.initial), WS_EX_CLIENTEDGE);
                // Numeric edits drop every typed character but digits and backspace.
                if (def.kind == ControlKind::NumericEdit)
                    SetWindowSubclass(window, &TfrmMain::numericEditProc, 1, 0);
                skin::apply(window, skin::Part::Edit);
                break;
            case ControlKind::UpDown:
                // UDS_ARROWKEYS lets the arrow keys step it as well.
                window = make(UPDOWN_CLASSW, UDS_ARROWKEYS, L"");
                // Up steps up; the logic keeps the position, the control only reports the arrow.
                SendMessageW(window, UDM_SETRANGE32, 0, 100);
                SendMessageW(window, UDM_SETPOS32, 0, 50);
                skin::apply(window, skin::Part::Arrows);
                break;
            case ControlKind::ComboBox: {
                // Owner-drawn with strings: the skin draws the rows, and the text can still be
                // read back with CB_GETLBTEXT.
                window = CreateWindowExW(0,
                                         L"COMBOBOX",
                                         L"",
                                         WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL |
                                             CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                                         left,
                                         top,
                                         place.rect.width,
                                         place.rect.height + app::scaleToDpi(ListDropHeight, m_dpi),
                                         parent,
                                         menu,
                                         instance,
                                         nullptr);
                // The combo box is filled from the definition's fixed item list, in order.
                for (const std::string_view item : def.items)
                    SendMessageW(
                        window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(toWide(item).c_str()));
                // An empty starting value becomes -1, which CB_SETCURSEL takes as no selection.
                const int selected =
                    std::stoi(std::string(def.initial.empty() ? "-1" : def.initial));
                SendMessageW(window, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
                skin::apply(window, skin::Part::ComboBox);
                break;
            }
            case ControlKind::Button:
                window = make(L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, caption);
                skin::apply(window, skin::Part::PushButton);
                break;
            case ControlKind::ImageButton:
                // Owner-drawn with no text: drawControlButton paints the start or stop picture.
                window = make(L"BUTTON", WS_TABSTOP | BS_OWNERDRAW, L"");
                // Its own cursor: the class cursor would turn every button of the process,
                // a message box's too, into a hand.
                SetWindowSubclass(
                    window, &TfrmMain::handCursorProc, 1, reinterpret_cast<DWORD_PTR>(this));
                break;
            case ControlKind::CheckBox:
                window = make(L"BUTTON", WS_TABSTOP | BS_AUTOCHECKBOX, caption);
                // "1" as starting value means checked; any other value leaves the box unchecked.
                if (def.initial == "1")
                    SendMessageW(window, BM_SETCHECK, BST_CHECKED, 0);
                skin::apply(window, skin::Part::PushButton);
                break;
            case ControlKind::Image:
                // SS_NOTIFY makes clicks arrive as STN_CLICKED, which command() sends to
                // img1Click.
                window = make(L"STATIC", SS_OWNERDRAW | SS_NOTIFY, L"");
                break;
            case ControlKind::MaskPreview:
                // Masked areas are typed in their edit here.
                continue;
            case ControlKind::StatusBar: {
                // At the inventory's place and height: left to size itself, the bar grows with
                // the font and covers the bottom of the countdown.
                window = CreateWindowExW(0,
                                         STATUSCLASSNAMEW,
                                         L"",
                                         WS_CHILD | WS_VISIBLE | CCS_NORESIZE | CCS_NOPARENTALIGN,
                                         left,
                                         top,
                                         place.rect.width,
                                         place.rect.height,
                                         m_window,
                                         menu,
                                         instance,
                                         nullptr);
                // The same panels that placeControls sets again after a DPI change.
                int parts[] = { app::scaleToDpi(app::ClockPanelWidth, m_dpi), -1 };
                SendMessageW(window, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
                m_statusBar = window;
                skin::apply(window, skin::Part::StatusBar);
                break;
            }
        }
        // Every created control gets its font; the form's own definition and the mask preview
        // never reach this line, because of the continue statements.
        SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(fontOf(def.kind)), FALSE);
        // Stored under its id for control(); a second definition with the same id would replace
        // the first.
        m_controls[def.id] = window;
        // The status bar's tip is the message line's whole text (setMessage).
        if (!def.hint.empty() || def.kind == ControlKind::ScrollBox ||
            def.kind == ControlKind::StatusBar) {
            // One tool per control, keyed by the control's handle; the scroll box and the status
            // bar get one even without a hint, using their caption until a hint is set.
            TTTOOLINFOW tool{};
            tool.cbSize = sizeof tool;
            // TTF_SUBCLASS lets the tooltip watch the control's mouse messages itself, so no
            // message relaying is needed here.
            tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
            tool.hwnd = m_window;
            tool.uId = reinterpret_cast<UINT_PTR>(window);
            std::wstring hint = toWide(def.hint.empty() ? def.caption : def.hint);
            tool.lpszText = hint.data();
            SendMessageW(m_tooltips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        }
    }
}

// ---- messages ------------------------------------------------------------------------------

LRESULT CALLBACK TfrmMain::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // windowOwner gives the form for this window, and null for messages that come before it is
    // known.
    auto* self = windowOwner<TfrmMain>(window, message, lParam);
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    return self->handle(window, message, wParam, lParam);
}

LRESULT CALLBACK TfrmMain::containerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Pages and the preview box are created with `this` too, so they find the same owner.
    auto* self = windowOwner<TfrmMain>(window, message, lParam);
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    // Only the messages below are treated here; everything else goes to the default procedure.
    switch (message) {
        case WM_COMMAND:
        case WM_NOTIFY:
        case WM_DRAWITEM:
        case WM_MEASUREITEM:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
            // Pages and the preview box hold controls; their events are the window's.
            return self->handle(self->m_window, message, wParam, lParam);
        case WM_HSCROLL:
            // Only the preview box has a scroll bar; the low word is the scroll code and the high
            // word the thumb position, read as signed.
            if (window == self->m_previewBox) {
                self->scrollPreview(LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
                return 0;
            }
            break;
        case WM_ERASEBKGND: {
            RECT client{};
            GetClientRect(window, &client);
            // The preview box is filled with the edit brush so the label sits on the field colour;
            // pages get the page colour.
            FillRect(reinterpret_cast<HDC>(wParam),
                     &client,
                     window == self->m_previewBox ? self->m_editBrush : self->m_pageBrush.get());
            // Returning 1 tells the system the background has been erased.
            return 1;
        }
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The subclass procedure for numeric edits; the subclass id and data are not used.
LRESULT CALLBACK TfrmMain::numericEditProc(HWND window,
                                           UINT message,
                                           WPARAM wParam,
                                           LPARAM lParam,
                                           UINT_PTR,
                                           DWORD_PTR)
{
    // Digits and backspace only; whatever else is typed (Ctrl+C, Ctrl+V included) is dropped.
    // A paste from the context menu comes as WM_PASTE and is not filtered.
    if (message == WM_CHAR && !app::MainLogic::edtIntervalKeyPress(static_cast<char32_t>(wParam)))
        return 0;
    // Every other message, and every allowed character, takes the edit's normal path.
    return DefSubclassProc(window, message, wParam, lParam);
}

LRESULT CALLBACK TfrmMain::handCursorProc(HWND window,
                                          UINT message,
                                          WPARAM wParam,
                                          LPARAM lParam,
                                          UINT_PTR,
                                          DWORD_PTR data)
{
    // Only over the client area: on other hit-test values the default cursor handling stays.
    if (message == WM_SETCURSOR && LOWORD(lParam) == HTCLIENT) {
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        // TRUE stops the message here, so the class cursor is not set afterwards.
        return TRUE;
    }
    // Hover: the picture gets a light disc behind it until the pointer leaves.
    auto* self = reinterpret_cast<TfrmMain*>(data);
    // The flag is shared by the form; the first move over the button asks for one WM_MOUSELEAVE,
    // and later moves do nothing until that leave has arrived.
    if (message == WM_MOUSEMOVE && self && !self->m_controlHot) {
        self->m_controlHot = true;
        TRACKMOUSEEVENT track{ sizeof track, TME_LEAVE, window, 0 };
        TrackMouseEvent(&track);
        InvalidateRect(window, nullptr, FALSE);
    } else if (message == WM_MOUSELEAVE && self) {
        self->m_controlHot = false;
        InvalidateRect(window, nullptr, FALSE);
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

// Handles the form's own messages and those forwarded from the containers; unhandled ones fall
// through to DefWindowProcW.
LRESULT TfrmMain::handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_COMMAND:
            // A zero lParam means a menu or accelerator command, not a control, so it is left to
            // the default.
            if (lParam != 0 && command(LOWORD(wParam) - FirstCommand, HIWORD(wParam)))
                return 0;
            break;
        case WM_NOTIFY: {
            LRESULT result = 0;
            if (notify(*reinterpret_cast<const NMHDR*>(lParam), result))
                return result;
            break;
        }
        case WM_MEASUREITEM: {
            auto& item = *reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            // Only the owner-drawn combo boxes are measured here.
            if (item.CtlType != ODT_COMBOBOX)
                break;
            // The inventory's 24-pixel list: an 18-pixel field inside its frame, 16-pixel rows.
            item.itemHeight =
                static_cast<UINT>(app::scaleToDpi(item.itemID == UINT(-1) ? 18 : 16, m_dpi));
            return TRUE;
        }
        case WM_DRAWITEM: {
            const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            // Every owner-drawn combo box row is drawn by the skin.
            if (item.CtlType == ODT_COMBOBOX) {
                skin::drawListItem(item);
                return TRUE;
            }
            // Other owner-drawn buttons and statics are matched by handle; TRUE is returned even
            // when none matches.
            if (item.hwndItem == control(ControlId::btnControl)) {
                drawControlButton(item);
            } else if (item.hwndItem == control(ControlId::img1)) {
                m_help.draw(item.hDC,
                            item.rcItem.left,
                            item.rcItem.top,
                            item.rcItem.right - item.rcItem.left,
                            item.rcItem.bottom - item.rcItem.top);
            }
            return TRUE;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
            // Every control's colours come from colors(), which also gives the background brush to
            // use.
            return reinterpret_cast<LRESULT>(
                colors(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam)));
        case WM_DPICHANGED: {
            // The new DPI is in the high word; the suggested window rectangle is applied before
            // the controls are placed within it.
            m_dpi = HIWORD(wParam);
            platform::takeSuggestedRect(window, lParam);
            placeControls();
            return 0;
        }
        case WM_CLOSE:
            // m_closing, when set, is called before anything is hidden or closed.
            if (m_closing)
                m_closing();
            // Off the screen before the close waits for the pictures still being written.
            ShowWindow(window, SW_HIDE);
            if (HWND browse = browseHandle())
                ShowWindow(browse, SW_HIDE);
            if (m_bigImg)
                ShowWindow(m_bigImg->handle(), SW_HIDE);
            // Runs the logic's close step while the window still exists, before DestroyWindow.
            FormClose();
            // Leads to WM_DESTROY below; returning 0 keeps DefWindowProcW from destroying the
            // window a second time.
            DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            // Covers a destruction that did not come through WM_CLOSE; after WM_CLOSE it does
            // nothing.
            FormClose();
            // Nulled so the destructor and the state queries see the window as gone.
            m_window = nullptr;
            // Ends the application's message loop.
            PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Maps a control notification back to its definition and passes it to the logic; the return value
// tells whether the message was handled.
bool TfrmMain::command(int controlIndex, int code)
{
    const auto controls = app::mainFormControls();
    // Ids outside the table are left to the default procedure, and so is everything once the form
    // has closed.
    if (controlIndex < 0 || static_cast<std::size_t>(controlIndex) >= controls.size() || m_closed)
        return false;
    const app::ControlDef& def = controls[static_cast<std::size_t>(controlIndex)];
    const ControlId id = def.id;
    // Tells the logic which control changed; the logic reads the new value itself through the
    // view.
    const auto changed = [this, id] { app::forwardChange(*m_logic, id); };
    switch (def.kind) {
        case ControlKind::Edit:
        case ControlKind::NumericEdit:
            // m_silent is non-zero while the view itself writes a value, so only the user's
            // changes reach the logic.
            if (code == EN_CHANGE && m_silent == 0)
                changed();
            return true;
        case ControlKind::ComboBox:
            if (code == CBN_SELCHANGE && m_silent == 0)
                changed();
            return true;
        case ControlKind::CheckBox:
            if (code == BN_CLICKED && m_silent == 0)
                changed();
            return true;
        case ControlKind::Image:
            // The picture's click opens the big view, if that window exists.
            if (code == STN_CLICKED)
                img1Click();
            return true;
        case ControlKind::Button:
        case ControlKind::ImageButton: {
            if (code != BN_CLICKED)
                return true;
            // A button with no handler in the table does nothing but still counts as handled.
            if (const app::LogicHandler handler = app::buttonHandler(id))
                app::forward(*m_logic, handler);
            return true;
        }
        // Group boxes, labels and other kinds fall back to the default procedure.
        default:
            return false;
    }
}

// Handles tab switching and up-down steps; result is the value handle() returns for WM_NOTIFY.
bool TfrmMain::notify(const NMHDR& header, LRESULT& result)
{
    if (header.hwndFrom == m_pages && header.code == TCN_SELCHANGE) {
        // Reads the newly chosen tab and shows its page.
        showPage(static_cast<int>(SendMessageW(m_pages, TCM_GETCURSEL, 0, 0)));
        return true;
    }
    if (header.code == UDN_DELTAPOS) {
        // Up-down notifications are matched by id and not by handle, so a step from any up-down
        // control is found through its table index.
        const int index = static_cast<int>(header.idFrom) - FirstCommand;
        const auto controls = app::mainFormControls();
        if (index < 0 || static_cast<std::size_t>(index) >= controls.size())
            return false;
        const ControlId id = controls[static_cast<std::size_t>(index)].id;
        // Only the direction is passed on, so a step larger than one still moves by one.
        const int step = reinterpret_cast<const NMUPDOWN&>(header).iDelta > 0 ? 1 : -1;
        app::forwardStep(*m_logic, id, step);
        result = 1; // the control's own position stays where it is
        return true;
    }
    return false;
}

// Picks the text colour, background colour and background brush of a control from its window class
// and parent.
HBRUSH TfrmMain::colors(HWND window, HDC dc)
{
    wchar_t className[32] = {};
    // Class names can come in either case, so each name is compared in both forms.
    GetClassNameW(window, className, 32);
    const std::wstring kind = className;
    if (kind == L"Edit" || kind == L"EDIT") {
        SetTextColor(dc, palette::EditText);
        SetBkColor(dc, palette::Field);
        return m_editBrush;
    }
    // ComboLBox is the list a combo box drops down, coloured like its field.
    if (kind == L"ComboBox" || kind == L"COMBOBOX" || kind == L"ComboLBox") {
        SetTextColor(dc, palette::ListText);
        SetBkColor(dc, palette::Field);
        return m_editBrush;
    }
    // The preview label draws in the chosen mark colour on the field colour.
    if (window == control(ControlId::lblFullMarkText)) {
        SetTextColor(dc, m_previewColor);
        SetBkColor(dc, palette::Field);
        return m_editBrush;
    }
    // Labels and check boxes: grey text on the colour of what holds them.
    const bool onForm = GetParent(window) == m_window;
    SetTextColor(dc, palette::EditText);
    SetBkColor(dc, onForm ? palette::Form : palette::Page);
    // The parent decides: the form's colour for controls directly on the form, the page colour
    // otherwise.
    return onForm ? m_formBrush.get() : m_pageBrush.get();
}

// Paints the start/stop button: background, an optional hover disc, the picture centred, and a
// dotted focus ring.
void TfrmMain::drawControlButton(const DRAWITEMSTRUCT& item)
{
    FillRect(item.hDC, &item.rcItem, m_formBrush.get());
    const int width = item.rcItem.right - item.rcItem.left;
    const int height = item.rcItem.bottom - item.rcItem.top;
    if (m_controlHot) {
        // A faint light disc behind the picture while the pointer is over it.
        SetDCBrushColor(item.hDC, palette::ControlGlow);
        // The DC brush takes the colour set just above; the Selection objects put back the
        // previous objects when they go out of scope.
        const Selection brush(item.hDC, GetStockObject(DC_BRUSH));
        const Selection pen(item.hDC, GetStockObject(NULL_PEN));
        // With a null pen, Ellipse leaves out the right and bottom edges, so one pixel is added to
        // cover the whole button.
        Ellipse(item.hDC,
                item.rcItem.left,
                item.rcItem.top,
                item.rcItem.right + 1,
                item.rcItem.bottom + 1);
    }
    // Image 0 is the start picture; every other value shows the stop picture.
    const PngImage& image = m_controlImage == 0 ? m_start : m_stop;
    const int size = app::scaleToDpi(ControlImageSize, m_dpi);
    // A pressed button shifts the picture one pixel right and down.
    const int shift = (item.itemState & ODS_SELECTED) ? 1 : 0;
    image.draw(item.hDC, (width - size) / 2 + shift, (height - size) / 2 + shift, size, size);
    // The ring shows only when the button has focus and the system has not hidden focus marks.
    if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT)) {
        RECT mark = item.rcItem;
        // Inset by 6 units on every side, so the ring lies inside the button's edge.
        InflateRect(&mark, -app::scaleToDpi(6, m_dpi), -app::scaleToDpi(6, m_dpi));
        const GdiObjectPtr<HPEN> dotted(CreatePen(PS_DOT, 1, palette::FaceText));
        const Selection pen(item.hDC, dotted.get());
        const Selection brush(item.hDC, GetStockObject(NULL_BRUSH));
        SetBkMode(item.hDC, TRANSPARENT);
        Ellipse(item.hDC, mark.left, mark.top, mark.right, mark.bottom);
    }
}

// The big-picture window shows the current picture if it exists; otherwise the click does nothing.
void TfrmMain::img1Click()
{
    if (m_bigImg)
        m_bigImg->showPicture();
}

// Works out the preview's new scroll position from a scroll-bar code and moves the label to it.
void TfrmMain::scrollPreview(int code, int trackPosition)
{
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    // SIF_ALL gives the range, the page and the current position, all used below.
    GetScrollInfo(m_previewBox, SB_HORZ, &info);
    int position = info.nPos;
    switch (code) {
        case SB_LINELEFT:
            // Arrows step 10 units scaled to the DPI; a click in the bar beside the thumb moves by
            // a whole page.
            position -= app::scaleToDpi(ScrollStep, m_dpi);
            break;
        case SB_LINERIGHT:
            position += app::scaleToDpi(ScrollStep, m_dpi);
            break;
        case SB_PAGELEFT:
            position -= static_cast<int>(info.nPage);
            break;
        case SB_PAGERIGHT:
            position += static_cast<int>(info.nPage);
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            // The skin's bar does the dragging and sends the position with the code.
            position = trackPosition;
            break;
        default:
            break;
    }
    // The highest position is nMax - nPage + 1: a range up to 499 with a 200-pixel page allows 0
    // to 300, so a page step from 250 stops at 300.
    position = std::clamp(position, 0, std::max(0, info.nMax - static_cast<int>(info.nPage) + 1));
    info.fMask = SIF_POS;
    info.nPos = position;
    // FALSE: the standard redraw is skipped, because the skin redraws the bar itself on the next
    // line.
    SetScrollInfo(m_previewBox, SB_HORZ, &info, FALSE);
    skin::redrawScrollBar(m_previewBox);
    // Stored so placePreview and setMarkPreview keep the label at this offset.
    m_previewOffset = position;
    placePreview();
}

void TfrmMain::placePreview()
{
    // Moves the label left by the scroll offset: a 4-pixel margin and a 30-pixel offset put its
    // left edge at -26.
    const int margin = app::scaleToDpi(PreviewMargin, m_dpi);
    SetWindowPos(control(ControlId::lblFullMarkText),
                 nullptr,
                 margin - m_previewOffset,
                 margin,
                 0,
                 0,
                 SWP_NOSIZE | SWP_NOZORDER);
}

// ---- app::MainView -------------------------------------------------------------------------

std::string TfrmMain::text(ControlId id) const
{
    // Unknown ids read as an empty string.
    HWND window = control(id);
    return window ? toUtf8(windowText(window)) : std::string();
}

void TfrmMain::setText(ControlId id, const std::string& value)
{
    HWND window = control(id);
    if (!window)
        return;
    // A counter rather than a flag, so nested writes still keep the change events muted until the
    // outer one ends.
    ++m_silent;
    // SetWindowTextW sends EN_CHANGE before it returns, so the event arrives while m_silent is
    // still raised.
    SetWindowTextW(window, toWide(value).c_str());
    --m_silent;
}

int TfrmMain::itemIndex(ControlId id) const
{
    HWND window = control(id);
    // Gives -1 both for an unknown id and for a combo box with nothing selected.
    return window ? static_cast<int>(SendMessageW(window, CB_GETCURSEL, 0, 0)) : -1;
}

// Reads the selected row's text; there is none when nothing is selected.
std::string TfrmMain::itemText(ControlId id) const
{
    HWND window = control(id);
    const int index = itemIndex(id);
    if (!window || index < 0)
        return {};
    // CB_ERR comes back as a negative length and is treated as an empty text.
    const auto length = SendMessageW(window, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    std::wstring text(static_cast<std::size_t>(std::max<LRESULT>(length, 0)) + 1, L'\0');
    SendMessageW(
        window, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(std::max<LRESULT>(length, 0)));
    return toUtf8(text);
}

void TfrmMain::setItemIndex(ControlId id, int index)
{
    HWND window = control(id);
    if (!window)
        return;
    // An index out of 0..count-1 clears the selection instead of being passed through.
    const auto count = SendMessageW(window, CB_GETCOUNT, 0, 0);
    ++m_silent;
    SendMessageW(window,
                 CB_SETCURSEL,
                 index >= 0 && index < count ? static_cast<WPARAM>(index) : static_cast<WPARAM>(-1),
                 0);
    --m_silent;
}

bool TfrmMain::checked(ControlId id) const
{
    HWND window = control(id);
    // Only BST_CHECKED counts: an indeterminate state or a missing control reads as unchecked.
    return window && SendMessageW(window, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TfrmMain::setChecked(ControlId id, bool value)
{
    // Muted like setText, so the BN_CLICKED that can follow a programmatic check is not sent on.
    if (HWND window = control(id)) {
        ++m_silent;
        SendMessageW(window, BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
        --m_silent;
    }
}

void TfrmMain::setEnabled(ControlId id, bool enabled)
{
    if (HWND window = control(id))
        EnableWindow(window, enabled ? TRUE : FALSE);
}

// Replaces the tip text of the tool that buildControls registered for this control; the tool is
// matched by the form's handle and the control's handle.
void TfrmMain::setHint(ControlId id, const std::string& hint)
{
    HWND window = control(id);
    if (!window)
        return;
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = m_window;
    tool.uId = reinterpret_cast<UINT_PTR>(window);
    std::wstring text = toWide(hint);
    tool.lpszText = text.data();
    SendMessageW(m_tooltips, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

// The text is set first, because placeCountdown measures the label's current text.
void TfrmMain::setCountdown(const std::string& value)
{
    setText(ControlId::lblInterval, value);
    placeCountdown();
}

// Sizes the countdown label to its text width in the countdown font and places it horizontally
// with countdownLeft; its top and height come from the table.
void TfrmMain::placeCountdown()
{
    HWND label = control(ControlId::lblInterval);
    const std::wstring value = windowText(label);
    SIZE size{};
    {
        const WindowDc dc(label);
        const Selection font(dc.get(), m_countdownFont.get());
        GetTextExtentPoint32W(dc.get(), value.c_str(), static_cast<int>(value.size()), &size);
    }
    RECT outer{};
    // The outer window width, frame included, is what countdownLeft centres in.
    GetWindowRect(m_window, &outer);
    const app::ControlDef& def = app::controlDef(ControlId::lblInterval);
    const app::ScaledRect place = app::scaleRect(def.left, def.top, def.width, def.height, m_dpi);
    const int width = static_cast<int>(size.cx);
    // Centred in inventory units, as the Qt window does it, then back to device pixels.
    const int left = app::countdownLeft(app::unscaleFromDpi(outer.right - outer.left, m_dpi),
                                        app::unscaleFromDpi(width, m_dpi));
    // Only the left edge goes through the inventory units; the width stays the measured device
    // pixels.
    SetWindowPos(
        label, nullptr, app::scaleToDpi(left, m_dpi), place.top, width, place.height, SWP_NOZORDER);
    // The whole form is repainted, so the place the label left behind is cleared too.
    InvalidateRect(m_window, nullptr, TRUE);
}

void TfrmMain::setControlImage(int index)
{
    m_controlImage = index;
    // The button repaints with the start or stop picture that drawControlButton picks from this
    // index.
    InvalidateRect(control(ControlId::btnControl), nullptr, TRUE);
}

void TfrmMain::setMessage(const std::string& value)
{
    // A text too long for its panel is drawn cut at its end with "…" (the skin's
    // DT_END_ELLIPSIS); the tip holds the whole of it.
    SendMessageW(m_statusBar, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(centred(value).c_str()));
    // The status bar's tooltip was registered in buildControls, so this update finds it.
    setHint(ControlId::sStatusBar1, value);
}

void TfrmMain::setClock(const std::string& value)
{
    // Panel 0, the clock, is sized by ClockPanelWidth in placeControls.
    SendMessageW(m_statusBar, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(centred(value).c_str()));
}

// Shows the mark text in its own font and colour, sizes the label to the text and keeps the
// current scroll offset.
void TfrmMain::setMarkPreview(const std::string& value, const engine::MarkFont& font)
{
    HWND label = control(ControlId::lblFullMarkText);
    m_previewFont = std::make_unique<platform::GdiFont>(font);
    // Used by colors() when the label next paints.
    m_previewColor = colorRef(font.color);
    const std::wstring text = toWide(value);
    SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(m_previewFont->get()), FALSE);
    SetWindowTextW(label, text.c_str());
    SIZE size{};
    {
        const WindowDc dc(label);
        const Selection selected(dc.get(), m_previewFont->get());
        GetTextExtentPoint32W(dc.get(), text.c_str(), static_cast<int>(text.size()), &size);
    }
    const int margin = app::scaleToDpi(PreviewMargin, m_dpi);
    // At least 1 by 1, so an empty text still leaves a window of some size.
    SetWindowPos(label,
                 nullptr,
                 margin - m_previewOffset,
                 margin,
                 std::max(1, static_cast<int>(size.cx)),
                 std::max(1, static_cast<int>(size.cy)),
                 SWP_NOZORDER);
    // The box is repainted, since the label's size and text have changed.
    InvalidateRect(m_previewBox, nullptr, TRUE);
}

// Sets the preview bar's range for a text of the given width; the page is the box's visible width.
void TfrmMain::setPreviewScrollRange(int range)
{
    RECT client{};
    GetClientRect(m_previewBox, &client);
    // Kept so placeControls can apply it again after a DPI change.
    m_previewRange = range;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    // SIF_DISABLENOSCROLL greys the bar instead of hiding it when everything fits, so the box
    // keeps its height.
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL;
    info.nMin = 0;
    info.nMax = app::previewScrollWidth(range, static_cast<int>(client.right));
    info.nPage = static_cast<UINT>(client.right);
    SetScrollInfo(m_previewBox, SB_HORZ, &info, FALSE);
    skin::redrawScrollBar(m_previewBox);
}

// Sets the tab as well as the page, so the logic can switch pages directly and the tab row
// follows.
void TfrmMain::showPage(int index)
{
    SendMessageW(m_pages, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    // Exactly one page is shown; an index outside the pages hides them all.
    for (std::size_t i = 0; i < m_pageWindows.size(); ++i)
        ShowWindow(m_pageWindows[i], static_cast<int>(i) == index ? SW_SHOW : SW_HIDE);
}

void TfrmMain::minimize()
{
    ShowWindow(m_window, SW_MINIMIZE);
}

// False once WM_DESTROY has nulled the window.
bool TfrmMain::isShown() const
{
    return m_window && IsWindowVisible(m_window);
}

bool TfrmMain::dialogOpen() const
{
    // A modal box disables the window that owns it.
    return m_window && !IsWindowEnabled(m_window);
}

void TfrmMain::hideCompletely()
{
    ShowWindow(m_window, SW_HIDE);
}

void TfrmMain::showAndRaise()
{
    // SW_RESTORE brings a minimized window back; otherwise the window is just shown.
    ShowWindow(m_window, IsIconic(m_window) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(m_window);
}

void TfrmMain::closeWindow()
{
    // Posted, so the close runs from the message loop after the caller has returned.
    PostMessageW(m_window, WM_CLOSE, 0, 0);
}

// Pumps the messages already waiting, then blocks the thread for the given time; messages that
// come during the sleep wait for the next pump.
void TfrmMain::wait(int milliseconds)
{
    processPendingEvents();
    Sleep(static_cast<DWORD>(milliseconds));
}

void TfrmMain::processPendingEvents()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // The quit message is posted again, so the outer message loop still sees it and ends.
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void TfrmMain::showError(const std::string& message)
{
    // Set around the modal box, so closeError knows there is a box to press.
    m_errorBoxOpen = true;
    // Blocks until the box is closed, by the user or by closeError.
    MessageBoxW(m_window, toWide(message).c_str(), L"Dravin", MB_OK | MB_ICONERROR);
    m_errorBoxOpen = false;
}

namespace {

// MessageBoxW gives no handle: its box is the dialog-class window the main window owns.
BOOL CALLBACK pressOkOfOwnedBox(HWND window, LPARAM owner)
{
    // A dialog window of this thread owned by the form is taken to be the open message box.
    wchar_t className[16] = {};
    if (GetWindow(window, GW_OWNER) == reinterpret_cast<HWND>(owner) &&
        GetClassNameW(window, className, 16) > 0 && std::wcscmp(className, L"#32770") == 0) {
        // Posts IDOK, as if OK had been pressed; enumeration stops at the first match.
        PostMessageW(window, WM_COMMAND, IDOK, 0);
        return FALSE;
    }
    return TRUE;
}

} // namespace

void TfrmMain::closeError()
{
    if (m_errorBoxOpen) {
        // Only this thread's windows are searched, since the box runs on the form's thread.
        EnumThreadWindows(
            GetCurrentThreadId(), pressOkOfOwnedBox, reinterpret_cast<LPARAM>(m_window));
    }
}

bool TfrmMain::confirm(const std::string& question)
{
    // Yes gives true; No or closing the box gives false.
    return MessageBoxW(m_window, toWide(question).c_str(), L"确认", MB_YESNO | MB_ICONQUESTION) ==
           IDYES;
}

std::optional<std::string> TfrmMain::chooseFolder()
{
    BROWSEINFOW browse{};
    browse.hwndOwner = m_window;
    browse.lpszTitle = L"选择目录";
    // Only real file-system folders can be chosen, and the button to make a new folder is hidden.
    browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_NONEWFOLDERBUTTON;
    // A null result means the user cancelled.
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&browse);
    if (!chosen)
        return std::nullopt;
    wchar_t path[MAX_PATH] = {};
    const bool ok = SHGetPathFromIDListW(chosen, path);
    // The item list from the shell is freed with the COM allocator, whether or not a path was
    // found.
    CoTaskMemFree(chosen);
    if (!ok)
        return std::nullopt;
    return toUtf8(path);
}

std::optional<engine::MarkFont> TfrmMain::chooseFont(const engine::MarkFont& current)
{
    LOGFONTW font{};
    // A negative height asks for the character height; 12 points at 96 DPI gives -16.
    font.lfHeight = -MulDiv(current.pointSize, platform::screenDpi(), 72);
    font.lfWeight = current.styles.bold ? FW_BOLD : FW_NORMAL;
    font.lfItalic = current.styles.italic;
    font.lfUnderline = current.styles.underline;
    font.lfStrikeOut = current.styles.strikeOut;
    font.lfCharSet = DEFAULT_CHARSET;
    // Cut to fit the fixed face-name array with room for its terminator, which the zeroed struct
    // already holds.
    const std::wstring face = toWide(current.face).substr(0, LF_FACESIZE - 1);
    std::copy(face.begin(), face.end(), font.lfFaceName);

    CHOOSEFONTW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = m_window;
    dialog.lpLogFont = &font;
    // CF_INITTOLOGFONTSTRUCT opens the dialog on the current font; CF_EFFECTS adds the colour and
    // line effects.
    dialog.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT;
    dialog.rgbColors = colorRef(current.color);
    if (!ChooseFontW(&dialog))
        return std::nullopt;
    engine::MarkFont chosen;
    chosen.face = toUtf8(font.lfFaceName);
    // The dialog gives tenths of a point: 120 becomes 12, and 125 also becomes 12.
    chosen.pointSize = dialog.iPointSize / 10;
    // FW_BOLD is 700; any heavier weight also counts as bold.
    chosen.styles.bold = font.lfWeight >= FW_BOLD;
    chosen.styles.italic = font.lfItalic != 0;
    chosen.styles.underline = font.lfUnderline != 0;
    chosen.styles.strikeOut = font.lfStrikeOut != 0;
    chosen.color = fromColorRef(dialog.rgbColors);
    return chosen;
}

std::optional<engine::Color> TfrmMain::chooseColor(engine::Color current)
{
    // Static, so custom colours picked in the dialog stay for later calls in the same process.
    static COLORREF custom[16] = {};
    CHOOSECOLORW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = m_window;
    dialog.rgbResult = colorRef(current);
    dialog.lpCustColors = custom;
    // Opens on the current colour with the custom-colour part already expanded.
    dialog.Flags = CC_RGBINIT | CC_FULLOPEN;
    if (!ChooseColorW(&dialog))
        return std::nullopt;
    return fromColorRef(dialog.rgbResult);
}

} // namespace forms::win32
