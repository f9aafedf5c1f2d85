#pragma once

#include "MainView.h"

#include <string>

namespace app {

// The error box, throttled. A box runs a modal loop in which timers go on: while one is open,
// later failures open none, and the newest one shows on the message line with a count. A box
// that reports a failed capture closes itself once a capture succeeds: what it said (a screen
// not ready yet, a full disk) is over.
class ErrorBox
{
public:
    explicit ErrorBox(MainView& view);

    void report(const std::string& message);
    void reportCapture(const std::string& message);
    // The failure about to be reported is a capture's.
    void markCaptureFailure() { m_captureFailed = true; }
    void captureSucceeded();

private:
    MainView& m_view;
    bool m_open = false;
    // The open box reports a failed capture; the failure being reported is one.
    bool m_openForCapture = false;
    bool m_captureFailed = false;
    int m_unshown = 0;
};

} // namespace app
