// camtool: a DirectShow client for checking a video input device by hand.
#include "camtool/Commands.h"
#include "camtool/ComSupport.h"

#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Arguments as UTF-8, so friendly names outside the ANSI code page still match.
std::vector<std::string> Arguments() {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::string> args;
    // An empty list makes ParseOptions choose Help, so usage is shown.
    if (!argv)
        return args;
    // Starts at 1 because ParseOptions expects the list without the program name.
    for (int i = 1; i < argc; ++i)
        args.push_back(camtool::Utf8(argv[i]));
    LocalFree(argv);
    return args;
}

void Dispatch(const camtool::Options& o) {
    using camtool::Command;
    camtool::ComApartment com;
    switch (o.command) {
    case Command::List: camtool::ListDevices(); break;
    case Command::Formats: camtool::ShowFormats(o); break;
    case Command::Grab: camtool::GrabFrames(o); break;
    case Command::Record: camtool::RecordVideo(o); break;
    case Command::VirtualCam: camtool::VirtualCamera(o); break;
    case Command::Help: break;
    }
}

} // namespace

int main() {
    SetConsoleOutputCP(CP_UTF8);
    const camtool::ParseResult parsed = camtool::ParseOptions(Arguments());
    // Exit codes: 2 for a bad command line, 1 for a command that threw, 0 otherwise.
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "camtool: %s\n%s", parsed.error.c_str(), camtool::UsageText());
        return 2;
    }
    // Help is answered before Dispatch, so it does not depend on COM starting.
    if (parsed.options.command == camtool::Command::Help) {
        std::printf("%s", camtool::UsageText());
        return 0;
    }
    try {
        Dispatch(parsed.options);
    } catch (const std::exception& e) {
        // Flushing first keeps lines already printed ahead of the error when both streams go to
        // the same place.
        std::fflush(stdout);
        std::fprintf(stderr, "camtool: %s\n", e.what());
        return 1;
    }
    return 0;
}
