#pragma once
// Requests sent with an Idempotency-Key are carried out once. The first request takes the key
// in the database before anything is done; every repeat within the key's lifetime gets the
// first reply, and a repeat that arrives while the first is still running waits for it.
//
// The database never holds a key: records are found by a digest of it, the request a key was
// first sent with is kept as a MAC keyed by it, and the reply is encrypted with a key derived
// from it. A stored login reply then opens no session for whoever copies the database, and a
// body that carried a password cannot be guessed from its MAC; only a client that presents
// the key can read the reply, and only with the very request it was first sent with.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "backend/database.h"
#include "backend/wall_clock.h"

namespace gameserver {

// One reply as it goes on the wire.
struct HttpReply {
    int status = 200;  // HTTP status
    int code = 200;    // the body's "code", for the access log
    std::string body;
    bool replayed = false;  // the kept reply of an earlier request with the same key
    int retry_after = 0;    // seconds after which a refused request may be sent again; 0: none
};

class ReplyStore {
  public:
    // Keys are random ids of 128 bits or more in any common text form (hex, a UUID, base64):
    // a shorter one would let one client's key meet another's by chance.
    static constexpr std::size_t kMinKey = 22;
    static constexpr std::size_t kMaxKey = 128;

    // The key of an Idempotency-Key header value, bare or as a quoted structured-field string;
    // none when it is not one (too short or long, other characters, several values).
    static std::optional<std::string> parseKey(std::string_view header);

    ReplyStore(Database& database, WallClock clock, std::chrono::milliseconds lifetime,
               std::chrono::milliseconds wait);

    enum class Outcome {
        kCarriedOut,    // the first request with the key: `work` ran
        kReplayed,      // a repeat: the first reply
        kOtherRequest,  // the key was first sent with another path or body: refuse
        kInProgress,    // the first request is still running after the wait: refuse
    };
    struct Result {
        Outcome outcome;
        HttpReply reply;  // for kCarriedOut and kReplayed
    };

    // Runs `work` for the first request with `key`, or answers a repeat of it. A `work` that
    // throws frees the key again (it changed nothing), and the exception passes on.
    Result run(std::string_view key, std::string_view path, std::string_view body,
               const std::function<HttpReply()>& work);
    // The server is stopping: repeats waiting for a first reply stop waiting (kInProgress), so
    // none holds the stop up for its whole wait.
    void stopWaiting();

  private:
    struct Secrets;
    HttpReply carryOut(const ReplyClaim& claim, const Secrets& secrets,
                       const std::function<HttpReply()>& work);
    uint64_t generation();
    void announce();
    void waitForChange(uint64_t seen, std::chrono::steady_clock::duration at_most);

    Database& database_;
    WallClock clock_;
    int64_t lifetime_ms_;
    std::chrono::milliseconds wait_;

    // Bumped whenever a request of this server finishes with its key, so waiting repeats
    // look again at once rather than at their next poll.
    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t generation_ = 0;
    bool stopping_ = false;
};

}  // namespace gameserver
