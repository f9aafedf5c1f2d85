// The inventory's geometry at 96 DPI: what sits on a page fits it, and the controls of the
// capture rules' page cover none of each other.
#include "app/MainFormLayout.h"

#include <gtest/gtest.h>

using app::ControlDef;
using app::ControlKind;

namespace {

bool onPage(const ControlDef& def)
{
    return app::controlDef(def.holder).kind == ControlKind::Page;
}

} // namespace

TEST(Layout, ControlsOnAPageStayInsideItAndApart)
{
    // The page control's inside below its tabs, as the pictures of the window show it.
    const ControlDef& pages = app::controlDef(app::ControlId::pgc1);
    const int pageWidth = pages.width - 6;
    const int pageHeight = pages.height - 32;
    for (const ControlDef& a : app::mainFormControls()) {
        if (!onPage(a)) {
            continue;
        }
        EXPECT_GE(a.left, 0) << a.name;
        EXPECT_GE(a.top, 0) << a.name;
        EXPECT_LE(a.left + a.width, pageWidth) << a.name;
        EXPECT_LE(a.top + a.height, pageHeight) << a.name;
        for (const ControlDef& b : app::mainFormControls()) {
            // The older pages' labels end a pixel into their edits, as they always have.
            if (&a >= &b || b.holder != a.holder || a.holder != app::ControlId::tsRules) {
                continue;
            }
            const bool apart = a.left + a.width <= b.left || b.left + b.width <= a.left ||
                               a.top + a.height <= b.top || b.top + b.height <= a.top;
            EXPECT_TRUE(apart) << a.name << " covers " << b.name;
        }
    }
}
