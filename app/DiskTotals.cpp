#include "DiskTotals.h"

#include "Texts.h"

#include "engine/TextValues.h"
#include "engine/Utf8Path.h"

#include <system_error>
#include <utility>

namespace app {
namespace {

constexpr std::uintmax_t MB = 1024 * 1024;

bool isFolder(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(engine::utf8Path(path), ec);
}

} // namespace

DiskTotals::DiskTotals(MainView& view, const OffThread& offThread, FreeSpaceProbe probe)
    : m_view(view)
    , m_offThread(offThread)
    , m_probe(std::move(probe))
{}

std::optional<std::uintmax_t> DiskTotals::freeSpaceAt(const std::string& folder) const
{
    // The folder itself may not exist yet: its nearest existing parent is on the same disk.
    std::filesystem::path path = engine::utf8Path(folder);
    std::error_code ec;
    while (!path.empty() && !std::filesystem::exists(path, ec)) {
        const std::filesystem::path parent = path.parent_path();
        if (parent == path) {
            break;
        }
        path = parent;
    }
    if (path.empty()) {
        path = ".";
    }
    if (m_probe) {
        return m_probe(path);
    }
    const std::filesystem::space_info info = std::filesystem::space(path, ec);
    if (ec) {
        return std::nullopt;
    }
    return info.available;
}

void DiskTotals::refreshFreeSpace(const std::string& root)
{
    // One question at a time: on a disk that stopped answering, the one asked waits and no
    // more pile up behind it.
    if (m_freeSpaceAsked) {
        return;
    }
    m_freeSpaceAsked = true;
    m_offThread.run(
        m_prober,
        [this, root] { return freeSpaceAt(root); },
        [this](std::optional<std::uintmax_t> free) {
            m_freeSpaceAsked = false;
            m_freeSpace = free;
            show();
            // Space that came back ends the warning without waiting for a capture.
            if (!limitUnderrun(free)) {
                m_lowSpaceText.clear();
            }
        });
}

std::optional<int> DiskTotals::limitUnderrun(std::optional<std::uintmax_t> free) const
{
    const auto limit = engine::tryStrToInt(m_view.text(ControlId::edtMinFreeMB));
    if (limit && *limit > 0 && free && *free < static_cast<std::uintmax_t>(*limit) * MB) {
        return limit;
    }
    return std::nullopt;
}

bool DiskTotals::enoughFreeSpace()
{
    const auto limit = limitUnderrun(m_freeSpace);
    if (!limit) {
        m_lowSpaceText.clear();
        return true;
    }
    // A skipped capture is no failure: no box, and the next one tries again by itself.
    m_lowSpaceText = lowSpaceText(*m_freeSpace / MB, *limit);
    m_view.setMessage(m_lowSpaceText);
    return false;
}

void DiskTotals::show()
{
    m_view.setText(ControlId::lblDiskUse,
                   diskTotalsText(m_count,
                                  sizeText(m_bytes),
                                  m_freeSpace ? sizeText(*m_freeSpace) : std::string()));
    if (m_shown) {
        m_shown();
    }
}

void DiskTotals::countPictures(const std::string& folder, BackgroundQueue& writer)
{
    m_usageFolder = folder;
    m_counted = false;
    m_offThread.run(
        writer,
        [folder] {
            std::pair<std::uintmax_t, std::uintmax_t> totals{ 0, 0 };
            std::error_code ec;
            for (std::filesystem::directory_iterator it(engine::utf8Path(folder), ec), end;
                 !ec && it != end;
                 it.increment(ec)) {
                const std::string name = engine::utf8Text(it->path().filename());
                std::error_code sizeError;
                if (!name.empty() && name.front() != '.' && it->is_regular_file(sizeError)) {
                    ++totals.first;
                    totals.second += it->file_size(sizeError);
                }
            }
            return totals;
        },
        [this, folder](std::pair<std::uintmax_t, std::uintmax_t> totals) {
            // Pictures written before the count are in it; those after it add themselves.
            if (m_usageFolder == folder) {
                m_count = totals.first;
                m_bytes = totals.second;
                m_counted = true;
                show();
            }
        });
}

bool DiskTotals::addPicture(const std::string& folder, std::uintmax_t bytes)
{
    if (folder != m_usageFolder) {
        return false;
    }
    ++m_count;
    m_bytes += bytes;
    show();
    return true;
}

void DiskTotals::whenFolder(const std::string& path, std::function<void(bool there)> then)
{
    m_offThread.run(
        m_prober,
        [path] { return isFolder(path); },
        [then = std::move(then)](bool there) { then(there); });
}

} // namespace app
