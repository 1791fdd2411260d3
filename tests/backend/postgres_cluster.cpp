#include "backend/postgres_cluster.h"

#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "backend/secret_token.h"
#include "backend/server_fixture.h"

namespace backend_test {
namespace {

namespace fs = std::filesystem;

// Where Debian's postgresql package puts each major version's programs.
fs::path postgresPrograms() {
    fs::path best;
    std::error_code ec;
    for (const auto& version : fs::directory_iterator("/usr/lib/postgresql", ec)) {
        fs::path bin = version.path() / "bin";
        if (fs::exists(bin / "initdb") && fs::exists(bin / "pg_ctl") && bin > best) best = bin;
    }
    return best;
}

}  // namespace

int freeLoopbackPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0)
        port = ntohs(a.sin_port);
    close(fd);
    return port;
}

namespace {}  // namespace

int PostgresCluster::run(const std::string& program, const std::string& arguments,
                         std::string& output) const {
    // Only this test's own folders and numbers reach the command line.
    const std::string command =
        user_prefix_ + (bin_ / program).string() + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        output.append(buffer.data(), n);
    return pclose(pipe);
}

std::unique_ptr<PostgresCluster> PostgresCluster::start(std::string& why) {
    std::unique_ptr<PostgresCluster> c(new PostgresCluster);
    // CI's own cluster, started before the tests (see .ci/run): used, never stopped here.
    const char* port = std::getenv("GAME_TEST_POSTGRES_PORT");
    const char* password = std::getenv("GAME_TEST_POSTGRES_PASSWORD");
    if (port && *port && password) {
        c->port_ = std::atoi(port);
        c->password_ = password;
        return c;
    }
    c->bin_ = postgresPrograms();
    if (c->bin_.empty()) {
        why = "PostgreSQL is not installed (no initdb and pg_ctl under /usr/lib/postgresql)";
        return nullptr;
    }
    std::string pattern = (fs::temp_directory_path() / "gameserver-pg-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        why = "cannot make a temporary folder";
        return nullptr;
    }
    c->folder_ = pattern;
    if (geteuid() == 0) {
        const passwd* pg = getpwnam("postgres");
        const std::string setpriv = onPath("setpriv");
        if (!pg || setpriv.empty()) {
            why = "running as root without a postgres user or setpriv";
            return nullptr;
        }
        if (chown(c->folder_.c_str(), pg->pw_uid, pg->pw_gid) != 0) {
            why = "cannot hand the cluster's folder to postgres";
            return nullptr;
        }
        c->user_prefix_ = setpriv + " --reuid=" + std::to_string(pg->pw_uid) +
                          " --regid=" + std::to_string(pg->pw_gid) + " --clear-groups ";
    }
    c->password_ = gameserver::randomToken(16);
    const fs::path pwfile = c->folder_ / "password";
    std::ofstream(pwfile) << c->password_ << "\n";
    if (geteuid() == 0) {
        const passwd* pg = getpwnam("postgres");
        if (chown(pwfile.c_str(), pg->pw_uid, pg->pw_gid) != 0) {
            why = "cannot hand the password file to postgres";
            return nullptr;
        }
    }
    std::string output;
    const fs::path data = c->folder_ / "data";
    if (c->run("initdb",
               "-D " + data.string() +
                   " -U gameserver -A scram-sha-256 -E UTF8 --pwfile=" + pwfile.string(),
               output) != 0) {
        why = "initdb failed: " + output;
        return nullptr;
    }
    fs::remove(pwfile);
    for (int attempt = 0; attempt < 3 && !c->running_; ++attempt) {
        c->port_ = freeLoopbackPort();
        output.clear();
        // fsync off: a test cluster needs no durability, and it is much faster.
        c->running_ = c->run("pg_ctl",
                             "-D " + data.string() + " -l " + (c->folder_ / "log").string() +
                                 " -w -t 30 -o \"-c listen_addresses=127.0.0.1 -p " +
                                 std::to_string(c->port_) + " -k " + c->folder_.string() +
                                 " -c fsync=off -c max_connections=300\" start",
                             output) == 0;
    }
    if (!c->running_) {
        std::ifstream log(c->folder_ / "log");
        why = "pg_ctl could not start PostgreSQL: " + output +
              std::string(std::istreambuf_iterator<char>(log), {});
        return nullptr;
    }
    return c;
}

PostgresCluster::~PostgresCluster() {
    if (running_) {
        std::string ignored;
        run("pg_ctl", "-D " + (folder_ / "data").string() + " -m immediate -w stop", ignored);
    }
    std::error_code ec;
    if (!folder_.empty()) fs::remove_all(folder_, ec);
}

std::string PostgresCluster::newDatabase(std::string& why) {
    const std::string base =
        "postgresql://gameserver:" + password_ + "@127.0.0.1:" + std::to_string(port_) + "/";
    // Named after the process too: test programs running at once may share a cluster.
    const std::string name = "game" + std::to_string(getpid()) + "_" + std::to_string(++databases_);
    PGconn* admin = PQconnectdb((base + "postgres").c_str());
    bool made = false;
    if (PQstatus(admin) == CONNECTION_OK) {
        PGresult* r = PQexec(admin, ("CREATE DATABASE " + name).c_str());
        made = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!made) why = PQresultErrorMessage(r);
        PQclear(r);
    } else {
        why = PQerrorMessage(admin);
    }
    PQfinish(admin);
    return made ? base + name : "";
}

}  // namespace backend_test
