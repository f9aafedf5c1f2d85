#include "app/PictureLoader.h"

#include "fakes/Fakes.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Decodes nothing: a picture of the box's size, 4 bytes a pixel, and a log of what was asked.
class FakeDecoder
{
public:
    app::PictureLoader::Decode decode()
    {
        return [this](const std::filesystem::path& file, app::PixelBox box) {
            {
                const std::lock_guard lock(m_mutex);
                asked.push_back(file.string());
            }
            if (gate) {
                gate->wait();
            }
            engine::DecodedPicture picture;
            if (file.string().find("bad") != std::string::npos) {
                return std::optional<engine::DecodedPicture>();
            }
            picture.width = box.width;
            picture.height = box.height;
            picture.pixels.resize(static_cast<std::size_t>(box.width * box.height * 4));
            return std::optional<engine::DecodedPicture>(std::move(picture));
        };
    }
    std::vector<std::string> log()
    {
        const std::lock_guard lock(m_mutex);
        return asked;
    }
    std::shared_future<void> const* gate = nullptr;

private:
    std::mutex m_mutex;
    std::vector<std::string> asked;
};

TEST(PictureLoaderTest, TheNewestRequestWinsAndWhatIsDecodedOnceComesFromTheCache)
{
    fakes::QueueDispatcher dispatcher;
    const app::OffThread offThread(dispatcher);
    FakeDecoder decoder;
    std::promise<void> open;
    const std::shared_future<void> gate = open.get_future().share();
    decoder.gate = &gate;
    app::PictureLoader loader(offThread, std::size_t{ 1 } << 20, decoder.decode());
    std::vector<std::string> answered;
    const auto done = [&](const app::PictureLoader::Request& request,
                          const app::PictureLoader::Picture& picture) {
        answered.push_back(request.file.string() + (picture ? "" : " unreadable"));
    };
    const app::PixelBox box{ 10, 10 };

    // The first is being decoded when a drag moves on twice: the middle request never runs.
    loader.load({ { "a", box }, { "b", box } }, done);
    while (decoder.log().empty()) {
        std::this_thread::yield();
    }
    loader.load({ { "c", box } }, done);
    loader.load({ { "d", box }, { "bad", box } }, done);
    open.set_value();
    loader.waitIdle();
    dispatcher.runPending();
    EXPECT_EQ(decoder.log(), (std::vector<std::string>{ "a", "d", "bad" }));
    EXPECT_EQ(answered, (std::vector<std::string>{ "a", "d", "bad unreadable" }));

    // Asked again: answered at once from what is known, nothing decoded.
    answered.clear();
    loader.load({ { "d", box }, { "bad", box } }, done);
    EXPECT_EQ(answered, (std::vector<std::string>{ "d", "bad unreadable" }));
    loader.waitIdle();
    EXPECT_EQ(decoder.log().size(), 3u);
    EXPECT_TRUE(loader.unreadable("bad"));

    // Another size is another picture; forgetting a file decodes it again.
    loader.load({ { "d", { 5, 5 } } }, done);
    loader.waitIdle();
    dispatcher.runPending();
    loader.forget("d");
    loader.load({ { "d", box } }, done);
    loader.waitIdle();
    dispatcher.runPending();
    EXPECT_EQ(decoder.log().size(), 5u);
}

TEST(PictureLoaderTest, TheCacheStaysWithinItsBytesWhateverIsScrubbed)
{
    fakes::QueueDispatcher dispatcher;
    const app::OffThread offThread(dispatcher);
    FakeDecoder decoder;
    constexpr std::size_t Budget = 1 << 20;
    app::PictureLoader loader(offThread, Budget, decoder.decode());
    // 300 pictures of 100 × 100 (40 KB each): a scrub through far more than fits.
    for (int i = 0; i < 300; ++i) {
        loader.load({ { std::to_string(i), { 100, 100 } } }, [](const auto&, const auto&) {});
        loader.waitIdle();
        dispatcher.runPending();
        ASSERT_LE(loader.cachedBytes(), Budget) << i;
    }
    // The most recent stay; the oldest went.
    EXPECT_TRUE(loader.cached({ "299", { 100, 100 } }));
    EXPECT_FALSE(loader.cached({ "0", { 100, 100 } }));
    EXPECT_GT(loader.cachedBytes(), Budget / 2);
}

} // namespace
