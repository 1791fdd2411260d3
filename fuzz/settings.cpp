// The settings file, read from a file as the game reads it. Whatever the file holds, load either
// throws std::runtime_error or returns settings the game can use: a value it takes is the file's
// own value, never a conversion of it, and anything it does not take is named in the problems.
#include "platform/services/settings.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::filesystem::path scratchFile() {
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("fuzz-settings-" + std::to_string(getpid()) + ".json");
    return file;
}

bool named(const std::vector<std::string>& problems, const std::string& key) {
    for (const std::string& p : problems)
        if (p.find("\"" + key + "\"") != std::string::npos) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = scratchFile();
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    std::vector<std::string> problems;
    engine::Settings s;
    try {
        s = engine::Settings::load(file, problems);
    } catch (const std::runtime_error&) {
        return 0;
    }
    if (s.http_timeout < 1 || s.http_timeout > 3600) std::abort();

    // The file's own value of a key it gives without a problem, as the JSON reader sees it.
    const auto doc = nlohmann::json::parse(data, data + size, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) std::abort();  // load took it as an object
    if (auto it = doc.find("paid_status"); it != doc.end() && !named(problems, "paid_status")) {
        if (!it->is_number_integer()) std::abort();
        const bool same =
            it->is_number_unsigned()
                ? it->get<std::uint64_t>() == static_cast<std::uint64_t>(s.paid_status) &&
                      s.paid_status >= 0
                : it->get<std::int64_t>() == s.paid_status;
        if (!same) std::abort();
    }
    if (auto it = doc.find("http_timeout"); it != doc.end() && !named(problems, "http_timeout"))
        if (it->get<double>() != s.http_timeout) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    scratchFile();  // made before the exit handler below, so destroyed after it ran
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove(scratchFile(), ignored);
    });
    return 0;
}
