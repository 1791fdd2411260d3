#pragma once
// A real game server on 127.0.0.1 in a fresh data folder, and a real HTTPS client that trusts
// only the server's own certificate.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "backend/game_server.h"

namespace backend_test {

// A folder under the system's temporary folder, removed with everything in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Settings that keep tests fast: the cheapest argon2 cost and a small pool.
gameserver::ServerConfig cheapConfig();

// A program on the PATH by its full name; empty when there is none.
std::string onPath(const std::string& name);

struct Reply {
    int status = 0;  // HTTP status; 0 when the exchange failed
    nlohmann::json body;
    std::string text;
};

class ServerTest : public ::testing::Test {
  protected:
    void SetUp() override { start(cheapConfig()); }

    // Stops any running server and starts one with `config` on the same data folder.
    void start(const gameserver::ServerConfig& config);
    void stop();

    // POST of `body` to "/gameapi" + path.
    Reply post(const std::string& path, const nlohmann::json& body);
    Reply postRaw(const std::string& path, const std::string& body,
                  const httplib::Headers& headers = {});
    // The same on `client` (another connection).
    static Reply postOn(httplib::SSLClient& client, const std::string& path,
                        const std::string& body, const httplib::Headers& headers = {});
    // A new client of the server with its own connection.
    std::unique_ptr<httplib::SSLClient> newClient() const;

    // Moves the server's wall clock (expiries, order times) forward.
    void advanceClock(std::chrono::milliseconds by) { clock_offset_ms_ += by.count(); }
    // GET or POST of a pay link on this server.
    Reply page(const std::string& method, const std::string& url);

    void registerAccount(const std::string& name, const std::string& password);
    std::string login(const std::string& name, const std::string& password);
    // Creates an order for one of the default packs; gives the reply's "data".
    nlohmann::json createOrder(const std::string& session, const std::string& pay_id = "COIN_5000",
                               const std::string& amount = "499");
    nlohmann::json orderList(const std::string& session);

    httplib::SSLClient& client() { return *client_; }

    TempDir dir_;
    std::filesystem::path data_dir_ = dir_.path() / "data";
    std::atomic<int64_t> clock_offset_ms_{0};
    std::unique_ptr<gameserver::GameServer> server_;
    std::unique_ptr<httplib::SSLClient> client_;
};

}  // namespace backend_test
