/*
 * Runs a real GameServer inside the test process and talks to it over TLS. start() replaces the
 * server and its client together but keeps the data folder, so a second start within one test acts
 * as a restart. The POST helpers all end in postOn(), which turns a failed exchange into a Reply
 * with status 0 instead of throwing. Account, login and order helpers build on post() and check
 * the reply's code themselves, so they need a started server.
 */
#include "backend/server_fixture.h"

#include <sodium.h>
#include <stdlib.h>
#include <unistd.h>

#include "backend/wall_clock.h"

namespace backend_test {

TempDir::TempDir() {
    // mkdtemp writes the final name over the six X's in place, so the pattern has to be a writable
    // string, and path_ is taken from it only afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "gameserver-test-XXXXXX");
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::filesystem::remove_all(path_, ignored);
}

std::string onPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    // The <= lets an empty last entry be tried too. With "/bin:" the second round has start 5,
    // equal to the size, and the empty folder leaves the bare name, looked up in the current
    // folder.
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::filesystem::path candidate =
            std::filesystem::path(dirs.substr(start, end - start)) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}

gameserver::ServerConfig cheapConfig() {
    gameserver::ServerConfig config;
    config.argon2_opslimit = crypto_pwhash_OPSLIMIT_MIN;
    config.argon2_memlimit = crypto_pwhash_MEMLIMIT_MIN;
    config.worker_threads = 8;
    config.keep_alive_seconds = 2;
    config.register_address_limit = 100000;  // every test account comes from 127.0.0.1
    config.hash_share_per_address = 1000;    // and so do checks at once
    return config;
}

void ServerTest::start(const gameserver::ServerConfig& config) {
    // The old server has to be gone before the new one opens the same data folder.
    stop();
    gameserver::ServerOptions options;
    options.port = 0;
    options.data_dir = data_dir_;
    options.config = config;
    // The offset is read at each call, so advanceClock() acts on a running server and lasts across
    // restarts. The lambda holds this: server_ is declared after clock_offset_ms_ and so is
    // destroyed before it.
    options.clock = [this] { return gameserver::nowMs() + clock_offset_ms_.load(); };
    if (options.config.access_log.empty())
        options.config.access_log = (dir_.path() / "access.log").string();
    server_ = std::make_unique<gameserver::GameServer>(options);
    server_->start();
    // Comes after the server's start, as port 0 lets the system choose and newClient() asks for
    // the real port.
    client_ = newClient();
}

std::unique_ptr<httplib::SSLClient> ServerTest::newClient() const {
    auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", server_->port());
    client->set_ca_cert_path(server_->certificatePath().c_str());
    client->enable_server_certificate_verification(true);
    client->set_tcp_nodelay(true);
    client->set_keep_alive(true);
    return client;
}

void ServerTest::stop() {
    client_.reset();  // an open connection would hold the server's stop for its keep-alive
    server_.reset();
}

Reply ServerTest::postRaw(const std::string& path, const std::string& body,
                          const httplib::Headers& headers) {
    return postOn(*client_, path, body, headers);
}

Reply ServerTest::postOn(httplib::SSLClient& client, const std::string& path,
                         const std::string& body, const httplib::Headers& headers) {
    Reply reply;
    auto result = client.Post(("/gameapi" + path).c_str(), headers, body, "application/json");
    if (!result) return reply;
    reply.status = result->status;
    reply.text = result->body;
    // With exceptions off, a reply that is not JSON gives a discarded value, and text still holds
    // what came.
    reply.body = nlohmann::json::parse(result->body, nullptr, false);
    return reply;
}

Reply ServerTest::post(const std::string& path, const nlohmann::json& body) {
    return postRaw(path, body.dump());
}

Reply ServerTest::page(const std::string& method, const std::string& url) {
    // The path only: a link made before a restart on port 0 names the old port.
    std::size_t at = url.find("/pay/");
    EXPECT_NE(at, std::string::npos) << url;
    std::string path = url.substr(at == std::string::npos ? 0 : at);
    auto result = method == "GET" ? client_->Get(path.c_str()) : client_->Post(path.c_str());
    Reply reply;
    if (!result) return reply;
    reply.status = result->status;
    reply.text = result->body;
    return reply;
}

void ServerTest::registerAccount(const std::string& name, const std::string& password) {
    Reply r = post("/register", {{"gameType", "QX"}, {"userName", name}, {"password", password}});
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(r.status, 200);
    ASSERT_EQ(r.body["code"], 200) << r.text;
}

std::string ServerTest::login(const std::string& name, const std::string& password) {
    Reply r = post("/login", {{"gameType", "QX"}, {"userName", name}, {"password", password}});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body["code"], 200) << r.text;
    return r.body.value("/data/sessionId"_json_pointer, std::string());
}

nlohmann::json ServerTest::createOrder(const std::string& session, const std::string& pay_id,
                                       const std::string& amount) {
    // The item name is built from the pay id: "COIN_5000" loses its first five characters and
    // gives "COIN 5000". An id shorter than five characters makes substr throw.
    Reply r = post("/createOrder", {{"sessionId", session},
                                    {"payId", pay_id},
                                    {"itemName", "COIN " + pay_id.substr(5)},
                                    {"amount", amount},
                                    {"payChannel", "googlepay"}});
    EXPECT_EQ(r.body["code"], 200) << r.text;
    return r.body["data"];
}

nlohmann::json ServerTest::orderList(const std::string& session) {
    Reply r = post("/orderList", {{"sessionId", session}});
    EXPECT_EQ(r.body["code"], 200) << r.text;
    return r.body["data"];
}

}  // namespace backend_test
