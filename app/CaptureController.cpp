#include "CaptureController.h"

#include "Texts.h"

#include "engine/DateTimeFormat.h"
#include "engine/TextValues.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace app {
namespace {

// Timed pictures the skip rate is taken over: half an hour at the default ten seconds.
constexpr std::size_t RecentSkipsKept = 180;

} // namespace

CaptureController::CaptureController(MainView& view,
                                     MainServices& services,
                                     MainState& state,
                                     ErrorBox& box,
                                     DiskTotals& totals,
                                     const OffThread& offThread,
                                     BackgroundQueue& writer,
                                     CaptureRules& rules,
                                     Hooks hooks)
    : m_view(view)
    , m_services(services)
    , m_state(state)
    , m_box(box)
    , m_totals(totals)
    , m_offThread(offThread)
    , m_writer(writer)
    , m_rules(rules)
    , m_hooks(std::move(hooks))
{}

platform::ScreenSelection CaptureController::screenSelection() const
{
    platform::ScreenSelection screen;
    switch (m_view.itemIndex(ControlId::cbbCaptureScreens)) {
        case 1:
            screen = { platform::ScreenSelection::Kind::Named,
                       engine::trim(m_view.text(ControlId::edtCaptureMonitor)) };
            break;
        case 2:
            screen.kind = platform::ScreenSelection::Kind::All;
            break;
        default:
            break;
    }
    return screen;
}

