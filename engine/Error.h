#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace engine {

// What the program may do about a failure; the app decides on this, never on the words.
enum class ErrorKind
{
    Other,
    // Config.ini is there but cannot be read.
    SettingsUnreadable,
    // The screen cannot be read now (no display, a screen cast still starting or interrupted);
    // a later capture may succeed.
    ScreenNotReady,
    // A folder (today's, the per-user settings folder) cannot be created.
    FolderNotCreatable,
    // A write ran out of space (or quota, or the largest file size allowed).
    DiskFull,
    // A file cannot be written for any other reason (rights, something else under its name).
    FileNotWritable,
    // The desktop or the user refused (the screen-share request, the compositor's copy).
    Refused,
};

// Which failure it is. The app words each one (app/Texts.cpp) from the error's subject
// (a path, a name, a format), its cause and its detail; the comment names what they hold.
enum class Failure
{
    // subject: the picture format ("JPEG"); cause, or detail: the encoder's words.
    EncodeFailed,
    // detail: the library's words.
    EncoderInitFailed,
    // subject: the text that is no such value.
    NotABoolean,
    NotAnInteger,
    NotAColour,
    // subject: the folder.
    FolderNotCreatable,
    // subject: the file; cause, or detail: the system's words.
    SaveFailed,
    // subject: the settings file; cause, or detail: the system's words.
    SettingsUnreadable,
    // subject: the settings file's name.
    NoProgramFolder,
    // subject: the key's path and the value's name.
    RegistryWriteFailed,
    // cause: why, when more can be said (UnsupportedPixelFormat, NoCaptureInterface).
    ScreenUnreadable,
    // subject: the monitor's name.
    MonitorNotFound,
    CompositorCopyFailed,
    CompositorCopyTimedOut,
    CompositorConnectionLost,
    CompositorNoAnswer,
    PipeWireThreadFailed,
    // detail: the system's words.
    PipeWireConnectFailed,
    NoSessionBus,
    // detail: the D-Bus error's words.
    NoScreenCastInterface,
    NoScreenOffered,
    // detail: the D-Bus error's words.
    PipeWireRemoteFailed,
    PipeWireRemoteInvalid,
    ScreenShareRefused,
    // subject: the request's step ("Start").
    ScreenShareEnded,
    ScreenShareTimedOut,
    // subject: the request's step; detail: the portal's words.
    ScreenShareFailed,
    ScreenCastNotReady,
    // cause (SessionClosed), or detail: the stream's words.
    ScreenCastInterrupted,
    // subject: a text the app has worded itself.
    Worded,
};

// Why, when the program itself can say it; InDetail leaves it to the error's detail (the
// system's words, or nothing).
enum class Cause
{
    InDetail,
    IsAFolder,
    NotAFile,
    // Larger than platform::MaxReadBytes.
    TooLarge,
    IsALink,
    NoUserConfigFolder,
    ProgramFolderNotWritable,
    // detail: the key.
    LineBreakInValue,
    BandsDoNotJoin,
    ImageTooLarge,
    ImageEmpty,
    SessionClosed,
    // detail: the format's code.
    UnsupportedPixelFormat,
    NoCaptureInterface,
};

// A failure for the user, as a kind to decide on and the parts the app words it from. what()
// is a diagnostic for logs, not the user's text.
class Error : public std::runtime_error
{
public:
    Error(ErrorKind kind,
          Failure failure,
          std::string subject = {},
          Cause cause = Cause::InDetail,
          std::string detail = {})
        : std::runtime_error(diagnostic(failure, subject, detail))
        , m_kind(kind)
        , m_failure(failure)
        , m_cause(cause)
        , m_subject(std::move(subject))
        , m_detail(std::move(detail))
    {}
    // A failure the app words itself, thrown from its own handlers (and from the tests' fakes).
    explicit Error(std::string wordedByApp, ErrorKind kind = ErrorKind::Other)
        : Error(kind, Failure::Worded, std::move(wordedByApp))
    {}

    ErrorKind kind() const { return m_kind; }
    Failure failure() const { return m_failure; }
    Cause cause() const { return m_cause; }
    const std::string& subject() const { return m_subject; }
    const std::string& detail() const { return m_detail; }

    // The same failure, as the user would be told it.
    friend bool operator==(const Error& a, const Error& b)
    {
        return a.m_kind == b.m_kind && a.m_failure == b.m_failure && a.m_cause == b.m_cause &&
               a.m_subject == b.m_subject && a.m_detail == b.m_detail;
    }

private:
    static std::string diagnostic(Failure failure,
                                  const std::string& subject,
                                  const std::string& detail)
    {
        if (failure == Failure::Worded)
            return subject;
        std::string text = "failure " + std::to_string(static_cast<int>(failure));
        if (!subject.empty())
            text += ": " + subject;
        if (!detail.empty())
            text += " (" + detail + ")";
        return text;
    }

    ErrorKind m_kind;
    Failure m_failure;
    Cause m_cause;
    std::string m_subject;
    std::string m_detail;
};

} // namespace engine
