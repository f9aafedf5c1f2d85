// GoogleTest first: Xlib defines macros (None, Bool) that clash with its names.
#include <gtest/gtest.h>

#include "platform/x11/X11GlobalHotkeys.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <poll.h>
#include <vector>

using namespace platform;
using Result = GlobalHotkeys::Result;

namespace {

// The hotkeys under test, and a second client that presses keys and competes for grabs.
class X11GlobalHotkeysTest : public ::testing::Test
{
protected:
    // Opens two connections: the hotkeys get one, and m_other acts as the competing client that
    // presses keys and tries grabs. Either one failing skips the test.
    void SetUp() override
    {
        DisplayPtr own = openDisplay();
        m_other = openDisplay();
        if (!own || !m_other) {
            GTEST_SKIP() << "no X display";
        }
        // The connection moves into the hotkeys, so `own` is empty after this line.
        m_hotkeys = std::make_unique<X11GlobalHotkeys>(std::move(own));
        // Each press records the F-key number. pump stops on the first entry, and the tests
        // compare the vector.
        m_hotkeys->onPressed = [this](int n) { m_pressed.push_back(n); };
    }

    void TearDown() override
    {
        // The hotkeys are destroyed first, which makes them give back their grabs.
        // MovingAnIdReleasesItsOldCombination depends on this, and the other client's grabs are
        // dropped after that.
        m_hotkeys.reset();
        if (m_other) {
            // otherGrabs keeps every grab it gets. All of the second client's key grabs on the
            // root are dropped here because later tests use the same server.
            XUngrabKey(m_other.get(), AnyKey, AnyModifier, XDefaultRootWindow(m_other.get()));
            XSync(m_other.get(), False);
        }
    }

    KeyCode keycode(KeySym sym) { return XKeysymToKeycode(m_other.get(), sym); }

    void tap(KeySym sym)
    {
        // Press and release with no delay. The sync makes sure both reach the server before the
        // test goes on.
        XTestFakeKeyEvent(m_other.get(), keycode(sym), True, 0);
        XTestFakeKeyEvent(m_other.get(), keycode(sym), False, 0);
        XSync(m_other.get(), False);
    }

    void pressCtrlF(int n)
    {
        Display* d = m_other.get();
        // The F keysyms are consecutive, so for example n = 4 gives XK_F1 + 3, which is XK_F4.
        const KeyCode f = keycode(XK_F1 + static_cast<KeySym>(n - 1));
        // Ctrl goes down first and comes up last, so the F key arrives with ControlMask set.
        XTestFakeKeyEvent(d, keycode(XK_Control_L), True, 0);
        XTestFakeKeyEvent(d, f, True, 0);
        XTestFakeKeyEvent(d, f, False, 0);
        XTestFakeKeyEvent(d, keycode(XK_Control_L), False, 0);
        XSync(d, False);
    }

    // Lets the event loop's part run until a press arrives or half a second passes.
    void pump()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (m_pressed.empty() && std::chrono::steady_clock::now() < deadline) {
            // Waits up to 50 ms for the connection to become readable. dispatchPending runs after
            // a timeout as well, so events Xlib has already queued are not left waiting.
            pollfd fd{ m_hotkeys->eventDescriptor(), POLLIN, 0 };
            poll(&fd, 1, 50);
            m_hotkeys->dispatchPending();
        }
    }

    // Whether the second client may grab Ctrl(+modifiers)+Fn; the grab is kept.
    bool otherGrabs(int n, unsigned modifiers = 0)
    {
        Display* d = m_other.get();
        // The trap catches the error a conflicting grab produces. sync returns that error code, or
        // Success when the grab went through.
        XErrorTrap trap(d);
        XGrabKey(d,
                 keycode(XK_F1 + static_cast<KeySym>(n - 1)),
                 ControlMask | modifiers,
                 XDefaultRootWindow(d),
                 False,
                 GrabModeAsync,
                 GrabModeAsync);
        // Grabs that succeed stay in place until otherReleases or TearDown.
        return trap.sync() == Success;
    }

    void otherReleases(int n, unsigned modifiers = 0)
    {
        Display* d = m_other.get();
        XUngrabKey(d,
                   keycode(XK_F1 + static_cast<KeySym>(n - 1)),
                   ControlMask | modifiers,
                   XDefaultRootWindow(d));
        XSync(d, False);
    }

    DisplayPtr m_other;
    std::unique_ptr<X11GlobalHotkeys> m_hotkeys;
    std::vector<int> m_pressed;
};

TEST_F(X11GlobalHotkeysTest, AtomsAreStablePerName)
{
    // Asking again with the same name must return the same id, and a different name must return
    // another id.
    const int show = m_hotkeys->addAtom({ "HotKeyShow", "", "" });
    EXPECT_EQ(m_hotkeys->addAtom({ "HotKeyShow", "", "" }), show);
    EXPECT_NE(m_hotkeys->addAtom({ "HotKeyCapture", "", "" }), show);
}

