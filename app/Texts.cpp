#include "Texts.h"

#include <cstdio>
#include <iterator>

namespace app {

namespace {

using engine::Cause;
using engine::Failure;

// The cause in parentheses or after a colon: the program's own words, or the system's.
std::string causeText(const engine::Error& error)
{
    switch (error.cause()) {
        case Cause::InDetail:
            return error.detail();
        case Cause::IsAFolder:
            return "是一个目录";
        case Cause::NotAFile:
            return "不是普通文件";
        case Cause::TooLarge:
            return "超过 16 MB";
        case Cause::IsALink:
            return "是一个链接";
        case Cause::NoUserConfigFolder:
            return "找不到用户配置目录";
        case Cause::ProgramFolderNotWritable:
            return "程序目录不可写，也找不到用户配置目录";
        case Cause::LineBreakInValue:
            return error.detail() + " 的值不能包含换行";
        case Cause::BandsDoNotJoin:
            return "分段数据无法拼接";
        case Cause::ImageTooLarge:
            return "图像太大";
        case Cause::ImageEmpty:
            return "图像为空";
        case Cause::SessionClosed:
            return "桌面关闭了屏幕共享会话";
        case Cause::UnsupportedPixelFormat:
            return "不支持的像素格式 " + error.detail();
        case Cause::NoCaptureInterface:
            return "此 Wayland 桌面既不提供 wlroots 截屏接口，"
                   "也不提供屏幕录制门户（xdg-desktop-portal ScreenCast）";
    }
    return error.detail();
}

std::string quoted(const std::string& text)
{
    return "“" + text + "”";
}

} // namespace

std::string errorText(const engine::Error& error)
{
    const std::string& subject = error.subject();
    switch (error.failure()) {
        case Failure::EncodeFailed:
            return subject + " 编码失败: " + causeText(error);
        case Failure::EncoderInitFailed:
            return "JPEG 编码器初始化失败: " + error.detail();
        case Failure::NotABoolean:
            return quoted(subject) + "不是有效的布尔值";
        case Failure::NotAnInteger:
            return quoted(subject) + "不是有效的整数值";
        case Failure::NotAColour:
            return quoted(subject) + "不是有效的颜色值";
        case Failure::FolderNotCreatable:
            return "创建目录失败:" + subject;
        case Failure::SaveFailed:
            return "保存文件失败:" + subject + " (" + causeText(error) + ")";
        case Failure::SettingsUnreadable:
            return "读取配置文件失败:" + subject + " (" + causeText(error) + ")";
        case Failure::NoProgramFolder:
            return "找不到程序所在的目录，无法使用 " + subject;
        case Failure::RegistryWriteFailed:
            return "写入注册表失败:" + subject;
        case Failure::ScreenUnreadable:
            if (error.cause() == Cause::InDetail && error.detail().empty())
                return "无法读取屏幕";
            return "无法读取屏幕：" + causeText(error);
        case Failure::MonitorNotFound:
            return "找不到显示器 “" + subject + "”";
        case Failure::CompositorCopyFailed:
            return "Wayland 合成器未能复制屏幕画面";
        case Failure::CompositorCopyTimedOut:
            return "等待 Wayland 合成器复制屏幕画面超时";
        case Failure::CompositorConnectionLost:
            return "与 Wayland 合成器的连接已断开，无法读取屏幕";
        case Failure::CompositorNoAnswer:
            return "Wayland 合成器没有应答，无法读取屏幕";
        case Failure::PipeWireThreadFailed:
            return "无法启动 PipeWire 线程";
        case Failure::PipeWireConnectFailed:
            return "无法连接 PipeWire 屏幕流：" + error.detail();
        case Failure::NoSessionBus:
            return "无法连接 D-Bus 会话总线，桌面门户（xdg-desktop-portal）不可用";
        case Failure::NoScreenCastInterface:
            return "找不到桌面门户的屏幕录制接口（org.freedesktop.portal.ScreenCast）：" +
                   error.detail();
        case Failure::NoScreenOffered:
            return "桌面门户没有给出可录制的屏幕";
        case Failure::PipeWireRemoteFailed:
            return "无法打开 PipeWire 屏幕流（OpenPipeWireRemote）：" + error.detail();
        case Failure::PipeWireRemoteInvalid:
            return "无法打开 PipeWire 屏幕流：文件描述符无效";
        case Failure::ScreenShareRefused:
            return "屏幕共享请求被拒绝或已取消，下次截屏时将重新请求";
        case Failure::ScreenShareEnded:
            return "桌面门户中止了屏幕共享请求（" + subject + "）";
        case Failure::ScreenShareTimedOut:
            return "桌面门户没有及时回应屏幕共享请求（" + subject + "）";
        case Failure::ScreenShareFailed:
            return "无法通过桌面门户开始屏幕录制（" + subject + "）：" + error.detail();
        case Failure::ScreenCastNotReady:
            return "屏幕录制尚未就绪：正在等待桌面的屏幕共享许可和第一帧画面，请稍后再截屏";
        case Failure::ScreenCastInterrupted:
            return "屏幕录制已中断（" + causeText(error) + "），下次截屏时将重新连接";
        case Failure::Worded:
            return subject;
    }
    return error.what();
}

std::string failureText(const std::exception& error)
{
    if (const auto* known = dynamic_cast<const engine::Error*>(&error))
        return errorText(*known);
    return error.what();
}

std::string blackFrameText(platform::BlackFrame cause)
{
    switch (cause) {
        case platform::BlackFrame::Locked:
            return "可能已锁屏";
        case platform::BlackFrame::LockedOrStopped:
            return "可能已锁屏或共享被停止";
        case platform::BlackFrame::LockedOrRefused:
            break;
    }
    return "可能已锁屏或截屏被拒";
}

std::string capturedText(const std::string& time)
{
    return " 截屏成功 (时间: " + time + ")";
}

std::string unchangedText(const std::string& time)
{
    return " 画面无变化，未保存 (时间: " + time + ")";
}

std::string blackCaptureText(platform::BlackFrame cause, const std::string& time)
{
    return "截屏内容全黑：" + blackFrameText(cause) + " (时间: " + time + ")";
}

std::string writerBusySkippedText(const std::string& time)
{
    return " 上一张截图仍在写入，已跳过截屏 (时间: " + time + ")";
}

std::string writerBusyAnswer()
{
    return "上一张截图仍在写入，未截屏";
}

std::string idleSkippedText(const std::string& time)
{
    return " 用户空闲，已跳过截屏 (时间: " + time + ")";
}

std::string lockedSkippedText(const std::string& time)
{
    return " 屏幕已锁定，已跳过截屏 (时间: " + time + ")";
}

std::string outsideHoursSkippedText(const std::string& time)
{
    return " 不在截屏时段，已跳过 (时间: " + time + ")";
}

std::string excludedWindowSkippedText(const std::string& time)
{
    return " 排除窗口在前台，已跳过 (时间: " + time + ")";
}

std::string idleUnavailableText()
{
    return "当前桌面不提供空闲时间，此项不可用";
}

std::string lockUnavailableText()
{
    return "当前桌面不提供锁屏状态，此项不可用";
}

std::string foregroundUnavailableText()
{
    return "当前桌面不提供前台窗口，此项不可用";
}

std::string windowFrameUnavailableText()
{
    return "当前桌面不提供窗口位置，排除窗口在前台时只能跳过截屏";
}

std::string lowSpaceText(std::uintmax_t freeMB, int limitMB)
{
    return " 磁盘剩余空间不足 (剩余 " + std::to_string(freeMB) + " MB，低于 " +
           std::to_string(limitMB) + " MB)，已跳过截屏";
}

std::string sizeText(std::uintmax_t bytes)
{
    const char* units[] = { "B", "KB", "MB", "GB", "TB" };
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    while (value >= 1024 && unit + 1 < std::size(units)) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", value, units[unit]);
    return text;
}

std::string diskTotalsText(std::uintmax_t count,
                           const std::string& size,
                           const std::string& freeSpace)
{
    std::string text = "今天: " + std::to_string(count) + " 张截图，共 " + size;
    if (!freeSpace.empty()) {
        text += "；磁盘剩余 " + freeSpace;
    }
    return text;
}

std::string failedAgainText(const std::string& message, int times)
{
    return message + "（又失败 " + std::to_string(times) + " 次）";
}

std::string removedSoFarText(const std::string& doing, std::size_t removed)
{
    return doing + " 已删除 " + std::to_string(removed) + " 个";
}

std::string invalidSettingsText(const std::string& keys)
{
    return "设置 " + keys + " 的值无效，已按默认值使用";
}

std::string settingsNotSavedText(const std::string& keys, const std::string& problem)
{
    return "设置 " + keys + " 未保存：" + problem;
}

std::string finishingClearingText()
{
    return "正在完成上次未完成的清空……";
}

std::string untrustedClockText(engine::RetentionClock verdict, const std::string& day)
{
    switch (verdict) {
        case engine::RetentionClock::PicturesAfterToday:
            return "根目录下有晚于今天的截图目录 " + day + "，系统时间可能不准，暂不删除过期截图";
        case engine::RetentionClock::NewestPicturesExpired:
            return "最新的截图目录 " + day + " 也已过期，系统时间可能不准，暂不删除过期截图";
        case engine::RetentionClock::RecentPicturesExpired:
            return "刚写入截图的目录 " + day + " 已过期，系统时间可能有跳变，暂不删除过期截图";
        case engine::RetentionClock::Sane:
            break;
    }
    return {};
}

std::string sweepFailuresText(std::size_t failures,
                              const std::string& firstPath,
                              const std::string& reason)
{
    return "删除过期截图时有 " + std::to_string(failures) + " 处失败: " + firstPath + " (" +
           reason + ")";
}

std::string sweptText(std::size_t removedFolders, std::size_t keptFolders)
{
    std::string text = "已删除 " + std::to_string(removedFolders) + " 个过期的日期目录";
    if (keptFolders > 0) {
        text += "，" + std::to_string(keptFolders) + " 个含有其他文件的目录已保留";
    }
    return text;
}

std::string clockText(const std::string& dateTime)
{
    return "时间: " + dateTime;
}

std::string dialogOpenAnswer()
{
    return "程序中有对话框打开，未截屏：请先关闭对话框";
}

std::string rootMissingText()
{
    return "根目录不存在！";
}

std::string todayMissingText()
{
    return "今天目录不存在！";
}

std::string autorunFailedText()
{
    return "无法设置开机自动运行：找不到或无法创建自动启动的位置";
}

std::string scheduleTipText(bool running, const std::string& countdown)
{
    if (!running) {
        return "定时截屏已停止";
    }
    return countdown == OutsideHoursCountdown ? std::string("定时截屏：不在截屏时段")
                                              : "定时截屏倒计时：" + countdown + " 秒";
}

std::string clearTodayQuestion()
{
    return "清空后不能恢复，是否继续清空？\n\n【是】清空\n【否】取消";
}

std::string stillClearingText()
{
    return "正在清空今天截图，请稍候……";
}

std::string clearingTodayText()
{
    return "正在清空今天截图……";
}

std::string todayIsALinkText()
{
    return "今天目录是链接，其中的截图未删除";
}

std::string folderMissingText()
{
    return "目录不存在！";
}

std::string clearedTodayText(bool othersKept)
{
    return othersKept ? "清空今天截图成功！其他文件已保留" : "清空今天截图成功！";
}

std::string deleteFailedText(const std::string& path, const std::string& reason)
{
    return "删除失败:" + path + " (" + reason + ")";
}

std::string andOthersText(std::size_t more)
{
    return "…以及其他 " + std::to_string(more) + " 个";
}

std::string deleteFailuresFileName()
{
    return "删除失败列表.txt";
}

std::string fullListText(const std::string& path)
{
    return "完整列表: " + path;
}

std::string unreadablePictureText()
{
    return "无法读取图片";
}

std::string noDaysText()
{
    return "根目录下还没有截图";
}

std::string emptyDayText()
{
    return "这一天没有截图";
}

std::string dayPicturesText(std::size_t count)
{
    return "共 " + std::to_string(count) + " 张截图";
}

std::string dayGoneText(const std::string& day)
{
    return "目录 " + day + " 已不存在";
}

std::string notATimeText(const std::string& typed)
{
    return "“" + typed + "”不是有效的时间（例如 14:05 或 1405）";
}

std::string selectionText(const std::string& from, const std::string& to, std::size_t count)
{
    return "已选 " + from + " 至 " + to + "，共 " + std::to_string(count) + " 张截图";
}

std::string deleteRangeQuestion(const std::string& day,
                                const std::string& from,
                                const std::string& to,
                                std::size_t count)
{
    return "确定要删除 " + day + " " + from + " 至 " + to + " 的 " + std::to_string(count) +
           " 张截图吗？";
}

std::string deletingRangeText()
{
    return "正在删除所选截图";
}

std::string deletedRangeText(std::size_t removed, std::size_t failed, bool othersKept)
{
    std::string text = "已删除 " + std::to_string(removed) + " 张截图";
    if (failed > 0) {
        text += "，" + std::to_string(failed) + " 张无法删除";
    }
    if (othersKept) {
        text += "（不是本程序写的文件已保留）";
    }
    return text;
}

std::string searchOffText()
{
    return "还没有文字索引：请在“更多选项”中开启“为截图建立文字索引”";
}

std::string searchingText()
{
    return "正在搜索…";
}

std::string nothingFoundText(const std::string& words)
{
    return "没有找到“" + words + "”";
}

std::string foundText(std::size_t count, bool limited)
{
    return (limited ? "最新的 " : "找到 ") + std::to_string(count) + " 个时刻";
}

} // namespace app
