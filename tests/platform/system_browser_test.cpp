// The desktop's browser: an address is handed to xdg-open found on PATH, and without one the
// open fails at once rather than being reported as done.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/engine/log.h"
#include "platform/services/services.h"

namespace {

namespace fs = std::filesystem;

// PATH set to one folder for the test's length.
class OnlyPath {
  public:
    explicit OnlyPath(const fs::path& folder) {
        if (const char* old = std::getenv("PATH")) saved_ = old;
        setenv("PATH", folder.c_str(), 1);
    }
    ~OnlyPath() { setenv("PATH", saved_.c_str(), 1); }
    OnlyPath(const OnlyPath&) = delete;
    OnlyPath& operator=(const OnlyPath&) = delete;

  private:
    std::string saved_;
};

TEST(SystemBrowser, HandsTheAddressToXdgOpenAndFailsWithoutIt) {
    engine::Log::setEcho(false);
    const fs::path folder =
        fs::temp_directory_path() / ("browser-test-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    engine::SystemBrowser browser;
    {
        OnlyPath path(folder);
        engine::LogCapture log;
        EXPECT_FALSE(browser.open("https://127.0.0.1:8443/pay/1"));
        EXPECT_TRUE(log.contains("xdg-open is not installed"));
    }
    // A stand-in xdg-open that writes down what it was given, with the shell's own printf.
    const fs::path opened = folder / "opened.txt";
    {
        std::ofstream script(folder / "xdg-open");
        script << "#!/bin/sh\nprintf '%s' \"$1\" > '" << opened.string() << "'\n";
    }
    fs::permissions(folder / "xdg-open", fs::perms::owner_all);
    {
        OnlyPath path(folder);
        EXPECT_TRUE(browser.open("https://127.0.0.1:8443/pay/2"));
    }
    // The stand-in runs detached: read its file until it holds the address, a few seconds at
    // most.
    const std::string wanted = "https://127.0.0.1:8443/pay/2";
    std::string url;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (url != wanted && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::ifstream in(opened);
        url.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_EQ(url, wanted);
    fs::remove_all(folder);
}

}  // namespace
