#pragma once

#include "PortalCapture.h"
#include "PortalRequest.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class PipeWireStream;

// One ScreenCast portal session for one monitor and the PipeWire stream behind it:
// CreateSession → SelectSources → Start → OpenPipeWireRemote, each step answered on the event
// loop. The grant the desktop returns (restore_token, persist_mode 2) is stored and handed back
// on the next SelectSources, so the user is asked once.
class PortalScreenCast : public QObject
{
    Q_OBJECT

public:
    enum class State
    {
        Idle,
        Starting,
        Streaming,
        Failed,
    };
    // The portal's cursor_mode values.
    enum class Pointer : std::uint32_t
    {
        Hidden = 1,
        Embedded = 2,
        Metadata = 4,
    };

    explicit PortalScreenCast(PortalOptions options,
                              QDBusConnection bus = QDBusConnection::sessionBus());
    ~PortalScreenCast() override;

    // Begins a session unless one is starting or running.
    void start();
    // Ends the current session (if any) and begins a new one.
    void restart();

    State state() const { return m_state; }
    // Why the last start failed; none while starting or streaming.
    const std::optional<engine::Error>& failure() const { return m_failure; }
    // The running stream; null unless Streaming.
    PipeWireStream* stream() const { return m_stream.get(); }
    // True when the stream or the portal session has ended since it started.
    bool ended() const;
    // The failure a grab reports once the stream or the session has ended.
    engine::Error interruption() const;

    // The pointer mode of the current (or next) session.
    Pointer pointer() const { return m_pointer; }
    // Whether grabs should carry the pointer. Only matters when the portal cannot send it as
    // metadata: then the session is re-opened with the pointer drawn in or left out.
    void wantPointer(bool wanted);

    // The monitor's rectangle: the portal's position, the stream's size.
    ScreenRect rect() const;
    // How long the first grab of a stream may wait for its first frame.
    std::chrono::milliseconds firstFrameWait() const { return m_options.firstFrameWait; }
    // Counts the sessions begun; a new one has a new number.
    unsigned generation() const { return m_generation; }
    // The portal's session object ("" while there is none).
    const QString& sessionHandle() const { return m_session; }
    // The restore token sent with the last SelectSources ("" for none).
    const std::string& tokenSent() const { return m_tokenSent; }

signals:
    void streaming();
    void failed();

private slots:
    void onSessionClosed(const QDBusMessage& message);

private:
    // A plain method call on the portal; `done` gets the reply unless a newer session began.
    void callPortal(unsigned generation,
                    const QString& interface,
                    const QString& method,
                    const QVariantList& arguments,
                    std::function<void(const QDBusMessage&)> done);
    // A portal request; `next` gets its results when it succeeded and no newer session began,
    // else the session fails with the reason.
    void request(unsigned generation,
                 const char* method,
                 const QVariantList& arguments,
                 const QVariantMap& options,
                 std::chrono::milliseconds timeout,
                 std::function<void(const QVariantMap&)> next);
    void readCursorModes(unsigned generation);
    void createSession(unsigned generation);
    void selectSources(unsigned generation);
    void startSession(unsigned generation);
    void openRemote(unsigned generation);
    void fail(const engine::Error& error);
    void closeSession();
    engine::Error describe(const PortalResponse& response, const char* step) const;

    PortalOptions m_options;
    QDBusConnection m_bus;
    State m_state = State::Idle;
    unsigned m_generation = 0;
    std::optional<engine::Error> m_failure;
    QString m_session;
    bool m_sessionClosed = false;
    bool m_metadataOffered = false;
    bool m_pointerWanted = true;
    Pointer m_pointer = Pointer::Embedded;
    std::string m_tokenSent;
    std::uint32_t m_node = 0;
    ScreenRect m_portalRect;
    std::unique_ptr<PipeWireStream> m_stream;
};

} // namespace platform
