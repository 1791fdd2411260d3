/*
 * Builds the set of services a world reaches the machine through, either on the real clock,
 * browser and network interfaces or on settable and recording ones with a fixed random seed.
 * Base-class code sits above the virtual calls, so both kinds share the same tick conversion,
 * address check and log masking. An address to open passes the check, then the log and the record,
 * and only then the launch. The vault and the HTTP transport are made at first use, and making the
 * transport also installs its poll as the network pump.
 */
#include "platform/services/services.h"

#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "platform/engine/log.h"

namespace engine {
namespace {

constexpr std::uint32_t kTestSeed = 20261226;
// Seconds from 0001-01-01 to 1970-01-01 in the proleptic Gregorian calendar.
constexpr std::int64_t kEpochOffsetSeconds = 62135596800LL;
constexpr std::int64_t kTicksPerSecond = 10'000'000LL;

// Whether `program` is an executable file in one of the folders of PATH, as execvp would find it.
bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        // An empty entry before a colon means the current folder: with PATH ":/bin" the first
        // candidate is "./" plus the program.
        std::string file(colon == 0 ? std::string_view(".") : rest.substr(0, colon));
        file.push_back('/');
        file.append(program);
        if (::access(file.c_str(), X_OK) == 0) return true;
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return false;
}
}  // namespace

std::int64_t WallClock::unixSeconds() const {
    // Floor rather than a bare cast, which rounds toward zero: -0.5 is second -1, not 0.
    return static_cast<std::int64_t>(std::floor(unixTime()));
}

std::int64_t WallClock::localTicks() const {
    double now = unixTime();
    std::time_t secs = static_cast<std::time_t>(std::floor(now));
    std::tm local{};
    localtime_r(&secs, &local);
    double frac = now - std::floor(now);
    // Whole seconds and fraction are scaled apart, because a double cannot hold some 6.2e17 ticks
    // exactly. At Unix time 0.5 in a zone one hour ahead: (0 + 3600 + 62135596800) * 10^7 +
    // 5000000 = 621356004005000000.
    return (static_cast<std::int64_t>(secs) + local.tm_gmtoff + kEpochOffsetSeconds) *
               kTicksPerSecond +
           static_cast<std::int64_t>(frac * kTicksPerSecond);
}

double SystemWallClock::unixTime() const {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

bool Browser::isWebAddress(const std::string& url) {
    auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    std::string head = lower(url.substr(0, 8));
    std::size_t hostStart;
    if (head.rfind("https://", 0) == 0)
        hostStart = 8;
    else if (head.rfind("http://", 0) == 0)
        hostStart = 7;
    else
        return false;
    if (url.size() <= hostStart || url[hostStart] == '/') return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

std::string Browser::logged(const std::string& url) {
    constexpr std::string_view kPay = "/pay/";
    const std::size_t at = url.find(kPay);
    if (at == std::string::npos) return url;
    return url.substr(0, at + kPay.size()) + "***";
}

bool Browser::open(const std::string& url) {
    if (!isWebAddress(url)) {
        Log::error("not opening \"" + logged(url) + "\": only http and https addresses are opened");
        return false;
    }
    Log::info("opening in the browser: " + logged(url));
    // Recorded before the launch, so an address whose launch fails is listed too.
    requested_.push_back(url);
    return launch(url);
}

bool SystemBrowser::launch(const std::string& url) {
    // The browser is started by a grandchild whose failure nobody sees: without xdg-open the
    // address would be reported as opened and never be, so say at once that it cannot be.
    if (!onPath("xdg-open")) {
        Log::error("cannot start the system browser: xdg-open is not installed");
        return false;
    }
    // Twice forked so the browser is not our child to reap; exec'd directly, no shell.
    pid_t child = fork();
    if (child < 0) {
        Log::error("cannot start the system browser: fork failed");
        return false;
    }
    if (child == 0) {
        // The new session is inherited by the grandchild, which detaches the browser from the
        // game's terminal.
        setsid();
        if (fork() == 0) {
            int devnull = ::open("/dev/null", O_RDWR);
            if (devnull >= 0) {
                dup2(devnull, 0);
                dup2(devnull, 1);
                dup2(devnull, 2);
            }
            const char* argv[] = {"xdg-open", url.c_str(), nullptr};
            execvp("xdg-open", const_cast<char* const*>(argv));
            _exit(127);
        }
        // _exit, not exit: the forked copy must not run static destructors, which would flush the
        // saved state a second time from here.
        _exit(0);
    }
    int status = 0;
    // Returns quickly, since the child only forks and exits; without it the child would stay a
    // zombie.
    waitpid(child, &status, 0);
    return true;
}

NetworkReachability SystemReachability::state() const {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
    bool up = false;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        // Entries may carry no address at all, so the pointer is tested before its family is read
        // below.
        if (!i->ifa_addr || (i->ifa_flags & IFF_LOOPBACK) || !(i->ifa_flags & IFF_UP) ||
            !(i->ifa_flags & IFF_RUNNING))
            continue;
        int family = i->ifa_addr->sa_family;
        // Only an IP address counts: an interface that is up but has none yet leaves the result
        // unreachable.
        if (family == AF_INET || family == AF_INET6) up = true;
    }
    freeifaddrs(list);
    return up ? NetworkReachability::ReachableViaLocalArea : NetworkReachability::NotReachable;
}

CredentialVault& Services::vault() {
    if (!credentials) {
        std::filesystem::path folder = settings.data_dir;
        if (folder.empty()) folder = Settings::defaultDataDir();
        credentials = std::make_unique<FileCredentialVault>(folder);
    }
    return *credentials;
}

HttpTransport& Services::http() {
    if (!transport) {
        transport = std::make_unique<HttpTransport>();
        // Captures the transport itself, not `this`: a Services is returned by value and may move,
        // while the heap object keeps its address. Any pump set earlier is replaced.
        networkPump = [t = transport.get()] { t->poll(); };
    }
    return *transport;
}

Services& Services::standby() {
    static Services services = forTests();
    return services;
}

Services Services::system() {
    Services s;
    s.wallClock = std::make_unique<SystemWallClock>();
    s.browser = std::make_unique<SystemBrowser>();
    s.reachability = std::make_unique<SystemReachability>();
    return s;
}

Services Services::forTests(double unixTime) {
    Services s;
    s.wallClock = std::make_unique<SetWallClock>(unixTime);
    s.browser = std::make_unique<RecordingBrowser>();
    s.reachability =
        std::make_unique<FixedReachability>(NetworkReachability::ReachableViaLocalArea);
    // Replaces the random_device seed that the member's initializer gave.
    s.random.seed(kTestSeed);
    return s;
}

}  // namespace engine
