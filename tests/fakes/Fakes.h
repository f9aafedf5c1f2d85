#pragma once

#include "app/MainLogic.h"
#include "app/MainView.h"
#include "platform/ActivitySources.h"
#include "platform/Autostart.h"
#include "platform/DesktopOpener.h"
#include "platform/GlobalHotkeys.h"
#include "platform/MemoryTrimmer.h"
#include "platform/ScreenGrabber.h"
#include "platform/SystemColors.h"
#include "platform/TextPainter.h"
#include "platform/Timer.h"
#include "platform/UiDispatcher.h"
#include "support/IniHelper.h"

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fakes {

// A window that only remembers what it was told; dialogs answer from queued replies.
class FakeView : public app::MainView
{
public:
    FakeView();

    std::string text(app::ControlId id) const override { return texts.at(id); }
    void setText(app::ControlId id, const std::string& value) override { texts[id] = value; }
    int itemIndex(app::ControlId id) const override { return indexes.at(id); }
    std::string itemText(app::ControlId id) const override;
    void setItemIndex(app::ControlId id, int index) override;
    bool checked(app::ControlId id) const override { return checks.at(id); }
    void setChecked(app::ControlId id, bool value) override { checks[id] = value; }
    void setHint(app::ControlId id, const std::string& hint) override { hints[id] = hint; }
    void setEnabled(app::ControlId id, bool enabled) override
    {
        if (enabled) {
            disabled.erase(id);
        } else {
            disabled.insert(id);
        }
    }
    void setCountdown(const std::string& value) override { countdown = value; }
    void setControlImage(int index) override { controlImage = index; }
    void setMessage(const std::string& value) override
    {
        message = value;
        messageLog.push_back(value);
    }
    void setClock(const std::string& value) override { clock = value; }
    void setMarkPreview(const std::string& value, const engine::MarkFont& font) override
    {
        preview = value;
        previewFont = font;
    }
    void setPreviewScrollRange(int range) override { scrollRange = range; }
    void showPage(int index) override { page = index; }
    void minimize() override { minimized = true; }
    bool isShown() const override { return shown; }
    bool dialogOpen() const override { return dialog; }
    void hideCompletely() override { shown = false; }
    void showAndRaise() override { shown = true; }
    void closeWindow() override { closed = true; }
    void showBrowser() override { ++browsersShown; }
    void wait(int) override {}
    void processPendingEvents() override
    {
        ++processedEvents;
        if (onProcessEvents) {
            onProcessEvents();
        }
    }
    void showError(const std::string& text) override
    {
        errors.push_back(text);
        if (onError) {
            onError();
        }
    }
    void closeError() override { ++closedErrors; }
    bool confirm(const std::string& text) override
    {
        questions.push_back(text);
        return confirmAnswer;
    }
    std::optional<std::string> chooseFolder() override { return folderAnswer; }
    std::optional<engine::MarkFont> chooseFont(const engine::MarkFont&) override
    {
        return fontAnswer;
    }
    std::optional<engine::Color> chooseColor(engine::Color) override { return colorAnswer; }

    std::map<app::ControlId, std::string> texts;
    std::map<app::ControlId, int> indexes;
    std::map<app::ControlId, std::vector<std::string>> items;
    std::map<app::ControlId, bool> checks;
    std::map<app::ControlId, std::string> hints;
    std::set<app::ControlId> disabled;
    std::string countdown;
    int controlImage = 0;
    std::string message;
    bool dialog = false;
    // Every message line text in turn.
    std::vector<std::string> messageLog;
    std::string clock;
    std::string preview;
    engine::MarkFont previewFont;
    int scrollRange = 0;
    int page = -1;
    bool minimized = false;
    bool shown = true;
    bool closed = false;
    int browsersShown = 0;
    int processedEvents = 0;
    std::function<void()> onProcessEvents;
    std::vector<std::string> errors;
    std::function<void()> onError;
    int closedErrors = 0;
    std::vector<std::string> questions;
    bool confirmAnswer = true;
    std::optional<std::string> folderAnswer;
    std::optional<engine::MarkFont> fontAnswer;
    std::optional<engine::Color> colorAnswer;
};

// A 64 × 48 screen of mid grey at (0, 0), or failing on demand.
class FakeGrabber : public platform::ScreenGrabber
{
public:
    platform::ScreenRect primaryRect() override { return { left, top, width, height }; }
    platform::GrabbedFrame grab() override;
    bool embedPointer(bool wanted) override
    {
        pointerAsked = wanted;
        return wanted && drawsPointer;
    }
    void nextPictureDue(std::optional<std::chrono::steady_clock::time_point> due) override
    {
        dues.push_back(due);
    }

    int left = 0;
    int top = 0;
    int width = 64;
    int height = 48;
    // Draws on each grab after the grey.
    std::function<void(std::vector<std::uint8_t>&)> paint;
    int grabs = 0;
    // Every grab fails, each with a message of its own.
    bool failing = false;
    // The grey every pixel gets.
    std::uint8_t shade = 0x80;
    // The system draws the pointer into the grab when asked.
    bool drawsPointer = false;
    bool pointerAsked = false;
    std::vector<std::uint8_t> pixels;
    // What nextPictureDue() was told, in order.
    std::vector<std::optional<std::chrono::steady_clock::time_point>> dues;
};

class FakeCursor : public platform::CursorSource
{
public:
    bool current(engine::CursorImage& out) override;
    int reads = 0;
};

// Answers each registration within the call, or, with deferAnswers, when the test says so
// (a desktop asked over the bus): the outcome is decided then, in the order asked.
class FakeHotkeys : public platform::GlobalHotkeys
{
public:
    int addAtom(const platform::HotkeyName& name) override;
    void registerHotkey(int id, int functionKey, Answer answer) override;
    void unregisterHotkey(int id) override { held.erase(id); }
    void unregisterAll() override
    {
        held.clear();
        waiting.clear();
    }
    int eventDescriptor() const override { return -1; }
    void dispatchPending() override {}

    // The id addAtom gave the atom.
    int idOf(std::string_view atom) const { return atoms.at(std::string(atom)); }
    // Answers the registrations held back, and those asked from their answers; how many.
    int answerWaiting();

    std::map<std::string, int, std::less<>> atoms;
    std::map<std::string, platform::HotkeyName, std::less<>> names; // by atom
    bool deferAnswers = false;
    struct Waiting
    {
        int id;
        int functionKey;
        Answer answer;
    };
    std::deque<Waiting> waiting;
    std::map<int, int> held; // id → function key
    std::vector<int> takenByOthers;
    bool failAll = false;
    // A desktop that lets no program take global keys.
    bool unsupported = false;

private:
    Result decide(int id, int functionKey);
};

class FakeAutostart : public platform::Autostart
{
public:
    bool enable(const std::filesystem::path& executable) override
    {
        if (storeMissing) {
            return false;
        }
        entry = executable;
        return true;
    }
    bool disable() override
    {
        const bool had = entry.has_value();
        entry.reset();
        return had;
    }
    std::optional<std::filesystem::path> entry;
    // The place entries go cannot be opened.
    bool storeMissing = false;
};

class FakeTrimmer : public platform::MemoryTrimmer
{
public:
    void trim() override { ++trims; }
    int trims = 0;
};

class FakeOpener : public platform::DesktopOpener
{
public:
    void openFolder(const std::string& path) override { opened.push_back(path); }
    void openFile(const std::string& path) override { openedFiles.push_back(path); }
    void showInFolder(const std::string& path) override { shownInFolder.push_back(path); }
    std::vector<std::string> opened;
    std::vector<std::string> openedFiles;
    std::vector<std::string> shownInFolder;
};

// Every character is 8 × 16 pixels; drawing paints the text's box white.
class FakePainter : public platform::TextPainter
{
public:
    platform::TextExtent measure(const std::string& text, const engine::MarkFont&) override;
    void draw(const engine::FrameView& frame,
              const std::string& text,
              const engine::MarkFont& font,
              int left,
              int top) override;
    std::vector<std::pair<int, int>> drawnAt;
};

// 0x000A0B0C plus the index, so a test sees which index was asked.
class FakeSystemColors : public platform::SystemColors
{
public:
    engine::Color color(int index) override
    {
        return 0x000A0B0Cu + static_cast<engine::Color>(index);
    }
};

// Keeps what other threads post until the test runs it on its own thread.
class QueueDispatcher : public platform::UiDispatcher
{
public:
    void post(std::function<void()> task) override
    {
        const std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    // Runs everything posted so far, and what those tasks post in turn.
    int runPending()
    {
        int ran = 0;
        for (;;) {
            std::function<void()> task;
            {
                const std::lock_guard lock(m_mutex);
                if (m_tasks.empty()) {
                    return ran;
                }
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task();
            ++ran;
        }
    }

private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_tasks;
};

class FakeClock : public engine::Clock
{
public:
    engine::DateTime now() const override { return value; }
    void advanceMs(std::int64_t ms) { value = engine::addMilliseconds(value, ms); }
    engine::DateTime value = 0;
};

// The desktop's answers about the user and the screen, as the test sets them.
class FakeIdle : public platform::IdleSource
{
public:
    bool available() const override { return offered; }
    void watch(std::chrono::milliseconds threshold) override { watched = threshold; }
    bool idle() override
    {
        ++asked;
        return watched.count() > 0 && away;
    }
    bool offered = true;
    bool away = false;
    std::chrono::milliseconds watched{ 0 };
    int asked = 0;
};

class FakeLock : public platform::LockSource
{
public:
    bool available() const override { return offered; }
    bool locked() override { return isLocked; }
    bool offered = true;
    bool isLocked = false;
};

class FakeForeground : public platform::ForegroundSource
{
public:
    bool available() const override { return offered; }
    bool tellsGeometry() const override { return geometry; }
    std::optional<platform::ForegroundWindow> foreground() override
    {
        ++asked;
        return window;
    }
    bool offered = true;
    bool geometry = true;
    std::optional<platform::ForegroundWindow> window;
    int asked = 0;
};

class FakeTimer : public platform::Timer
{
public:
    void start(int periodMs) override
    {
        period = periodMs;
        running = true;
    }
    void stop() override { running = false; }
    bool active() const override { return running; }
    void fire()
    {
        if (onTimeout) {
            onTimeout();
        }
    }
    int period = 0;
    bool running = false;
};

// Everything a MainLogic needs, with the settings file in a temporary folder.
struct Rig
{
    explicit Rig(const std::filesystem::path& folder);
    app::MainServices services();
    // The same, with real screen, pointer and text adapters in place of the fakes (benchmarks),
    // and the given path separator.
    app::MainServices services(platform::ScreenGrabber& screen,
                               platform::CursorSource& pointer,
                               platform::TextPainter& text,
                               char separator = '/');
    std::string configText() const;
    // Lets the background work asked so far end and runs what it posts back, until nothing
    // more comes: what the program shows once its background work is done.
    void settle(app::MainLogic& logic);

    std::filesystem::path folder;
    support::IniHelper settings;
    FakeSystemColors systemColors;
    FakeView view;
    FakeGrabber grabber;
    FakeCursor cursor;
    FakeHotkeys hotkeys;
    FakeAutostart autostart;
    FakeTrimmer trimmer;
    FakeOpener opener;
    FakePainter painter;
    FakeClock clock;
    FakeTimer intervalTimer;
    FakeTimer timeTimer;
    FakeTimer clearMemoryTimer;
    FakeIdle idle;
    FakeLock lock;
    FakeForeground foreground;
    // What other threads hand back to the window's thread waits here until the test runs it.
    QueueDispatcher dispatcher;
    // The dispatcher the services name: the queue above unless set (benchmarks).
    platform::UiDispatcher* useDispatcher = nullptr;
};

} // namespace fakes
