// GoogleTest first: Xlib defines macros (None, Bool) that clash with its names.
#include <gtest/gtest.h>

#include "engine/Error.h"
#include "platform/x11/X11CursorSource.h"
#include "platform/x11/X11ScreenGrabber.h"

#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xrandr.h>

#include <bit>
#include <memory>
#include <vector>

using namespace platform;

namespace {

// The grabber and the pointer on one connection, plus a second connection that plays the
// other programs drawing on the screen.
class X11ScreenGrabberTest : public ::testing::Test
{
protected:
    // m_display is shared with the grabbers and the cursor source under test, and m_other draws on
    // the screen. Either connection failing to open skips the test.
    void SetUp() override
    {
        m_display = std::shared_ptr<Display>(openDisplay());
        m_other = openDisplay();
        if (!m_display || !m_other) {
            GTEST_SKIP() << "no X display";
        }
    }

    // Paints a rectangle straight onto the root window, in root coordinates.
    void fillRoot(int x,
                  int y,
                  int width,
                  int height,
                  unsigned short red,
                  unsigned short green,
                  unsigned short blue)
    {
        Display* d = m_other.get();
        const int screen = XDefaultScreen(d);
        XColor colour{};
        // The channels come in as 0..255, and multiplying by 257 spreads them over XColor's 16-bit
        // range: 0xff gives 0xffff, and 0x12 gives 0x1212.
        colour.red = static_cast<unsigned short>(red * 257);
        colour.green = static_cast<unsigned short>(green * 257);
        colour.blue = static_cast<unsigned short>(blue * 257);
        // XAllocColor returns 0 when the default colormap cannot supply the colour. A fatal
        // assertion inside a helper only returns from the helper.
        ASSERT_NE(XAllocColor(d, XDefaultColormap(d, screen), &colour), 0);
        GC gc = XDefaultGC(d, screen);
        XSetForeground(d, gc, colour.pixel);
        XFillRectangle(d,
                       XDefaultRootWindow(d),
                       gc,
                       x,
                       y,
                       static_cast<unsigned>(width),
                       static_cast<unsigned>(height));
        // The sync puts the drawing on the server before the grabber reads the screen through its
        // own connection.
        XSync(d, False);
    }

