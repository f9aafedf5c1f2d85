#include "TextIndexServices.h"

#include "platform/Paths.h"
#include "platform/sqlite/SqliteTextIndex.h"
#include "platform/tesseract/TesseractRecognizer.h"

#include <filesystem>
#include <memory>
#include <system_error>

namespace program {

app::TextIndexServices textIndexServices()
{
    return {
        [](const std::filesystem::path& root) -> std::unique_ptr<platform::TextIndexStore> {
            return std::make_unique<platform::SqliteTextIndex>(root);
        },
        []() -> std::unique_ptr<platform::TextRecognizer> {
            return std::make_unique<platform::TesseractRecognizer>();
        },
        [](const std::filesystem::path& root) -> std::unique_ptr<platform::TextIndexStore> {
            std::error_code ec;
            if (!std::filesystem::exists(
                    platform::SqliteTextIndex::fileFor(root, platform::userDataDir()), ec)) {
                return nullptr;
            }
            return std::make_unique<platform::SqliteTextIndex>(root);
        },
    };
}

} // namespace program
