/*
 * Receives a screen cast from a PipeWire node over a given remote fd, on a PipeWire thread loop of
 * its own. Callbacks on that thread keep only the newest frame buffer and the pointer state in
 * State, under State::mutex. copyNewest, on the caller's thread, waits on frameArrived and
 * converts that buffer into a BGRX frame. Between pictures the stream is paused and woken by a
 * streamsleep plan that reconsider re-evaluates from a loop timer, with each wake's delay and
 * stalls recorded along the way. Any error, close or node removal goes through end(), which
 * records the first reason once and wakes waiters.
 */
#include "PipeWireStream.h"

#include "PipeWireFormats.h"
#include "StreamSleep.h"
#include "engine/Error.h"
#include "platform/ScreenGrabber.h"

#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace platform {

namespace {

// The cursor metadata's size for a bitmap of w × h pixels.
constexpr int cursorMetaSize(int w, int h)
{
    // The two structs plus 4 bytes a pixel: 64 × 64 adds 16384 bytes.
    return static_cast<int>(sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap)) + w * h * 4;
}

template<typename T>
const T* atOffset(const void* base, std::size_t offset)
{
    // SPA meta data places its parts at byte offsets from the struct that holds the offset, not
    // from the buffer start.
    return reinterpret_cast<const T*>(static_cast<const std::uint8_t*>(base) + offset);
}

void initOnce()
{
    static std::once_flag once;
    // pw_init runs once per process, however many streams are made.
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

} // namespace

// Owned through unique_ptr by PipeWireStream; its address is the data pointer given to every
// listener and the timer, so it stays at one address until destroy() has removed them.
struct PipeWireStream::State
{
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_stream* stream = nullptr;
    pw_registry* registry = nullptr;
    spa_source* timer = nullptr;
    // The node id the stream connects to; onGlobalRemove compares removed globals against it.
    std::uint32_t node = 0;
    spa_hook coreListener{};
    spa_hook streamListener{};
    spa_hook registryListener{};

    // Everything below is shared between PipeWire's thread and the caller's.
    mutable std::mutex mutex;
    std::condition_variable frameArrived;
    // The last negotiated raw format; its size gives the frame width and height.
    spa_video_info_raw format{};
    PixelLayout layout;
    bool formatUsable = false;
    // A buffer kept out of PipeWire's queue. It goes back when a newer frame replaces it, and is
    // cleared when PipeWire removes it or the stream is destroyed.
    pw_buffer* newest = nullptr;
    // When onProcess took `newest`; copyNewest compares it with wokeAt.
    std::chrono::steady_clock::time_point newestTime;
    // The newestTime of the frame copyNewest last converted.
    std::chrono::steady_clock::time_point copiedTime;
    // Once true it stays true: end() returns early after the first call.
    bool ended = false;
    std::string endReason;
    // Set on PipeWire's thread only.
    bool streamed = false;

    // The sleep between pictures; changed with PipeWire's loop locked, read under `mutex`.
    bool wantActive = true;
    // A pause of ours is under way: the stream's PAUSED is not the producer's end.
    bool pauseExpected = false;
    // When the next picture is wanted, as passed to planPictures; nullopt when none is due.
    std::optional<std::chrono::steady_clock::time_point> due;
    // Set by planPictures and cleared by setActive. Only while it is true does reconsider let the
    // plan pause the stream.
    bool sleepPlanned = false;
    // Whether the last plan asked to pause, and since when, so the plan sees how long a pause has
    // been wanted.
    bool sleepWanted = false;
    std::chrono::steady_clock::time_point sleepWantedSince;
    // The last wake, and whether its first frame is still to come; frames from before it are
    // not taken.
    std::chrono::steady_clock::time_point wokeAt;
    // Cleared by onProcess when a frame arrives after the wake.
    bool awaitingWake = false;
    // 0 or 1: a stalled wake gets one retry before wakeStalled is set.
    int wakeRetries = 0;
    bool wakeStalled = false;
    // A ring of the last 8 delays from wake to first frame; wakeCount counts all of them, so slot
    // wakeCount % 8 is the next one written.
    std::array<std::chrono::steady_clock::duration, 8> wakes{};
    std::size_t wakeCount = 0;

    bool cursorVisible = false;
    engine::CursorImage cursor;

    // Also runs when the constructor resets m_state on failure, so partial setup is torn down the
    // same way.
    ~State() { destroy(); }
    void destroy();

