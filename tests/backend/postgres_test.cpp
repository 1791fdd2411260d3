// Servers sharing one PostgreSQL database serve one player base: whichever instance a request
// reaches, it sees every account, session, order, delivery and kept reply. Skipped when no
// PostgreSQL cluster can be started here.
#include <gtest/gtest.h>
#include <httplib.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "backend/command_line.h"
#include "backend/database.h"
#include "backend/game_server.h"
#include "backend/password_hasher.h"
#include "backend/postgres_cluster.h"
#include "backend/server_fixture.h"
#include "e2e/game_driver.h"
#include "support/no_skip.h"

namespace backend_test {
namespace {

using nlohmann::json;

class Postgres : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { cluster_ = PostgresCluster::start(why_).release(); }
    static void TearDownTestSuite() {
        delete cluster_;
        cluster_ = nullptr;
    }
    void SetUp() override {
        if (!cluster_ && test_support::skipsAreFailures())
            FAIL() << "no PostgreSQL cluster for this test: " << why_;
        if (!cluster_) GTEST_SKIP() << "no PostgreSQL cluster for this test: " << why_;
        std::string why;
        url_ = cluster_->newDatabase(why);
        ASSERT_FALSE(url_.empty()) << why;
    }
    void TearDown() override { servers_.clear(); }

    // Another server on the test's database; `same_as` gives it that instance's certificate.
    gameserver::GameServer& instance(const gameserver::GameServer* same_as = nullptr,
                                     const std::string& public_url = "") {
        gameserver::ServerOptions options;
        options.port = 0;
        options.data_dir = dir_.path() / ("instance" + std::to_string(servers_.size()));
        options.config = config_;
        options.config.database = url_;
        options.config.public_url = public_url;
        options.config.access_log = accessLog(servers_.size()).string();
        if (same_as) {
            options.cert_file = same_as->certificatePath();
            options.key_file = same_as->certificatePath().parent_path() / "key.pem";
        }
        servers_.push_back(std::make_unique<gameserver::GameServer>(options));
        servers_.back()->start();
        return *servers_.back();
    }

    std::filesystem::path accessLog(std::size_t instance) const {
        return dir_.path() / ("access" + std::to_string(instance) + ".log");
    }
    static std::unique_ptr<httplib::SSLClient> client(gameserver::GameServer& s) {
        auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", s.port());
        c->set_ca_cert_path(s.certificatePath().c_str());
        c->enable_server_certificate_verification(true);
        return c;
    }
    static Reply post(gameserver::GameServer& s, const std::string& path, const json& body,
                      const httplib::Headers& headers = {}) {
        auto r =
            client(s)->Post(("/gameapi" + path).c_str(), headers, body.dump(), "application/json");
        if (!r) return {};
        return {r->status, json::parse(r->body, nullptr, false), r->body};
    }
    // The pay link's page through instance `s`, whichever instance made the link.
    static Reply pay(gameserver::GameServer& s, const std::string& link) {
        auto r = client(s)->Post(link.substr(link.find("/pay/")).c_str(), "",
                                 "application/x-www-form-urlencoded");
        if (!r) return {};
        return {r->status, nullptr, r->body};
    }
    static json account() {
        return {{"gameType", "QX"}, {"userName", "Ann"}, {"password", "secret1"}};
    }
    static json order(const std::string& session) {
        return {{"sessionId", session},
                {"payId", "COIN_5000"},
                {"itemName", "COIN 5000"},
                {"amount", "499"},
                {"payChannel", "googlepay"}};
    }

    // Runs SQL on the test's database directly; the first value of its result, if any.
    std::string sql(const std::string& text) const {
        PGconn* c = PQconnectdb(url_.c_str());
        EXPECT_EQ(PQstatus(c), CONNECTION_OK);
        PGresult* r = PQexec(c, text.c_str());
        EXPECT_TRUE(PQresultStatus(r) == PGRES_TUPLES_OK || PQresultStatus(r) == PGRES_COMMAND_OK)
            << text << ": " << PQerrorMessage(c);
        std::string value = PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "";
        PQclear(r);
        PQfinish(c);
        return value;
    }

