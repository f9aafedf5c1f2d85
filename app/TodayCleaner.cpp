#include "TodayCleaner.h"

#include "Texts.h"

#include "engine/Utf8Path.h"
#include "platform/AtomicFile.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <system_error>
#include <utility>

namespace app {
namespace {

std::string joinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += (text.empty() ? "" : "\n") + line;
    }
    return text;
}

// Moves the day folder aside in one step; nullopt when it is not a real folder. A folder that
// cannot be moved (a mount point) is cleared where it is.
std::optional<std::filesystem::path> moveAside(const std::filesystem::path& folder)
{
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::symlink_status(folder, ec);
    if (!std::filesystem::is_directory(status)) {
        return std::nullopt;
    }
    const std::filesystem::path aside = clearingName(
        folder,
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::rename(folder, aside, ec);
    return ec ? folder : aside;
}

ClearResult clearFolder(const std::filesystem::path& folder,
                        const std::filesystem::path& aside,
                        const KeepGoing& keepGoing)
{
    if (aside != folder) {
        return finishClearing(aside, folder, keepGoing);
    }
    // Cleared where it is: the names are taken before the first deletion, so a picture written
    // meanwhile stays.
    const SweepResult sweep = sweepPictures(folder, keepGoing);
    ClearResult result;
    result.removedFiles = sweep.removedFiles;
    result.othersKept = sweep.othersKept;
    result.failures = sweep.failures;
    result.stopped = sweep.stopped;
    result.deletedFrom.push_back(folder);
    return result;
}

} // namespace

TodayCleaner::TodayCleaner(MainView& view,
                           ErrorBox& box,
                           const OffThread& offThread,
                           BackgroundQueue& writer,
                           std::function<std::filesystem::path()> settingsFile,
                           std::function<void()> recount,
                           DeletedFrom deletedFrom)
    : m_view(view)
    , m_box(box)
    , m_offThread(offThread)
    , m_writer(writer)
    , m_settingsFile(std::move(settingsFile))
    , m_recount(std::move(recount))
    , m_deletedFrom(std::move(deletedFrom))
    , m_job(offThread)
{}

void TodayCleaner::clear(const std::filesystem::path& folder)
{
    m_cleaning = true;
    m_view.setMessage(clearingTodayText());
    // What was there when the user said yes goes, and nothing taken after.
    m_offThread.run(
        m_writer,
        [folder] { return moveAside(folder); },
        [this, folder](const auto& aside) {
            if (!aside) {
                m_cleaning = false;
                std::error_code ec;
                m_view.setMessage(
                    std::filesystem::is_symlink(std::filesystem::symlink_status(folder, ec))
                        ? todayIsALinkText()
                        : folderMissingText());
                return;
            }
            m_job.start([this, folder, aside = *aside](
                            const StoppableJob::Context& job) -> OffThread::Task {
                ProgressLine progress(
                    clearingTodayText(), job.post, [this](const std::string& line) {
                        if (m_cleaning) {
                            m_view.setMessage(line);
                        }
                    });
                const ClearResult result = clearFolder(folder, aside, [&](std::size_t removed) {
                    progress(removed);
                    return job.keepGoing();
                });
                return [this, result] {
                    m_cleaning = false;
                    m_recount();
                    try {
                        finished(result);
                    } catch (const std::exception& e) {
                        m_box.report(failureText(e));
                    }
                };
            });
        });
}

void TodayCleaner::finished(const ClearResult& result)
{
    if (m_deletedFrom && !result.deletedFrom.empty()) {
        m_deletedFrom(result.deletedFrom);
    }
    std::vector<FileFailure> failures = result.failures;
    for (const FileFailure& failure : result.notMovedBack) {
        failures.push_back(failure);
    }
    if (!failures.empty()) {
        reportFailures(failures);
        return;
    }
    m_view.setMessage(clearedTodayText(result.othersKept));
}

void TodayCleaner::reportFailures(const std::vector<FileFailure>& failures)
{
    // A box lists no more than fits a screen; the whole list goes to a file it names.
    constexpr std::size_t Listed = 20;
    std::vector<std::string> lines;
    std::string all;
    for (const FileFailure& failure : failures) {
        const std::string line = deleteFailedText(engine::utf8Text(failure.path), failure.reason);
        all += line + "\n";
        if (lines.size() < Listed) {
            lines.push_back(line);
        }
    }
    if (failures.size() > Listed) {
        lines.push_back(andOthersText(failures.size() - Listed));
        const std::filesystem::path settings = m_settingsFile();
        if (!settings.empty()) {
            const std::filesystem::path list =
                settings.parent_path() / engine::utf8Path(deleteFailuresFileName());
            try {
                platform::writeFileAtomic(list, all);
                lines.push_back(fullListText(engine::utf8Text(list)));
            } catch (const std::exception&) {
            }
        }
    }
    m_box.report(joinLines(lines));
}

void TodayCleaner::stop()
{
    m_job.stop();
    m_cleaning = false;
}

} // namespace app
