// A data folder that turns read-only under a running server (a full or remounted disk, an
// operator's chmod): writes fail while it lasts, each failure naming the file, and the server
// writes again as soon as the folder can be written, without a restart. The server runs as its
// own program under an unprivileged user, since root writes to read-only files regardless.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <thread>

#include "backend/server_fixture.h"
#include "e2e/game_driver.h"

namespace backend_test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

class ReadOnlyFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(data_);
        std::ofstream(config_)
            << json{{"argon2_opslimit", 1},
                    {"argon2_memlimit", 8192},
                    {"worker_threads", 16},
                    {"hash_concurrency", 8},
                    // The bursts are one account's logins at once: none may be turned away as too
                    // many waiting checks, however slowly a sanitizer lets them run.
                    {"throttle_waiting_checks", 64},
                    {"register_address_limit", 100000},
                    // Every burst comes from 127.0.0.1 and needs many checks at once.
                    {"hash_share_per_address", 1000},
                    // Many bursts log more than a pipe holds, and nobody reads the server's output.
                    {"access_log", (dir_.path() / "access.log").string()}}
                   .dump();
        if (geteuid() == 0) {
            setpriv_ = onPath("setpriv");
            if (setpriv_.empty()) GTEST_SKIP() << "running as root and setpriv is missing";
            for (const fs::path& p : {dir_.path(), data_})
                ASSERT_EQ(chown(p.c_str(), kNobody, kNobody), 0);
        }
    }

    // Starts the server program; false when it did not come up.
    bool start() {
        std::vector<std::string> argv;
        if (!setpriv_.empty())
            argv = {setpriv_, "--reuid=" + std::to_string(kNobody),
                    "--regid=" + std::to_string(kNobody), "--clear-groups"};
        for (const std::string& a :
             {std::string(GAMESERVER_BINARY), std::string("--port"), std::string("0"),
              std::string("--data-dir"), data_.string(), std::string("--config"), config_.string()})
            argv.push_back(a);
        server_ = std::make_unique<e2e::Process>(argv, false, errors_);
        const std::string ready = server_->readLine(std::chrono::seconds(20));
        if (ready.empty()) return false;
        ready_ = json::parse(ready);
        return true;
    }
    std::string errors() const {
        std::ifstream in(errors_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // "code" of a request on a connection of its own; 0 when the exchange failed.
    int post(const std::string& path, const json& body, json* data = nullptr) {
        httplib::SSLClient client("127.0.0.1", ready_["port"].get<int>());
        client.set_ca_cert_path(ready_["cert"].get<std::string>().c_str());
        client.enable_server_certificate_verification(true);
        auto r = client.Post(("/gameapi" + path).c_str(), body.dump(), "application/json");
        if (!r) return 0;
        json reply = json::parse(r->body, nullptr, false);
        if (data && reply.contains("data")) *data = reply["data"];
        return reply.is_object() ? reply.value("code", 0) : 0;
    }
    json account(const std::string& name) const {
        return {{"gameType", "QX"}, {"userName", name}, {"password", "secret-1"}};
    }
    // Logins of one account on `clients` connections at once, each `rounds` times, so that the
    // server needs as many database connections at once; how many were carried out.
    int burst(int clients, int rounds) {
        std::atomic<int> ok{0};
        std::vector<std::thread> threads;
        threads.reserve(static_cast<std::size_t>(clients));
        for (int i = 0; i < clients; ++i)
            threads.emplace_back([&] {
                for (int k = 0; k < rounds; ++k)
                    if (post("/login", account("ann")) == 200) ++ok;
            });
        for (auto& t : threads) t.join();
        return ok;
    }

    TempDir dir_;
    fs::path data_ = dir_.path() / "data";
    fs::path db_ = data_ / "gameserver.db";
    fs::path config_ = dir_.path() / "config.json";
    fs::path errors_ = dir_.path() / "server.err";
    std::string setpriv_;
    std::unique_ptr<e2e::Process> server_;
    json ready_;
};

TEST_F(ReadOnlyFolder, WritesFailNamingTheFileAndWorkAgainOnceItIsWritable) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "under ThreadSanitizer the logins run so slowly that the connections opened "
                    "before serve them all, and none meets the read-only file";
#endif
    ASSERT_TRUE(start()) << errors();
    ASSERT_EQ(post("/register", account("ann")), 200);
    ASSERT_EQ(burst(4, 2), 8);

    fs::permissions(db_, fs::perms::owner_read);
    // Connections opened before keep writing (the mode is checked at open), so only a login
    // that needs one more connection than the server holds meets the read-only file: burst
    // until one does.
    int refused = 0;
    for (int round = 0; round < 20 && refused == 0; ++round) refused = 64 - burst(16, 4);
    EXPECT_GT(refused, 0) << "no login was refused a write while the file was read-only";
    fs::permissions(db_, fs::perms::owner_read | fs::perms::owner_write);

    // Every connection the server holds writes again: as many at once as it opened before.
    EXPECT_EQ(burst(16, 4), 64) << errors();
    json session;
    ASSERT_EQ(post("/login", account("ann"), &session), 200);
    EXPECT_EQ(post("/createOrder", {{"sessionId", session["sessionId"]},
                                    {"payId", "COIN_5000"},
                                    {"itemName", "COIN 5000"},
                                    {"amount", "499"},
                                    {"payChannel", "googlepay"}}),
              200);
    EXPECT_EQ(post("/changePassword", {{"gameType", "QX"},
                                       {"userName", "ann"},
                                       {"oldPassword", "secret-1"},
                                       {"newPassword", "secret-2"}}),
              200);

    const std::string log = errors();
    EXPECT_NE(log.find(db_.string()), std::string::npos) << log;
    EXPECT_EQ(log.find("cannot rollback"), std::string::npos) << log;
}

TEST_F(ReadOnlyFolder, AServerStartedOnAReadOnlyFileSaysWhichFile) {
    ASSERT_TRUE(start()) << errors();
    server_.reset();
    fs::permissions(db_, fs::perms::owner_read);
    EXPECT_FALSE(start());
    const std::string log = errors();
    EXPECT_NE(log.find(db_.string()), std::string::npos) << log;
    EXPECT_NE(log.find("read-only"), std::string::npos) << log;
}

}  // namespace
}  // namespace backend_test
