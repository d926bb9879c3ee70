/*
 * Turns an UpdateError into an UpdateFailure by looking up a fixed text in a switch. Two errors
 * can share a text, as MissingVersion and MissingLink do, so code that must tell them apart has to
 * test the error field, not the message.
 */
#include "shell/UpdateFailure.h"

namespace {

const char* messageOf(UpdateError error)
{
    switch (error) {
    case UpdateError::AlreadyRunning:
        return "新版本正在下载中，请稍候。";
    case UpdateError::MissingVersion:
    case UpdateError::MissingLink:
        return "服务器的更新信息不完整，暂时无法下载新版本，请稍后重新连接。";
    case UpdateError::BadLink:
        return "新版本的下载地址无效，请联系软件供应商。";
    case UpdateError::FileFailed:
        return "无法保存新版本文件，请检查程序文件夹的写入权限和磁盘空间。";
    case UpdateError::Network:
        return "下载新版本失败，请检查网络后重新连接，下载将从中断处继续。";
    case UpdateError::TimedOut:
        return "下载新版本超时，请检查网络后重新连接，下载将从中断处继续。";
    case UpdateError::HttpStatus:
        return "下载服务器没有提供新版本文件，请稍后重新连接或联系软件供应商。";
    case UpdateError::Incomplete:
        return "新版本文件未下载完整，请重新连接，下载将从中断处继续。";
    case UpdateError::TooLarge:
        // This figure repeats UpdateDownload::kMaxProgramSize, 104857600 / 1024 / 1024 = 100, so
        // the two must change together.
        return "新版本文件超过 100 MB，已停止下载，请联系软件供应商。";
    case UpdateError::NotAProgram:
        return "下载的文件不是本机可以运行的程序，已删除，请联系软件供应商。";
    case UpdateError::InstallFailed:
        return "安装新版本失败，原程序保持不变，请检查程序文件夹的写入权限。";
    case UpdateError::LaunchFailed:
        return "新版本已安装，但未能自动启动，请手动启动程序。";
    }
    // Reached only for a value that matches no case above.
    return "更新失败，请稍后重试。";
}

} // namespace

UpdateFailure UpdateFailure::Of(UpdateError error)
{
    return UpdateFailure{error, Text(messageOf(error))};
}
