#include "TextIndexKeeper.h"

#include "FolderTools.h"

#include "engine/PicturePath.h"
#include "engine/Retention.h"
#include "engine/Utf8Path.h"

#include <map>
#include <utility>

namespace fs = std::filesystem;

namespace app {

std::optional<platform::IndexedPicture> indexedPictureOf(const fs::path& root, const fs::path& file)
{
    const fs::path folder = file.parent_path();
    if (withoutTrailingSeparators(folder.parent_path().lexically_normal()) !=
        withoutTrailingSeparators(root.lexically_normal())) {
        return std::nullopt;
    }
    const std::string day = engine::utf8Text(folder.filename());
    const std::string name = engine::utf8Text(file.filename());
    const auto parsed = engine::parsePictureFileName(name);
    if (!engine::dayFolderDate(day) || !parsed || !parsed->validTime()) {
        return std::nullopt;
    }
    return platform::IndexedPicture{ day + "/" + name, day, parsed->secondOfDay(), 0 };
}

TextIndexKeeper::TextIndexKeeper(const OffThread& offThread,
                                 TextIndexServices services,
                                 TextIndexer::Report report)
    : m_offThread(offThread)
    , m_services(std::move(services))
    , m_report(std::move(report))
    , m_retired(std::make_unique<BackgroundQueue>())
{}

TextIndexKeeper::~TextIndexKeeper()
{
    retire();
    m_retired.reset();
}

void TextIndexKeeper::set(bool on, const fs::path& root)
{
    m_on = on && available() && !root.empty();
    m_root = root;
    if (!m_on) {
        retire();
        return;
    }
    // A root being typed changes with every key: the indexer moves with the next picture.
    if (!m_indexer) {
        running();
    }
}

void TextIndexKeeper::pictureWritten(const fs::path& file)
{
    if (!m_on) {
        return;
    }
    TextIndexer& indexer = running();
    if (auto picture = indexedPictureOf(m_indexerRoot, file)) {
        indexer.add({ file, std::move(*picture), std::nullopt });
    }
}

void TextIndexKeeper::indexExisting()
{
    if (m_on) {
        running().indexExisting();
    }
}

void TextIndexKeeper::picturesDeleted(const std::vector<fs::path>& dayFolders)
{
    if (!m_services.openForSearch || dayFolders.empty()) {
        return;
    }
    std::map<fs::path, std::vector<std::string>> daysByRoot;
    for (const fs::path& folder : dayFolders) {
        const fs::path clean = withoutTrailingSeparators(folder.lexically_normal());
        daysByRoot[withoutTrailingSeparators(clean.parent_path())].push_back(
            engine::utf8Text(clean.filename()));
    }
    m_retired->submit([open = m_services.openForSearch, daysByRoot = std::move(daysByRoot)] {
        for (const auto& [root, days] : daysByRoot) {
            if (const auto store = open(root); store && store->ready()) {
                store->forgetMissing(days);
            }
        }
    });
}

void TextIndexKeeper::requestStop()
{
    if (m_indexer) {
        m_indexer->requestStop();
    }
}

TextIndexer& TextIndexKeeper::running()
{
    if (m_indexer && m_indexerRoot != m_root) {
        retire();
    }
    if (!m_indexer) {
        m_indexerRoot = m_root;
        TextIndexer::Services services;
        services.makeStore = [make = m_services.makeStore, root = m_root] { return make(root); };
        services.makeRecognizer = m_services.makeRecognizer;
        if (m_services.lowerPriority) {
            services.lowerPriority = m_services.lowerPriority;
        }
        m_indexer =
            std::make_unique<TextIndexer>(m_offThread, m_root, std::move(services), m_report);
    }
    return *m_indexer;
}

void TextIndexKeeper::retire()
{
    if (!m_indexer) {
        return;
    }
    m_indexer->requestStop();
    // Ended on a thread of its own: its destructor waits for the read under way.
    m_retired->submit([indexer = std::shared_ptr<TextIndexer>(std::move(m_indexer))] {});
    m_indexerRoot.clear();
    // Nothing is behind any more; the next indexer says its own state.
    m_report(TextIndexState{});
}

} // namespace app
