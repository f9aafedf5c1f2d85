#include "AtomicFile.h"
#include "AtomicFileFailure.h"

#include "engine/Error.h"
#include "engine/Utf8Path.h"

#include <system_error>

// The byte writer is per OS (platform/<os>/AtomicFile.cpp).
namespace platform {

void writeFileAtomic(const std::filesystem::path& target, const std::string& text)
{
    writeFileAtomic(target,
                    std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::filesystem::path numberedName(const std::filesystem::path& target, int n)
{
    if (n <= 1)
        return target;
    std::filesystem::path name = target.stem();
    name += " (" + std::to_string(n) + ")";
    name += target.extension();
    return target.parent_path() / name;
}

void ensureFolder(const std::string& folder)
{
    std::error_code ec;
    const std::filesystem::path path = engine::utf8Path(folder);
    if (std::filesystem::is_directory(path, ec))
        return;
    std::filesystem::create_directories(path, ec);
    if (ec || !std::filesystem::is_directory(path, ec))
        throw engine::Error(
            engine::ErrorKind::FolderNotCreatable, engine::Failure::FolderNotCreatable, folder);
}

namespace detail {

void failSave(const std::filesystem::path& target, bool diskFull, const std::string& reason)
{
    throw engine::Error(diskFull ? engine::ErrorKind::DiskFull : engine::ErrorKind::FileNotWritable,
                        engine::Failure::SaveFailed,
                        engine::utf8Text(target),
                        engine::Cause::InDetail,
                        reason);
}

void failSave(const std::filesystem::path& target, engine::Cause cause)
{
    throw engine::Error(engine::ErrorKind::FileNotWritable,
                        engine::Failure::SaveFailed,
                        engine::utf8Text(target),
                        cause);
}

} // namespace detail

} // namespace platform
