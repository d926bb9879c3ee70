// The scripted clinic as a program, for trying the client by hand: scripts/run starts it on the client's own
// address before the client. It runs until it is interrupted or terminated.

#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/clinic/ClinicState.h"

#include <charconv>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <string_view>

namespace {

constexpr const char* kUsage =
    "usage: vantiro_clinic_demo [--address A] [--port N] [--data FILE] [--wechat-scan-seconds N]\n"
    "  --wechat-scan-seconds 0: no one scans the WeChat QR codes (log in by SMS code)\n";

// The whole text has to be digits: std::from_chars skips no blanks and takes no plus sign, an
// overflow sets the error, and the end check turns down "50x". A negative number parses but fails
// the last test. `out` may already be written when the result is false, so callers use it only
// after true.
bool readNumber(std::string_view text, long& out)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size() && out >= 0;
}

bool parseArguments(int argc, char** argv, ClinicOptions& options)
{
    // Arguments are read in pairs of name and value, so a name at the end without a value fails,
    // and so does a lone word such as "--help"; main then prints the usage.
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        if (i + 1 >= argc) {
            return false;
        }
        const std::string_view value = argv[++i];
        long number = 0;
        if (name == "--address") {
            options.address = value;
        } else if (name == "--port" && readNumber(value, number) && number <= 65535) {
            options.port = static_cast<uint16_t>(number);
        } else if (name == "--data") {
            options.dataFile = value;
        } else if (name == "--wechat-scan-seconds" && readNumber(value, number) && number <= 3600) {
            // Zero becomes an empty option, which stands for no scan at all rather than a scan
            // without delay.
            options.weChatScanDelay =
                number == 0 ? std::nullopt : std::optional<std::chrono::milliseconds>(std::chrono::seconds(number));
        } else {
            return false;
        }
    }
    return true;
}

void printAccounts(const ClinicServer& server, const ClinicOptions& options)
{
    server.Inspect([&](const ClinicState& state) {
        std::cout << "示例诊所「" << TextMember(state.Data().Clinic(), "ClinicName") << "」已就绪：" << server.Address()
                  << ":" << server.Port() << "，诊所的今天是 " << TextMember(state.Data().Root(), "today") << "\n";
        for (const Json::Value& account : state.Data().Root()["accounts"]) {
            std::cout << "  账号 " << TextMember(account, "account")
                      << (TextMember(account, "openid").empty() ? "" : "（已绑定微信）") << "\n";
        }
    });
    std::cout << "短信登录：在登录页输入账号，点「短信登录」，验证码会印在这里。\n";
    std::cout << "绑定套餐：在患者的会员套餐页输入持卡手机号并获取验证码，验证码也会印在这里。\n";
    if (options.weChatScanDelay) {
        // The delay is held in milliseconds, so the default of 5000 prints as 5.
        std::cout << "微信登录：客户端取得登录二维码 " << options.weChatScanDelay->count() / 1000
                  << " 秒后，诊所代手机扫码（要改用短信登录，请在此之前点「短信登录」）。\n";
    } else {
        std::cout << "微信登录：本次无人扫码。\n";
    }
    std::cout << std::flush;
}

} // namespace

int main(int argc, char** argv)
{
    ClinicOptions options;
    // The defaults go in before the arguments are parsed, so that an argument replaces them.
    options.port = 20061;
    options.weChatScanDelay = std::chrono::seconds(5);
    if (!parseArguments(argc, argv, options)) {
        std::cerr << kUsage;
        return 2;
    }
    // Declared before the server, so it is destroyed after it: the console callback holds a
    // reference to this mutex.
    std::mutex consoleMutex;
    options.console = [&consoleMutex](const std::string& line) {
        const std::lock_guard lock(consoleMutex);
        std::cout << "[诊所] " << line << std::endl;
    };

    // Blocked before the server's thread starts, so that only sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // A new thread inherits the mask of the thread that creates it, so this has to come before
    // ClinicServer::Start.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::string error;
    const std::unique_ptr<ClinicServer> server = ClinicServer::Start(options, &error);
    if (!server) {
        std::cerr << "示例诊所无法启动：" << error << "\n";
        return 1;
    }
    printAccounts(*server, options);
    int received = 0;
    // A signal that arrived during the start is still pending and ends the wait at once.
    sigwait(&stopSignals, &received);
    std::cout << "示例诊所已停止。" << std::endl;
    return 0;
}
