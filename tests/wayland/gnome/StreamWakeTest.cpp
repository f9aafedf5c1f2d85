// A wake the producer does not answer. mutter sometimes sends nothing after a stream is resumed
// while the screen keeps changing; a producer of the test's own, on the session's PipeWire,
// does the same on purpose, so that what the stream does then can be seen every time.
#include "engine/Frame.h"
#include "platform/wayland/PipeWireStream.h"

#include <gtest/gtest.h>
#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The offered format and the buffer sizes derive from these: 64 × 48 pixels at 4 bytes each give
// 12288 bytes per frame and a stride of 256 bytes.
constexpr int FrameWidth = 64;
constexpr int FrameHeight = 48;

// A video source that sends a frame of one grey every 20 ms while it is told to answer. How it
// answers a resume (the consumer's stream paused and running again) is set per test.
class FakeProducer
{
public:
    // Picked per test; onStateChanged reads it on each resume to decide whether the timer goes on
    // producing frames.
    enum class Resumes
    {
        Answered,
        // The first resume after a pause gets no frame, the next one does.
        AnsweredOnTheSecond,
        Never,
    };

    // When connecting to PipeWire fails, m_core stays null, no stream or timer is made, and node()
    // keeps returning 0, which the test reports as the producer not coming up.
    explicit FakeProducer(Resumes resumes)
        : m_resumes(resumes)
    {
        pw_init(nullptr, nullptr);
        m_loop = pw_thread_loop_new("fake-producer", nullptr);
        m_context = pw_context_new(pw_thread_loop_get_loop(m_loop), nullptr, 0);
        pw_thread_loop_start(m_loop);
        // The loop thread is already running, so the lock keeps its callbacks from running while
        // the stream, listener and timer are only half set up.
        pw_thread_loop_lock(m_loop);
        m_core = pw_context_connect(m_context, nullptr, 0);
        if (m_core) {
            m_stream =
                pw_stream_new(m_core,
                              "fake screen",
                              pw_properties_new(PW_KEY_MEDIA_CLASS, "Video/Source", nullptr));
            // Static because the listener keeps a pointer to this table for as long as the stream
            // lives.
            static const pw_stream_events events = makeEvents();
            pw_stream_add_listener(m_stream, &m_listener, &events, this);
            std::uint8_t storage[512];
            spa_pod_builder b{};
            spa_pod_builder_init(&b, storage, sizeof storage);
            spa_video_info_raw info{};
            info.format = SPA_VIDEO_FORMAT_BGRx;
            info.size = SPA_RECTANGLE(FrameWidth, FrameHeight);
            info.framerate = SPA_FRACTION(0, 1);
            const spa_pod* params[1] = { spa_format_video_raw_build(
                &b, SPA_PARAM_EnumFormat, &info) };
            // As driver the stream runs when trigger_process is called, so each frame comes from
            // the timer; mapped buffers give onProcess a writable d.data.
            pw_stream_connect(
                m_stream,
                PW_DIRECTION_OUTPUT,
                PW_ID_ANY,
                static_cast<pw_stream_flags>(PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_MAP_BUFFERS),
                params,
                1);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
            m_timer = pw_loop_add_timer(pw_thread_loop_get_loop(m_loop), onTimer, this);
            // 20 ms both for the first expiry and for the interval; the last argument false makes
            // it relative.
            timespec every{ 0, 20'000'000 };
            pw_loop_update_timer(pw_thread_loop_get_loop(m_loop), m_timer, &every, &every, false);
#pragma GCC diagnostic pop
        }
        pw_thread_loop_unlock(m_loop);
    }

    // The timer and stream go under the lock so no callback runs during teardown; the loop thread
    // is stopped before the context and loop it uses are destroyed.
    ~FakeProducer()
    {
        pw_thread_loop_lock(m_loop);
        if (m_timer) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
            pw_loop_destroy_source(pw_thread_loop_get_loop(m_loop), m_timer);
#pragma GCC diagnostic pop
        }
        if (m_stream)
            pw_stream_destroy(m_stream);
        if (m_core)
            pw_core_disconnect(m_core);
        pw_thread_loop_unlock(m_loop);
        pw_thread_loop_stop(m_loop);
        pw_context_destroy(m_context);
        pw_thread_loop_destroy(m_loop);
    }

    FakeProducer(const FakeProducer&) = delete;
    FakeProducer& operator=(const FakeProducer&) = delete;

    // The node's id once it is up; 0 while not.
    std::uint32_t node()
    {
        pw_thread_loop_lock(m_loop);
        // Until the node exists the id is SPA_ID_INVALID, which is turned into 0 so callers can
        // test it as false.
        const std::uint32_t id = m_stream ? pw_stream_get_node_id(m_stream) : SPA_ID_INVALID;
        pw_thread_loop_unlock(m_loop);
        return id == SPA_ID_INVALID ? 0 : id;
    }

    // Atomic because onProcess reads it on the loop thread; the new shade appears from the next
    // frame sent.
    void setShade(std::uint8_t shade)
    {
        m_shade = shade;
    }
    int resumes() const
    {
        return m_resumeCount;
    }
    int framesSent() const
    {
        return m_sent;
    }

