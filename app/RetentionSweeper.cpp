#include "RetentionSweeper.h"

#include "Texts.h"

#include "FolderTools.h"

#include "engine/DateTimeFormat.h"
#include "engine/PicturePath.h"
#include "engine/Utf8Path.h"
#include "platform/StaleFiles.h"

#include <algorithm>

namespace app {

RetentionSweeper::RetentionSweeper(MainView& view,
                                   const OffThread& offThread,
                                   DeletedFrom deletedFrom)
    : m_view(view)
    , m_deletedFrom(std::move(deletedFrom))
    , m_job(offThread)
{}

bool RetentionSweeper::tick(long long secondsSinceStart)
{
    m_ticks = secondsSinceStart;
    return m_ticks % IntervalSeconds == 0;
}

void RetentionSweeper::folderWritten(const std::string& folder)
{
    const auto day = engine::dayFolderDate(
        engine::utf8Text(withoutTrailingSeparators(engine::utf8Path(folder)).filename()));
    if (!day) {
        return;
    }
    const auto known = std::find_if(m_daysWritten.begin(),
                                    m_daysWritten.end(),
                                    [&](const auto& written) { return written.first == *day; });
    if (known != m_daysWritten.end()) {
        known->second = m_ticks;
    } else {
        m_daysWritten.emplace_back(*day, m_ticks);
    }
}

std::vector<engine::DateTime> RetentionSweeper::recentlyWrittenDays() const
{
    constexpr long long Hour = 3600;
    std::vector<engine::DateTime> days;
    for (const auto& [day, tick] : m_daysWritten) {
        if (m_ticks - tick <= Hour) {
            days.push_back(day);
        }
    }
    return days;
}

void RetentionSweeper::startHousekeeping(const std::filesystem::path& root,
                                         std::function<void(const ClearResult&)> clearingsFinished,
                                         std::function<void()> done)
{
    m_job.start([this, root, clearingsFinished, done](
                    const StoppableJob::Context& job) -> OffThread::Task {
        // A clearing that an earlier run was stopped in (closed, killed) is finished first, so
        // nothing stays hidden in the folder it moved aside.
        const auto clearings = unfinishedClearings(root);
        ClearResult cleared;
        ProgressLine progress(finishingClearingText(), job.post, [this](const std::string& line) {
            m_view.setMessage(line);
        });
        for (const auto& [aside, day] : clearings) {
            const std::size_t before = cleared.removedFiles;
            ClearResult one = finishClearing(aside, day, [&](std::size_t removed) {
                progress(before + removed);
                return job.keepGoing();
            });
            if (one.stopped) {
                return {};
            }
            cleared.removedFiles += one.removedFiles;
            cleared.othersKept = cleared.othersKept || one.othersKept;
            cleared.failures.insert(
                cleared.failures.end(), one.failures.begin(), one.failures.end());
            cleared.notMovedBack.insert(
                cleared.notMovedBack.end(), one.notMovedBack.begin(), one.notMovedBack.end());
            cleared.deletedFrom.insert(
                cleared.deletedFrom.end(), one.deletedFrom.begin(), one.deletedFrom.end());
        }
        // Complete pictures of writes killed on an earlier day get their names too.
        for (const std::filesystem::path& folder : dayFoldersUnder(root)) {
            if (!job.keepGoing()) {
                return {};
            }
            platform::recoverPictureTemporaries(folder);
        }
        return [cleared, finished = !clearings.empty(), clearingsFinished, done] {
            if (finished) {
                clearingsFinished(cleared);
            }
            done();
        };
    });
}

void RetentionSweeper::apply(const std::filesystem::path& root,
                             engine::DateTime today,
                             int keepDays)
{
    if (m_job.busy()) {
        return;
    }
    // Until a check has found the clock sane, the folders this run wrote to say nothing about
    // it: a clock that was wrong at start files them by its own wrong date.
    std::vector<engine::DateTime> writtenThisRun;
    if (!m_clockTrusted) {
        for (const auto& written : m_daysWritten) {
            writtenThisRun.push_back(written.first);
        }
    }
    m_job.start([this, root, today, keepDays, writtenThisRun, recent = recentlyWrittenDays()](
                    const StoppableJob::Context& job) -> OffThread::Task {
        const RetentionResult result =
            sweepExpiredDays(root, today, keepDays, writtenThisRun, recent, [&](std::size_t) {
                return job.keepGoing();
            });
        return [this, result] { done(result); };
    });
}

void RetentionSweeper::done(const RetentionResult& result)
{
    if (m_deletedFrom && !result.deletedFrom.empty()) {
        m_deletedFrom(result.deletedFrom);
    }
    // A message, never a box: this runs every hour on an unattended machine. What did not
    // change since the last run is not said again.
    const std::string day = engine::formatDateTime("yyyy-MM-dd", result.clock.day);
    m_clockTrusted = result.clock.verdict == engine::RetentionClock::Sane;
    std::string notice = untrustedClockText(result.clock.verdict, day);
    if (notice.empty() && !result.failures.empty()) {
        const FileFailure& first = result.failures.front();
        m_view.setMessage(
            sweepFailuresText(result.failures.size(), engine::utf8Text(first.path), first.reason));
        m_notice.clear();
        return;
    }
    if (notice.empty() && (result.removedFolders > 0 || result.keptFolders > 0)) {
        notice = sweptText(result.removedFolders, result.keptFolders);
    }
    if (!notice.empty() &&
        (notice != m_notice || result.removedFolders > 0 || result.removedFiles > 0)) {
        m_view.setMessage(notice);
    }
    m_notice = notice;
}

} // namespace app
