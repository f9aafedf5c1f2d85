#include "ErrorBox.h"

#include "Texts.h"

#include <utility>

namespace app {

ErrorBox::ErrorBox(MainView& view)
    : m_view(view)
{}

void ErrorBox::report(const std::string& message)
{
    // A failing capture every second would otherwise open box inside box until the stack
    // runs out.
    const bool forCapture = std::exchange(m_captureFailed, false);
    if (m_open) {
        ++m_unshown;
        m_view.setMessage(failedAgainText(message, m_unshown));
        return;
    }
    m_open = true;
    m_openForCapture = forCapture;
    m_unshown = 0;
    try {
        m_view.showError(message);
    } catch (...) {
        m_open = false;
        m_openForCapture = false;
        throw;
    }
    m_open = false;
    m_openForCapture = false;
}

void ErrorBox::reportCapture(const std::string& message)
{
    m_captureFailed = true;
    report(message);
}

void ErrorBox::captureSucceeded()
{
    if (m_open && m_openForCapture) {
        m_view.closeError();
    }
}

} // namespace app