    static PostgresCluster* cluster_;
    static std::string why_;
    gameserver::ServerConfig config_ = cheapConfig();  // of the instances started from now on
    TempDir dir_;
    std::string url_;
    std::vector<std::unique_ptr<gameserver::GameServer>> servers_;
};

PostgresCluster* Postgres::cluster_ = nullptr;
std::string Postgres::why_;

TEST_F(Postgres, ThreeInstancesServeOnePlayerBase) {
    auto& first = instance();
    auto& second = instance();
    auto& third = instance();
    ASSERT_EQ(post(first, "/register", account()).body["code"], 200);
    json renamed = account();
    renamed["userName"] = "ANN";  // names compare without case here too
    EXPECT_EQ(post(second, "/register", renamed).body["code"], 409);

    Reply login = post(second, "/login", account());
    ASSERT_EQ(login.body["code"], 200) << login.text;
    const std::string session = login.body["data"]["sessionId"];
    Reply made = post(third, "/createOrder", order(session));
    ASSERT_EQ(made.body["code"], 200) << made.text;
    Reply paid = pay(first, made.body["data"]["payLink"]);
    EXPECT_NE(paid.text.find("Payment received"), std::string::npos) << paid.text;

    Reply listed = post(second, "/orderList", {{"sessionId", session}});
    ASSERT_EQ(listed.body["code"], 200) << listed.text;
    ASSERT_EQ(listed.body["data"].size(), 1u);
    EXPECT_EQ(listed.body["data"][0]["orderNo"], made.body["data"]["orderNo"]);
    EXPECT_EQ(listed.body["data"][0]["paymentStatus"], 1);
    // Its next poll, on any instance, delivers it: listed no more anywhere.
    EXPECT_EQ(post(first, "/orderList", {{"sessionId", session}}).body["data"], json::array());
    EXPECT_EQ(post(third, "/orderList", {{"sessionId", session}}).body["data"], json::array());
    EXPECT_TRUE(third.database().deliveryOf(made.body["data"]["orderNo"])->delivered);

    // A keyed request answered by one instance is replayed by another, and carried out once.
    const httplib::Headers key = {{"Idempotency-Key", "k-0123456789abcdefghijklmnop"}};
    Reply once = post(first, "/createOrder", order(session), key);
    Reply again = post(third, "/createOrder", order(session), key);
    EXPECT_EQ(once.text, again.text);
    EXPECT_EQ(post(second, "/orderList", {{"sessionId", session}}).body["data"].size(), 1u);

    // A password changed on one instance ends the session everywhere.
    ASSERT_EQ(post(third, "/changePassword",
                   {{"gameType", "QX"},
                    {"userName", "ann"},
                    {"oldPassword", "secret1"},
                    {"newPassword", "secret2"}})
                  .body["code"],
              200);
    EXPECT_EQ(post(first, "/orderList", {{"sessionId", session}}).body["code"], 401);
}

TEST_F(Postgres, FiftyPaymentsOfOneLinkThroughTwoInstancesPayOnce) {
    auto& first = instance();
    auto& second = instance();
    ASSERT_EQ(post(first, "/register", account()).body["code"], 200);
    const std::string session = post(second, "/login", account()).body["data"]["sessionId"];
    const std::string link = post(first, "/createOrder", order(session)).body["data"]["payLink"];

    std::atomic<int> received{0}, already{0};
    std::vector<std::thread> payers;
    payers.reserve(50);
    for (int i = 0; i < 50; ++i)
        payers.emplace_back([&, i] {
            Reply r = pay(i % 2 ? first : second, link);
            if (r.text.find("Payment received") != std::string::npos) ++received;
            if (r.text.find("already paid") != std::string::npos) ++already;
        });
    for (auto& t : payers) t.join();
    EXPECT_EQ(received, 1);
    EXPECT_EQ(already, 49);
    json list = post(second, "/orderList", {{"sessionId", session}}).body["data"];
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["paymentStatus"], 1);
}

