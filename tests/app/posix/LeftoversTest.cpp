#include "fakes/Fakes.h"
#include "fakes/TempDir.h"

#include "app/MainLogic.h"

#include "engine/Utf8Path.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string text;
    for (std::string line; std::getline(in, line);) {
        text += line + "\n";
    }
    return text;
}

// What writes killed half-way leave (the writer's ".<name>.XXXXXX" temporaries) is put right
// at the next start: in every day folder, not only today's, and beside the settings file.
TEST(LeftoversTest, StartRecoversPicturesOfEarlierDaysAndRemovesSettingsTemporaries)
{
    const fakes::TempDir dir;
    const fs::path earlier = dir.path() / "Pictures" / "2015-12-19";
    fs::create_directories(earlier);
    std::ofstream(earlier / engine::utf8Path(".14：00：00.jpg.Ab12Cd"), std::ios::binary)
        << std::string("\xFF\xD8\xFF\xE0 picture \xFF\xD9");
    std::ofstream(earlier / engine::utf8Path(".14：00：01.jpg.Ef34Gh"), std::ios::binary)
        << std::string("\xFF\xD8\xFF\xE0 cut short");
    fakes::Rig rig{ dir.path() };
    std::ofstream(dir.path() / "bin" / ".Config.ini.Xy12Ab") << "[Main]\nInterval=7\n";

    app::MainLogic logic{ rig.view, rig.services() };
    logic.run([&] { logic.FormCreate(); });
    rig.settle(logic);

    EXPECT_TRUE(fs::exists(earlier / engine::utf8Path("14：00：00.jpg")));
    EXPECT_FALSE(fs::exists(earlier / engine::utf8Path(".14：00：00.jpg.Ab12Cd")));
    EXPECT_FALSE(fs::exists(earlier / engine::utf8Path(".14：00：01.jpg.Ef34Gh")));
    EXPECT_FALSE(fs::exists(dir.path() / "bin" / ".Config.ini.Xy12Ab"));
}

// Clears today's folder as an unprivileged user; exits 0 when the outcome is as expected.
[[noreturn]] void clearAsNobody(const fs::path& dirPath, const fs::path& today)
{

    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
        std::_Exit(3);
    fakes::Rig rig{ dirPath };
    app::MainLogic logic{ rig.view, rig.services() };
    logic.run([&] { logic.FormCreate(); });
    rig.settle(logic);
    logic.run([&] { logic.btnCleanTodayPicClick(); });
    rig.settle(logic);
    int hidden = 0;
    for (const auto& entry : fs::directory_iterator(today.parent_path()))
        hidden += engine::utf8Text(entry.path().filename()).front() == '.';
    const std::string box = rig.view.errors.empty() ? "" : rig.view.errors.front();
    const std::string first = "删除失败:" + engine::utf8Text(today) + "/10：00：00.jpg (";
    const fs::path list = dirPath / "bin" / "删除失败列表.txt";
    const std::string listText = readText(list);
    int listed = 0;
    for (std::size_t at = 0; (at = listText.find("删除失败:", at)) != std::string::npos; ++at)
        ++listed;
    const bool ok =
        rig.view.errors.size() == 1 && hidden == 0 &&
        fs::exists(today / engine::utf8Path("10：00：24.jpg")) && fs::exists(today / "notes.txt") &&
        box.find(first) == 0 && box.find("…以及其他 5 个") != std::string::npos &&
        box.find("完整列表: " + engine::utf8Text(list)) != std::string::npos && listed == 25;
    if (!ok)
        std::fprintf(stderr, "box: %s\nhidden %d listed %d\n", box.c_str(), hidden, listed);
    std::_Exit(ok ? 0 : 1);
}

// Pictures that cannot be deleted (another user's folder) end up back in today's folder, where
// the user can see them, and the box names them: the first twenty, the rest in a file. Runs as
// an unprivileged user in a child, since root may delete anything.
TEST(LeftoversTest, UndeletablePicturesStayVisibleAndAreNamed)
{
    const fakes::TempDir dir;
    fs::permissions(dir.path(), fs::perms::all);
    const fs::path today = dir.path() / "Pictures" / "2015-12-21";
    fs::create_directories(today);
    fs::permissions(today.parent_path(), fs::perms::all);
    for (int i = 0; i < 25; ++i) {
        std::ofstream(today / engine::utf8Path("10：00：" + std::string(i < 10 ? "0" : "") +
                                               std::to_string(i) + ".jpg"))
            << i;
    }
    std::ofstream(today / "notes.txt") << "mine";
    fs::permissions(today, fs::perms(0555));
    fs::create_directories(dir.path() / "bin");
    fs::permissions(dir.path() / "bin", fs::perms::all);

    EXPECT_EXIT(clearAsNobody(dir.path(), today), ::testing::ExitedWithCode(0), "");
}

} // namespace