    // The first reason wins; later calls change nothing.
    void end(std::string reason)
    {
        {
            const std::lock_guard lock(mutex);
            if (ended)
                return;
            ended = true;
            endReason = std::move(reason);
        }
        // Notified after the lock is released, so a waiting copyNewest wakes up and returns Ended.
        frameArrived.notify_all();
    }

    void onParamChanged(std::uint32_t id, const spa_pod* param);
    void onProcess();
    // With PipeWire's loop locked: runs or pauses the stream as the plan says and sets the
    // timer for the next look.
    void reconsider();
    void activate(bool active);
    std::chrono::steady_clock::duration slowestWake() const;
    std::chrono::steady_clock::time_point stallCheck() const;
    void readCursor(const spa_buffer* buffer);
    static bool hasFrame(const spa_buffer* buffer);
};

namespace {

void onCoreError(void* data, std::uint32_t id, int seq, int res, const char* message)
{
    static_cast<void>(seq);
    static_cast<void>(res);
    // Only errors on the core object end the stream; errors on other proxies are ignored.
    if (id == PW_ID_CORE) {
        static_cast<PipeWireStream::State*>(data)->end(std::string("PipeWire: ") +
                                                       (message ? message : "connection lost"));
    }
}

void onStateChanged(void* data, pw_stream_state old, pw_stream_state state, const char* error)
{
    static_cast<void>(old);
    auto* s = static_cast<PipeWireStream::State*>(data);
    // Runs on PipeWire's thread. Error and unconnected always end the stream; the setup states
    // before the first STREAMING pass through quietly.
    if (state == PW_STREAM_STATE_ERROR) {
        s->end(std::string("PipeWire: ") + (error ? error : "stream error"));
    } else if (state == PW_STREAM_STATE_UNCONNECTED) {
        s->end("PipeWire: stream closed");
    } else if (state == PW_STREAM_STATE_STREAMING) {
        // Marks that streaming has begun, so a later unexplained state means the cast ended.
        s->streamed = true;
        // Cleared on resuming, so the next pause not asked for counts as an end again.
        s->pauseExpected = false;
    } else if (state == PW_STREAM_STATE_PAUSED && (s->pauseExpected || !s->wantActive)) {
        // Paused by us between pictures.
    } else if (s->streamed) {
        // A screen cast does not pause by itself: its node went away (the cast was stopped).
        s->end("PipeWire: the screen cast stopped");
    }
}

void onParamChanged(void* data, std::uint32_t id, const spa_pod* param)
{
    static_cast<PipeWireStream::State*>(data)->onParamChanged(id, param);
}

void onProcess(void* data)
{
    static_cast<PipeWireStream::State*>(data)->onProcess();
}

void onRemoveBuffer(void* data, pw_buffer* buffer)
{
    // Forgets the held buffer under the lock, so copyNewest never reads a buffer PipeWire has
    // taken back.
    auto* s = static_cast<PipeWireStream::State*>(data);
    const std::lock_guard lock(s->mutex);
    if (s->newest == buffer)
        s->newest = nullptr;
}

void onGlobalRemove(void* data, std::uint32_t id)
{
    // A paused stream hears nothing from its producer: the node leaving says the cast ended.
    auto* s = static_cast<PipeWireStream::State*>(data);
    // Needed because a paused stream gets no state change from its producer when the producer
    // goes.
    if (id == s->node)
        s->end("PipeWire: the screen cast stopped");
}

void onTimer(void* data, std::uint64_t expirations)
{
    static_cast<void>(expirations);
    // The timer set by reconsider calls reconsider again, which re-arms the timer.
    static_cast<PipeWireStream::State*>(data)->reconsider();
}

pw_registry_events makeRegistryEvents()
{
    pw_registry_events events{};
    events.version = PW_VERSION_REGISTRY_EVENTS;
    events.global_remove = onGlobalRemove;
    return events;
}

pw_core_events makeCoreEvents()
{
    pw_core_events events{};
    events.version = PW_VERSION_CORE_EVENTS;
    events.error = onCoreError;
    return events;
}

pw_stream_events makeStreamEvents()
{
    pw_stream_events events{};
    events.version = PW_VERSION_STREAM_EVENTS;
    events.state_changed = onStateChanged;
    events.param_changed = onParamChanged;
    events.remove_buffer = onRemoveBuffer;
    events.process = onProcess;
    return events;
}

// These tables live as long as the program, as the listeners registered with them need.
const pw_core_events coreEvents = makeCoreEvents();
const pw_stream_events streamEvents = makeStreamEvents();
const pw_registry_events registryEvents = makeRegistryEvents();

// What we take: packed 32-bit RGB in any order, any size, at the producer's rate.
const spa_pod* buildFormat(spa_pod_builder& b)
{
    spa_pod_frame object{};
    spa_pod_frame choice{};
    spa_pod_builder_push_object(&b, &object, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
    spa_pod_builder_prop(&b, SPA_FORMAT_mediaType, 0);
    spa_pod_builder_id(&b, SPA_MEDIA_TYPE_video);
    spa_pod_builder_prop(&b, SPA_FORMAT_mediaSubtype, 0);
    spa_pod_builder_id(&b, SPA_MEDIA_SUBTYPE_raw);
    spa_pod_builder_prop(&b, SPA_FORMAT_VIDEO_format, 0);
    // An SPA enum choice takes its first value as the default, so BGRx is written once as the
    // default and again as one of the options.
    spa_pod_builder_push_choice(&b, &choice, SPA_CHOICE_Enum, 0);
    const std::vector<std::uint32_t>& formats = offeredVideoFormats();
    spa_pod_builder_id(&b, formats.front());
    for (const std::uint32_t format : formats)
        spa_pod_builder_id(&b, format);
    spa_pod_builder_pop(&b, &choice);

    spa_pod_builder_prop(&b, SPA_FORMAT_VIDEO_size, 0);
    spa_pod_builder_push_choice(&b, &choice, SPA_CHOICE_Range, 0);
    // Default 1920 × 1080, allowed from 1 × 1 to 16384 × 16384.
    spa_pod_builder_rectangle(&b, 1920, 1080);
    spa_pod_builder_rectangle(&b, 1, 1);
    spa_pod_builder_rectangle(&b, 16384, 16384);
    spa_pod_builder_pop(&b, &choice);

    spa_pod_builder_prop(&b, SPA_FORMAT_VIDEO_framerate, 0);
    spa_pod_builder_push_choice(&b, &choice, SPA_CHOICE_Range, 0);
    // Default 30 per second, allowed from 0 to 1000.
    spa_pod_builder_fraction(&b, 30, 1);
    spa_pod_builder_fraction(&b, 0, 1);
    spa_pod_builder_fraction(&b, 1000, 1);
    spa_pod_builder_pop(&b, &choice);
    return static_cast<const spa_pod*>(spa_pod_builder_pop(&b, &object));
}

const spa_pod* buildBuffers(spa_pod_builder& b)
{
    spa_pod_frame object{};
    spa_pod_frame choice{};
    spa_pod_builder_push_object(&b, &object, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers);
    // One buffer is always held back as the newest frame; the producer keeps the rest.
    spa_pod_builder_prop(&b, SPA_PARAM_BUFFERS_buffers, 0);
    spa_pod_builder_push_choice(&b, &choice, SPA_CHOICE_Range, 0);
    // Default 4 buffers, minimum 2, maximum 16.
    spa_pod_builder_int(&b, 4);
    spa_pod_builder_int(&b, 2);
    spa_pod_builder_int(&b, 16);
    spa_pod_builder_pop(&b, &choice);
    spa_pod_builder_prop(&b, SPA_PARAM_BUFFERS_dataType, 0);
    spa_pod_builder_push_choice(&b, &choice, SPA_CHOICE_Flags, 0);
    // Plain memory or memfd; both are mapped to a data pointer because the stream connects with
    // MAP_BUFFERS.
    spa_pod_builder_int(&b, (1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd));
    spa_pod_builder_pop(&b, &choice);
    return static_cast<const spa_pod*>(spa_pod_builder_pop(&b, &object));
}

const spa_pod* buildMeta(spa_pod_builder& b, std::uint32_t type, int size, int minSize, int maxSize)
{
    spa_pod_frame object{};
    spa_pod_frame choice{};
    spa_pod_builder_push_object(&b, &object, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta);
    spa_pod_builder_prop(&b, SPA_PARAM_META_type, 0);
    spa_pod_builder_id(&b, type);
    spa_pod_builder_prop(&b, SPA_PARAM_META_size, 0);
    // A fixed size is written as a plain int; otherwise `size` is the default of a min–max range.
    if (minSize == maxSize) {
        spa_pod_builder_int(&b, size);
    } else {
        spa_pod_builder_push_choice(&b, &choice, SPA_CHOICE_Range, 0);
        spa_pod_builder_int(&b, size);
        spa_pod_builder_int(&b, minSize);
        spa_pod_builder_int(&b, maxSize);
        spa_pod_builder_pop(&b, &choice);
    }
    return static_cast<const spa_pod*>(spa_pod_builder_pop(&b, &object));
}

} // namespace

void PipeWireStream::State::onParamChanged(std::uint32_t id, const spa_pod* param)
{
    // Only the negotiated Format matters here; other params and a cleared format are ignored.
    if (!param || id != SPA_PARAM_Format)
        return;
    std::uint32_t mediaType = 0;
    std::uint32_t mediaSubtype = 0;
    if (spa_format_parse(param, &mediaType, &mediaSubtype) < 0 ||
        mediaType != SPA_MEDIA_TYPE_video || mediaSubtype != SPA_MEDIA_SUBTYPE_raw)
        return;
    spa_video_info_raw info{};
    if (spa_format_video_raw_parse(param, &info) < 0)
        return;
    {
        const std::lock_guard lock(mutex);
        format = info;
        // Stored under the lock because copyNewest and width() read these on another thread.
        formatUsable = pixelLayoutOf(info.format, layout);
    }
    // Read without the lock: it is written only on this thread, just above.
    if (!formatUsable) {
        end("PipeWire: unsupported video format " + std::to_string(info.format));
        return;
    }

    // The three params are built in this one stack buffer, and pw_stream_update_params reads them
    // before it goes out of scope.
    std::uint8_t storage[1024];
    spa_pod_builder b{};
    spa_pod_builder_init(&b, storage, sizeof storage);
    const spa_pod* params[3] = {
        buildBuffers(b),
        buildMeta(b,
                  SPA_META_Header,
                  static_cast<int>(sizeof(spa_meta_header)),
                  static_cast<int>(sizeof(spa_meta_header)),
                  static_cast<int>(sizeof(spa_meta_header))),
        // mutter asks for room for a 384 × 384 bitmap.
        buildMeta(b,
                  SPA_META_Cursor,
                  cursorMetaSize(64, 64),
                  cursorMetaSize(1, 1),
                  cursorMetaSize(1024, 1024)),
    };
    // Answers the format with the buffer count, data types and metas this code reads: the header
    // for corruption flags, the cursor for pointer updates.
    pw_stream_update_params(stream, params, 3);
}

bool PipeWireStream::State::hasFrame(const spa_buffer* buffer)
{
    // Only plane 0 is read, and it must be mapped and have a chunk.
    if (buffer->n_datas < 1 || !buffer->datas[0].data || !buffer->datas[0].chunk)
        return false;
    const spa_chunk* chunk = buffer->datas[0].chunk;
    // A buffer without pixels carries only a pointer update.
    if (chunk->size == 0 || (static_cast<std::uint32_t>(chunk->flags) & SPA_CHUNK_FLAG_CORRUPTED))
        return false;
    const auto* header = static_cast<const spa_meta_header*>(
        spa_buffer_find_meta_data(buffer, SPA_META_Header, sizeof(spa_meta_header)));
    // A buffer without a header meta is taken as sound.
    return !header || !(header->flags & SPA_META_HEADER_FLAG_CORRUPTED);
}

void PipeWireStream::State::readCursor(const spa_buffer* buffer)
{
    const auto* meta = static_cast<const spa_meta_cursor*>(
        spa_buffer_find_meta_data(buffer, SPA_META_Cursor, sizeof(spa_meta_cursor)));
    if (!meta)
        return;
    const std::lock_guard lock(mutex);
    if (meta->id == 0) {
        // The producer says there is no pointer on this stream now.
        cursorVisible = false;
        return;
    }
    cursorVisible = true;
    cursor.x = meta->position.x;
    cursor.y = meta->position.y;
    cursor.xhot = meta->hotspot.x;
    cursor.yhot = meta->hotspot.y;
    // An offset inside the cursor struct means no bitmap came with this update; position and
    // hotspot change, the picture stays.
    if (meta->bitmap_offset < sizeof(spa_meta_cursor))
        return; // same picture as before
    const auto* bitmap = atOffset<spa_meta_bitmap>(meta, meta->bitmap_offset);
    PixelLayout bitmapLayout;
    if (bitmap->size.width == 0 || bitmap->size.height == 0 ||
        !pixelLayoutOf(bitmap->format, bitmapLayout)) {
        // A bitmap of unknown format or zero size leaves width 0, which makes cursor() report no
        // pointer.
        cursor.width = cursor.height = 0;
        return;
    }
    cursor.width = static_cast<int>(bitmap->size.width);
    cursor.height = static_cast<int>(bitmap->size.height);
    // A stride of 0 is taken as rows packed at width × 4.
    const std::size_t stride = bitmap->stride > 0 ? static_cast<std::size_t>(bitmap->stride)
                                                  : static_cast<std::size_t>(cursor.width) * 4;
    cursorToPremultipliedArgb(atOffset<std::uint8_t>(bitmap, bitmap->offset),
                              stride,
                              bitmapLayout,
                              cursor.width,
                              cursor.height,
                              cursor.argb);
}

void PipeWireStream::State::onProcess()
{
    // Drain the queue: only the newest frame is kept, older ones go straight back.
    pw_buffer* latest = nullptr;
    // Example: queued A (frame), B (pointer only), C (frame). B goes back at once, A goes back
    // when C arrives, and C is kept.
    while (pw_buffer* b = pw_stream_dequeue_buffer(stream)) {
        readCursor(b->buffer);
        if (hasFrame(b->buffer)) {
            if (latest)
                pw_stream_queue_buffer(stream, latest);
            latest = b;
        } else {
            pw_stream_queue_buffer(stream, b);
        }
    }
    if (!latest)
        return;
    // The buffer it replaces goes back to PipeWire only after the swap under the lock, so a copy
    // under the same lock never sees it returned.
    pw_buffer* previous = nullptr;
    {
        const std::lock_guard lock(mutex);
        previous = newest;
        newest = latest;
        newestTime = std::chrono::steady_clock::now();
        if (awaitingWake) {
            // A late answer is an answer: the wake did not stall after all.
            awaitingWake = false;
            wakeStalled = false;
            // For example, woken at t and first frame at t + 420 ms stores 420 ms; the ninth wake
            // overwrites slot 0.
            wakes[wakeCount++ % wakes.size()] = newestTime - wokeAt;
        }
    }
    if (previous)
        pw_stream_queue_buffer(stream, previous);
    frameArrived.notify_all();
}

std::chrono::steady_clock::duration PipeWireStream::State::slowestWake() const
{
    const std::size_t n = std::min(wakeCount, wakes.size());
    // The worst of up to 8 recent wakes, or streamsleep::AssumedWake before any has been measured.
    return n ? *std::max_element(wakes.begin(), wakes.begin() + static_cast<std::ptrdiff_t>(n))
             : streamsleep::AssumedWake;
}

// When a wake still without a frame is tried again, and then given up. On a changing screen
// mutter's first answer can take the better part of a second, and comes sooner to a second
// wake: the retry comes early, the giving up late.
std::chrono::steady_clock::time_point PipeWireStream::State::stallCheck() const
{
    using namespace std::chrono_literals;
    // Example: slowest wake 500 ms puts the retry at wokeAt + 800 ms, and 900 ms is capped at 1 s.
    // After the retry, 1 s more passes before giving up, for example at 1.8 s. With no wake
    // measured yet, 300 ms is used.
    const auto retry = std::min<std::chrono::steady_clock::duration>(
        300ms + (wakeCount ? slowestWake() : 0ms), 1s);
    return wokeAt + retry + (wakeRetries ? 1s : 0s);
}

void PipeWireStream::State::activate(bool active)
{
    {
        const std::lock_guard lock(mutex);
        // No-op when nothing changes, so repeated plans do not restart a wake or reset its timing.
        if (wantActive == active)
            return;
        wantActive = active;
        sleepWanted = false;
        // A pause of ours is marked first, so the PAUSED that follows is not read as the producer
        // stopping.
        if (!active)
            pauseExpected = true;
        if (active) {
            // Each real wake restarts the timing and the one allowed retry.
            wokeAt = std::chrono::steady_clock::now();
            awaitingWake = true;
            wakeRetries = 0;
        }
    }
    // Callers hold PipeWire's loop lock: setActive and planPictures take it, and the timer runs on
    // the loop's thread.
    pw_stream_set_active(stream, active);
}

void PipeWireStream::State::reconsider()
{
    using Clock = std::chrono::steady_clock;
    // Nothing to do before the stream and timer exist, or after destroy() cleared them.
    if (!stream || !timer)
        return;
    const Clock::time_point now = Clock::now();
    std::optional<Clock::time_point> next;
    bool retry = false;
    bool active = true;
    std::optional<streamsleep::Situation> situation;
    {
        const std::lock_guard lock(mutex);
        if (ended)
            return;
        active = wantActive;
        // A wake past its deadline gets one retry; the next time it is past, it is marked stalled,
        // which stops both retries and sleep plans.
        if (wantActive && awaitingWake && now >= stallCheck()) {
            // mutter sometimes answers a wake with no frame at all; a second wake may get one,
            // else the stream stays running and says so, and its owner opens a new cast.
            if (wakeRetries == 0) {
                wakeRetries = 1;
                retry = true;
            } else {
                wakeStalled = true;
            }
        }
        // Neither a wake not answered yet nor a stream before its first frame (still being
        // set up) is paused.
        if (sleepPlanned && !(wantActive && awaitingWake) && !wakeStalled &&
            newestTime != Clock::time_point{}) {
            situation = streamsleep::Situation{
                now, due, slowestWake(), newestTime, sleepWanted ? sleepWantedSince : now
            };
        }
    }
    if (retry) {
        // The stream is toggled off and on directly, bypassing activate(), so wokeAt keeps the
        // first wake's time. pauseExpected stops the brief PAUSED from ending the stream.
        pauseExpected = true;
        pw_stream_set_active(stream, false);
        pw_stream_set_active(stream, true);
    }
    // The plan is evaluated outside the mutex, then its pausing wish is stored under it.
    if (situation) {
        const streamsleep::Plan plan = streamsleep::plan(*situation);
        active = plan.running;
        next = plan.recheck;
        const std::lock_guard lock(mutex);
        // The start of a wanted pause is kept across plans rather than reset on every call.
        if (plan.pausing && !sleepWanted)
            sleepWantedSince = now;
        sleepWanted = plan.pausing;
    }
    // Without a plan the stream is kept in the state last wanted.
    activate(active);
    {
        const std::lock_guard lock(mutex);
        // A pending wake needs its stall check, which can come before the plan's own recheck.
        if (wantActive && awaitingWake && !wakeStalled) {
            const Clock::time_point check = stallCheck();
            if (!next || check < *next)
                next = check;
        }
    }

    timespec value{};
    if (next) {
        // At least 1 ns, so a time already passed still fires instead of turning into the all-zero
        // value, which disarms the timerfd-style timer.
        const auto in =
            std::max<Clock::duration>(*next - Clock::now(), std::chrono::nanoseconds(1));
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(in).count();
        value.tv_sec = static_cast<time_t>(ns / 1000000000);
        value.tv_nsec = static_cast<long>(ns % 1000000000);
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
    // Without a next time, the zero `value` disarms the timer until something calls reconsider
    // again.
    pw_loop_update_timer(pw_thread_loop_get_loop(loop), timer, &value, nullptr, false);
#pragma GCC diagnostic pop
}

PipeWireStream::PipeWireStream(int fd, std::uint32_t node)
    : m_state(std::make_unique<State>())
{
    initOnce();
    State& s = *m_state;
    s.loop = pw_thread_loop_new("dravin-screencast", nullptr);
    if (!s.loop) {
        ::close(fd);
        throw grabFailure(engine::Failure::PipeWireThreadFailed);
    }
    s.context = pw_context_new(pw_thread_loop_get_loop(s.loop), nullptr, 0);
    if (!s.context || pw_thread_loop_start(s.loop) < 0) {
        ::close(fd);
        throw grabFailure(engine::Failure::PipeWireThreadFailed);
    }

    // The loop thread is already running, so setup holds its lock to keep callbacks from running
    // on half-built state.
    pw_thread_loop_lock(s.loop);
    s.core = pw_context_connect_fd(s.context, fd, nullptr, 0);
    bool connected = false;
    if (s.core) {
// PipeWire's method macros cast in C style.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
        pw_core_add_listener(s.core, &s.coreListener, &coreEvents, &s);
#pragma GCC diagnostic pop
        s.stream = pw_stream_new(s.core,
                                 "Dravin screen capture",
                                 pw_properties_new(PW_KEY_MEDIA_TYPE,
                                                   "Video",
                                                   PW_KEY_MEDIA_CATEGORY,
                                                   "Capture",
                                                   PW_KEY_MEDIA_ROLE,
                                                   "Screen",
                                                   nullptr));
    }
    if (s.stream) {
        s.node = node;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
        s.registry = pw_core_get_registry(s.core, PW_VERSION_REGISTRY, 0);
        if (s.registry)
            pw_registry_add_listener(s.registry, &s.registryListener, &registryEvents, &s);
        // Created unarmed; the first reconsider arms it.
        s.timer = pw_loop_add_timer(pw_thread_loop_get_loop(s.loop), onTimer, &s);
#pragma GCC diagnostic pop
        pw_stream_add_listener(s.stream, &s.streamListener, &streamEvents, &s);
        std::uint8_t storage[1024];
        spa_pod_builder b{};
        spa_pod_builder_init(&b, storage, sizeof storage);
        const spa_pod* params[1] = { buildFormat(b) };
        // AUTOCONNECT links the input to the given node; MAP_BUFFERS gives the data pointers that
        // copyNewest and readCursor read.
        connected = pw_stream_connect(s.stream,
                                      PW_DIRECTION_INPUT,
                                      node,
                                      static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT |
                                                                   PW_STREAM_FLAG_MAP_BUFFERS),
                                      params,
                                      1) == 0;
    }
    // errno is captured before the unlock can overwrite it, so the failure message shows the
    // connect error.
    const int error = errno;
    pw_thread_loop_unlock(s.loop);
    if (!connected) {
        // Runs destroy() after the unlock, tearing down whatever part was built.
        m_state.reset();
        throw grabFailure(engine::Failure::PipeWireConnectFailed,
                          {},
                          engine::Cause::InDetail,
                          std::strerror(error));
    }
}

// Destroying m_state runs State::destroy.
PipeWireStream::~PipeWireStream() = default;

// Tears PipeWire down in order; the thread is stopped before the context goes.
void PipeWireStream::State::destroy()
{
    // Returns at once if the loop was never made, or after teardown has already run.
    State& s = *this;
    if (!s.loop)
        return;
    // Locking the loop keeps callbacks from running while listeners and objects are removed.
    pw_thread_loop_lock(s.loop);
    if (s.timer) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
        pw_loop_destroy_source(pw_thread_loop_get_loop(s.loop), s.timer);
#pragma GCC diagnostic pop
        s.timer = nullptr;
    }
    if (s.registry) {
        spa_hook_remove(&s.registryListener);
        pw_proxy_destroy(reinterpret_cast<pw_proxy*>(s.registry));
        s.registry = nullptr;
    }
    if (s.stream) {
        {
            const std::lock_guard lock(s.mutex);
            // The held buffer is handed back before the stream that owns it is destroyed.
            if (s.newest)
                pw_stream_queue_buffer(s.stream, s.newest);
            s.newest = nullptr;
        }
        spa_hook_remove(&s.streamListener);
        pw_stream_destroy(s.stream);
        s.stream = nullptr;
    }
    if (s.core) {
        spa_hook_remove(&s.coreListener);
        pw_core_disconnect(s.core);
        s.core = nullptr;
    }
    pw_thread_loop_unlock(s.loop);
    // The thread is stopped after the unlock, and the context is destroyed only once no loop
    // iteration can use it.
    pw_thread_loop_stop(s.loop);
    if (s.context)
        pw_context_destroy(s.context);
    pw_thread_loop_destroy(s.loop);
    s.loop = nullptr;
    s.context = nullptr;
}

