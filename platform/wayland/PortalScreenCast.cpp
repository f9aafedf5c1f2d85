/*
 * Drives one ScreenCast portal session through a chain of asynchronous D-Bus steps: start() checks
 * the bus, then readCursorModes, createSession, selectSources, startSession and openRemote each
 * make one call and hand control to the next from its reply callback. Every step carries the
 * generation number that start() advanced, and callbacks from an older generation are dropped, so
 * replies to an abandoned session cannot push a newer one forward. A failing step goes through
 * fail(), which drops the stream, closes the session and records the error. m_state becomes
 * Streaming only after the PipeWire stream has been built.
 */
#include "PortalScreenCast.h"

#include "PipeWireStream.h"
#include "RestoreToken.h"
#include "engine/Error.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QtDebug>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* ScreenCastInterface = "org.freedesktop.portal.ScreenCast";
constexpr const char* SessionInterface = "org.freedesktop.portal.Session";
// Applies to every step except Start: to the Request answers in request() and to the plain calls
// in callPortal().
constexpr std::chrono::milliseconds StepTimeout{ 15000 };
// Start may show the desktop's dialog; the user gets time to answer it.
constexpr std::chrono::milliseconds StartTimeout{ 300000 };

// The exact userType check takes the QDBusObjectPath branch only for a real object path; any other
// value, such as a plain string, falls back to toString().
QString objectPathText(const QVariant& value)
{
    if (value.canConvert<QDBusObjectPath>() && value.userType() == qMetaTypeId<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

// The portal's (ii) pairs arrive still marshalled.
bool readPair(const QVariant& value, int& first, int& second)
{
    // Returns false only when the value is not a QDBusArgument; `first` and `second` are then left
    // untouched, so callers keep their defaults.
    if (!value.canConvert<QDBusArgument>())
        return false;
    const QDBusArgument arg = value.value<QDBusArgument>();
    arg.beginStructure();
    arg >> first >> second;
    arg.endStructure();
    return true;
}

// The node id and monitor rectangle of the chosen stream; zero and default until firstStream fills
// them.
struct StreamInfo
{
    std::uint32_t node = 0;
    ScreenRect rect;
};

// streams: a(ua{sv}); we asked for one monitor and take the first.
bool firstStream(const QVariant& streams, StreamInfo& out)
{
    // The loop still reads each later element and only skips using it, so the argument is walked
    // to its end before endArray().
    if (!streams.canConvert<QDBusArgument>())
        return false;
    const QDBusArgument arg = streams.value<QDBusArgument>();
    bool found = false;
    arg.beginArray();
    while (!arg.atEnd()) {
        uint node = 0;
        QVariantMap props;
        arg.beginStructure();
        arg >> node >> props;
        arg.endStructure();
        // Only the first structure fills `out`: with three streams, the second and third are read
        // and discarded. A missing position or size leaves those rect fields at their defaults.
        if (found)
            continue;
        found = true;
        out.node = node;
        readPair(props.value(QStringLiteral("position")), out.rect.x, out.rect.y);
        readPair(props.value(QStringLiteral("size")), out.rect.width, out.rect.height);
    }
    arg.endArray();
    return found;
}

} // namespace

PortalScreenCast::PortalScreenCast(PortalOptions options, QDBusConnection bus)
    : m_options(std::move(options))
    , m_bus(std::move(bus))
{
    // An empty tokenFile means the default path; every later read and write of the grant goes
    // through m_options.tokenFile.
    if (m_options.tokenFile.empty())
        m_options.tokenFile = restoreTokenPath();
    // A first guess only; readCursorModes replaces it on each start from the modes the portal
    // offers.
    m_pointer = m_options.pointerAsMetadata ? Pointer::Metadata : Pointer::Embedded;
}

PortalScreenCast::~PortalScreenCast()
{
    // The stream is dropped first, then closeSession() sends Close unless the portal already
    // closed the session.
    m_stream.reset();
    closeSession();
}

void PortalScreenCast::start()
{
    // Repeated calls while a session is pending or running do nothing; from Idle or Failed,
    // leftovers are cleared and a new session begins.
    if (m_state == State::Starting || m_state == State::Streaming)
        return;
    m_stream.reset();
    closeSession();
    m_state = State::Starting;
    m_failure.reset();
    // Advancing the number invalidates every callback still pending for the previous session,
    // since each compares its captured generation with m_generation.
    ++m_generation;
    // A call on a connection that is not there would never be answered.
    if (!m_bus.isConnected()) {
        // fail() runs synchronously here, so the caller sees State::Failed and failure() set
        // before start() returns.
        fail(grabFailure(engine::Failure::NoSessionBus));
        return;
    }
    readCursorModes(m_generation);
}

void PortalScreenCast::restart()
{
    m_stream.reset();
    closeSession();
    // Setting Idle is what lets start() past its Starting/Streaming guard.
    m_state = State::Idle;
    start();
}

bool PortalScreenCast::ended() const
{
    // True once the portal signalled Closed for this session, or the stream reports it ended.
    return m_sessionClosed || (m_stream && m_stream->ended());
}

engine::Error PortalScreenCast::interruption() const
{
    // Prefers the stream's own end reason; otherwise the cause is SessionClosed when the portal
    // closed the session, and InDetail without detail if neither applies.
    if (m_stream && m_stream->ended())
        return grabFailure(engine::Failure::ScreenCastInterrupted,
                           {},
                           engine::Cause::InDetail,
                           m_stream->endReason());
    return grabFailure(engine::Failure::ScreenCastInterrupted,
                       {},
                       m_sessionClosed ? engine::Cause::SessionClosed : engine::Cause::InDetail);
}

void PortalScreenCast::wantPointer(bool wanted)
{
    if (wanted == m_pointerWanted)
        return;
    m_pointerWanted = wanted;
    // With metadata the pointer travels apart from the picture, so the wish is only stored and
    // nothing restarts.
    if (m_pointer == Pointer::Metadata)
        return;
    // Otherwise the mode flips between Embedded and Hidden, and any session not Idle, Failed ones
    // included, restarts; readCursorModes then recomputes the mode from m_pointerWanted and the
    // offered bits.
    m_pointer = wanted ? Pointer::Embedded : Pointer::Hidden;
    if (m_state != State::Idle)
        restart();
}

ScreenRect PortalScreenCast::rect() const
{
    // Position always comes from the portal and size from the stream once it reports a positive
    // width: portal (1920,0) 3840x2160 with a 1920x1080 stream gives (1920,0) 1920x1080.
    ScreenRect r = m_portalRect;
    if (m_stream && m_stream->width() > 0) {
        r.width = m_stream->width();
        r.height = m_stream->height();
    }
    return r;
}

void PortalScreenCast::callPortal(unsigned generation,
                                  const QString& interface,
                                  const QString& method,
                                  const QVariantList& arguments,
                                  std::function<void(const QDBusMessage&)> done)
{
    // A plain call, not the Request pattern, sent straight to the desktop object with StepTimeout;
    // the watcher is a child of this object.
    QDBusMessage call = QDBusMessage::createMethodCall(
        PortalRequest::Service, PortalRequest::ObjectPath, interface, method);
    call.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(
        m_bus.asyncCall(call, static_cast<int>(StepTimeout.count())), this);
    connect(watcher,
            &QDBusPendingCallWatcher::finished,
            this,
            [this, generation, done = std::move(done)](QDBusPendingCallWatcher* w) {
                // Freed whatever the generation, so stale watchers do not pile up; `done` also
                // receives error replies and has to check the type itself.
                w->deleteLater();
                if (generation == m_generation)
                    done(w->reply());
            });
}

void PortalScreenCast::readCursorModes(unsigned generation)
{
    callPortal(generation,
               QStringLiteral("org.freedesktop.DBus.Properties"),
               QStringLiteral("Get"),
               { QString::fromLatin1(ScreenCastInterface), QStringLiteral("AvailableCursorModes") },
               [this, generation](const QDBusMessage& reply) {
                   // An error reply to the property read is taken to mean the ScreenCast interface
                   // is absent.
                   if (reply.type() != QDBusMessage::ReplyMessage) {
                       fail(grabFailure(engine::Failure::NoScreenCastInterface,
                                        {},
                                        engine::Cause::InDetail,
                                        reply.errorMessage().toStdString()));
                       return;
                   }
                   const uint modes =
                       reply.arguments().value(0).value<QDBusVariant>().variant().toUInt();
                   // Modes 7 with pointerAsMetadata gives Metadata; modes 3 with the pointer
                   // wanted gives Embedded; modes 1 gives Hidden even when wanted. Hidden is
                   // chosen without checking its bit.
                   m_metadataOffered = m_options.pointerAsMetadata &&
                                       (modes & static_cast<uint>(Pointer::Metadata));
                   if (m_metadataOffered)
                       m_pointer = Pointer::Metadata;
                   else if (m_pointerWanted && (modes & static_cast<uint>(Pointer::Embedded)))
                       m_pointer = Pointer::Embedded;
                   else
                       m_pointer = Pointer::Hidden;
                   createSession(generation);
               });
}

void PortalScreenCast::request(unsigned generation,
                               const char* method,
                               const QVariantList& arguments,
                               const QVariantMap& options,
                               std::chrono::milliseconds timeout,
                               std::function<void(const QVariantMap&)> next)
{
    // `this` as owner means no callback reaches a destroyed PortalScreenCast; `method` is a string
    // literal pointer kept for describe().
    PortalRequest::send(
        m_bus,
        ScreenCastInterface,
        QString::fromLatin1(method),
        arguments,
        options,
        timeout,
        this,
        [this, generation, method, next = std::move(next)](const PortalResponse& response) {
            // Stale answers are dropped before their outcome is looked at, so a late failure of an
            // abandoned session cannot fail the current one.
            if (generation != m_generation)
                return;
            if (!response.ok()) {
                fail(describe(response, method));
                return;
            }
            next(response.results);
        });
}

void PortalScreenCast::createSession(unsigned generation)
{
    QVariantMap options;
    options.insert(QStringLiteral("session_handle_token"), PortalRequest::newToken());
    request(generation,
            "CreateSession",
            {},
            options,
            StepTimeout,
            [this, generation](const QVariantMap& results) {
                // Subscribing to Closed on the session path lets ended() notice the desktop
                // stopping the share; closeSession() removes it with the same arguments.
                m_session = objectPathText(results.value(QStringLiteral("session_handle")));
                m_sessionClosed = false;
                m_bus.connect(PortalRequest::Service,
                              m_session,
                              SessionInterface,
                              QStringLiteral("Closed"),
                              this,
                              SLOT(onSessionClosed(QDBusMessage)));
                selectSources(generation);
            });
}

void PortalScreenCast::selectSources(unsigned generation)
{
    QVariantMap options;
    options.insert(QStringLiteral("types"), QVariant::fromValue<uint>(1)); // one monitor
    options.insert(QStringLiteral("multiple"), false);
    // The numeric value is the mode picked in readCursorModes, since Pointer's enumerators equal
    // the portal's cursor_mode values.
    options.insert(QStringLiteral("cursor_mode"),
                   QVariant::fromValue<uint>(static_cast<uint>(m_pointer)));
    // Kept until the user revokes it, across restarts of the program.
    options.insert(QStringLiteral("persist_mode"), QVariant::fromValue<uint>(2));
    // Kept so startSession writes only a token that differs from it; when none was read, no
    // restore_token option is sent.
    m_tokenSent = readRestoreToken(m_options.tokenFile);
    if (!m_tokenSent.empty())
        options.insert(QStringLiteral("restore_token"), QString::fromStdString(m_tokenSent));
    request(generation,
            "SelectSources",
            { QVariant::fromValue(QDBusObjectPath(m_session)) },
            options,
            StepTimeout,
            [this, generation](const QVariantMap&) { startSession(generation); });
}

void PortalScreenCast::startSession(unsigned generation)
{
    // Start is where the desktop may ask the user; the export behind the identifier is kept
    // until the answer came.
    PortalParent parent = m_options.parent ? m_options.parent() : PortalParent{};
    // Start alone gets the long StartTimeout; `keep` is moved into the callback and lives as long
    // as it.
    request(generation,
            "Start",
            { QVariant::fromValue(QDBusObjectPath(m_session)), QString::fromStdString(parent.id) },
            {},
            StartTimeout,
            [this, generation, keep = std::move(parent.keep)](const QVariantMap& results) {
                StreamInfo info;
                // A successful Start without any stream becomes NoScreenOffered.
                if (!firstStream(results.value(QStringLiteral("streams")), info)) {
                    fail(grabFailure(engine::Failure::NoScreenOffered));
                    return;
                }
                m_node = info.node;
                m_portalRect = info.rect;
                const std::string token =
                    results.value(QStringLiteral("restore_token")).toString().toStdString();
                // An unchanged or implausible token is not written, so an existing grant is not
                // rewritten on every start.
                if (plausibleRestoreToken(token) && token != m_tokenSent) {
                    try {
                        writeRestoreToken(m_options.tokenFile, token);
                    } catch (const std::exception& e) {
                        // The capture works; only the next start will ask again.
                        qWarning("screen cast grant not stored: %s", e.what());
                    }
                }
                openRemote(generation);
            });
}

void PortalScreenCast::openRemote(unsigned generation)
{
    callPortal(generation,
               ScreenCastInterface,
               QStringLiteral("OpenPipeWireRemote"),
               { QVariant::fromValue(QDBusObjectPath(m_session)), QVariantMap() },
               [this](const QDBusMessage& reply) {
                   // OpenPipeWireRemote answers directly with a Unix fd handle, not through a
                   // Request.
                   const QVariant handle = reply.arguments().value(0);
                   if (reply.type() != QDBusMessage::ReplyMessage ||
                       !handle.canConvert<QDBusUnixFileDescriptor>()) {
                       fail(grabFailure(engine::Failure::PipeWireRemoteFailed,
                                        {},
                                        engine::Cause::InDetail,
                                        reply.errorMessage().toStdString()));
                       return;
                   }
                   // Duplicates to a new descriptor of 3 or above with close-on-exec, separate
                   // from the handle's own; a negative result means the duplicate failed.
                   const int fd = fcntl(handle.value<QDBusUnixFileDescriptor>().fileDescriptor(),
                                        F_DUPFD_CLOEXEC,
                                        3);
                   if (fd < 0) {
                       fail(grabFailure(engine::Failure::PipeWireRemoteInvalid));
                       return;
                   }
                   try {
                       // A construction error becomes the session's failure; only a built stream
                       // leads to Streaming and the signal.
                       m_stream = std::make_unique<PipeWireStream>(fd, m_node);
                   } catch (const engine::Error& e) {
                       fail(e);
                       return;
                   }
                   m_state = State::Streaming;
                   emit streaming();
               });
}

void PortalScreenCast::fail(const engine::Error& error)
{
    // failed() is emitted last, so its receivers see the stream gone, the state Failed and
    // failure() set.
    m_stream.reset();
    closeSession();
    m_state = State::Failed;
    m_failure = error;
    emit failed();
}

void PortalScreenCast::closeSession()
{
    if (m_session.isEmpty())
        return;
    m_bus.disconnect(PortalRequest::Service,
                     m_session,
                     SessionInterface,
                     QStringLiteral("Closed"),
                     this,
                     SLOT(onSessionClosed(QDBusMessage)));
    // Close is sent only if the portal has not closed the session itself; its reply is not
    // awaited.
    if (!m_sessionClosed) {
        m_bus.asyncCall(QDBusMessage::createMethodCall(
            PortalRequest::Service, m_session, SessionInterface, QStringLiteral("Close")));
    }
    m_session.clear();
    m_sessionClosed = false;
}

void PortalScreenCast::onSessionClosed(const QDBusMessage& message)
{
    // Only the flag changes: the state stays Streaming, and grabs find out through ended().
    static_cast<void>(message);
    m_sessionClosed = true;
}

// Only asked for a response that is not ok().
engine::Error PortalScreenCast::describe(const PortalResponse& response, const char* step) const
{
    // Cancelled maps to a Refused error without the step; Ended and TimedOut name the step; Error,
    // and Success, which is never passed, fall through to ScreenShareFailed with the D-Bus error
    // text.
    switch (response.outcome) {
        case PortalResponse::Outcome::Cancelled:
            return engine::Error(engine::ErrorKind::Refused, engine::Failure::ScreenShareRefused);
        case PortalResponse::Outcome::Ended:
            return grabFailure(engine::Failure::ScreenShareEnded, step);
        case PortalResponse::Outcome::TimedOut:
            return grabFailure(engine::Failure::ScreenShareTimedOut, step);
        case PortalResponse::Outcome::Success:
        case PortalResponse::Outcome::Error:
            break;
    }
    return grabFailure(engine::Failure::ScreenShareFailed,
                       step,
                       engine::Cause::InDetail,
                       response.error.toStdString());
}

} // namespace platform
