#include "fakes/Fakes.h"
#include "fakes/TempDir.h"

#include "app/CapturePipeline.h"

#include "engine/PictureDecoder.h"
#include "engine/Utf8Path.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// Keeps a frame per buffer, as the X11 grabber does, and paints each grab a shade of its own.
class KeepingGrabber : public fakes::FakeGrabber
{
public:
    bool keepsFrames() const override { return true; }
    platform::GrabbedFrame grabKept(std::size_t buffer) override
    {
        kept.push_back(buffer);
        std::vector<std::uint8_t>& frame = buffers.at(buffer);
        frame.assign(static_cast<std::size_t>(width * height * 4), nextShade);
        nextShade = static_cast<std::uint8_t>(nextShade + 0x40);
        return { { frame.data(), width, height, static_cast<std::size_t>(width) * 4 },
                 primaryRect() };
    }

    std::array<std::vector<std::uint8_t>, 2> buffers;
    std::vector<std::size_t> kept;
    std::uint8_t nextShade = 0x20;
};

// The blue of the picture's middle pixel as written to disk.
int writtenShade(const std::string& path)
{
    const auto picture = engine::decodePictureFile(engine::utf8Path(path), 64, 48);
    if (!picture) {
        return -1;
    }
    const std::size_t middle = (static_cast<std::size_t>(picture->height / 2 * picture->width) +
                                static_cast<std::size_t>(picture->width / 2)) *
                               4;
    return picture->pixels[middle];
}

TEST(CapturePipeline, AFrameKeptByTheGrabberIsWrittenAsGrabbedWhileTheNextIsTaken)
{
    fakes::TempDir dir;
    KeepingGrabber grabber;
    fakes::FakeCursor cursor;
    fakes::FakePainter painter;
    app::CapturePipeline pipeline(grabber, cursor, painter);
    // One second apart, so each gets a name of its own.
    const auto requestAt = [&](int second) {
        app::CaptureRequest request;
        request.pictureTime = 42000.5 + second / 86400.0;
        request.folder = engine::utf8Text(dir.path()) + "/";
        request.extension = ".jpg";
        request.quality = 100;
        request.includeCursor = false;
        return request;
    };

    const app::CapturePipeline::Prepared first = pipeline.prepare(requestAt(0));
    const app::CapturePipeline::Prepared second = pipeline.prepare(requestAt(1));
    // Both buffers are being written: nothing is grabbed over them.
    EXPECT_TRUE(pipeline.prepare(requestAt(2)).writerBusy);
    EXPECT_EQ(grabber.kept, (std::vector<std::size_t>{ 0, 1 }));
    EXPECT_EQ(grabber.grabs, 0);

    EXPECT_NEAR(writtenShade(pipeline.write(first, requestAt(0)).path), 0x20, 2);
    // The freed buffer is the one grabbed into next, while the other is still unwritten.
    const app::CapturePipeline::Prepared third = pipeline.prepare(requestAt(3));
    EXPECT_EQ(grabber.kept.back(), 0u);
    EXPECT_NEAR(writtenShade(pipeline.write(second, requestAt(1)).path), 0x60, 2);
    EXPECT_NEAR(writtenShade(pipeline.write(third, requestAt(3)).path), 0xA0, 2);
}

} // namespace