TEST_F(Postgres, SchemaIsVersionedAndANewerOneIsRefused) {
    instance();
    servers_.clear();
    PGconn* c = PQconnectdb(url_.c_str());
    ASSERT_EQ(PQstatus(c), CONNECTION_OK);
    PGresult* r = PQexec(c, "SELECT version FROM schema_version");
    ASSERT_EQ(PQresultStatus(r), PGRES_TUPLES_OK);
    EXPECT_EQ(std::stoi(PQgetvalue(r, 0, 0)), gameserver::Database::latestSchemaVersion());
    PQclear(r);
    PQclear(PQexec(c, "UPDATE schema_version SET version = version + 1"));
    PQfinish(c);
    try {
        instance();
        FAIL() << "a newer schema was opened";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("newer"), std::string::npos) << e.what();
    }
}

// Every migration is written once per database: after migrating, both hold the same tables with
// the same columns (of the same kind, nullable alike) and the same indexes, so a step written
// differently for one of them fails here.
TEST_F(Postgres, BothDatabasesHaveOneSchemaAfterMigrating) {
    instance();
    servers_.clear();
    gameserver::ServerOptions options;
    options.port = 0;
    options.data_dir = dir_.path() / "sqlite";
    options.config = cheapConfig();
    { gameserver::GameServer sqlite_server(options); }

    using Schema = std::set<std::string>;  // "table.column kind null|not null", "index name"
    Schema postgres, sqlite;
    auto kindOf = [](std::string type) {
        std::transform(type.begin(), type.end(), type.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (type == "integer" || type == "bigint") return std::string("integer");
        if (type == "blob" || type == "bytea") return std::string("bytes");
        return type;
    };
    PGconn* c = PQconnectdb(url_.c_str());
    ASSERT_EQ(PQstatus(c), CONNECTION_OK);
    PGresult* r = PQexec(c,
                         "SELECT table_name, column_name, data_type, is_nullable FROM "
                         "information_schema.columns WHERE table_schema = current_schema() "
                         "AND table_name <> 'schema_version'");
    ASSERT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQerrorMessage(c);
    for (int i = 0; i < PQntuples(r); ++i)
        postgres.insert(std::string(PQgetvalue(r, i, 0)) + "." + PQgetvalue(r, i, 1) + " " +
                        kindOf(PQgetvalue(r, i, 2)) +
                        (std::string(PQgetvalue(r, i, 3)) == "YES" ? " null" : " not null"));
    PQclear(r);
    r = PQexec(c,
               "SELECT indexname FROM pg_indexes WHERE schemaname = current_schema() AND "
               // The indexes of keys and unique columns, which SQLite makes unnamed.
               "indexname NOT IN (SELECT conname FROM pg_constraint) AND "
               "tablename <> 'schema_version'");
    ASSERT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQerrorMessage(c);
    for (int i = 0; i < PQntuples(r); ++i)
        postgres.insert(std::string("index ") + PQgetvalue(r, i, 0));
    PQclear(r);
    PQfinish(c);

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((options.data_dir / "gameserver.db").c_str(), &db), SQLITE_OK);
    auto rows = [db](const std::string& query, const std::function<void(sqlite3_stmt*)>& each) {
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, query.c_str(), -1, &st, nullptr), SQLITE_OK) << query;
        while (sqlite3_step(st) == SQLITE_ROW) each(st);
        sqlite3_finalize(st);
    };
    auto text = [](sqlite3_stmt* st, int column) {
        return std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, column)));
    };
    std::vector<std::string> tables;
    rows(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
        "ESCAPE '\\'",
        [&](sqlite3_stmt* st) { tables.push_back(text(st, 0)); });
    for (const std::string& table : tables)
        rows("PRAGMA table_info(" + table + ")", [&](sqlite3_stmt* st) {
            // A key column is never null, whatever SQLite's flag says of a rowid table's.
            const bool not_null = sqlite3_column_int(st, 3) != 0 || sqlite3_column_int(st, 5) != 0;
            sqlite.insert(table + "." + text(st, 1) + " " + kindOf(text(st, 2)) +
                          (not_null ? " not null" : " null"));
        });
    rows("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL",
         [&](sqlite3_stmt* st) { sqlite.insert("index " + text(st, 0)); });
    sqlite3_close(db);

    // PostgreSQL compares names without ASCII case through an index of its own; SQLite's
    // column does so by its collation.
    EXPECT_EQ(postgres.erase("index accounts_by_name"), 1u);
    EXPECT_FALSE(sqlite.empty());
    std::vector<std::string> only_sqlite, only_postgres;
    std::set_difference(sqlite.begin(), sqlite.end(), postgres.begin(), postgres.end(),
                        std::back_inserter(only_sqlite));
    std::set_difference(postgres.begin(), postgres.end(), sqlite.begin(), sqlite.end(),
                        std::back_inserter(only_postgres));
    EXPECT_EQ(only_sqlite, std::vector<std::string>{});
    EXPECT_EQ(only_postgres, std::vector<std::string>{});
}

