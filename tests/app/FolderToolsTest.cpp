#include "fakes/Fakes.h"
#include "fakes/TempDir.h"

#include "app/FolderTools.h"
#include "app/MainLogic.h"

#include "engine/Utf8Path.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

TEST(FolderToolsTest, TodaysFolderThatIsALinkIsLeftAlone)
{
    const fakes::TempDir dir;
    const fs::path target = dir.path() / "elsewhere";
    fs::create_directories(target);
    std::ofstream(target / "keep.jpg") << "keep";
    const fs::path today = dir.path() / "Pictures" / "2015-12-21";
    fs::create_directories(today.parent_path());
    std::error_code noLink;
    fs::create_directory_symlink(target, today, noLink);
    if (noLink) {
        GTEST_SKIP() << "no symbolic links here: " << noLink.message();
    }

    fakes::Rig rig{ dir.path() };
    app::MainLogic logic{ rig.view, rig.services() };
    logic.run([&] { logic.FormCreate(); });
    rig.settle(logic);
    logic.run([&] { logic.btnCleanTodayPicClick(); });
    rig.settle(logic);

    EXPECT_TRUE(rig.view.errors.empty()) << rig.view.errors.front();
    EXPECT_EQ(rig.view.message, "今天目录是链接，其中的截图未删除");
    EXPECT_TRUE(fs::is_symlink(today));
    EXPECT_TRUE(fs::exists(target / "keep.jpg"));
}

} // namespace