TEST_F(X11GlobalHotkeysTest, PressReachesTheHandlerWhateverTheLockState)
{
    const int id = m_hotkeys->addAtom({ "HotKeyCapture", "", "" });
    // registerNow gives its Result straight back, while registerHotkey reports through a callback.
    ASSERT_EQ(m_hotkeys->registerNow(id, 4), Result::Registered);

    struct Case
    {
        const char* name;
        KeySym lock; // toggled on before the press and off after it
    };
    // CapsLock and NumLock are toggles that add a modifier to each key event. A grab on Ctrl+F4
    // alone would miss presses made while either toggle is on.
    for (const Case& c : { Case{ "no lock", NoSymbol },
                           Case{ "CapsLock", XK_Caps_Lock },
                           Case{ "NumLock", XK_Num_Lock } }) {
        SCOPED_TRACE(c.name);
        m_pressed.clear();
        if (c.lock != NoSymbol) {
            tap(c.lock);
        }
        pressCtrlF(4);
        pump();
        // The second tap switches the toggle back off, so the next case and later tests start with
        // no lock set.
        if (c.lock != NoSymbol) {
            tap(c.lock);
        }
        EXPECT_EQ(m_pressed, std::vector<int>{ 4 });
    }

    // Without Ctrl the key is not ours.
    m_pressed.clear();
    // Plain F4 carries no ControlMask, so it must not reach onPressed.
    tap(XK_F4);
    pump();
    EXPECT_TRUE(m_pressed.empty());
}

TEST_F(X11GlobalHotkeysTest, CombinationHeldElsewhereIsReportedTakenAndNothingChanges)
{
    const int id = m_hotkeys->addAtom({ "HotKeyShow", "", "" });
    ASSERT_EQ(m_hotkeys->registerNow(id, 3), Result::Registered);

    // The other client holds only the CapsLock variant, so the plain variant is grabbed first
    // and must be given back.
    ASSERT_TRUE(otherGrabs(5, LockMask));
    // Taken must leave everything as it was: no half-made grab for Ctrl+F5, and the id keeps
    // Ctrl+F3.
    EXPECT_EQ(m_hotkeys->registerNow(id, 5), Result::Taken);
    // This grab succeeds only if the hotkeys gave back the plain variant. It stays held until
    // TearDown.
    EXPECT_TRUE(otherGrabs(5)) << "a variant grabbed before the refusal was kept";
    // The other client failing to grab Ctrl+F3 means the hotkeys still hold it.
    EXPECT_FALSE(otherGrabs(3)) << "the id lost its previous combination";

    pressCtrlF(3);
    pump();
    EXPECT_EQ(m_pressed, std::vector<int>{ 3 });
}

TEST_F(X11GlobalHotkeysTest, MovingAnIdReleasesItsOldCombination)
{
    const int id = m_hotkeys->addAtom({ "HotKeyShow", "", "" });
    ASSERT_EQ(m_hotkeys->registerNow(id, 3), Result::Registered);
    ASSERT_EQ(m_hotkeys->registerNow(id, 5), Result::Registered);
    // The other client can take Ctrl+F3 only if the move released every variant of it.
    EXPECT_TRUE(otherGrabs(3)) << "Ctrl+F3 still held after the move";
    EXPECT_FALSE(otherGrabs(5));
    otherReleases(3);

    // Destroying the hotkeys must release Ctrl+F5, which the next grab checks.
    m_hotkeys.reset();
    EXPECT_TRUE(otherGrabs(5)) << "Ctrl+F5 still held after the end";
}

TEST_F(X11GlobalHotkeysTest, UnregisterAllReleasesEverything)
{
    ASSERT_EQ(m_hotkeys->registerNow(m_hotkeys->addAtom({ "HotKeyShow", "", "" }), 3),
              Result::Registered);
    ASSERT_EQ(m_hotkeys->registerNow(m_hotkeys->addAtom({ "HotKeyCapture", "", "" }), 4),
              Result::Registered);
    m_hotkeys->unregisterAll();
    // Each F key is checked with no lock, with CapsLock (LockMask) and with Mod2Mask. The other
    // client grabbing each variant proves the hotkeys hold none of them.
    for (const unsigned lock :
         { 0U, static_cast<unsigned>(LockMask), static_cast<unsigned>(Mod2Mask) }) {
        EXPECT_TRUE(otherGrabs(3, lock));
        EXPECT_TRUE(otherGrabs(4, lock));
    }
}

TEST_F(X11GlobalHotkeysTest, KeysOutsideF1ToF12AreRefused)
{
    const int id = m_hotkeys->addAtom({ "HotKeyShow", "", "" });
    // 0 and 13 fall just outside the F1 to F12 range on either side.
    EXPECT_EQ(m_hotkeys->registerNow(id, 0), Result::Failed);
    EXPECT_EQ(m_hotkeys->registerNow(id, 13), Result::Failed);
}

} // namespace