TEST_F(Postgres, GuessesAndRegistrationsSpreadOverInstancesCountAsOne) {
    config_.throttle_account_failures = 5;
    config_.register_address_limit = 4;
    std::vector<gameserver::GameServer*> all = {&instance(), &instance(), &instance()};
    ASSERT_EQ(post(*all[0], "/register", account()).body["code"], 200);
    json guess = account();
    guess["password"] = "guess";
    for (int i = 0; i < 5; ++i) EXPECT_EQ(post(*all[i % 3], "/login", guess).body["code"], 401);
    for (gameserver::GameServer* s : all)
        EXPECT_EQ(post(*s, "/login", account()).body["code"], 429);

    // One registration made above, three more on three instances, then none anywhere.
    for (int i = 0; i < 3; ++i) {
        json other = account();
        other["userName"] = "player" + std::to_string(i);
        EXPECT_EQ(post(*all[i], "/register", other).body["code"], 200);
    }
    json fifth = account();
    fifth["userName"] = "player9";
    for (gameserver::GameServer* s : all) EXPECT_EQ(post(*s, "/register", fifth).body["code"], 429);
    EXPECT_FALSE(all[1]->database().findAccount("player9"));
}

TEST_F(Postgres, DatabaseOfThePreviousVersionGetsTheCounters) {
    instance();
    ASSERT_EQ(post(*servers_[0], "/register", account()).body["code"], 200);
    servers_.clear();
    // Version 4, the last without the counters' table (nor the name keys that came after it).
    sql("DROP INDEX accounts_by_skeleton");
    sql("ALTER TABLE accounts DROP COLUMN skeleton");
    sql("DROP TABLE device_tokens");
    sql("DROP TABLE devices");
    sql("ALTER TABLE orders DROP COLUMN device_id");
    sql("ALTER TABLE accounts DROP COLUMN name_key");  // its index goes with it
    sql("DROP TABLE throttle_windows");
    sql("UPDATE schema_version SET version = 4");
    config_.throttle_account_failures = 2;
    auto& first = instance();
    auto& second = instance();
    EXPECT_EQ(sql("SELECT version FROM schema_version"),
              std::to_string(gameserver::Database::latestSchemaVersion()));
    json guess = account();
    guess["password"] = "guess";
    EXPECT_EQ(post(first, "/login", guess).body["code"], 401);
    EXPECT_EQ(post(second, "/login", guess).body["code"], 401);
    EXPECT_EQ(post(first, "/login", account()).body["code"], 429);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM throttle_windows WHERE length(counter) = 32"), "3");
}

