// A host: writes three installations under the folder it is given, asks the
// library about each, then about one whose module library fails, catches
// that failure and asks again. Prints one line for each.
//   host FOLDER [sta|mta|none|implicit]
#include "Installation.h"
#include "KxMorvVer.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#if defined(_WIN32)
#include <future>
#include <thread>

#include <objbase.h>
#endif

namespace {

#if defined(_WIN32)
const char kSeparator = '\\';
#else
const char kSeparator = '/';
#endif

// An installation under FOLDER/NAME with the settings and portal version
// file given (none when empty); its path, ending in a separator.
std::string Write(const std::string& folder, const char* name, const char* settings, const char* portalVersions)
{
    const std::filesystem::path main = std::filesystem::path(folder) / name / "AppComs" / "Main";
    std::filesystem::create_directories(main);
    std::ofstream(main / "KXStatic.cfg") << "[StaticInfo]\n" << settings;
    if (*portalVersions) std::ofstream(main / "PortalVer.cfg") << "<Modules>" << portalVersions << "</Modules>\n";
    return folder + kSeparator + name + kSeparator;
}

void Ask(const std::string& installation, bool listingFails)
{
    const std::vector<SubApp> subApps = {{"QUOTE", "C:\\Kx\\AppComs\\Quote\\KxQuote.dll"},
                                         {"NEWS", "C:\\Kx\\AppComs\\News\\KxNews.dll"}};
    SetInstallation(installation, subApps, listingFails);
    std::printf("%d\n", static_cast<int>(getPortalInVersion(installation.c_str(), 0)));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: host FOLDER [sta|mta|none|implicit]\n");
        return 2;
    }
    const std::string folder = argv[1];
#if defined(_WIN32)
    // The same answers in every state of COM a host may be in. sta, mta: COM
    // on the calling thread; none: no COM in the process; implicit: none on
    // the calling thread, while another thread holds the multithreaded
    // apartment, which the calling thread then belongs to.
    const std::string model = argc > 2 ? argv[2] : "sta";
    std::promise<void> started, done;
    std::thread holder;
    if (model == "sta" || model == "mta") {
        if (FAILED(CoInitializeEx(nullptr, model == "mta" ? COINIT_MULTITHREADED : COINIT_APARTMENTTHREADED))) {
            std::fprintf(stderr, "host: COM would not start\n");
            return 1;
        }
    } else if (model == "implicit") {
        holder = std::thread([&started, future = done.get_future()]() mutable {
            const HRESULT result = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            started.set_value();
            future.wait();
            if (SUCCEEDED(result)) CoUninitialize();
        });
        started.get_future().wait();
    }
#endif
    Ask(Write(folder, "admin", "UserType=1\nInnerVerType=2\n", "<Row name=\"KxQuote.dll\" ver=\"2\"/>"), false);
    Ask(Write(folder, "mixed", "UserType=0\n",
              "<Row name=\"kxquote.DLL\" ver=\"2\"/><Row name=\"KxNews.dll\" ver=\"1\"/>"),
        false);
    const std::string second = Write(folder, "second", "",
                                     "<Row name=\"KxQuote.dll\" ver=\"2\"/><Row name=\"KxTrade.dll\" ver=\"1\"/>");
    Ask(second, false);
    try {
        Ask(second, true);
        std::printf("not raised\n");
    } catch (const std::runtime_error& e) {
        std::printf("caught: %s\n", e.what());
    }
    Ask(second, false);
#if defined(_WIN32)
    if (holder.joinable()) {
        done.set_value();
        holder.join();
    }
#endif
    return 0;
}
