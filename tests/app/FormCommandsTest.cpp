#include "fakes/Fakes.h"
#include "fakes/TempDir.h"

#include "app/FormCommands.h"
#include "app/MainLogic.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using app::ControlId;
using app::ControlKind;

namespace {

bool isButton(ControlKind kind)
{
    return kind == ControlKind::Button || kind == ControlKind::ImageButton;
}

} // namespace

TEST(FormCommands, EveryButtonAndNothingElseRunsAHandlerOfItsOwn)
{
    std::vector<app::LogicHandler> seen;
    for (const app::ControlDef& def : app::mainFormControls()) {
        const app::LogicHandler handler = app::buttonHandler(def.id);
        EXPECT_EQ(handler != nullptr, isButton(def.kind)) << def.name;
        if (handler) {
            for (const app::LogicHandler other : seen)
                EXPECT_NE(handler, other) << def.name;
            seen.push_back(handler);
        }
    }
}

// Each click reaches the handler it is named after: the effect is that handler's alone.
TEST(FormCommands, AClickRunsTheButtonsHandler)
{
    struct Case
    {
        ControlId button;
        std::function<void(fakes::Rig&)> prepare;
        std::function<bool(const fakes::Rig&, int imageBefore)> happened;
    };
    const auto none = [](fakes::Rig&) {};
    const Case cases[] = {
        { ControlId::btnCap, none, [](const auto& rig, int) { return rig.grabber.grabs == 1; } },
        { ControlId::btnExit, none, [](const auto& rig, int) { return rig.view.closed; } },
        { ControlId::btnControl,
          none,
          [](const auto& rig, int before) { return rig.view.controlImage != before; } },
        { ControlId::btnMarkFont,
          [](fakes::Rig& rig) {
              rig.view.fontAnswer = engine::MarkFont{};
              rig.view.fontAnswer->face = "黑体";
          },
          [](const auto& rig, int) {
              return rig.configText().find("MarkName=黑体") != std::string::npos;
          } },
        { ControlId::btnMarkColor,
          [](fakes::Rig& rig) { rig.view.colorAnswer = 0x00FF00; },
          [](const auto& rig, int) {
              return rig.configText().find("MarkColor=") != std::string::npos &&
                     rig.configText().find("MarkName=") == std::string::npos;
          } },
        { ControlId::btnBrowserFolder,
          [](fakes::Rig& rig) { rig.view.folderAnswer = "/srv/shots"; },
          [](const auto& rig, int) {
              return rig.view.texts.at(ControlId::edtRootSavePath) == "/srv/shots/";
          } },
        { ControlId::btnOpenRootFolder,
          none,
          [](const auto& rig, int) { return rig.view.message == "根目录不存在！"; } },
        { ControlId::btnOpenTodayFolder,
          none,
          [](const auto& rig, int) { return rig.view.message == "今天目录不存在！"; } },
        { ControlId::btnCleanTodayPic,
          [](fakes::Rig& rig) { rig.view.confirmAnswer = false; },
          [](const auto& rig, int) { return rig.view.questions.size() == 1; } },
        { ControlId::btnBrowse,
          none,
          [](const auto& rig, int) { return rig.view.browsersShown == 1; } },
    };
    for (const Case& c : cases) {
        const fakes::TempDir dir;
        fakes::Rig rig(dir.path());
        app::MainLogic logic(rig.view, rig.services());
        app::forward(logic, &app::MainLogic::FormCreate);
        rig.settle(logic);
        c.prepare(rig);
        const int imageBefore = rig.view.controlImage;
        rig.view.message.clear();

        app::forward(logic, app::buttonHandler(c.button));
        rig.settle(logic);
        EXPECT_TRUE(c.happened(rig, imageBefore)) << app::controlDef(c.button).name;
        EXPECT_TRUE(rig.view.errors.empty()) << app::controlDef(c.button).name;
    }
}

TEST(FormCommands, AFailingHandlerReachesTheErrorReport)
{
    const fakes::TempDir dir;
    fakes::Rig rig(dir.path());
    app::MainLogic logic(rig.view, rig.services());
    rig.view.texts[ControlId::edtMarkHorPix] = "x";
    app::forwardChange(logic, ControlId::edtMarkHorPix);
    EXPECT_EQ(rig.view.errors, std::vector<std::string>{ "“x”不是有效的整数值" });
}

TEST(FormCommands, CountdownSitsLeftOfTheMiddleAndHalvesTowardZero)
{
    const struct
    {
        int outer;
        int label;
        int left;
    } cases[] = {
        { 494, 58, 198 },
        { 500, 58, 201 },
        { 500, 59, 200 },
        // Wider than the window: -3 / 2 is -1, not -2.
        { 10, 13, -21 },
        { 0, 0, -20 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::countdownLeft(c.outer, c.label), c.left) << c.outer << " " << c.label;
}

TEST(FormCommands, PreviewScrollsOverTheTextAndAMarginButNeverLessThanItShows)
{
    EXPECT_EQ(app::previewScrollWidth(100, 470), 470);
    EXPECT_EQ(app::previewScrollWidth(462, 470), 470);
    EXPECT_EQ(app::previewScrollWidth(463, 470), 471);
    EXPECT_EQ(app::previewScrollWidth(1000, 470), 1008);
}

TEST(FormCommands, ColoursSplitIntoChannelsAndBack)
{
    const struct
    {
        engine::Color color;
        app::RgbColor rgb;
    } cases[] = {
        { 0x000000FF, { 255, 0, 0 } },  { 0x0000FF00, { 0, 255, 0 } },
        { 0x00FF0000, { 0, 0, 255 } },  { 9013657, { 153, 137, 137 } }, // the edits' grey
        { 8816263, { 135, 134, 134 } },                                 // the lists' grey
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::toRgb(c.color), c.rgb) << c.color;
        EXPECT_EQ(app::fromRgb(c.rgb), c.color) << c.color;
    }
    // Only the low three bytes are drawn.
    EXPECT_EQ(app::toRgb(0xFF123456), app::toRgb(0x00123456));
}