private:
    // A pause only counts once the stream has streamed, so the pause and start while the format is
    // negotiated are not taken as a resume. Every resume recomputes m_answering, so a silent
    // resume stays silent only until the next one.
    static void onStateChanged(void* data, pw_stream_state, pw_stream_state state, const char*)
    {
        auto* self = static_cast<FakeProducer*>(data);
        if (state == PW_STREAM_STATE_PAUSED && self->m_streamed) {
            self->m_paused = true;
        } else if (state == PW_STREAM_STATE_STREAMING) {
            if (self->m_streamed && self->m_paused) {
                const int resume = ++self->m_resumeCount;
                switch (self->m_resumes) {
                    case Resumes::Answered:
                        self->m_answering = true;
                        break;
                    case Resumes::AnsweredOnTheSecond:
                        // Resume 1 gives 1 % 2 = 1, no frames; resume 2 gives 0, frames again.
                        self->m_answering = resume % 2 == 0;
                        break;
                    case Resumes::Never:
                        self->m_answering = false;
                        break;
                }
            }
            // Set on every streaming state, including the first, so later pauses are counted.
            self->m_streamed = true;
            self->m_paused = false;
        }
    }

    // Only a set format is answered: 2 to 8 buffers, 4 preferred, each of one block of 12288 bytes
    // with a 256-byte stride, matching what onProcess writes.
    static void onParamChanged(void* data, std::uint32_t id, const spa_pod* param)
    {
        auto* self = static_cast<FakeProducer*>(data);
        if (!param || id != SPA_PARAM_Format)
            return;
        std::uint8_t storage[512];
        spa_pod_builder b{};
        spa_pod_builder_init(&b, storage, sizeof storage);
        spa_pod_frame object{};
        spa_pod_builder_push_object(&b, &object, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers);
        spa_pod_builder_add(&b,
                            SPA_PARAM_BUFFERS_buffers,
                            SPA_POD_CHOICE_RANGE_Int(4, 2, 8),
                            SPA_PARAM_BUFFERS_blocks,
                            SPA_POD_Int(1),
                            SPA_PARAM_BUFFERS_size,
                            SPA_POD_Int(FrameWidth * FrameHeight * 4),
                            SPA_PARAM_BUFFERS_stride,
                            SPA_POD_Int(FrameWidth * 4),
                            0);
        const spa_pod* params[1] = { static_cast<const spa_pod*>(
            spa_pod_builder_pop(&b, &object)) };
        pw_stream_update_params(self->m_stream, params, 1);
    }

    // Runs every 20 ms on the loop thread; with m_answering false no process is triggered, so the
    // consumer gets nothing however long it waits.
    static void onTimer(void* data, std::uint64_t)
    {
        auto* self = static_cast<FakeProducer*>(data);
        if (self->m_answering &&
            pw_stream_get_state(self->m_stream, nullptr) == PW_STREAM_STATE_STREAMING)
            pw_stream_trigger_process(self->m_stream);
    }

    // Every byte of the frame gets the shade, so any pixel shows it; both the fill and chunk size
    // are clamped to maxsize so a smaller buffer is not overrun.
    static void onProcess(void* data)
    {
        auto* self = static_cast<FakeProducer*>(data);
        pw_buffer* buffer = pw_stream_dequeue_buffer(self->m_stream);
        if (!buffer)
            return;
        spa_data& d = buffer->buffer->datas[0];
        if (d.data) {
            const auto bytes = static_cast<std::uint32_t>(FrameWidth * FrameHeight * 4);
            std::memset(d.data, self->m_shade, std::min(bytes, d.maxsize));
            d.chunk->offset = 0;
            d.chunk->size = std::min(bytes, d.maxsize);
            d.chunk->stride = FrameWidth * 4;
            d.chunk->flags = SPA_CHUNK_FLAG_NONE;
        }
        pw_stream_queue_buffer(self->m_stream, buffer);
        // Counted for each buffer queued, even one with no mapped data.
        ++self->m_sent;
    }

    static pw_stream_events makeEvents()
    {
        pw_stream_events events{};
        events.version = PW_VERSION_STREAM_EVENTS;
        events.state_changed = onStateChanged;
        events.param_changed = onParamChanged;
        events.process = onProcess;
        return events;
    }

    Resumes m_resumes;
    pw_thread_loop* m_loop = nullptr;
    pw_context* m_context = nullptr;
    pw_core* m_core = nullptr;
    pw_stream* m_stream = nullptr;
    spa_hook m_listener{};
    spa_source* m_timer = nullptr;
    // 0x40 is the shade the test expects before the pause.
    std::atomic<std::uint8_t> m_shade{ 0x40 };
    std::atomic<bool> m_answering{ true };
    std::atomic<int> m_resumeCount{ 0 };
    std::atomic<int> m_sent{ 0 };
    // Touched only in onStateChanged on the loop thread, so they need not be atomic.
    bool m_streamed = false;
    bool m_paused = false;
};

