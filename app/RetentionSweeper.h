#pragma once

#include "DayFolders.h"
#include "MainView.h"
#include "OffThread.h"

#include "engine/DateTime.h"

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace app {

// Start-up housekeeping and retention, on a thread of their own. At start: the clearings an
// earlier run was stopped in are finished, complete pictures of killed writes get their names
// in every day folder, then retention runs; and every hour after. Retention deletes this
// program's pictures from the day folders older than the days to keep, unless the clock looks
// wrong, and says on the message line what it did.
class RetentionSweeper
{
public:
    RetentionSweeper(MainView& view, const OffThread& offThread, DeletedFrom deletedFrom = {});

    // Once a second, with the seconds since start; true when retention is due (every hour).
    bool tick(long long secondsSinceStart);
    // A picture was written into this folder (a day folder or not).
    void folderWritten(const std::string& folder);

    // `clearingsFinished` learns what finishing the earlier clearings did (when there were
    // any), then `done` runs.
    void startHousekeeping(const std::filesystem::path& root,
                           std::function<void(const ClearResult&)> clearingsFinished,
                           std::function<void()> done);
    // Nothing happens while housekeeping or an earlier retention is still running.
    void apply(const std::filesystem::path& root, engine::DateTime today, int keepDays);
    bool busy() const { return m_job.busy(); }
    void stop() { m_job.stop(); }
    void wait() { m_job.wait(); }

    static constexpr int IntervalSeconds = 3600;

private:
    void done(const RetentionResult& result);
    std::vector<engine::DateTime> recentlyWrittenDays() const;

    MainView& m_view;
    DeletedFrom m_deletedFrom;
    // Seconds since start, and each day folder this run wrote to with the second it last did:
    // "written within the last hour" must not depend on the wall clock it checks.
    long long m_ticks = 0;
    std::vector<std::pair<engine::DateTime, long long>> m_daysWritten;
    // What retention said last, so an unchanged refusal or kept count is said once.
    std::string m_notice;
    bool m_clockTrusted = false;
    StoppableJob m_job;
};

} // namespace app
