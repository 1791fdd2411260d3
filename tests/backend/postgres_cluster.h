#pragma once
// A throwaway PostgreSQL cluster for tests: initdb and pg_ctl of the installed PostgreSQL, in a
// temporary folder, on a free port of 127.0.0.1 only, with a random password. Run as the
// `postgres` system user when the tests run as root (PostgreSQL refuses root).
#include <filesystem>
#include <memory>
#include <string>

namespace backend_test {

// A port of 127.0.0.1 that was free a moment ago.
int freeLoopbackPort();

class PostgresCluster {
  public:
    // Starts a cluster; none when PostgreSQL is missing or does not start, with the reason in
    // `why`.
    static std::unique_ptr<PostgresCluster> start(std::string& why);
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    // postgresql://USER:PASSWORD@127.0.0.1:PORT/DATABASE for a new, empty database.
    std::string newDatabase(std::string& why);
    const std::string& password() const { return password_; }
    int port() const { return port_; }

  private:
    PostgresCluster() = default;
    // Runs a program of the cluster's PostgreSQL as its user; its exit status.
    int run(const std::string& program, const std::string& arguments, std::string& output) const;

    std::filesystem::path bin_;
    std::filesystem::path folder_;
    std::string user_prefix_;  // how to run as the cluster's user, or empty
    std::string password_;
    int port_ = 0;
    int databases_ = 0;
    bool running_ = false;
};

}  // namespace backend_test
