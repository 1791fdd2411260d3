/*
 * Answers requests for the files of one folder under a URL prefix, with a pre-compressed copy sent
 * where the client takes one. The constructor fixes the folder and the prefix, and the later calls
 * only read them. A caller asks owns() first, since serve() cuts the prefix off the path without
 * looking at it. serve() then turns the rest into checked segments, finds the real file, picks an
 * encoding and builds a tag from that variant's metadata. The contents are read last, so a 304 or
 * a HEAD reply never loads them.
 */
#include "backend/static_files.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace gameserver {

namespace {

namespace fs = std::filesystem;

constexpr char kIndex[] = "index.html";
constexpr char kNotFound[] = "Not found\n";

// The parameter is unsigned char because std::tolower is undefined for negative values, which a
// plain char above 127 can be.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::string trimmed(const std::string& s) {
    const auto from = s.find_first_not_of(" \t");
    if (from == std::string::npos) return {};
    return s.substr(from, s.find_last_not_of(" \t") - from + 1);
}

// Empty parts in front or in the middle are kept, but none follows a final separator: "/a/" gives
// "" and "a", and an empty string gives no parts at all. Callers must therefore check before
// taking parts[0].
std::vector<std::string> split(const std::string& s, char by) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, by)) parts.push_back(part);
    return parts;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = char(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The path's segments below the prefix, percent-decoded; nothing when one of them could reach
// outside the folder or names a hidden file (".", "..", ".git", a slash or NUL hidden in an
// escape).
std::optional<std::vector<std::string>> segments(const std::string& rest) {
    std::vector<std::string> out;
    for (const std::string& raw : split(rest, '/')) {
        // Doubled and leading slashes vanish here, so "/a//b" and "/a/b" name the same file. It
        // also keeps `seg` from being empty when front() is called below.
        if (raw.empty()) continue;
        std::string seg;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '%') {
                seg += raw[i];
                continue;
            }
            // Both digits must lie inside the segment: "%41" has size 3 and passes with i = 0,
            // while "%4" is refused before raw[i + 2] is read.
            if (i + 2 >= raw.size()) return std::nullopt;
            const int hi = hexDigit(raw[i + 1]), lo = hexDigit(raw[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            seg += char(hi * 16 + lo);
            i += 2;
        }
        // Tested after decoding, so "%2e%2e" is refused just like "..". The explicit length 3
        // keeps the NUL in the set; without it the string would end before the NUL.
        if (seg.front() == '.' || seg.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
            return std::nullopt;
        out.push_back(seg);
    }
    return out;
}

StaticReply notFound(bool head) {
    StaticReply r;
    r.status = 404;
    r.type = "text/plain; charset=utf-8";
    // The length leaves out the terminating NUL and is set for HEAD too, where the body stays
    // empty.
    r.length = sizeof kNotFound - 1;
    if (!head) r.body = kNotFound;
    r.headers = {{"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"}};
    return r;
}

bool readWhole(const fs::path& file, std::string& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    // For an empty file this insertion sets the fail state of `text`, not of `in`, so the result
    // is still true with an empty `out`.
    text << in.rdbuf();
    out = std::move(text).str();
    return !in.bad();
}

// Size and modification time name a version of a file; each encoding is a version of its own.
std::string entityTag(std::uintmax_t size, fs::file_time_type modified, const std::string& coding) {
    const auto ticks = modified.time_since_epoch().count();
    std::ostringstream tag;
    // The tick count is signed and can be negative, depending on the clock's epoch; the cast
    // settles its hex form. A brotli copy of 4096 bytes gets a tag that starts with "1000-" and
    // ends in "-br", quotes aside.
    tag << '"' << std::hex << size << '-' << static_cast<unsigned long long>(ticks);
    if (!coding.empty()) tag << '-' << coding;
    tag << '"';
    return tag.str();
}

// Weak comparison: a tag that came back with "W/" in front still matches. Splitting at commas is
// sound because entityTag() never puts one inside a tag.
bool matches(const std::string& ifNoneMatch, const std::string& tag) {
    for (std::string candidate : split(ifNoneMatch, ',')) {
        candidate = trimmed(candidate);
        if (candidate.rfind("W/", 0) == 0) candidate = candidate.substr(2);
        if (candidate == "*" || candidate == tag) return true;
    }
    return false;
}

}  // namespace

StaticFiles::StaticFiles(fs::path folder, std::string prefix)
    : folder_(std::move(folder)), prefix_(std::move(prefix)) {
    std::error_code error;
    if (!fs::is_directory(folder_, error))
        throw std::runtime_error("the web build's folder " + folder_.string() +
                                 " is not a folder (run `make web`)");
    // Links are resolved once, here, because serve() compares this path with canonical file paths;
    // a folder reached through a link would otherwise match none of them.
    folder_ = fs::canonical(folder_);
    while (!prefix_.empty() && prefix_.back() == '/') prefix_.pop_back();
}

bool StaticFiles::owns(const std::string& path) const {
    // The slash is part of the comparison, so with prefix "/play" the path "/play/game.js" is
    // owned and "/playground" is not.
    return path == prefix_ || path.rfind(prefix_ + "/", 0) == 0;
}

std::string StaticFiles::mediaType(const fs::path& file) {
    static const std::pair<const char*, const char*> kTypes[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".json", "application/json"},
        {".webmanifest", "application/manifest+json"},
        {".css", "text/css; charset=utf-8"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".wav", "audio/wav"},
        {".txt", "text/plain; charset=utf-8"},
    };
    // Only the last extension counts, in any letter case. Replies carry "nosniff", so a script
    // type missing from the table would go out as application/octet-stream and browsers would
    // refuse to run it.
    const std::string ext = lower(file.extension().string());
    for (const auto& [e, type] : kTypes)
        if (ext == e) return type;
    return "application/octet-stream";
}

