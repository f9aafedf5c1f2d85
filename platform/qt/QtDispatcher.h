#pragma once

#include "platform/UiDispatcher.h"

#include <QObject>

namespace platform {

// Posts to the thread the dispatcher was made on (the window's) through Qt's event queue.
class QtDispatcher final : public UiDispatcher
{
public:
    void post(std::function<void()> task) override;

private:
    QObject m_receiver;
};

} // namespace platform
