/*
 * Answers the game's requests: serve finds the path in a table, checks the headers, parses the
 * body into text fields and calls the handler, going through the reply store when a key came with
 * a request that changes something. A handler returns an ApiReply, which envelope turns into JSON
 * and httpReply pairs with an HTTP status. The password requests call knownDevice before
 * checkPassword, because the digest it returns decides which throttle counter the attempt falls
 * under. The session requests start from sessionDigest, and the database is given digests of
 * tokens rather than the tokens. PasswordHasher::Busy is thrown through the handlers up to serve,
 * which makes one reply of it.
 */
#include "backend/game_api.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

#include "backend/account_name.h"
#include "backend/client_address.h"
#include "backend/json_body.h"
#include "backend/json_text.h"
#include "backend/secret_token.h"

namespace gameserver {
namespace {

using Json = nlohmann::ordered_json;

// Refusal codes, after the HTTP statuses of the same meaning.
constexpr int kOk = 200;
constexpr int kBadInput = 400;
constexpr int kNotSignedIn = 401;
constexpr int kNotFound = 404;
constexpr int kTaken = 409;
// Shares its number with kTaken but not its use: a taken name goes out in the envelope under HTTP
// 200, while this one is the HTTP status as well.
constexpr int kInProgress = 409;
constexpr int kTooLarge = 413;
constexpr int kOtherRequest = 422;
constexpr int kThrottled = 429;
constexpr int kServerError = 500;
constexpr int kBusy = 503;

constexpr char kMissingField[] = "Please fill in every field";
constexpr char kBadName[] =
    "Account name must be 3 to 32 characters, without control characters or spaces at either end";
constexpr char kBadPassword[] = "Password must be 6 to 128 characters";
constexpr char kNameTaken[] = "This account name is taken";
constexpr char kNameLookAlike[] =
    "This account name looks like one that is taken; please choose another";
// One text for an unknown name and for a wrong password, so that the refusal does not tell which
// of the two it was.
constexpr char kWrongLogin[] = "Wrong account name or password";
constexpr char kWrongOldPassword[] = "Wrong account name or old password";
constexpr char kBadChannel[] = "Unknown payment channel";
constexpr char kTooManyOpenOrders[] =
    "You have too many unpaid orders; pay one of them or try again tomorrow";
constexpr char kNoSession[] = "Please log in first";
constexpr char kBadSession[] = "Session invalid or expired, please log in again";
constexpr char kBadKey[] =
    "Idempotency-Key must be one value of 22 to 128 letters, digits or - _ . : + / = characters";
constexpr char kKeyOfOtherRequest[] =
    "This Idempotency-Key was already used for another request; send a new key for a new "
    "request";
constexpr char kBadDevice[] =
    "X-Device-Id must be one value of 22 to 128 letters, digits or - _ characters";
constexpr char kBadOrderNumbers[] = "orderNos must list 1 to 1000 order numbers, comma-separated";
constexpr char kKeyInProgress[] =
    "A request with this Idempotency-Key is still being carried out, please try again shortly";

// Limits in code points, not bytes: a name of 32 characters can take up to 128 bytes in UTF-8.
constexpr std::size_t kMinName = 3, kMaxName = 32;
constexpr std::size_t kMinPassword = 6, kMaxPassword = 128;

// A missing field reads as an empty one. The result refers into `fields` or to the static empty
// string, so a caller may hold it as long as `fields` lives unchanged.
const std::string& field(const GameApi::Fields& fields, const std::string& name) {
    static const std::string kEmpty;
    auto it = fields.find(name);
    return it == fields.end() ? kEmpty : it->second;
}

// An empty value counts as missing, so handlers need no separate test for either case.
bool allPresent(const GameApi::Fields& fields, std::initializer_list<const char*> names) {
    return std::all_of(names.begin(), names.end(),
                       [&](const char* n) { return !field(fields, n).empty(); });
}

// Characters (code points) of valid UTF-8, which the JSON parser has already checked.
std::size_t characters(const std::string& text) {
    // Counts the bytes that do not continue a character (continuation bytes have the form
    // 10xxxxxx). "é" is C3 A9: C3 is counted and A9 is not, which makes one. A combining mark is a
    // code point of its own and counts as one more.
    return std::count_if(text.begin(), text.end(),
                         [](unsigned char c) { return (c & 0xC0) != 0x80; });
}

// The length test has to come first: it turns away the empty name, on which front() and back()
// would be undefined.
bool validName(const std::string& name) {
    std::size_t n = characters(name);
    if (n < kMinName || n > kMaxName) return false;
    if (name.front() == ' ' || name.back() == ' ') return false;
    // Looks for ASCII control characters byte by byte. The bytes of longer UTF-8 characters are
    // all 0x80 or above, so they cannot be mistaken for one.
    return std::none_of(name.begin(), name.end(),
                        [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

// Length is the one rule; spaces and characters beyond ASCII are allowed and count as one each.
bool validPassword(const std::string& password) {
    std::size_t n = characters(password);
    return n >= kMinPassword && n <= kMaxPassword;
}

// A payment channel is a short name such as "googlepay".
bool validChannel(const std::string& channel) {
    constexpr std::size_t kMaxChannel = 32;
    return !channel.empty() && channel.size() <= kMaxChannel &&
           std::all_of(channel.begin(), channel.end(), [](unsigned char c) {
               // isalnum is defined for unsigned char values and EOF, hence the lambda's parameter
               // type: a plain char above 0x7F could arrive negative.
               return std::isalnum(c) || c == '_' || c == '-' || c == '.';
           });
}

// The null data makes envelope leave "data" out of the reply.
ApiReply refusal(int code, std::string msg) { return ApiReply{code, std::move(msg), nullptr}; }

// A refusal that a retry after `seconds` may pass; "msg" ends with when.
ApiReply retryLater(int code, const std::string& msg, int64_t seconds) {
    ApiReply reply = refusal(code, msg + ", please try again in " + GameApi::waitText(seconds));
    // retry_after is an int, so the wait is capped at 2^30 seconds before it is narrowed; the text
    // in "msg" still names the uncapped wait.
    reply.retry_after = static_cast<int>(std::min<int64_t>(seconds, 1 << 30));
    return reply;
}

}  // namespace

// Writes "code", "msg" and, if there is any, "data", for example {"code":200,"msg":"OK"}.
// data_text goes before data when both are set.
std::string ApiReply::envelope() const {
    std::string out = "{\"code\":";
    appendJsonNumber(out, code);
    out += ",\"msg\":";
    appendJsonString(out, msg);
    if (!data_text.empty()) {
        out += ",\"data\":";
        // Pasted in as it stands, so whoever fills data_text must have written complete, escaped
        // JSON.
        out += data_text;
    } else if (!data.is_null()) {
        out += ",\"data\":";
        // Compact output. With the replace handler, invalid UTF-8 in a string becomes U+FFFD; the
        // default handler would throw while the reply is being written.
        out += data.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    out += '}';
    return out;
}

// The clock parameter is moved from here, so replies_ takes the member clock_. Members are
// initialised in the order the class declares them, which means clock_ must stay declared before
// replies_. The config, database, hasher and throttle are held by reference and must outlive this
// object.
GameApi::GameApi(const ServerConfig& config, Database& database, PasswordHasher& hasher,
                 LoginThrottle& throttle, std::string public_base, WallClock clock)
    : config_(config),
      database_(database),
      hasher_(hasher),
      throttle_(throttle),
      public_base_(std::move(public_base)),
      clock_(std::move(clock)),
      registrations_(database, "register-address",
                     std::chrono::seconds(config.register_window_seconds),
                     config.register_address_limit),
      replies_(database, clock_, std::chrono::seconds(config.idempotency_expiry_seconds),
               std::chrono::milliseconds(config.idempotency_wait_ms)) {}

// Each entry gives the handler, whether the request changes something (if not, serve ignores its
// key) and the kind of work it is. The table is built at the first call and stays unchanged, so
// iterators into it remain valid.
const std::map<std::string, GameApi::Request>& GameApi::requests() {
    static const std::map<std::string, Request> table = {
        {"/login", {&GameApi::login, true, Work::kPasswordCheck}},  // a session each time
        {"/register", {&GameApi::registerAccount, true, Work::kRegistration}},
        {"/changePassword", {&GameApi::changePassword, true, Work::kPasswordCheck}},
        {"/createOrder", {&GameApi::createOrder, true, Work::kDatabase}},
        // Polled every few seconds: keeping each poll's list for a day would cost much and
        // answer nothing a fresh list does not.
        {"/orderList", {&GameApi::orderList, false, Work::kDatabase}},
        // Acknowledging twice changes nothing more, so repeats are simply carried out again.
        {"/ackOrders", {&GameApi::ackOrders, false, Work::kDatabase}},
    };
    return table;
}

// An unknown path is given the database kind; serve then refuses it before any handler runs.
GameApi::Work GameApi::workOf(const std::string& path) {
    auto it = requests().find(path);
    return it == requests().end() ? Work::kDatabase : it->second.work;
}

void GameApi::stopWaiting() { replies_.stopWaiting(); }

// The HTTP status and the envelope's code are set apart from each other: a wrong password goes out
// as HTTP 200 with code 401, so that the game shows its message.
HttpReply GameApi::httpReply(int status, const ApiReply& reply) {
    return HttpReply{status, reply.code, reply.envelope(), false, reply.retry_after};
}

// Rounds up, so that a player who waits as told is not early. 0 gives "1 second", 119 gives "119
// seconds", 121 gives (121 + 59) / 60 = "3 minutes" and 7200 gives (7200 + 3599) / 3600 = "2
// hours".
std::string GameApi::waitText(int64_t seconds) {
    auto plural = [](int64_t n, const char* unit) {
        return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
    };
    if (seconds < 120) return plural(std::max<int64_t>(seconds, 1), "second");
    if (seconds < 7200) return plural((seconds + 59) / 60, "minute");
    return plural((seconds + 3599) / 3600, "hour");
}

// The colon is left out of the allowed characters, so no id a game sends can equal the "session:"
// names that pollerOf makes up.
bool GameApi::validDeviceId(const std::string& id) {
    constexpr std::size_t kMin = 22, kMax = 128;
    return id.size() >= kMin && id.size() <= kMax &&
           std::all_of(id.begin(), id.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; });
}

HttpReply GameApi::serve(const std::string& path, const ApiHeaders& headers, std::string_view body,
                         const std::string& address) {
    // Looked up before the headers and the body are examined, so an unknown path gets 404 whatever
    // came with it.
    auto request = requests().find(path);
    if (request == requests().end())
        return httpReply(kNotFound, refusal(kNotFound, "Unknown request"));
    // Without the header a request is carried out as it comes, as for clients that predate it.
    std::optional<std::string> key;
    if (headers.idempotency_key) {
        // A malformed key is refused even for requests that go on to ignore it; carrying one out
        // as if unkeyed would leave the sender believing that a repeat is harmless.
        key = ReplyStore::parseKey(*headers.idempotency_key);
        if (!key) return httpReply(kBadInput, refusal(kBadInput, kBadKey));
    }
    if (headers.device_id && !validDeviceId(*headers.device_id))
        return httpReply(kBadInput, refusal(kBadInput, kBadDevice));
    // The device token is passed on unchecked: a malformed or unknown one is no error, it merely
    // makes knownDevice treat the device as a stranger. The address is in the form the throttles
    // count by.
    const Caller caller{throttledAs(address), headers.device_id, headers.device_token};
    std::optional<Fields> fields = parseFields(body);
    if (!fields) return httpReply(kBadInput, malformedBody());
    auto carryOut = [&] {
        // A refusal from here ends the request before its handler. It sits inside carryOut so that
        // a keyed request reaches it under the reply store's control, just like the handler.
        if (auto refused = AccountName::prepare(path, *fields, database_))
            return httpReply(kOk, *refused);
        return httpReply(kOk, (this->*request->second.handler)(*fields, caller));
    };
    // Every password hash slot is taken and its queue full: nothing was done, nothing counted
    // against the throttle, and a keyed request's key is free again for its retry. The game
    // shows "msg" only with HTTP 200.
    auto busy = [] { return httpReply(kOk, GameApi::busy()); };
    // Requests that change nothing take this path even with a key, so each repeat gets a fresh
    // answer.
    if (!key || !request->second.changes) {
        try {
            return carryOut();
        } catch (const PasswordHasher::Busy&) {
            return busy();
        }
    }

    std::optional<ReplyStore::Result> result;
    try {
        // The store gets the path and the raw body along with the key, which lets it tell a repeat
        // from another request sent under the same key.
        result = replies_.run(*key, path, body, carryOut);
    } catch (const PasswordHasher::Busy&) {
        return busy();
    }
    // A replayed reply goes out just like a first one. The two conflicts over a key carry their
    // own HTTP status, 422 or 409, unlike a handler's refusals.
    switch (result->outcome) {
        case ReplyStore::Outcome::kCarriedOut:
        case ReplyStore::Outcome::kReplayed:
            return result->reply;
        case ReplyStore::Outcome::kOtherRequest:
            return httpReply(kOtherRequest, refusal(kOtherRequest, kKeyOfOtherRequest));
        case ReplyStore::Outcome::kInProgress:
            break;
    }
    return httpReply(kInProgress, refusal(kInProgress, kKeyInProgress));
}

std::optional<GameApi::Fields> GameApi::parseFields(std::string_view body) {
    return parseTextObject(body);
}

ApiReply GameApi::malformedBody() { return refusal(kBadInput, "Malformed request body"); }
ApiReply GameApi::bodyTooLarge() { return refusal(kTooLarge, "Request body too large"); }
ApiReply GameApi::serverError() {
    return refusal(kServerError, "Server error, please try again later");
}
ApiReply GameApi::busy() { return retryLater(kBusy, "The server is busy", kBusyRetrySeconds); }
ApiReply GameApi::tooManyAtOnce() {
    return retryLater(kThrottled, "Too many sign-ins from your network at once", kBusyRetrySeconds);
}

// Returns the digest of the caller's device token if it belongs to the account called `name`, else
// an empty string. Callers use the result three ways: as the throttle's key, as the sign that
// login must issue a token, and as the one token a password change keeps.
std::string GameApi::knownDevice(const std::string& name, const Caller& caller) {
    // The test of its form spares the database a lookup for text that cannot be a token.
    if (!caller.device_token || !looksLikeToken(*caller.device_token)) return {};
    std::string digest = tokenDigest(*caller.device_token);
    const std::optional<int64_t> owner = database_.deviceTokenAccount(digest);
    if (!owner) return {};
    const std::optional<Account> account = database_.findAccount(name);
    // The token must belong to this very account. Otherwise a device of one account would get a
    // count of its own for guesses at every other name.
    return account && account->id == *owner ? digest : std::string();
}

// Returns the account if the password is right; otherwise returns none and fills `refused`. The
// throttle is asked before the account is looked up or anything is hashed, so a refused attempt
// costs neither.
std::optional<Account> GameApi::checkPassword(const std::string& name, const std::string& password,
                                              const std::string& address, const std::string& device,
                                              ApiReply& refused, const char* wrong_msg) {
    LoginThrottle::Refused why = LoginThrottle::Refused::kLocked;
    // A known device is counted as itself, not as its network.
    std::optional<LoginThrottle::Check> check =
        device.empty() ? throttle_.startCheck(name, address, &why)
                       : throttle_.startCheck(name, "device " + device, &why, true);
    if (!check) {
        // Checks that only came at once are no failed attempts, and the player is told so.
        refused = why == LoginThrottle::Refused::kBusy
                      ? retryLater(kBusy, "The server is busy with sign-ins to this account",
                                   kBusyRetrySeconds)
                      : retryLater(kThrottled, "Too many failed attempts",
                                   config_.throttle_window_seconds);
        return std::nullopt;
    }
    std::optional<Account> account = database_.findAccount(name);
    // An unknown name goes through the hasher too, as an immediate answer would give away that the
    // account does not exist. Both calls can throw Busy, which leaves the check neither failed nor
    // succeeded. verifyNothing has to return false: a true would end in an empty account with
    // `refused` unfilled.
    bool good = account ? hasher_.verify(account->password_hash, password)
                        : hasher_.verifyNothing(password);
    if (!good) {
        check->failed();
        refused = refusal(kNotSignedIn, wrong_msg);
        return std::nullopt;
    }
    check->succeeded();
    return account;
}

// Checks the password, renews its hash if due, then opens a session. The reply is the one place
// where the session and device tokens appear in the clear.
ApiReply GameApi::login(const Fields& fields, const Caller& caller) {
    const std::string& address = caller.address;
    if (!allPresent(fields, {"gameType", "userName", "password"}))
        return refusal(kBadInput, kMissingField);
    const std::string& name = field(fields, "userName");
    const std::string& password = field(fields, "password");
    // Must be known before the password is checked, as it selects the counter; it also decides
    // below whether a new device token is given out.
    const std::string device = knownDevice(name, caller);
    ApiReply refused;
    std::optional<Account> account =
        checkPassword(name, password, address, device, refused, kWrongLogin);
    if (!account) return refused;
    // Done at login because the plain password is at hand here and cannot be got back from the
    // stored hash.
    if (hasher_.needsRehash(account->password_hash)) {
        // The new cost can wait for the next login when the hashes are busy; the login cannot.
        try {
            database_.setPasswordHash(account->id, hasher_.hash(password));
        } catch (const PasswordHasher::Busy&) {
        }
    }

    const int64_t now = clock_();
    std::string session = randomToken();
    database_.addSession(tokenDigest(session), account->id, now,
                         now + config_.session_expiry_seconds * 1000);
    Json data{{"sessionId", session}};
    if (device.empty()) {
        // A device signed in: from now on its token proves it, and its logins pass whatever
        // strangers guess at the name or its network sends.
        std::string token = randomToken();
        // A device that came with a valid token gets no second one, so repeated logins from it do
        // not push the account's other devices out of the kDeviceTokensPerAccount newest.
        database_.addDeviceToken(tokenDigest(token), account->id, now);
        data["deviceToken"] = std::move(token);
    }
    return ApiReply{kOk, "Login successful", std::move(data)};
}

// The steps run from cheap to costly: the form of the fields, the address's allowance, the name
// lookups and last the hash. A mistyped name or short password therefore uses up no allowance.
ApiReply GameApi::registerAccount(const Fields& fields, const Caller& caller) {
    const std::string& address = caller.address;
    if (!allPresent(fields, {"gameType", "userName", "password"}))
        return refusal(kBadInput, kMissingField);
    const std::string& name = field(fields, "userName");
    const std::string& password = field(fields, "password");
    if (!validName(name)) return refusal(kBadInput, kBadName);
    if (!validPassword(password)) return refusal(kBadInput, kBadPassword);
    // Each registration costs a hash and a row: a bounded number per address.
    if (!registrations_.take(address, clock_()))
        return retryLater(kThrottled, "Too many accounts were registered from this network",
                          config_.register_window_seconds);
    // A refusal for the name keeps the event just taken, so trying out names is bounded per
    // address as well; only a busy hasher gives it back.
    if (database_.findAccount(name)) return refusal(kTaken, kNameTaken);
    // A name a reader could not tell from an existing one would let its holder pass for the
    // other player.
    if (database_.lookAlikeAccount(name)) return refusal(kTaken, kNameLookAlike);
    std::string hash;
    try {
        hash = hasher_.hashForNewAccount(password);
    } catch (const PasswordHasher::Busy&) {
        // Refused as busy, nothing was done: the player's retry must not find the allowance
        // spent.
        registrations_.giveBack(address, clock_());
        // Thrown on so that serve can answer as busy and, for a keyed request, the exception
        // passes through the reply store.
        throw;
    }
    // A name taken meanwhile by a parallel registration is caught by the unique index.
    if (!database_.addAccount(name, hash, clock_())) return refusal(kTaken, kNameTaken);
    return ApiReply{kOk, "Registration successful", nullptr};
}

// The new password is tested before the old one is checked, so an unusable new one costs no
// attempt. The new hash is computed before the database is called: if the hasher is busy then, the
// old password, the sessions and the device tokens all stay as they were.
ApiReply GameApi::changePassword(const Fields& fields, const Caller& caller) {
    const std::string& address = caller.address;
    if (!allPresent(fields, {"gameType", "userName", "oldPassword", "newPassword"}))
        return refusal(kBadInput, kMissingField);
    const std::string& new_password = field(fields, "newPassword");
    if (!validPassword(new_password)) return refusal(kBadInput, kBadPassword);
    const std::string& name = field(fields, "userName");
    const std::string device = knownDevice(name, caller);
    ApiReply refused;
    std::optional<Account> account = checkPassword(name, field(fields, "oldPassword"), address,
                                                   device, refused, kWrongOldPassword);
    if (!account) return refused;
    // Whoever else knew the old password is signed out with it; the request names no session
    // of its own, so every session of the account ends, and every device token but the one of
    // the device that changed it.
    database_.changePassword(account->id, hasher_.hash(new_password), device);
    return ApiReply{kOk, "Password changed", nullptr};
}

// Tests the form of the session id and does not ask the database. Whether the session is live is
// settled by the call that the digest is passed to, so callers must still handle a none from
// there.
std::optional<std::string> GameApi::sessionDigest(const Fields& fields, ApiReply& refused) {
    const std::string& session = field(fields, "sessionId");
    if (session.empty()) {
        refused = refusal(kNotSignedIn, kNoSession);
        return std::nullopt;
    }
    if (!looksLikeToken(session)) {
        refused = refusal(kNotSignedIn, kBadSession);
        return std::nullopt;
    }
    return tokenDigest(session);
}

// For handlers that need the account itself. The lookup also renews a session with less than half
// its lifetime left, so creating orders keeps a player signed in.
std::optional<int64_t> GameApi::sessionAccount(const Fields& fields, ApiReply& refused) {
    std::optional<std::string> digest = sessionDigest(fields, refused);
    if (!digest) return std::nullopt;
    std::optional<int64_t> account =
        database_.sessionAccount(*digest, clock_(), config_.session_expiry_seconds * 1000);
    if (!account) refused = refusal(kNotSignedIn, kBadSession);
    return account;
}

// The session is checked before the other fields, so a signed-out player is told to log in rather
// than to fill in a field.
ApiReply GameApi::createOrder(const Fields& fields, const Caller& caller) {
    ApiReply refused;
    std::optional<int64_t> account = sessionAccount(fields, refused);
    if (!account) return refused;
    if (!allPresent(fields, {"payId", "itemName", "payChannel"}))
        return refusal(kBadInput, kMissingField);
    const std::string& pay_id = field(fields, "payId");
    // Maps the pay id to the price as text. The amount sent is compared with it character by
    // character: "1.0" does not match "1.00", and a missing amount reads as empty text and gets
    // the price refusal rather than the one for missing fields.
    auto pack = config_.packs.find(pay_id);
    if (pack == config_.packs.end()) return refusal(kBadInput, "Unknown coin pack");
    // The price is the server's: a game that sends another one is out of date or tampered with.
    if (field(fields, "amount") != pack->second)
        return refusal(kBadInput, "The price of this coin pack has changed");

    const std::string& channel = field(fields, "payChannel");
    if (!validChannel(channel)) return refusal(kBadInput, kBadChannel);

    // The item is named by the pack table: the game's own text is not shown to anyone.
    const int64_t now = clock_();
    // The order number and the pay token's digest stay blank here and are set afresh on each
    // attempt below. The session and device recorded are those of this request; a request that
    // names no device leaves the order bound to none.
    NewOrder order{
        Order{"", pay_id, config_.packName(pay_id), pack->second, channel, now, std::nullopt},
        *account, std::nullopt, tokenDigest(field(fields, "sessionId")), caller.device_id};
    std::string token;
    // 96-bit order numbers and 256-bit tokens: a repeat is all but impossible, but cheap to
    // survive.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Both values are drawn again on each attempt, since kNumberTaken does not say which of
        // the two was in use.
        token = randomToken();
        order.order.order_no = "ORD" + randomToken(12);
        order.pay_token_digest = tokenDigest(token);
        // With open_order_seconds at 86400, unpaid orders made more than a day ago no longer count
        // towards the cap. Counting and adding are one call, so the handler has no gap between
        // them for a parallel order to slip into.
        switch (database_.addOrderWithin(order, now - config_.open_order_seconds * 1000,
                                         config_.open_orders_per_account)) {
            case Database::OrderAdded::kAdded:
                // The pay token leaves the server in this link; the database holds its digest,
                // from which the link cannot be rebuilt.
                return ApiReply{kOk, "Order created",
                                Json{{"orderNo", order.order.order_no},
                                     {"payLink", public_base_ + "/pay/" + token}}};
            case Database::OrderAdded::kTooManyOpen:
                return refusal(kThrottled, kTooManyOpenOrders);
            case Database::OrderAdded::kNumberTaken:
                // Leaves the switch, not the loop, so the next attempt follows; after the third
                // the reply is a server error.
                break;
        }
    }
    return serverError();
}

// A payment time is what makes an order paid; the numbers that tell the game so come from the
// settings.
int64_t GameApi::paymentStatus(const Order& order) const {
    return order.paid_ms ? config_.payment_status_paid : config_.payment_status_unpaid;
}

namespace {

// The device a poll comes from: the one the game names, or for a game that names none, a device
// of its own for each session.
OrderPoller pollerOf(const Caller& caller, const std::string& session_digest) {
    // A game that names its device is expected to acknowledge, so its paid orders are listed until
    // it does.
    if (caller.device_id) return OrderPoller{*caller.device_id, true};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string device = "session:";
    // The digest is turned into hex digits, byte 0xA7 becoming "a7". The unsigned type matters: a
    // negative char would index before the start of kHex.
    for (unsigned char c : session_digest) {
        device += kHex[c >> 4];
        device += kHex[c & 15];
    }
    // Each new login is a new device under this scheme. A paid order bound to an earlier session
    // and not yet counted as delivered reaches the new one once the old has been silent for
    // release_ms.
    return OrderPoller{std::move(device), false};
}

}  // namespace

// Lists the orders of one poll as JSON text written by hand. An account without any gets "[]",
// while a dead session gets a refusal, so the game can tell the two apart.
ApiReply GameApi::orderList(const Fields& fields, const Caller& caller) {
    ApiReply refused;
    std::optional<std::string> session = sessionDigest(fields, refused);
    if (!session) return refused;
    DeliveryRules rules;
    // The settings are in seconds and the database works in milliseconds, here and for the
    // session's lifetime.
    rules.release_ms = config_.order_release_seconds * 1000;
    rules.open_ms = config_.open_order_seconds * 1000;
    rules.limit = config_.order_list_limit;
    // The session is checked with the poll's own reads.
    const std::optional<std::vector<Order>> orders =
        database_.pollOrders(*session, pollerOf(caller, *session), clock_(),
                             config_.session_expiry_seconds * 1000, rules);
    if (!orders) return refusal(kNotSignedIn, kBadSession);
    std::string list = "[";
    for (const Order& o : *orders) {
        // A list longer than its opening bracket already holds an order, so a comma is due.
        if (list.size() > 1) list += ',';
        list += "{\"orderNo\":";
        appendJsonString(list, o.order_no);
        list += ",\"payId\":";
        if (o.pay_id)
            appendJsonString(list, *o.pay_id);
        else
            list += "null";
        list += ",\"itemName\":";
        appendJsonString(list, o.item_name);
        list += ",\"amount\":";
        appendJsonString(list, o.amount);
        list += ",\"payChannel\":";
        appendJsonString(list, o.pay_channel);
        list += ",\"paymentStatus\":";
        appendJsonNumber(list, paymentStatus(o));
        list += ",\"createdAt\":";
        // Times go out in whole seconds, rounded down: 1999 ms becomes 1.
        appendJsonNumber(list, o.created_ms / 1000);
        list += ",\"paidAt\":";
        if (o.paid_ms)
            appendJsonNumber(list, *o.paid_ms / 1000);
        else
            list += "null";
        list += '}';
    }
    list += ']';
    ApiReply reply{kOk, "OK", nullptr};
    // Goes out through data_text, so envelope copies the list as it is instead of building and
    // dumping a JSON tree.
    reply.data_text = std::move(list);
    return reply;
}

// Splits orderNos at the commas and marks those orders delivered. Spaces are not trimmed: "A, B"
// yields "A" and " B", and a number that matches no order is passed over rather than refused.
ApiReply GameApi::ackOrders(const Fields& fields, const Caller&) {
    constexpr std::size_t kMaxNumbers = 1000;
    ApiReply refused;
    std::optional<std::string> session = sessionDigest(fields, refused);
    if (!session) return refused;
    std::vector<std::string> numbers;
    const std::string& text = field(fields, "orderNos");
    // For "A,B" `from` goes 0, 2, 4 and stops beyond the size of 3. The <= lets an empty text or a
    // trailing comma yield one last empty number, which is refused. Splitting ends at the 1001st
    // number, enough to know that there are too many.
    for (std::size_t from = 0; from <= text.size() && numbers.size() <= kMaxNumbers;) {
        // find returns npos after the last comma; the min turns that into the end of the text, so
        // the last number is cut like the others.
        std::size_t comma = std::min(text.find(',', from), text.size());
        numbers.push_back(text.substr(from, comma - from));
        if (numbers.back().empty()) return refusal(kBadInput, kBadOrderNumbers);
        from = comma + 1;
    }
    if (numbers.size() > kMaxNumbers) return refusal(kBadInput, kBadOrderNumbers);
    const std::optional<int64_t> acknowledged = database_.acknowledgeOrders(
        *session, numbers, clock_(), config_.session_expiry_seconds * 1000);
    if (!acknowledged) return refusal(kNotSignedIn, kBadSession);
    // The count covers orders newly marked by this request, so it can be smaller than the list
    // sent, and 0 is still a success.
    return ApiReply{kOk, "OK", Json{{"acknowledged", *acknowledged}}};
}

}  // namespace gameserver