// `coding` must be lower case, as only the header's side is lowered. The first item naming it
// decides, and weights are not ranked: "gzip;q=0.5" accepts gzip just as "gzip" does, while
// "gzip;q=0" refuses it.
bool StaticFiles::accepts(const std::string& acceptEncoding, const std::string& coding) {
    for (const std::string& item : split(acceptEncoding, ',')) {
        const std::vector<std::string> parts = split(item, ';');
        if (parts.empty() || lower(trimmed(parts[0])) != coding) continue;
        for (std::size_t i = 1; i < parts.size(); ++i) {
            const std::string p = lower(trimmed(parts[i]));
            if (p.rfind("q=", 0) != 0) continue;
            const std::string q = p.substr(2);
            // q=0, q=0.0, q=0.000: refused.
            if (q.find_first_not_of("0.") == std::string::npos) return false;
        }
        return true;
    }
    return false;
}

StaticReply StaticFiles::serve(const std::string& path, bool head,
                               const std::string& acceptEncoding,
                               const std::string& ifNoneMatch) const {
    if (path == prefix_) {
        // The page's relative addresses (game.js) must resolve inside the folder.
        StaticReply r;
        r.status = 301;
        r.type = "text/plain; charset=utf-8";
        r.headers = {{"Location", prefix_ + "/"}, {"Cache-Control", "no-cache"}};
        return r;
    }
    const auto parts = segments(path.substr(prefix_.size()));
    if (!parts) return notFound(head);
    fs::path file = folder_;
    for (const std::string& p : *parts) file /= p;
    // Only the prefix's own root gets the index page; a subfolder is no regular file and ends in
    // the 404 below.
    if (parts->empty()) file /= kIndex;

    std::error_code error;
    // A link inside the folder may not lead out of it.
    const fs::path real = fs::canonical(file, error);
    if (error || !fs::is_regular_file(real, error)) return notFound(head);
    const auto [end, unused] = std::mismatch(folder_.begin(), folder_.end(), real.begin());
    if (end != folder_.end()) return notFound(head);

    // Best compression the browser takes, when the build made it.
    fs::path chosen = real;
    std::string coding;
    // The order here is the preference: a client taking both gets brotli if that copy exists,
    // whatever weights it sent.
    for (const auto& [name, suffix] : {std::pair{"br", ".br"}, std::pair{"gzip", ".gz"}}) {
        fs::path packed = real;
        // += appends to the file name itself, giving "game.js.br"; /= would look for ".br" inside
        // a folder called "game.js".
        packed += suffix;
        if (accepts(acceptEncoding, name) && fs::is_regular_file(packed, error)) {
            chosen = packed;
            coding = name;
            break;
        }
    }
    // Size and time come from the chosen variant, so rebuilding only the compressed copy changes
    // its tag too. A file that vanished since the check above gives a 404 instead of an exception.
    const std::uintmax_t size = fs::file_size(chosen, error);
    if (error) return notFound(head);
    const fs::file_time_type modified = fs::last_write_time(chosen, error);
    if (error) return notFound(head);

    StaticReply r;
    // Typed by the uncompressed name; `chosen` may end in ".br", which would fall through to
    // application/octet-stream.
    r.type = mediaType(real);
    const std::string tag = entityTag(size, modified, coding);
    // Revalidated at every load: file names stay the same from build to build.
    r.headers = {{"Cache-Control", "no-cache"},
                 {"ETag", tag},
                 {"Vary", "Accept-Encoding"},
                 {"X-Content-Type-Options", "nosniff"}};
    if (!coding.empty()) r.headers.emplace_back("Content-Encoding", coding);
    if (!ifNoneMatch.empty() && matches(ifNoneMatch, tag)) {
        r.status = 304;
        return r;
    }
    r.length = size;
    if (head) return r;
    if (!readWhole(chosen, r.body)) return notFound(head);
    // The file may have changed since its size was taken, so the length is set again from the
    // bytes actually read and agrees with the body.
    r.length = r.body.size();
    return r;
}

}  // namespace gameserver
