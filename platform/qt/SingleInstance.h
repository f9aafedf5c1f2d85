#pragma once

#include <QDBusMessage>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace platform {

// One running program per session bus. The first start owns the name io.dravin.Dravin and
// takes commands on /io/dravin/Dravin (interface io.dravin.Dravin: Raise, Toggle, Capture,
// Browse);
// a later start hands its command to that owner and ends. The desktop's own key bindings run
// `dravin --capture` / `dravin --toggle` this way. Without a session bus every start runs on
// its own, as it always did.
class SingleInstance final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.dravin.Dravin")

public:
    enum class Command
    {
        Raise,
        Toggle,
        Capture,
        Browse,
    };

    enum class Outcome
    {
        // There is no session bus: this start runs on its own.
        NoBus,
        // This start owns the name and takes the commands of later ones.
        Owner,
        // The running program took the command: this start ends.
        Handed,
        // The name is owned but its owner did not take the command.
        NoAnswer,
        // The running program answered that it could not carry the command out (see refusal()).
        Refused,
    };

    static constexpr const char* ServiceName = "io.dravin.Dravin";
    static constexpr const char* ObjectPath = "/io/dravin/Dravin";

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Claims the name, or hands `command` to the program that holds it.
    Outcome start(Command command);

    // Why the running program refused the command (Outcome::Refused).
    const QString& refusal() const { return m_refusal; }

    // Answers a command: an empty text once it is carried out, else why it was not.
    using Reply = std::function<void(const QString& failure)>;
    // Where the owner's commands go. Commands that arrive before it is set are kept and
    // handed over, in order, when it is. A Capture is answered to its caller only once the
    // handler replies (after the picture is written); the others at once.
    void setHandler(std::function<void(Command, Reply)> handler);

    static constexpr const char* RefusedError = "io.dravin.Dravin.Error.NotDone";

    // The methods of the bus interface.
public Q_SLOTS:
    Q_SCRIPTABLE void Raise();
    Q_SCRIPTABLE void Toggle();
    Q_SCRIPTABLE void Capture(const QDBusMessage& message);
    Q_SCRIPTABLE void Browse();

private:
    enum class Handing
    {
        Taken,
        Gone,
        NoAnswer,
        Refused,
    };
    void received(Command command, Reply reply);
    bool claim();
    Handing hand(Command command);

    bool m_registered = false;
    std::function<void(Command, Reply)> m_handler;
    std::vector<std::pair<Command, Reply>> m_pending;
    QString m_refusal;
};

} // namespace platform