PipeWireStream::Copy PipeWireStream::copyNewest(std::vector<std::uint8_t>& pixels,
                                                engine::FrameView& view,
                                                std::chrono::milliseconds wait)
{
    State& s = *m_state;
    // The lock is held for the whole copy, so onProcess cannot swap `newest` and queue it back to
    // the producer mid-read.
    std::unique_lock lock(s.mutex);
    // After a wake only a frame recorded since counts: an older one shows a past screen.
    const auto usable = [&s] { return s.newest && !(s.newestTime < s.wokeAt); };
    // Waits only when there is no usable frame and a wait was asked for; a wait of 0 just polls.
    if (!usable() && !s.ended && wait.count() > 0)
        s.frameArrived.wait_for(lock, wait, [&] { return usable() || s.ended; });
    if (s.ended)
        return Copy::Ended;
    if (!usable() || !s.formatUsable)
        return Copy::NoFrameYet;

    const spa_data& data = s.newest->buffer->datas[0];
    const int w = static_cast<int>(s.format.size.width);
    const int h = static_cast<int>(s.format.size.height);
    const std::size_t stride = data.chunk->stride > 0 ? static_cast<std::size_t>(data.chunk->stride)
                                                      : static_cast<std::size_t>(w) * 4;
    // The chunk offset is taken modulo maxsize; with maxsize 0 the bounds check below fails
    // anyway.
    const std::size_t offset = data.maxsize ? data.chunk->offset % data.maxsize : 0;
    // Example: 1920 × 1080 with stride 7680 needs offset + 7680 × 1079 + 7680 = offset + 8294400 ≤
    // maxsize.
    if (w <= 0 || h <= 0 ||
        offset + stride * static_cast<std::size_t>(h - 1) + static_cast<std::size_t>(w) * 4 >
            data.maxsize)
        return Copy::NoFrameYet;

    const std::size_t bytes = static_cast<std::size_t>(w) * 4 * static_cast<std::size_t>(h);
    // Resized only when the size changes, so one vector serves every frame.
    if (pixels.size() != bytes)
        pixels.resize(bytes);
    // The output rows are tight, with a stride of width × 4, whatever the source stride was.
    view = { pixels.data(), w, h, static_cast<std::size_t>(w) * 4 };
    convertToBgrx(atOffset<std::uint8_t>(data.data, offset), stride, s.layout, view);
    // Lets the caller see how old the copied picture is.
    s.copiedTime = s.newestTime;
    return Copy::Copied;
}

