#pragma once

#include "BackgroundQueue.h"
#include "DayFolders.h"
#include "ErrorBox.h"
#include "MainView.h"
#include "OffThread.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace app {

// Clears today's folder of this program's pictures without holding up the window: the folder
// is moved aside in one step on the writer's queue (pictures asked for before are written
// first, those taken after go into a new folder of the same name), then cleared on a thread of
// its own with its progress on the message line.
class TodayCleaner
{
public:
    // `settingsFile` is where a long list of failures is written beside; `recount` runs
    // whenever today's totals may have changed.
    TodayCleaner(MainView& view,
                 ErrorBox& box,
                 const OffThread& offThread,
                 BackgroundQueue& writer,
                 std::function<std::filesystem::path()> settingsFile,
                 std::function<void()> recount,
                 DeletedFrom deletedFrom = {});

    // Clears the day folder; the caller has asked the user.
    void clear(const std::filesystem::path& folder);
    bool cleaning() const { return m_cleaning; }
    // Says what a clearing did: a box naming what could not be deleted, else the message line.
    void finished(const ClearResult& result);
    // Stopped by a close, the folder moved aside is finished at the next start.
    void stop();
    void wait() { m_job.wait(); }

private:
    // A box for failures by path: the first ones listed, all of them in a file it names.
    void reportFailures(const std::vector<FileFailure>& failures);

    MainView& m_view;
    ErrorBox& m_box;
    const OffThread& m_offThread;
    BackgroundQueue& m_writer;
    std::function<std::filesystem::path()> m_settingsFile;
    std::function<void()> m_recount;
    DeletedFrom m_deletedFrom;
    bool m_cleaning = false;
    StoppableJob m_job;
};

} // namespace app