std::optional<ScreenPreview> CaptureController::screenPreview(engine::PreviewSize box)
{
    platform::GrabbedFrame grabbed;
    try {
        m_services.grabber.select(screenSelection());
        m_services.grabber.embedPointer(false);
        grabbed = m_services.grabber.grab();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    ScreenPreview preview;
    preview.picture = { grabbed.frame.width, grabbed.frame.height };
    preview.size = engine::fitPreview(preview.picture, box);
    preview.pixels = engine::scaleFrame(grabbed.frame, preview.size);
    return preview;
}

CaptureRequest CaptureController::request()
{
    CaptureRequest request;
    request.pictureTime = m_state.FPicTime;
    request.extension = m_view.itemText(ControlId::cbbPicType);
    request.includeCursor = m_view.checked(ControlId::chkIncludeCur);
    request.skipUnchanged = m_view.checked(ControlId::chkSkipUnchanged);
    request.screen = screenSelection();

    const platform::TextExtent extent = m_hooks.composeMark();
    request.markText = m_state.FMarkText;
    request.markFont = m_state.markFont;
    request.markPosition = m_view.itemText(ControlId::cbMarkPosition);
    request.markHorOffset = engine::strToInt(m_view.text(ControlId::edtMarkHorPix));
    request.markVerOffset = engine::strToInt(m_view.text(ControlId::edtMarkVerPix));
    m_view.setPreviewScrollRange(extent.width + 1);

    m_hooks.buildTodayPath();
    request.folder = m_state.FPicPath;
    request.quality = engine::strToInt(m_view.text(ControlId::edtPicQuality));
    return request;
}

void CaptureController::capture(CaptureKind kind, CaptureDone done)
{
    const bool scheduled = kind == CaptureKind::Scheduled;
    const auto finish = [&done](const std::string& failure) {
        if (done) {
            done(failure);
        }
    };
    if (kind != CaptureKind::Manual && !m_totals.enoughFreeSpace()) {
        finish(engine::trim(m_totals.lowSpaceWarning()));
        return;
    }
    RulesVerdict verdict;
    if (kind != CaptureKind::Manual) {
        verdict = m_rules.check(m_services.clock.now());
        if (verdict.skip != SkipReason::None) {
            const std::string said = skippedText(
                verdict.skip,
                engine::formatDateTime(
                    m_services.format.longTimeFormat, m_services.clock.now(), m_services.format));
            m_view.setMessage(said);
            finish(engine::trim(said));
            return;
        }
    }
    if (!m_pipeline) {
        m_pipeline = std::make_unique<CapturePipeline>(
            m_services.grabber, m_services.cursor, m_services.painter);
    }
    CaptureRequest asked = request();
    asked.requested = !scheduled;
    asked.masks = m_rules.maskedAreas();
    asked.windowMasks = std::move(verdict.windowMasks);
    if (scheduled) {
        asked.interval = scheduleInterval();
    }

    CapturePipeline::Prepared prepared;
    try {
        prepared = m_pipeline->prepare(asked);
    } catch (const std::exception& e) {
        finish(failureText(e));
        throw;
    }
    if (prepared.writerBusy) {
        // The disk has not finished the last two pictures (a share that stopped answering):
        // this one is skipped, said once for a run of them, and the schedule goes on.
        if (!m_writerBusyReported) {
            m_writerBusyReported = true;
            m_view.setMessage(writerBusySkippedText(engine::formatDateTime(
                m_services.format.longTimeFormat, m_services.clock.now(), m_services.format)));
        }
        finish(writerBusyAnswer());
        return;
    }
    m_state.FMarkLeft = prepared.mark.left;
    m_state.FMarkTop = prepared.mark.top;

    struct Outcome
    {
        std::optional<CapturePipeline::Result> result;
        std::string failure;
        std::optional<std::uintmax_t> free;
    };
    m_offThread.run(
        m_writer,
        [this, &pipeline = *m_pipeline, prepared, asked] {
            Outcome outcome;
            try {
                outcome.result = pipeline.write(prepared, asked);
            } catch (const std::exception& e) {
                outcome.failure = failureText(e);
            }
            // Asked here, where waiting on the disk costs nothing but this thread.
            outcome.free = m_totals.freeSpaceAt(asked.folder);
            return outcome;
        },
        [this, scheduled, done = std::move(done)](const Outcome& outcome) {
            m_totals.freeSpaceTold(outcome.free);
            m_writerBusyReported = false;
            if (scheduled && outcome.result) {
                m_recentSkips.push_back(outcome.result->skipped);
                if (m_recentSkips.size() > RecentSkipsKept) {
                    m_recentSkips.pop_front();
                }
            }
            if (!outcome.result) {
                // As when the grab fails inside the tick: the schedule tries again a second
                // later, and the failure is reported.
                if (scheduled) {
                    m_hooks.scheduledWriteFailed();
                }
                // Answered before the box, which waits for the user.
                if (done) {
                    done(outcome.failure);
                }
                m_box.reportCapture(outcome.failure);
                return;
            }
            try {
                written(*outcome.result);
            } catch (const std::exception& e) {
                m_box.report(failureText(e));
            }
            if (done) {
                try {
                    done({});
                } catch (const std::exception& e) {
                    m_box.report(failureText(e));
                }
            }
        });
}

void CaptureController::written(const CapturePipeline::Result& result)
{
    m_box.captureSucceeded();
    const std::string time = engine::formatDateTime(
        m_services.format.longTimeFormat, m_services.clock.now(), m_services.format);
    if (result.skipped) {
        m_view.setMessage(unchangedText(time));
        return;
    }
    m_state.FMarkLeft = result.mark.left;
    m_state.FMarkTop = result.mark.top;
    m_state.FPicPath = result.path;

    // A black picture is saved like any other, but the first of a run of them says why it
    // may be black instead of claiming success.
    if (result.black && !m_blackReported) {
        m_view.setMessage(blackCaptureText(m_services.grabber.blackFrameCause(), time));
    } else {
        m_view.setMessage(capturedText(time));
    }
    m_blackReported = result.black;
    m_hooks.written(result.path, result.bytes);
}

std::chrono::microseconds CaptureController::scheduleInterval() const
{
    // An edit that holds no number (being typed) is the schedule's to report, after this
    // picture: it counts as the shortest.
    return std::chrono::seconds(
        std::max(engine::tryStrToInt(m_view.text(ControlId::edtInterval)).value_or(1), 1));
}

void CaptureController::estimatePictureSize(
    std::function<void(std::optional<std::uintmax_t> bytes)> then)
{
    if (!m_pipeline) {
        m_pipeline = std::make_unique<CapturePipeline>(
            m_services.grabber, m_services.cursor, m_services.painter);
    }
    CaptureRequest asked;
    CapturePipeline::Prepared prepared;
    try {
        asked = request();
        asked.estimateOnly = true;
        asked.masks = m_rules.maskedAreas();
        prepared = m_pipeline->prepare(asked);
    } catch (const std::exception&) {
        // A value being typed or a screen that cannot be read: the next picture taken says
        // what is wrong.
        prepared.writerBusy = true;
    }
    if (prepared.writerBusy) {
        then(std::nullopt);
        return;
    }
    m_offThread.run(
        m_writer,
        [&pipeline = *m_pipeline, prepared, asked]() -> std::optional<std::uintmax_t> {
            try {
                return pipeline.write(prepared, asked).bytes;
            } catch (const std::exception&) {
                return std::nullopt;
            }
        },
        [then = std::move(then)](std::optional<std::uintmax_t> bytes) { then(bytes); });
}

bool CaptureController::hasGrabbed() const
{
    return m_pipeline != nullptr;
}

double CaptureController::recentSkipRate() const
{
    if (m_recentSkips.empty()) {
        return 0;
    }
    const auto skipped = std::count(m_recentSkips.begin(), m_recentSkips.end(), true);
    return static_cast<double>(skipped) / static_cast<double>(m_recentSkips.size());
}

void CaptureController::finish()
{
    m_writer.waitIdle();
    m_pipeline.reset();
}

} // namespace app
