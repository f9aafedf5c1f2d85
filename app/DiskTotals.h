#pragma once

#include "BackgroundQueue.h"
#include "MainView.h"
#include "OffThread.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace app {

// Free bytes on the file system of an existing folder; nullopt when it cannot be told.
using FreeSpaceProbe = std::function<std::optional<std::uintmax_t>(const std::filesystem::path&)>;

// Today's picture count and size and the disk's free space, on the root page; the free-space
// limit that skips captures; and the questions to the file system that may hang (a share that
// stopped answering), which are asked off the window's thread, one at a time.
class DiskTotals
{
public:
    // An empty probe asks std::filesystem::space.
    DiskTotals(MainView& view, const OffThread& offThread, FreeSpaceProbe probe);
    DiskTotals(const DiskTotals&) = delete;
    DiskTotals& operator=(const DiskTotals&) = delete;

    // The free space of the folder's disk; the folder itself need not exist yet. Any thread.
    std::optional<std::uintmax_t> freeSpaceAt(const std::string& folder) const;
    // Asks again for the root's free space, unless a question is still out.
    void refreshFreeSpace(const std::string& root);
    // What a thread that wrote a picture found out on the way.
    void freeSpaceTold(std::optional<std::uintmax_t> free) { m_freeSpace = free; }

    // False, with the reason on the message line, when the root's disk is below the limit.
    bool enoughFreeSpace();
    // Why captures are being skipped for want of disk space; empty while there is enough.
    const std::string& lowSpaceWarning() const { return m_lowSpaceText; }

    // Counts the folder's pictures on the writer's queue, so the count falls between two writes
    // and no picture is counted twice or missed.
    void countPictures(const std::string& folder, BackgroundQueue& writer);
    // A picture written into the folder; false when it is not the folder being counted.
    bool addPicture(const std::string& folder, std::uintmax_t bytes);

    // Today's totals as last counted or added to, and the root's free space as last told.
    std::uintmax_t todayCount() const { return m_count; }
    std::uintmax_t todayBytes() const { return m_bytes; }
    std::optional<std::uintmax_t> freeSpace() const { return m_freeSpace; }
    // Whether today's folder has been counted yet.
    bool counted() const { return m_counted; }
    // Called on the window's thread whenever the totals line changes.
    void onShown(std::function<void()> shown) { m_shown = std::move(shown); }

    // Hands `then` whether the path is a folder, asked off the window's thread.
    void whenFolder(const std::string& path, std::function<void(bool there)> then);
    // Waits until no question is out (tests).
    void waitIdle() { m_prober.waitIdle(); }

private:
    // The limit in MB when the free space is known and below it.
    std::optional<int> limitUnderrun(std::optional<std::uintmax_t> free) const;
    void show();

    MainView& m_view;
    const OffThread& m_offThread;
    FreeSpaceProbe m_probe;
    std::optional<std::uintmax_t> m_freeSpace;
    bool m_freeSpaceAsked = false;
    std::string m_lowSpaceText;
    // Running totals of the folder counted last.
    std::string m_usageFolder;
    std::uintmax_t m_count = 0;
    std::uintmax_t m_bytes = 0;
    bool m_counted = false;
    std::function<void()> m_shown;
    // Last: its jobs use the members above, so it is joined before they go.
    BackgroundQueue m_prober;
};

} // namespace app
