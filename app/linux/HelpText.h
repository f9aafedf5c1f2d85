#pragma once

#include <string_view>

#ifndef DRAVIN_APP_ID
#error "DRAVIN_APP_ID must name the desktop application id"
#endif

namespace app {

// The "更多选项" page's help text: autorun is an entry in the desktop's autostart folder
// (platform/xdg/XdgAutostart.h); no registry, and nothing for security software to ask.
constexpr std::string_view HelpText = "勾选“开机自动运行”后，程序在 ~/.config/autostart 里写入\n"
                                      "启动项 " DRAVIN_APP_ID ".desktop，\n"
                                      "登录桌面时由桌面启动本程序；取消勾选即删除该启动项。\n"
                                      "\n"
                                      "启动项的内容如下图所示（点击图片可看大图）：";

} // namespace app
