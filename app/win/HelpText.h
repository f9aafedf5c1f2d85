#pragma once

#include <string_view>

namespace app {

// The "更多选项" page's help text: autorun is a Run value of the registry, which security
// software may ask about.
constexpr std::string_view HelpText = "部分设置需要将结果保存在注册表里面，如遇杀毒软件拦截，\n"
                                      "\n"
                                      "请勾选 “记住我的选择”，然后点击“允许”。\n"
                                      "\n"
                                      "拦截时的提示如下图所示（点击图片可看大图）：";

} // namespace app
