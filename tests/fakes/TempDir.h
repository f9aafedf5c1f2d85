/*
 * Makes a folder under the system temporary folder, named from two random_device numbers, and
 * removes it with everything in it when destroyed. Errors in the destructor are swallowed so it
 * never throws. Copying is deleted, so a single owner removes the folder.
 */
#pragma once

#include <filesystem>
#include <random>
#include <string>

namespace fakes {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir
{
public:
    TempDir()
    {
        std::random_device random;
        m_path = std::filesystem::temp_directory_path() /
                 ("dravin-test-" + std::to_string(random()) + std::to_string(random()));
        std::filesystem::create_directories(m_path);
    }
    ~TempDir()
    {
        std::error_code ignored;
        // Gives the owner full rights on the folder itself first, in case a test took them away,
        // so remove_all can get in.
        std::filesystem::permissions(
            m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace fakes
