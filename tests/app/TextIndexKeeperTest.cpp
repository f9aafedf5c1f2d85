#include "app/TextIndexKeeper.h"
#include "app/MainLogic.h"

#include "fakes/CannedTextIndex.h"
#include "fakes/Fakes.h"
#include "fakes/TempDir.h"

#include "engine/PictureEncoder.h"
#include "engine/Utf8Path.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

const std::string C = "\uFF1A";

// Reads one word wherever it is asked to.
class OneWordRecognizer : public platform::TextRecognizer
{
public:
    bool available() const override { return true; }
    std::string error() const override { return {}; }
    std::vector<platform::RecognizedWord> recognize(const engine::FrameView&,
                                                    const platform::RecognizedRect& area) override
    {
        return { { "发票", area.x, area.y, 10, 10, 0, 90 } };
    }
};

void writePicture(const fs::path& file)
{
    std::vector<std::uint8_t> pixels(64 * 36 * 4, 200);
    const engine::FrameView frame{ pixels.data(), 64, 36, 64 * 4 };
    std::vector<std::uint8_t> bytes;
    engine::PictureEncoder().encodeJpeg(frame, 90, bytes);
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

TEST(TextIndexKeeper, TakesThePicturesOfItsRootWhileOnAndMovesWithTheRoot)
{
    fakes::TempDir dir;
    fakes::QueueDispatcher dispatcher;
    app::OffThread offThread(dispatcher);
    auto shared = std::make_shared<fakes::CannedTextIndex::Shared>();
    std::vector<fs::path> opened;
    app::TextIndexServices services{
        [&](const fs::path& root) -> std::unique_ptr<platform::TextIndexStore> {
            opened.push_back(root);
            return std::make_unique<fakes::CannedTextIndex>(shared);
        },
        [] { return std::make_unique<OneWordRecognizer>(); },
        {},
        // At the lowest priority a busy machine could keep the test waiting.
        [] {},
    };
    const fs::path first = dir.path() / "first";
    const fs::path second = dir.path() / "second";
    const auto picture = [](const fs::path& root, const std::string& day, const std::string& time) {
        const fs::path file = root / day / engine::utf8Path(time + ".jpg");
        writePicture(file);
        return file;
    };
    const auto waitFor = [&](std::size_t stored) {
        for (int i = 0; i < 500 && shared->stored.size() < stored; ++i) {
            dispatcher.runPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    {
        app::TextIndexKeeper keeper(offThread, services, [](const app::TextIndexState&) {});
        // Off: nothing is started, nothing taken.
        keeper.set(false, first);
        keeper.pictureWritten(picture(first, "2026-12-14", "10" + C + "00" + C + "00"));
        EXPECT_TRUE(opened.empty());

        keeper.set(true, first);
        EXPECT_TRUE(keeper.on());
        keeper.pictureWritten(picture(first, "2026-12-14", "10" + C + "00" + C + "05"));
        // Not a picture of a day folder of the root: left alone.
        keeper.pictureWritten(picture(first, "misc", "10" + C + "00" + C + "06"));
        keeper.pictureWritten(
            picture(dir.path() / "elsewhere", "2026-12-14", "10" + C + "00" + C + "07"));
        waitFor(1);
        EXPECT_EQ(shared->stored,
                  std::vector<std::string>{ "2026-12-14/10" + C + "00" + C + "05.jpg" });

        // A new root takes effect with the next picture, in an index of its own.
        keeper.set(true, second);
        keeper.pictureWritten(picture(second, "2026-12-15", "08" + C + "00" + C + "00"));
        waitFor(2);
        ASSERT_EQ(shared->stored.size(), 2u);
        EXPECT_EQ(shared->stored[1], "2026-12-15/08" + C + "00" + C + "00.jpg");
        EXPECT_EQ(opened, (std::vector<fs::path>{ first, second }));

        keeper.set(false, second);
        EXPECT_FALSE(keeper.on());
    }
    // Without a store or a recognizer the program keeps no index: the box turns nothing on.
    app::TextIndexKeeper none(offThread, {}, [](const app::TextIndexState&) {});
    none.set(true, first);
    EXPECT_FALSE(none.on());
}

TEST(TextIndexKeeper, TheButtonForSavedPicturesFollowsTheBox)
{
    fakes::TempDir dir;
    fakes::Rig rig{ dir.path() };
    app::MainServices services = rig.services();
    auto shared = std::make_shared<fakes::CannedTextIndex::Shared>();
    services.textIndex = { [&](const fs::path&) -> std::unique_ptr<platform::TextIndexStore> {
                              return std::make_unique<fakes::CannedTextIndex>(shared);
                          },
                           [] { return std::make_unique<OneWordRecognizer>(); },
                           {},
                           [] {} };
    app::MainLogic logic{ rig.view, services };
    logic.run([&] { logic.FormCreate(); });
    EXPECT_TRUE(rig.view.disabled.count(app::ControlId::btnIndexExisting));

    rig.view.setChecked(app::ControlId::chkTextIndex, true);
    logic.run([&] { logic.controlChanged(app::ControlId::chkTextIndex); });
    EXPECT_FALSE(rig.view.disabled.count(app::ControlId::btnIndexExisting));
    EXPECT_NE(rig.configText().find("TextIndex=True"), std::string::npos);

    rig.view.setChecked(app::ControlId::chkTextIndex, false);
    logic.run([&] { logic.controlChanged(app::ControlId::chkTextIndex); });
    EXPECT_TRUE(rig.view.disabled.count(app::ControlId::btnIndexExisting));
    logic.run([&] { logic.FormClose(); });
}

} // namespace
