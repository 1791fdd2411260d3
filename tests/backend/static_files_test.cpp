// The web build served at /play: types, precompressed copies, revalidation, and nothing outside
// the folder.
#include "backend/static_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "server_fixture.h"

namespace backend_test {
namespace {

namespace fs = std::filesystem;

// Replaces a file's whole content, making its folders first. The temporary stream closes at the
// end of the statement, so the bytes are on file before the next request.
void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Each copy of a file holds different plain text, so a reply's body alone tells which copy was
// served.
class PlayFilesTest : public ServerTest {
  protected:
    void SetUp() override {
        write(play_ / "index.html", "<!doctype html><p>game</p>");
        write(play_ / "game.wasm", "plain wasm bytes");
        write(play_ / "game.wasm.gz", "gzip bytes");
        write(play_ / "game.wasm.br", "brotli bytes");
        write(play_ / "game.js", "console.log(1)");
        write(play_ / "game.js.gz", "gzip js");
        write(play_ / ".secret", "hidden");
        write(dir_.path() / "outside.txt", "not the game's");
        // The link's own path lies inside the folder and only its target is outside, so looking
        // for dots in the request path would not catch it.
        fs::create_symlink(dir_.path() / "outside.txt", play_ / "outside.txt");
        gameserver::ServerConfig config = cheapConfig();
        config.play_dir = play_.string();
        // The folder is filled before the start, because StaticFiles throws when its folder is
        // missing.
        start(config);
        // The .gz and .br files hold plain words, not compressed data, so the client must hand
        // over the bytes as they came.
        client().set_decompress(false);
    }

    httplib::Result get(const std::string& path, const httplib::Headers& headers = {}) {
        return client().Get(path, headers);
    }

    fs::path play_ = dir_.path() / "play";
};

TEST_F(PlayFilesTest, PageAndFilesWithTheirTypesAndRevalidation) {
    // The client does not follow redirects by default, so the 301 itself can be checked.
    auto moved = get("/play");
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->status, 301);
    EXPECT_EQ(moved->get_header_value("Location"), "/play/");

    auto page = get("/play/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->body, "<!doctype html><p>game</p>");
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(page->get_header_value("Cache-Control"), "no-cache");
    const std::string tag = page->get_header_value("ETag");
    ASSERT_FALSE(tag.empty());

    auto again = get("/play/index.html", {{"If-None-Match", tag}});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 304);
    EXPECT_EQ(again->body, "");

    // A new build (another size) is a new version: the old tag no longer matches.
    write(play_ / "index.html", "<!doctype html><p>game, built again</p>");
    auto rebuilt = get("/play/index.html", {{"If-None-Match", tag}});
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->status, 200);
    EXPECT_EQ(rebuilt->body, "<!doctype html><p>game, built again</p>");
    EXPECT_NE(rebuilt->get_header_value("ETag"), tag);
}

TEST_F(PlayFilesTest, PrecompressedCopyWhenTheBrowserTakesIt) {
    struct Case {
        const char* file;
        const char* accept;
        const char* body;
        const char* encoding;
    };
    // Brotli wins over gzip whatever their order in the header, and a weight of zero rules a
    // coding out. In the third case br;q=0 drops brotli and gzip;q=0.5 is left; in the fourth both
    // are zero, 0.0 included, so the plain file is sent with no Content-Encoding.
    const Case cases[] = {
        {"/play/game.wasm", "gzip, deflate, br", "brotli bytes", "br"},
        {"/play/game.wasm", "gzip", "gzip bytes", "gzip"},
        {"/play/game.wasm", "br;q=0, gzip;q=0.5", "gzip bytes", "gzip"},
        {"/play/game.wasm", "br;q=0.0, gzip;q=0", "plain wasm bytes", ""},
        {"/play/game.wasm", "", "plain wasm bytes", ""},
        {"/play/game.js", "br, gzip", "gzip js", "gzip"},  // no .br copy of this one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " with Accept-Encoding: " + c.accept);
        httplib::Headers headers;
        if (*c.accept) headers.emplace("Accept-Encoding", c.accept);
        auto r = get(c.file, headers);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->body, c.body);
        EXPECT_EQ(r->get_header_value("Content-Encoding"), c.encoding);
        // Expected on the plain answer too: a cache must know that the body depends on
        // Accept-Encoding, or it could give a compressed copy to a browser that refused it.
        EXPECT_EQ(r->get_header_value("Vary"), "Accept-Encoding");
    }
    auto wasm = get("/play/game.wasm");
    ASSERT_TRUE(wasm);
    // The type is that of the file asked for.
    EXPECT_EQ(wasm->get_header_value("Content-Type"), "application/wasm");
    auto js = get("/play/game.js");
    ASSERT_TRUE(js);
    EXPECT_EQ(js->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
}

TEST_F(PlayFilesTest, HeadNamesTheSizeWithoutTheBody) {
    auto r = client().Head("/play/game.wasm");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    // "plain wasm bytes" is 16 characters long.
    EXPECT_EQ(r->get_header_value("Content-Length"), "16");
    EXPECT_EQ(r->body, "");
    // The connection is still in step: the next request gets its own answer.
    auto next = get("/play/game.js");
    ASSERT_TRUE(next);
    EXPECT_EQ(next->body, "console.log(1)");
}

TEST_F(PlayFilesTest, NothingOutsideTheFolderNorHidden) {
    // Covers parent folders written plainly and percent-encoded, dot files, the symlink, an
    // encoded NUL, an invalid escape, a path that merely begins with "/play", and a doubled slash
    // that could turn the rest into an absolute path.
    for (const char* path :
         {"/play/../outside.txt", "/play/%2e%2e/outside.txt", "/play/%2E%2E%2Foutside.txt",
          "/play/.secret", "/play/%2esecret", "/play/outside.txt", "/play/missing.js",
          "/play/game.wasm%00.js", "/play/%zz", "/playground", "/play//etc/passwd"}) {
        SCOPED_TRACE(path);
        auto r = get(path);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 404);
        // These are the contents of outside.txt and .secret, so a 404 that still carried either
        // text would fail.
        EXPECT_EQ(r->body.find("not the game's"), std::string::npos);
        EXPECT_EQ(r->body.find("hidden"), std::string::npos);
    }
    // The game's requests are untouched.
    EXPECT_EQ(post("/login", {{"accountName", "nobody"}, {"password", "x"}}).status, 200);
}

// Uses the base fixture, whose cheapConfig() leaves play_dir at its default.
TEST_F(ServerTest, NoGameAtPlayWithoutTheSetting) {
    auto r = client().Get("/play/");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
}

TEST(PlayFolder, MissingFolderStopsTheStart) {
    // Needs no server, as the constructor itself throws.
    EXPECT_THROW(gameserver::StaticFiles("/nonexistent/build-web", "/play"), std::runtime_error);
}

}  // namespace
}  // namespace backend_test