void PipeWireStream::setActive(bool active)
{
    // Locks PipeWire's loop first and then the mutex, the same order reconsider follows.
    State& s = *m_state;
    pw_thread_loop_lock(s.loop);
    {
        // A wake by hand holds until the next plan: the grab it is for must not be cut off.
        const std::lock_guard lock(s.mutex);
        // Until the next planPictures, reconsider will not pause the stream on a plan's say.
        s.sleepPlanned = false;
    }
    s.activate(active);
    s.reconsider();
    pw_thread_loop_unlock(s.loop);
}

void PipeWireStream::planPictures(std::optional<std::chrono::steady_clock::time_point> due)
{
    State& s = *m_state;
    pw_thread_loop_lock(s.loop);
    {
        const std::lock_guard lock(s.mutex);
        // Hands pausing to the plan from now on; reconsider applies it at once and arms the timer
        // for its recheck.
        s.sleepPlanned = true;
        s.due = due;
    }
    s.reconsider();
    pw_thread_loop_unlock(s.loop);
}

bool PipeWireStream::active() const
{
    const std::lock_guard lock(m_state->mutex);
    // The state last asked for, not necessarily what PipeWire has reached yet.
    return m_state->wantActive;
}

bool PipeWireStream::awaitingWake() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->awaitingWake;
}