    std::shared_ptr<Display> m_display;
    DisplayPtr m_other;
};

void expectPixel(const engine::FrameView& frame, int x, int y, int red, int green, int blue)
{
    // Frames hold 4 bytes per pixel in blue, green, red, padding order. row(y) applies the stride,
    // so padded rows are handled.
    const std::uint8_t* p = frame.row(y) + static_cast<std::size_t>(x) * 4;
    EXPECT_EQ(p[0], blue) << "at " << x << "," << y;
    EXPECT_EQ(p[1], green) << "at " << x << "," << y;
    EXPECT_EQ(p[2], red) << "at " << x << "," << y;
}

// Builds small XImages by hand for each true-colour layout and checks that bgrxView converts them.
// No X server is involved.
TEST(BgrxView, ReadsEveryTrueColorLayout)
{
    struct Case
    {
        const char* name;
        int bitsPerPixel;
        int byteOrder;
        unsigned long red, green, blue; // masks
        std::uint8_t expected[3];       // red, green, blue read back from 0x12 0x9a 0xfe
    };
    const Case cases[] = {
        { "32-bit XRGB", 32, LSBFirst, 0xff0000, 0x00ff00, 0x0000ff, { 0x12, 0x9a, 0xfe } },
        { "32-bit XRGB, MSB first",
          32,
          MSBFirst,
          0xff0000,
          0x00ff00,
          0x0000ff,
          { 0x12, 0x9a, 0xfe } },
        { "32-bit XBGR", 32, LSBFirst, 0x0000ff, 0x00ff00, 0xff0000, { 0x12, 0x9a, 0xfe } },
        { "24-bit packed", 24, LSBFirst, 0xff0000, 0x00ff00, 0x0000ff, { 0x12, 0x9a, 0xfe } },
        // 5-6-5 keeps the top bits; 0x12 → 2 of 31 and 0xfe → 31 of 31 scale back up.
        { "16-bit 565", 16, LSBFirst, 0xf800, 0x07e0, 0x001f, { 0x10, 0x9a, 0xff } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 2 × 2 pixels with padded rows: the colour at (0, 0), white at (1, 1), black elsewhere.
        const int bytes = c.bitsPerPixel / 8;
        // Three bytes of padding per row make bytes_per_line differ from width times bytes; for
        // 24-bit that is 2 × 3 + 3 = 9. A reader that ignored the stride would land on the wrong
        // pixels in row 1.
        const int rowBytes = 2 * bytes + 3;
        std::vector<char> data(static_cast<std::size_t>(rowBytes * 2), 0);
        // Keeps the top popcount(mask) bits of the value and shifts them to the mask's position.
        // For 565 red (mask 0xf800: 5 bits, 11 trailing zeros), 0x12 >> 3 = 2, and 2 << 11 =
        // 0x1000.
        auto pack = [](unsigned long mask, std::uint8_t value) {
            return (static_cast<unsigned long>(value) >> (8 - std::popcount(mask)))
                   << std::countr_zero(mask);
        };
        auto put = [&](int x, int y, unsigned long pixel) {
            for (int i = 0; i < bytes; ++i) {
                // LSBFirst stores the pixel's lowest byte first, and MSBFirst stores its highest
                // byte first.
                const int shift = 8 * (c.byteOrder == LSBFirst ? i : bytes - 1 - i);
                data[static_cast<std::size_t>(y * rowBytes + x * bytes + i)] =
                    static_cast<char>((pixel >> shift) & 0xff);
            }
        };
        put(0, 0, pack(c.red, 0x12) | pack(c.green, 0x9a) | pack(c.blue, 0xfe));
        // Setting every mask bit gives full white in any layout, so (1, 1) must read back as 0xff
        // in every channel.
        put(1, 1, c.red | c.green | c.blue);

        XImage image{};
        image.width = 2;
        image.height = 2;
        image.format = ZPixmap;
        image.data = data.data();
        image.byte_order = c.byteOrder;
        image.bits_per_pixel = c.bitsPerPixel;
        image.bytes_per_line = rowBytes;
        image.red_mask = c.red;
        image.green_mask = c.green;
        image.blue_mask = c.blue;
        // Declared before the view and kept in scope while frame is read, so any storage bgrxView
        // uses there outlives the checks.
        std::vector<std::uint8_t> scratch;
        const engine::FrameView frame = bgrxView(image, scratch);
        ASSERT_EQ(frame.width, 2);
        ASSERT_EQ(frame.height, 2);
        expectPixel(frame, 0, 0, c.expected[0], c.expected[1], c.expected[2]);
        expectPixel(frame, 1, 0, 0, 0, 0);
        expectPixel(frame, 0, 1, 0, 0, 0);
        expectPixel(frame, 1, 1, 0xff, 0xff, 0xff);
    }
}

TEST_F(X11ScreenGrabberTest, GrabsThePrimaryScreenWithWhatIsDrawnOnIt)
{
    // Both capture paths run the same checks. In each pass the grabber is created fresh, so the
    // shared-memory setting of one pass does not carry into the next.
    for (const bool shared : { true, false }) {
        SCOPED_TRACE(shared ? "shared memory" : "plain XGetImage");
        X11ScreenGrabber grabber(m_display);
        if (!shared) {
            grabber.disableSharedMemory();
        }
        const ScreenRect rect = grabber.primaryRect();
        ASSERT_GT(rect.width, 0);
        ASSERT_GT(rect.height, 0);

        // Distinct channel values catch a swapped red and blue.
        fillRoot(rect.x, rect.y, rect.width, rect.height, 0, 0, 0);
        // Frame coordinates are relative to the primary rectangle's origin. The 30 × 40 block
        // covers x 10..39 and y 20..59, so (39, 59) is its last pixel and (40, 60) is the first
        // one outside it.
        fillRoot(rect.x + 10, rect.y + 20, 30, 40, 0x12, 0x9a, 0xfe);
        const engine::FrameView frame = grabber.grab().frame;
        // The grabber must report the path it actually used. Shared memory is expected whenever it
        // was not disabled, so this needs a server that offers it.
        EXPECT_EQ(grabber.usesSharedMemory(), shared);
        ASSERT_FALSE(frame.empty());
        EXPECT_EQ(frame.width, rect.width);
        EXPECT_EQ(frame.height, rect.height);
        // The stride may be larger than the row because of padding, but never smaller than 4 bytes
        // per pixel.
        EXPECT_GE(frame.stride, static_cast<std::size_t>(frame.width) * 4);
        expectPixel(frame, 10, 20, 0x12, 0x9a, 0xfe);
        expectPixel(frame, 39, 59, 0x12, 0x9a, 0xfe);
        expectPixel(frame, 40, 60, 0, 0, 0);
        expectPixel(frame, rect.width - 1, rect.height - 1, 0, 0, 0);
    }
}

// Shared memory reuses one buffer: the second view has the same data pointer, so the first view
// now shows the second screen. A plain grab's view is valid only until the next grab.
TEST_F(X11ScreenGrabberTest, ReusesTheSharedBufferAndShowsEachNewScreen)
{
    X11ScreenGrabber grabber(m_display);
    if (!grabber.usesSharedMemory()) {
        GTEST_SKIP() << "the server has no shared memory";
    }
    fillRoot(0, 0, 8, 8, 0xff, 0, 0);
    const engine::FrameView first = grabber.grab().frame;
    expectPixel(first, 0, 0, 0xff, 0, 0);
    fillRoot(0, 0, 8, 8, 0, 0xff, 0);
    const engine::FrameView second = grabber.grab().frame;
    EXPECT_EQ(second.data, first.data);
    expectPixel(second, 0, 0, 0, 0xff, 0);
}

TEST_F(X11ScreenGrabberTest, AKeptFrameOutlivesEveryOtherGrab)
{
    for (const bool shared : { true, false }) {
        SCOPED_TRACE(shared ? "shared memory" : "plain XGetImage");
        X11ScreenGrabber grabber(m_display);
        if (!shared) {
            grabber.disableSharedMemory();
        }
        ASSERT_TRUE(grabber.keepsFrames());
        fillRoot(0, 0, 8, 8, 0xff, 0, 0);
        // Slot 0 is filled into its own buffer. The later grabKept(1) and plain grab must leave it
        // showing red.
        const engine::FrameView kept = grabber.grabKept(0).frame;
        // The other kept frame and a plain grab, of a screen changed since.
        fillRoot(0, 0, 8, 8, 0, 0xff, 0);
        const engine::FrameView other = grabber.grabKept(1).frame;
        fillRoot(0, 0, 8, 8, 0, 0, 0xff);
        const engine::FrameView plain = grabber.grab().frame;
        expectPixel(kept, 0, 0, 0xff, 0, 0);
        expectPixel(other, 0, 0, 0, 0xff, 0);
        expectPixel(plain, 0, 0, 0, 0, 0xff);
        // Grabbing into the same buffer again shows the new screen.
        expectPixel(grabber.grabKept(0).frame, 0, 0, 0, 0, 0xff);
    }
}

TEST_F(X11ScreenGrabberTest, ReadsThePointerPictureAndPosition)
{
    Display* d = m_other.get();
    const Window root = XDefaultRootWindow(d);
    // The other client gives the root a known cursor and moves the pointer to (123, 45), so the
    // source has a fixed picture and position to report.
    const Cursor arrow = XCreateFontCursor(d, XC_left_ptr);
    XDefineCursor(d, root, arrow);
    XWarpPointer(d, None, root, 0, 0, 0, 0, 123, 45);
    XSync(d, False);

    X11CursorSource source(m_display);
    engine::CursorImage cursor;
    ASSERT_TRUE(source.current(cursor));
    EXPECT_EQ(cursor.x, 123);
    EXPECT_EQ(cursor.y, 45);
    ASSERT_GT(cursor.width, 0);
    ASSERT_GT(cursor.height, 0);
    EXPECT_EQ(cursor.argb.size(), static_cast<std::size_t>(cursor.width * cursor.height));
    EXPECT_GE(cursor.xhot, 0);
    EXPECT_LT(cursor.xhot, cursor.width);
    EXPECT_GE(cursor.yhot, 0);
    EXPECT_LT(cursor.yhot, cursor.height);
    int opaque = 0;
    int notPremultiplied = 0;
    for (const std::uint32_t pixel : cursor.argb) {
        // Pixels are ARGB with alpha in the top byte. Premultiplied colour never exceeds alpha,
        // and this is checked here on red and blue.
        const std::uint32_t alpha = pixel >> 24;
        opaque += alpha == 0xff ? 1 : 0;
        notPremultiplied += ((pixel >> 16) & 0xff) > alpha || (pixel & 0xff) > alpha ? 1 : 0;
    }
    EXPECT_GT(opaque, 0);
    EXPECT_EQ(notPremultiplied, 0);

    XUndefineCursor(d, root);
    XFreeCursor(d, arrow);
    XSync(d, False);
}

} // namespace

// Splits the desktop into two RandR monitors side by side, marks the origin of the right one, and
// checks which area each selection grabs.
TEST_F(X11ScreenGrabberTest, TakesTheSelectedMonitorOrTheWholeDesktop)
{
    Display* d = m_display.get();
    int eventBase = 0;
    int errorBase = 0;
    if (!XRRQueryExtension(d, &eventBase, &errorBase)) {
        GTEST_SKIP() << "no RandR";
    }
    X11ScreenGrabber grabber(m_display);
    // The desktop size is taken from a grab of the whole desktop before any monitor is defined.
    grabber.select({ ScreenSelection::Kind::All, {} });
    const engine::FrameView whole = grabber.grab().frame;
    const int width = whole.width;
    const int height = whole.height;

    // Two monitors side by side, as `xrandr --setmonitor` makes them.
    const Window root = DefaultRootWindow(d);
    const Atom names[] = { XInternAtom(d, "DRAVIN-LEFT", False),
                           XInternAtom(d, "DRAVIN-RIGHT", False) };
    for (int i = 0; i < 2; ++i) {
        // Allocates one monitor with no outputs, and XRRFreeMonitors frees it once the server has
        // the definition.
        XRRMonitorInfo* monitor = XRRAllocateMonitor(d, 0);
        monitor->name = names[i];
        monitor->primary = i == 0 ? True : False;
        // With a desktop 1280 wide, for example, the left monitor starts at x 0 and the right one
        // at x 640, each 640 wide.
        monitor->x = i * width / 2;
        monitor->y = 0;
        monitor->width = width / 2;
        monitor->height = height;
        monitor->mwidth = 300;
        monitor->mheight = 300;
        XRRSetMonitor(d, root, monitor);
        XRRFreeMonitors(monitor);
    }
    XSync(d, False);
    fillRoot(0, 0, width, height, 0, 0, 0);
    // An 8 × 8 mark at the right monitor's origin. Only a grab that starts there sees it at (0,
    // 0).
    fillRoot(width / 2, 0, 8, 8, 0xfe, 0x12, 0x9a);

    // The left monitor is primary, so the Primary case starts at the desktop origin and sees black
    // there, as does All. Only the Named right monitor sees the mark.
    const struct
    {
        ScreenSelection selection;
        int width;
        bool markAtOrigin;
    } cases[] = {
        { { ScreenSelection::Kind::Primary, {} }, width / 2, false },
        { { ScreenSelection::Kind::Named, "DRAVIN-RIGHT" }, width / 2, true },
        { { ScreenSelection::Kind::All, {} }, width, false },
    };
    for (const auto& c : cases) {
        grabber.select(c.selection);
        const platform::GrabbedFrame grabbed = grabber.grab();
        EXPECT_EQ(grabbed.frame.width, c.width) << c.selection.monitor;
        // The reported rectangle must match the frame, so both widths are checked.
        EXPECT_EQ(grabbed.rect.width, c.width) << c.selection.monitor;
        if (c.markAtOrigin) {
            expectPixel(grabbed.frame, 0, 0, 0xfe, 0x12, 0x9a);
        } else {
            expectPixel(grabbed.frame, 0, 0, 0, 0, 0);
        }
    }
    // select accepts a name no monitor has. The grab that follows is what must throw.
    grabber.select({ ScreenSelection::Kind::Named, "NOT-THERE" });
    EXPECT_THROW(grabber.grab(), engine::Error);

    // The two test monitors are removed because other tests share the server.
    for (const Atom name : names) {
        XRRDeleteMonitor(d, root, name);
    }
    XSync(d, False);
}
