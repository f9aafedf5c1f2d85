#include "app/Texts.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using engine::Cause;
using engine::Error;
using engine::ErrorKind;
using engine::Failure;

// The lower layers report a failure as parts; these are the words the user reads for them,
// byte for byte (the colons, brackets and spaces differ from one message to the next).
TEST(Texts, EachFailureIsWordedAsTheUserReadsIt)
{
    const struct
    {
        Error error;
        const char* text;
    } cases[] = {
        { { ErrorKind::Other, Failure::EncodeFailed, "JPEG", Cause::BandsDoNotJoin },
          "JPEG 编码失败: 分段数据无法拼接" },
        { { ErrorKind::Other, Failure::EncodeFailed, "BMP", Cause::ImageTooLarge },
          "BMP 编码失败: 图像太大" },
        { { ErrorKind::Other, Failure::EncodeFailed, "PNG", Cause::ImageEmpty },
          "PNG 编码失败: 图像为空" },
        { { ErrorKind::Other, Failure::EncodeFailed, "PNG", Cause::InDetail, "IDAT: CRC error" },
          "PNG 编码失败: IDAT: CRC error" },
        { { ErrorKind::Other, Failure::EncoderInitFailed, {}, Cause::InDetail, "no memory" },
          "JPEG 编码器初始化失败: no memory" },
        { { ErrorKind::Other, Failure::NotABoolean, "abc" }, "“abc”不是有效的布尔值" },
        { { ErrorKind::Other, Failure::NotAnInteger, "" }, "“”不是有效的整数值" },
        { { ErrorKind::Other, Failure::NotAColour, "clPink" }, "“clPink”不是有效的颜色值" },
        { { ErrorKind::FolderNotCreatable, Failure::FolderNotCreatable, "/srv/shots/2015-12-21/" },
          "创建目录失败:/srv/shots/2015-12-21/" },
        { { ErrorKind::DiskFull,
            Failure::SaveFailed,
            "/opt/dravin/Config.ini",
            Cause::InDetail,
            "write: No space left on device" },
          "保存文件失败:/opt/dravin/Config.ini (write: No space left on device)" },
        { { ErrorKind::FileNotWritable, Failure::SaveFailed, "/srv/shots/a.jpg", Cause::IsAFolder },
          "保存文件失败:/srv/shots/a.jpg (是一个目录)" },
        { { ErrorKind::FileNotWritable, Failure::SaveFailed, "/t/token", Cause::NotAFile },
          "保存文件失败:/t/token (不是普通文件)" },
        { { ErrorKind::FileNotWritable, Failure::SaveFailed, "/t/token", Cause::IsALink },
          "保存文件失败:/t/token (是一个链接)" },
        { { ErrorKind::FileNotWritable,
            Failure::SaveFailed,
            "Config.ini",
            Cause::NoUserConfigFolder },
          "保存文件失败:Config.ini (找不到用户配置目录)" },
        { { ErrorKind::FileNotWritable,
            Failure::SaveFailed,
            "/opt/dravin/Config.ini",
            Cause::ProgramFolderNotWritable },
          "保存文件失败:/opt/dravin/Config.ini (程序目录不可写，也找不到用户配置目录)" },
        { { ErrorKind::FileNotWritable,
            Failure::SaveFailed,
            "/opt/dravin/Config.ini",
            Cause::LineBreakInValue,
            "MarkText" },
          "保存文件失败:/opt/dravin/Config.ini (MarkText 的值不能包含换行)" },
        { { ErrorKind::SettingsUnreadable,
            Failure::SettingsUnreadable,
            "/opt/dravin/Config.ini",
            Cause::InDetail,
            "Permission denied" },
          "读取配置文件失败:/opt/dravin/Config.ini (Permission denied)" },
        { { ErrorKind::SettingsUnreadable,
            Failure::SettingsUnreadable,
            "/opt/dravin/Config.ini",
            Cause::TooLarge },
          "读取配置文件失败:/opt/dravin/Config.ini (超过 16 MB)" },
        { { ErrorKind::Other, Failure::NoProgramFolder, "Config.ini" },
          "找不到程序所在的目录，无法使用 Config.ini" },
        { { ErrorKind::FileNotWritable,
            Failure::RegistryWriteFailed,
            "Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Dravin" },
          "写入注册表失败:Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Dravin" },
        { { ErrorKind::ScreenNotReady, Failure::ScreenUnreadable }, "无法读取屏幕" },
        { { ErrorKind::ScreenNotReady,
            Failure::ScreenUnreadable,
            {},
            Cause::UnsupportedPixelFormat,
            "0x34325258" },
          "无法读取屏幕：不支持的像素格式 0x34325258" },
        { { ErrorKind::Other, Failure::ScreenUnreadable, {}, Cause::NoCaptureInterface },
          "无法读取屏幕：此 Wayland 桌面既不提供 wlroots 截屏接口，"
          "也不提供屏幕录制门户（xdg-desktop-portal ScreenCast）" },
        { { ErrorKind::ScreenNotReady, Failure::MonitorNotFound, "HDMI-A-9" },
          "找不到显示器 “HDMI-A-9”" },
        { { ErrorKind::Refused, Failure::CompositorCopyFailed }, "Wayland 合成器未能复制屏幕画面" },
        { { ErrorKind::ScreenNotReady, Failure::CompositorCopyTimedOut },
          "等待 Wayland 合成器复制屏幕画面超时" },
        { { ErrorKind::ScreenNotReady, Failure::CompositorConnectionLost },
          "与 Wayland 合成器的连接已断开，无法读取屏幕" },
        { { ErrorKind::ScreenNotReady, Failure::CompositorNoAnswer },
          "Wayland 合成器没有应答，无法读取屏幕" },
        { { ErrorKind::ScreenNotReady, Failure::PipeWireThreadFailed }, "无法启动 PipeWire 线程" },
        { { ErrorKind::ScreenNotReady,
            Failure::PipeWireConnectFailed,
            {},
            Cause::InDetail,
            "Connection refused" },
          "无法连接 PipeWire 屏幕流：Connection refused" },
        { { ErrorKind::ScreenNotReady, Failure::NoSessionBus },
          "无法连接 D-Bus 会话总线，桌面门户（xdg-desktop-portal）不可用" },
        { { ErrorKind::ScreenNotReady,
            Failure::NoScreenCastInterface,
            {},
            Cause::InDetail,
            "No such interface" },
          "找不到桌面门户的屏幕录制接口（org.freedesktop.portal.ScreenCast）：No such interface" },
        { { ErrorKind::ScreenNotReady, Failure::NoScreenOffered }, "桌面门户没有给出可录制的屏幕" },
        { { ErrorKind::ScreenNotReady,
            Failure::PipeWireRemoteFailed,
            {},
            Cause::InDetail,
            "Access denied" },
          "无法打开 PipeWire 屏幕流（OpenPipeWireRemote）：Access denied" },
        { { ErrorKind::ScreenNotReady, Failure::PipeWireRemoteInvalid },
          "无法打开 PipeWire 屏幕流：文件描述符无效" },
        { { ErrorKind::Refused, Failure::ScreenShareRefused },
          "屏幕共享请求被拒绝或已取消，下次截屏时将重新请求" },
        { { ErrorKind::ScreenNotReady, Failure::ScreenShareEnded, "Start" },
          "桌面门户中止了屏幕共享请求（Start）" },
        { { ErrorKind::ScreenNotReady, Failure::ScreenShareTimedOut, "SelectSources" },
          "桌面门户没有及时回应屏幕共享请求（SelectSources）" },
        { { ErrorKind::ScreenNotReady,
            Failure::ScreenShareFailed,
            "Start",
            Cause::InDetail,
            "boom" },
          "无法通过桌面门户开始屏幕录制（Start）：boom" },
        { { ErrorKind::ScreenNotReady, Failure::ScreenCastNotReady },
          "屏幕录制尚未就绪：正在等待桌面的屏幕共享许可和第一帧画面，请稍后再截屏" },
        { { ErrorKind::ScreenNotReady, Failure::ScreenCastInterrupted, {}, Cause::SessionClosed },
          "屏幕录制已中断（桌面关闭了屏幕共享会话），下次截屏时将重新连接" },
        { { ErrorKind::ScreenNotReady,
            Failure::ScreenCastInterrupted,
            {},
            Cause::InDetail,
            "stream error" },
          "屏幕录制已中断（stream error），下次截屏时将重新连接" },
        { Error("两个热键不能相同！"), "两个热键不能相同！" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::errorText(c.error), c.text) << c.error.what();
        EXPECT_EQ(app::failureText(c.error), c.text) << c.error.what();
    }
}

TEST(Texts, AnyOtherExceptionSaysWhatItSays)
{
    EXPECT_EQ(app::failureText(std::runtime_error("rename: Invalid argument")),
              "rename: Invalid argument");
}

TEST(Texts, BlackFrameCauses)
{
    EXPECT_EQ(app::blackFrameText(platform::BlackFrame::LockedOrRefused), "可能已锁屏或截屏被拒");
    EXPECT_EQ(app::blackFrameText(platform::BlackFrame::Locked), "可能已锁屏");
    EXPECT_EQ(app::blackFrameText(platform::BlackFrame::LockedOrStopped), "可能已锁屏或共享被停止");
}

} // namespace
