#pragma once
// The reference game server: HTTPS on one address, the game's requests under "/gameapi" and the
// payment page under "/pay/". Start it on port 0 inside a test and stop it again, or run it as
// the gameserver program.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "backend/server_config.h"
#include "backend/wall_clock.h"

namespace gameserver {

class AccessLog;
class AddressShares;
class Database;
class GameApi;
class LoginThrottle;
class PasswordHasher;
class PayPage;
class StaticFiles;
class WorkerPool;

struct ServerOptions {
    std::string address = "127.0.0.1";
    int port = 8443;  // 0: any free port
    std::filesystem::path data_dir;
    // A real certificate and its key; both empty: the self-signed pair in the data folder.
    std::filesystem::path cert_file;
    std::filesystem::path key_file;
    ServerConfig config;
    WallClock clock = nowMs;
};

class GameServer {
  public:
    // Prepares the data folder, the database and the certificate. Throws std::runtime_error
    // (or std::invalid_argument for contradictory options) when it cannot.
    explicit GameServer(ServerOptions options);
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Listens and serves on threads of its own; throws when the address cannot be had.
    void start();
    // Stops taking connections, closes idle ones and those still sending a request, and lets
    // the requests being carried out finish and be answered; whatever is left after
    // kStopGrace is cut off. Safe to call more than once.
    void stop();
    static constexpr std::chrono::milliseconds kStopGrace{4000};

    // Connections open now (refused ones not counted).
    std::size_t openConnections() const;

    int port() const { return port_; }
    // Where players reach this server, e.g. "https://127.0.0.1:8443".
    std::string publicBase() const;
    // The game's server_base: publicBase() + "/gameapi".
    std::string apiBase() const { return publicBase() + "/gameapi"; }
    const std::filesystem::path& certificatePath() const { return cert_file_; }
    // One JSON line telling a script or test where the server listens.
    std::string readyLine() const;

    Database& database() { return *database_; }

  private:
    struct Net;
    class Connection;
    friend class Connection;

    ServerOptions options_;
    std::filesystem::path cert_file_;
    std::filesystem::path key_file_;
    std::unique_ptr<Database> database_;
    std::unique_ptr<PasswordHasher> hasher_;
    std::unique_ptr<LoginThrottle> throttle_;
    std::unique_ptr<AccessLog> access_log_;
    std::unique_ptr<PayPage> pay_page_;
    std::unique_ptr<StaticFiles> play_files_;  // the web build at "/play", when configured
    std::unique_ptr<GameApi> api_;
    // Database work, password checks, registrations: each on threads of its own.
    std::unique_ptr<WorkerPool> database_work_;
    std::unique_ptr<WorkerPool> check_work_;
    std::unique_ptr<WorkerPool> register_work_;
    // Each client address's share of the password checks and registrations at once.
    std::unique_ptr<AddressShares> hash_shares_;
    std::unique_ptr<Net> net_;
    int port_ = 0;
};

}  // namespace gameserver
