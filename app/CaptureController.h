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

#include "platform/TextPainter.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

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

private:
    CaptureRequest request();
    void written(const CapturePipeline::Result& result);
    // How long a scheduled picture's encode may take before the next one is due.
    std::chrono::microseconds encodeBudget() const;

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
    // What the last written picture took besides its encode.
    std::chrono::microseconds m_lastOtherWork{ 0 };
};

} // namespace app