bool PipeWireStream::wakeStalled() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->wakeStalled;
}

std::vector<std::chrono::steady_clock::duration> PipeWireStream::recentWakes() const
{
    const std::lock_guard lock(m_state->mutex);
    const State& s = *m_state;
    std::vector<std::chrono::steady_clock::duration> out;
    const std::size_t n = std::min(s.wakeCount, s.wakes.size());
    // Returns oldest first. Example: after 10 wakes, i runs 2 to 9, reading slots 2 to 7, then 0
    // and 1.
    for (std::size_t i = s.wakeCount - n; i < s.wakeCount; ++i)
        out.push_back(s.wakes[i % s.wakes.size()]);
    return out;
}

std::chrono::steady_clock::time_point PipeWireStream::copiedFrameTime() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->copiedTime;
}

bool PipeWireStream::ended() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->ended;
}

std::string PipeWireStream::endReason() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->endReason;
}

int PipeWireStream::width() const
{
    const std::lock_guard lock(m_state->mutex);
    // Stays 0 until a usable format has been negotiated.
    return m_state->formatUsable ? static_cast<int>(m_state->format.size.width) : 0;
}

int PipeWireStream::height() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->formatUsable ? static_cast<int>(m_state->format.size.height) : 0;
}

bool PipeWireStream::cursor(engine::CursorImage& out) const
{
    const std::lock_guard lock(m_state->mutex);
    // False when the producer reports no pointer or no bitmap has been taken yet; otherwise the
    // whole image is copied out under the lock.
    if (!m_state->cursorVisible || m_state->cursor.width <= 0 || m_state->cursor.height <= 0)
        return false;
    out = m_state->cursor;
    return true;
}

} // namespace platform
