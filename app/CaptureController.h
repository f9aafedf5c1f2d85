#pragma once

#include "BackgroundQueue.h"
#include "CapturePipeline.h"
#include "CaptureRequest.h"
#include "CaptureRules.h"
#include "DiskTotals.h"
#include "ErrorBox.h"
#include "MainServices.h"
#include "MainState.h"
#include "MainView.h"
#include "OffThread.h"

#include "engine/MaskPreview.h"
#include "platform/TextPainter.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

enum class CaptureKind
{
    // The button: taken whatever the disk's free space.
    Manual,
    // The schedule's tick: a failed write makes the schedule try again a second later.
    Scheduled,
    // The hotkey and the command.
    Hotkey,
};

// `failure` is "" once the picture is on disk, else why there is none.
using CaptureDone = std::function<void(const std::string& failure)>;

// A small picture of the screen the pictures are taken of, four bytes a pixel (BGRX), and
// the size of the pictures it stands for.
struct ScreenPreview
{
    std::vector<std::uint8_t> pixels;
    engine::PreviewSize size;
    engine::PreviewSize picture;
};

// One picture from the moment it is asked for to the message line: the request is read off
// the window, the screen is grabbed and drawn on the window's thread (the screen must be seen
// at the moment asked), the picture is encoded and written on the writer's queue, and the
// outcome comes back to the window's thread in capture order.
class CaptureController
{
public:
    struct Hooks
    {
        // Composes the watermark text into the state and measures it.
        std::function<platform::TextExtent()> composeMark;
        // Puts today's folder into the state.
        std::function<void()> buildTodayPath;
        // A scheduled picture could not be written.
        std::function<void()> scheduledWriteFailed;
        // A picture is on disk, in this folder.
        // A picture was written: the file (UTF-8) and its size.
        std::function<void(const std::string& file, std::uintmax_t bytes)> written;
    };

    CaptureController(MainView& view,
                      MainServices& services,
                      MainState& state,
                      ErrorBox& box,
                      DiskTotals& totals,
                      const OffThread& offThread,
                      BackgroundQueue& writer,
                      CaptureRules& rules,
                      Hooks hooks);

    // Takes the picture named by the state's FPicTime. A failure to grab throws (the caller's
    // run() reports it as a capture's); `done`, when given, learns every outcome. A timed or
    // hotkey picture that a capture rule leaves out says why on the message line and answers
    // `done` with that; it is no failure.
    void capture(CaptureKind kind, CaptureDone done);
    // The pictures asked for so far are written, so none is left half-written as a temporary.
    void finish();
    // Grabs the screen as a timed picture would and encodes it without writing it; `then`
    // gets its size on the window's thread, or nothing when the screen cannot be read.
    void estimatePictureSize(std::function<void(std::optional<std::uintmax_t> bytes)> then);
    // The screen as the next picture would take it, fitted into the box; none when it cannot
    // be read.
    std::optional<ScreenPreview> screenPreview(engine::PreviewSize box);
    // Whether the screen has been grabbed in this run.
    bool hasGrabbed() const;
    // The share of the recent timed pictures that were not written because the screen had
    // not changed; 0 before there are any.
    double recentSkipRate() const;

private:
    CaptureRequest request();
    platform::ScreenSelection screenSelection() const;
    void written(const CapturePipeline::Result& result);
    // Until the next scheduled picture is due.
    std::chrono::microseconds scheduleInterval() const;

    MainView& m_view;
    MainServices& m_services;
    MainState& m_state;
    ErrorBox& m_box;
    DiskTotals& m_totals;
    const OffThread& m_offThread;
    BackgroundQueue& m_writer;
    CaptureRules& m_rules;
    Hooks m_hooks;
    std::unique_ptr<CapturePipeline> m_pipeline;
    bool m_writerBusyReported = false;
    // A black picture was reported and none but black ones followed.
    bool m_blackReported = false;
    // Whether each of the recent timed pictures was left unwritten as unchanged, newest last.
    std::deque<bool> m_recentSkips;
};

} // namespace app
