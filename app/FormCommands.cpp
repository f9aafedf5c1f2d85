#include "FormCommands.h"

#include "MainLogic.h"
#include "Texts.h"

#include <algorithm>
#include <map>

namespace app {

LogicHandler buttonHandler(ControlId id)
{
    static const std::map<ControlId, LogicHandler> handlers{
        { ControlId::btnCap, &MainLogic::btnCapClick },
        { ControlId::btnExit, &MainLogic::btnExitClick },
        { ControlId::btnControl, &MainLogic::btnControlClick },
        { ControlId::btnMarkFont, &MainLogic::btnMarkFontClick },
        { ControlId::btnMarkColor, &MainLogic::btnMarkColorClick },
        { ControlId::btnBrowserFolder, &MainLogic::btnBrowserFolderClick },
        { ControlId::btnOpenRootFolder, &MainLogic::btnOpenRootFolderClick },
        { ControlId::btnOpenTodayFolder, &MainLogic::btnOpenTodayFolderClick },
        { ControlId::btnCleanTodayPic, &MainLogic::btnCleanTodayPicClick },
        { ControlId::btnBrowse, &MainLogic::btnBrowseClick },
        { ControlId::btnIndexExisting, &MainLogic::btnIndexExistingClick },
    };
    const auto it = handlers.find(id);
    return it == handlers.end() ? nullptr : it->second;
}

void forward(MainLogic& logic, LogicHandler handler)
{
    logic.run([&logic, handler] { (logic.*handler)(); });
}

void forwardChange(MainLogic& logic, ControlId id)
{
    logic.run([&logic, id] { logic.controlChanged(id); });
}

void forwardStep(MainLogic& logic, ControlId upDown, int step)
{
    logic.run([&logic, upDown, step] { logic.upDownClick(upDown, step); });
}

int countdownLeft(int outerWidth, int labelWidth)
{
    return (outerWidth - labelWidth) / 2 - 20;
}

int previewScrollWidth(int textExtent, int visibleWidth)
{
    return std::max(textExtent + 8, visibleWidth);
}

RgbColor toRgb(engine::Color color)
{
    return { static_cast<int>(color & 0xFF),
             static_cast<int>((color >> 8) & 0xFF),
             static_cast<int>((color >> 16) & 0xFF) };
}

engine::Color fromRgb(RgbColor rgb)
{
    return static_cast<engine::Color>(rgb.red & 0xFF) |
           (static_cast<engine::Color>(rgb.green & 0xFF) << 8) |
           (static_cast<engine::Color>(rgb.blue & 0xFF) << 16);
}

namespace {

const TrayCommand TrayCommands[] = {
    { "显示/隐藏主界面", std::nullopt },
    { "手动截屏", ControlId::btnCap },
    { "开始/停止定时截屏", ControlId::btnControl },
    { "打开今天目录", ControlId::btnOpenTodayFolder },
    { "浏览截图", ControlId::btnBrowse },
    { "关闭程序", ControlId::btnExit, true },
};

} // namespace

std::span<const TrayCommand> trayCommands()
{
    return TrayCommands;
}

LogicHandler trayHandler(const TrayCommand& command)
{
    return command.button ? buttonHandler(*command.button) : &MainLogic::ToggleVisible;
}

std::string trayToolTip(bool running, const std::string& countdown, const std::string& warning)
{
    std::string tip(MainCaption);
    tip += "\n" + scheduleTipText(running, countdown);
    if (!warning.empty()) {
        tip += "\n" + engine::trim(warning);
    }
    return tip;
}

} // namespace app
