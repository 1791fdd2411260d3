#pragma once
// The web build of the game, served from a folder under one address prefix ("/play"), so the
// game and /gameapi share an origin. Files are answered as they are on disk, or precompressed
// (NAME.br, NAME.gz beside NAME) when the browser accepts that encoding. Every answer carries a
// validator and asks to be revalidated, so a new build replaces an old one at the next load
// while an unchanged file costs only a 304.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace gameserver {

struct StaticReply {
    int status = 200;
    std::string type;  // Content-Type
    std::string body;  // empty for 304 and for HEAD (Content-Length still names the size)
    std::size_t length = 0;
    std::vector<std::pair<std::string, std::string>> headers;
};

class StaticFiles {
  public:
    // `folder` must exist; `prefix` is the address the folder appears at ("/play").
    StaticFiles(std::filesystem::path folder, std::string prefix);

    // Whether `path` (the request's path, query removed) belongs to this folder.
    bool owns(const std::string& path) const;

    // The answer to a GET (or HEAD, without the body) of `path`. `acceptEncoding` and
    // `ifNoneMatch` are the request's headers, empty when absent.
    StaticReply serve(const std::string& path, bool head, const std::string& acceptEncoding,
                      const std::string& ifNoneMatch) const;

    // The media type a file name's extension calls for.
    static std::string mediaType(const std::filesystem::path& file);
    // Whether an Accept-Encoding header accepts `coding` ("br", "gzip"), "q=0" meaning no.
    static bool accepts(const std::string& acceptEncoding, const std::string& coding);

  private:
    std::filesystem::path folder_;
    std::string prefix_;
};

}  // namespace gameserver