TEST_F(Postgres, ConnectionErrorsNeverShowThePassword) {
    for (const std::string& url :
         {"postgresql://gameserver:not-" + cluster_->password() +
              "@127.0.0.1:" + std::to_string(cluster_->port()) + "/postgres",
          "postgresql://gameserver:" + cluster_->password() +
              "@127.0.0.1:" + std::to_string(cluster_->port()) + "/no_such_database"}) {
        try {
            gameserver::Database::open(url);
            ADD_FAILURE() << "connected";
        } catch (const std::runtime_error& e) {
            const std::string what = e.what();
            EXPECT_EQ(what.find(cluster_->password()), std::string::npos) << what;
            EXPECT_NE(what.find("PostgreSQL"), std::string::npos) << what;
        }
    }
}

TEST_F(Postgres, DatabaseFlagNamesTheDatabaseWhereverTheSettingsFileStands) {
    const std::filesystem::path settings = dir_.path() / "settings.json";
    std::ofstream(settings) << R"({"database": "postgresql://elsewhere/db"})";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--database", url_, "--config", settings.string()},
          std::vector<std::string>{"--config", settings.string(), "--database=" + url_}})
        EXPECT_EQ(gameserver::CommandLine::parse(args).options.config.database, url_);
    EXPECT_THROW(gameserver::CommandLine::parse({"--database="}), std::invalid_argument);
}

// Accounts of version 5 whose names are one name in another Unicode spelling: both keep signing
// in after the upgrade, and no further twin can be registered, on whichever instance.
TEST_F(Postgres, UpgradeKeepsOldTwinsAndRefusesNewOnes) {
    instance();
    servers_.clear();
    sql("DROP INDEX accounts_by_skeleton");
    sql("ALTER TABLE accounts DROP COLUMN skeleton");
    sql("DROP TABLE device_tokens");
    sql("DROP TABLE devices");
    sql("ALTER TABLE orders DROP COLUMN device_id");
    sql("ALTER TABLE accounts DROP COLUMN name_key");
    sql("UPDATE schema_version SET version = 5");
    gameserver::PasswordHasher hasher(1, 8192, 1);
    const std::string decomposed = "Ame\u0301lie", composed = "Am\u00e9lie";
    for (const auto& [name, password] :
         {std::pair{decomposed, "secret1"}, std::pair{composed, "secret2"}})
        sql("INSERT INTO accounts (name, password_hash, created_ms) VALUES ('" + name + "', '" +
            hasher.hash(password) + "', 0)");
    auto& first = instance();
    auto& second = instance();
    EXPECT_EQ(sql("SELECT version FROM schema_version"),
              std::to_string(gameserver::Database::latestSchemaVersion()));
    auto as = [](const std::string& name, const std::string& password) {
        return json{{"gameType", "QX"}, {"userName", name}, {"password", password}};
    };
    EXPECT_EQ(post(first, "/login", as(decomposed, "secret1")).body["code"], 200);
    EXPECT_EQ(post(second, "/login", as(composed, "secret2")).body["code"], 200);
    for (const std::string& name : {composed, std::string("aM\u00e9LIE")})
        EXPECT_EQ(post(second, "/register", as(name, "another1")).body["code"], 409) << name;
    EXPECT_EQ(sql("SELECT COUNT(*) FROM accounts"), "2");
    EXPECT_EQ(sql("SELECT COUNT(*) FROM accounts WHERE name_key IS NOT NULL"), "1");
}