// A connection to the session's PipeWire, as the portal hands one out.
int pipeWireSocket()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime)
        return -1;
    const std::string path = std::string(runtime) + "/pipewire-0";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads the first byte of the centre pixel: for 64 × 48 that is row 24, byte 32 × 4 = 128.
std::uint8_t shadeOf(const engine::FrameView& frame)
{
    return frame.row(frame.height / 2)[frame.width / 2 * 4];
}

// Each case first checks a normal frame of shade 0x40, then pauses, switches the producer to 0xC0
// and resumes; a 0x40 frame after the wake would be a stale frame from before the pause.
TEST(StreamWake, AFrameFromBeforeTheWakeIsNeverTaken)
{
    struct Case
    {
        const char* what;
        FakeProducer::Resumes resumes;
        // A frame from after the wake arrives; else the stream says it will not wake.
        bool woken;
    };
    const Case cases[] = {
        { "answered at once", FakeProducer::Resumes::Answered, true },
        { "answered when tried again", FakeProducer::Resumes::AnsweredOnTheSecond, true },
        { "never answered", FakeProducer::Resumes::Never, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeProducer producer(c.resumes);
        std::uint32_t node = 0;
        // Up to 100 × 20 ms, two seconds, for the producer's node to appear.
        for (int i = 0; i < 100 && !(node = producer.node()); ++i)
            std::this_thread::sleep_for(20ms);
        ASSERT_NE(node, 0u) << "the fake producer did not come up";
        const int fd = pipeWireSocket();
        ASSERT_GE(fd, 0);
        platform::PipeWireStream stream(fd, node);

        std::vector<std::uint8_t> pixels;
        engine::FrameView frame;
        ASSERT_EQ(stream.copyNewest(pixels, frame, 3s), platform::PipeWireStream::Copy::Copied);
        EXPECT_EQ(shadeOf(frame), 0x40);

        stream.setActive(false);
        // Gives the producer time to see the pause before the shade changes, so any frame it sends
        // after the wake is 0xC0.
        std::this_thread::sleep_for(300ms);
        producer.setShade(0xC0);
        stream.setActive(true);
        // As a grab does: up to a second for a frame from after the wake.
        const platform::PipeWireStream::Copy copied = stream.copyNewest(pixels, frame, 1s);
        // For AnsweredOnTheSecond this passes only if the stream resumes again on its own within
        // the second, since the first resume gets no frame.
        if (c.woken) {
            ASSERT_EQ(copied, platform::PipeWireStream::Copy::Copied);
            EXPECT_EQ(shadeOf(frame), 0xC0);
            EXPECT_FALSE(stream.wakeStalled());
        } else {
            EXPECT_EQ(copied, platform::PipeWireStream::Copy::NoFrameYet)
                << "the frame from before the wake was taken";
            // Given up a second after the second try.
            for (int i = 0; i < 100 && !stream.wakeStalled(); ++i)
                std::this_thread::sleep_for(20ms);
            EXPECT_TRUE(stream.wakeStalled());
            // Even once stalled, an immediate copy must not fall back to the 0x40 frame held from
            // before the pause.
            EXPECT_EQ(stream.copyNewest(pixels, frame, 0ms),
                      platform::PipeWireStream::Copy::NoFrameYet);
        }
        // Confirms the pause and resume reached the producer, so the case actually tested a wake.
        EXPECT_GE(producer.resumes(), 1) << "the producer never saw the pause and the wake";
    }
}

} // namespace
