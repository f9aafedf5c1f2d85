/*
 * Queues each task on the receiver's thread through a queued Qt invocation.
 */
#include "QtDispatcher.h"

#include <QMetaObject>

namespace platform {

void QtDispatcher::post(std::function<void()> task)
{
    QMetaObject::invokeMethod(&m_receiver, std::move(task), Qt::QueuedConnection);
}

} // namespace platform
