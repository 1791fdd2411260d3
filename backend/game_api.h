#pragma once
// The six requests the game sends under "/gameapi". Each takes the body's members and answers
// with the envelope the game reads: "code" (200 only when carried out), "msg" and "data".
// serve() is the whole of a request as the HTTP layer hands it over: it checks the body and the
// Idempotency-Key, and a request that changes something is carried out once per key.
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "backend/database.h"
#include "backend/db_failure_store.h"
#include "backend/login_throttle.h"
#include "backend/password_hasher.h"
#include "backend/reply_store.h"
#include "backend/server_config.h"
#include "backend/wall_clock.h"

namespace gameserver {

// Only nlohmann's invariant assertion in its moves, which never throws, reads to clang-tidy as
// a possible throw here.
// NOLINTNEXTLINE(bugprone-exception-escape)
struct ApiReply {
    int code = 200;
    std::string msg;
    nlohmann::ordered_json data;  // null: the reply has no "data"
    // "data" already written as JSON text, in place of `data`: the order list, which every poll
    // answers, is written out directly rather than built as a document first.
    std::string data_text = {};
    // A refusal that passes: the seconds until a retry may succeed, said in "msg" for players
    // and in a Retry-After header for other clients. 0 for none.
    int retry_after = 0;

    std::string envelope() const;
};

// What a request says about who sends it, beside its body.
struct Caller {
    // The client's address as the throttles count it (throttledAs()).
    std::string address;
    // The game's device id (the X-Device-Id header); none from a game that sends none.
    std::optional<std::string> device_id = std::nullopt;
    // The device token a login gave this device (the X-Device-Token header), which proves it
    // signed in before; never logged.
    std::optional<std::string> device_token = std::nullopt;
};

// The headers of a request that GameApi reads.
struct ApiHeaders {
    // Several headers of a name joined with ", "; none without the header.
    std::optional<std::string> idempotency_key;
    std::optional<std::string> device_id = std::nullopt;
    std::optional<std::string> device_token = std::nullopt;
};

class GameApi {
  public:
    using Fields = std::map<std::string, std::string>;
    using Handler = ApiReply (GameApi::*)(const Fields&, const Caller& caller);
    // What a request spends its time on, so the server runs each kind on threads of its own and
    // registrations cannot hold up the password checks of logins.
    enum class Work { kDatabase, kPasswordCheck, kRegistration };
    struct Request {
        Handler handler;
        // Changes something, so its reply is kept for repeats of its Idempotency-Key; a request
        // that only reads answers every repeat afresh.
        bool changes;
        Work work;
    };

    // `public_base` is the address players reach this server at; pay links start with it.
    GameApi(const ServerConfig& config, Database& database, PasswordHasher& hasher,
            LoginThrottle& throttle, std::string public_base, WallClock clock = nowMs);

    // One request under "/gameapi": `path` such as "/login", the headers it was sent with, its
    // body and the client's address (counted by the throttles as throttledAs() says).
    HttpReply serve(const std::string& path, const ApiHeaders& headers, std::string_view body,
                    const std::string& address);
    // The HTTP status and body of an envelope.
    static HttpReply httpReply(int status, const ApiReply& reply);

    // The members of a body that is a JSON object of texts (null taken as an empty text); none
    // for any other body.
    static std::optional<Fields> parseFields(std::string_view body);
    static ApiReply malformedBody();
    static ApiReply bodyTooLarge();
    static ApiReply serverError();
    // The server has no room for the request now (every hash slot busy, a full queue, every
    // connection taken).
    static ApiReply busy();
    // One client address has its share of the password hashes under way already.
    static ApiReply tooManyAtOnce();
    // "5 seconds", "15 minutes": a wait as a player reads it.
    static std::string waitText(int64_t seconds);
    static constexpr int kBusyRetrySeconds = 5;

    ApiReply login(const Fields& fields, const Caller& caller);
    ApiReply registerAccount(const Fields& fields, const Caller& caller);
    ApiReply changePassword(const Fields& fields, const Caller& caller);
    ApiReply createOrder(const Fields& fields, const Caller& caller);
    ApiReply orderList(const Fields& fields, const Caller& caller);
    ApiReply ackOrders(const Fields& fields, const Caller& caller);

    // A device id is 22 to 128 letters, digits, `-` or `_`.
    static bool validDeviceId(const std::string& id);

    // The requests by path under "/gameapi".
    static const std::map<std::string, Request>& requests();
    // The kind of work of a path; kDatabase for one that is no request.
    static Work workOf(const std::string& path);

    // The server is stopping: nothing waits any longer for another request to finish.
    void stopWaiting();

  private:
    // The digest of the body's session if it names one that may exist, or the refusal to send.
    std::optional<std::string> sessionDigest(const Fields& fields, ApiReply& refusal);
    // The account of the body's live session, or the refusal to send.
    std::optional<int64_t> sessionAccount(const Fields& fields, ApiReply& refusal);
    // The digest of the caller's device token when the account `name` gave it to the device;
    // empty otherwise.
    std::string knownDevice(const std::string& name, const Caller& caller);
    // A password check that counts against the throttle, as from `address` or, when `device`
    // (a knownDevice()) is not empty, from that device; none when throttled or wrong.
    std::optional<Account> checkPassword(const std::string& name, const std::string& password,
                                         const std::string& address, const std::string& device,
                                         ApiReply& refusal, const char* wrong_msg);
    int64_t paymentStatus(const Order& order) const;

    const ServerConfig& config_;
    Database& database_;
    PasswordHasher& hasher_;
    LoginThrottle& throttle_;
    std::string public_base_;
    WallClock clock_;
    DatabaseRateLimit registrations_;  // per client address, shared by the servers
    ReplyStore replies_;
};

}  // namespace gameserver
