// The inventory's 96-DPI geometry turned into device pixels at other DPIs.
#include "app/MainFormLayout.h"

#include <gtest/gtest.h>

using app::ControlDef;
using app::scaleRect;
using app::scaleToDpi;

namespace {

constexpr int Dpis[] = { 96, 144, 192 };

int right(const ControlDef& def, int dpi)
{
    const app::ScaledRect r = scaleRect(def.left, def.top, def.width, def.height, dpi);
    return r.left + r.width;
}

} // namespace

TEST(LayoutDpi, ValuesRoundToTheNearestPixel)
{
    struct Case
    {
        int value;
        int dpi;
        int expected;
    };
    const Case cases[] = {
        { 13, 96, 13 },    { 13, 144, 20 },       { 13, 192, 26 },   // the base font: 19.5 up
        { 107, 144, 161 }, { 107, 192, 214 },                        // the countdown digits
        { 494, 144, 741 }, { 472, 144, 708 },     { 494, 192, 988 }, // the client area
        { 7, 120, 9 },     { 1, 120, 1 },         { 0, 144, 0 },
        { -3, 144, -5 },   { -1000, 144, -1500 }, // offsets left of or above the holder
    };
    for (const Case& c : cases)
        EXPECT_EQ(scaleToDpi(c.value, c.dpi), c.expected) << c.value << " at " << c.dpi;
}

TEST(LayoutDpi, MeasuredSizesGoBackToInventoryUnits)
{
    for (const int dpi : { 96, 120, 144, 168, 192 })
        for (int value = -50; value <= 600; ++value)
            ASSERT_EQ(app::unscaleFromDpi(scaleToDpi(value, dpi), dpi), value) << dpi;
}

// Rounding each size on its own would open one-pixel gaps or overlaps between an edit and its
// arrows, or between a control and the status bar below it.
TEST(LayoutDpi, ControlsThatTouchKeepTouching)
{
    const auto controls = app::mainFormControls();
    int pairs = 0;
    for (const ControlDef& a : controls) {
        for (const ControlDef& b : controls) {
            if (a.holder != b.holder || a.width == 0 || b.width == 0 ||
                a.left + a.width != b.left || a.top >= b.top + b.height ||
                b.top >= a.top + a.height)
                continue;
            ++pairs;
            for (const int dpi : Dpis)
                EXPECT_EQ(right(a, dpi), scaleRect(b.left, b.top, b.width, b.height, dpi).left)
                    << a.name << " | " << b.name << " at " << dpi;
        }
    }
    EXPECT_GE(pairs, 7); // every edit with arrows beside it
}

TEST(LayoutDpi, StatusBarFillsTheBottomOfTheClientArea)
{
    const ControlDef& bar = app::controlDef(app::ControlId::sStatusBar1);
    for (const int dpi : Dpis) {
        const app::ScaledRect r = scaleRect(bar.left, bar.top, bar.width, bar.height, dpi);
        EXPECT_EQ(r.left, 0) << dpi;
        EXPECT_EQ(r.left + r.width, scaleToDpi(app::MainClientWidth, dpi)) << dpi;
        EXPECT_EQ(r.top + r.height, scaleToDpi(app::MainClientHeight, dpi)) << dpi;
    }
    EXPECT_EQ(scaleRect(0, 453, 494, 19, 144), (app::ScaledRect{ 0, 680, 741, 28 }));
}