TEST_F(Postgres, ThreeInstancesBehindNginxServeOnePlayer) {
    const std::string nginx = "/usr/sbin/nginx";
    if (access(nginx.c_str(), X_OK) != 0) GTEST_SKIP() << "nginx is not installed: make deps";
    const int front = freeLoopbackPort();
    const std::string public_url = "https://127.0.0.1:" + std::to_string(front);
    config_.trusted_proxies = gameserver::TrustedProxies({"127.0.0.1"});
    auto& first = instance(nullptr, public_url);
    auto& second = instance(&first, public_url);
    auto& third = instance(&first, public_url);

    // The shipped front, on this test's ports and certificate.
    std::ifstream shipped(std::string(TEST_SOURCE_DIR) + "/../backend/nginx-gameservers.conf");
    std::string conf(std::istreambuf_iterator<char>(shipped), {});
    ASSERT_FALSE(conf.empty());
    auto replace = [&](const std::string& from, int port) {
        const auto at = conf.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        conf.replace(at, from.size(), "127.0.0.1:" + std::to_string(port));
    };
    replace("127.0.0.1:8441", first.port());
    replace("127.0.0.1:8442", second.port());
    replace("127.0.0.1:8443", third.port());
    replace("127.0.0.1:8440", front);
    const std::filesystem::path folder = dir_.path() / "front";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "nginx.conf") << conf;
    std::filesystem::copy_file(first.certificatePath(), folder / "cert.pem");
    std::filesystem::copy_file(first.certificatePath().parent_path() / "key.pem",
                               folder / "key.pem");
    std::vector<std::string> argv = {nginx, "-p", folder.string(), "-c",
                                     (folder / "nginx.conf").string()};
    if (geteuid() == 0) argv.insert(argv.end(), {"-g", "user root;"});  // its folder is root's
    e2e::Process proxy(argv, false, dir_.path() / "nginx.err");

    auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", front);
    client->set_ca_cert_path((folder / "cert.pem").c_str());
    client->enable_server_certificate_verification(true);
    client->set_keep_alive(true);
    client->set_read_timeout(std::chrono::seconds(10));
    auto post = [&](const std::string& path, const json& body) {
        auto r = client->Post(("/gameapi" + path).c_str(), body.dump(), "application/json");
        return r ? json::parse(r->body, nullptr, false) : json();
    };
    json up;
    for (int i = 0; i < 200 && up.is_null(); ++i) {
        up = post("/orderList", {{"sessionId", ""}});
        if (up.is_null()) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_EQ(up["code"], 401) << "nginx did not come up";

    ASSERT_EQ(post("/register", account())["code"], 200);
    const std::string session = post("/login", account())["data"]["sessionId"];
    json made = post("/createOrder", order(session))["data"];
    const std::string link = made["payLink"];
    ASSERT_EQ(link.rfind(public_url + "/pay/", 0), 0u) << link;
    auto paid = client->Post(link.substr(public_url.size()).c_str(), "",
                             "application/x-www-form-urlencoded");
    ASSERT_TRUE(paid);
    EXPECT_NE(paid->body.find("Payment received"), std::string::npos);
    json listed = post("/orderList", {{"sessionId", session}})["data"];
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["orderNo"], made["orderNo"]);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(post("/orderList", {{"sessionId", session}})["data"], json::array());
    // A player's own X-Forwarded-For is replaced by the front: the instances, which trust the
    // front, see the player's real address.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(client->Post("/gameapi/orderList", {{"X-Forwarded-For", "198.51.100.7"}},
                                 R"({"sessionId":""})", "application/json"));

    // The requests went round the instances.
    client.reset();
    servers_.clear();
    int serving = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        std::ifstream log(accessLog(i));
        const std::string text(std::istreambuf_iterator<char>(log), {});
        serving += text.empty() ? 0 : 1;
        EXPECT_EQ(text.find("198.51.100.7"), std::string::npos) << text;
        if (!text.empty()) {
            EXPECT_NE(text.find(R"("remote":"127.0.0.1")"), std::string::npos);
        }
    }
    EXPECT_GE(serving, 2);
}

}  // namespace
}  // namespace backend_test
