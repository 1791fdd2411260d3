#include "server/http_client.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

#include "platform/engine/log.h"
#include "platform/services/http_transport.h"
#include "platform/services/settings.h"
#include "server/data_utils.h"

namespace {

using nlohmann::ordered_json;

constexpr std::string_view kMask = "***";
constexpr std::array<std::string_view, 4> kSecretFields = {"password", "oldPassword", "newPassword",
                                                           "sessionId"};

// Compact, non-ASCII as is; text that is not UTF-8 becomes U+FFFD rather than failing.
std::string dumpJson(const ordered_json& json) {
    return json.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

std::string bodyJson(const FieldMap& fields, bool masked) {
    ordered_json body = ordered_json::object();
    for (const auto& [name, value] : fields) {
        const bool secret = std::ranges::find(kSecretFields, name) != kSecretFields.end();
        if (masked && secret)
            body[name] = kMask;
        else if (value)
            body[name] = *value;
        else
            body[name] = nullptr;
    }
    return dumpJson(body);
}

struct Utf8Lead {
    unsigned char from, to;   // lead bytes of this form
    int need;                 // continuation bytes that follow
    unsigned char low, high;  // allowed range of the first continuation byte
};
constexpr Utf8Lead kUtf8Leads[] = {
    {0xC2, 0xDF, 1, 0x80, 0xBF}, {0xE0, 0xE0, 2, 0xA0, 0xBF}, {0xE1, 0xEC, 2, 0x80, 0xBF},
    {0xED, 0xED, 2, 0x80, 0x9F}, {0xEE, 0xEF, 2, 0x80, 0xBF}, {0xF0, 0xF0, 3, 0x90, 0xBF},
    {0xF1, 0xF3, 3, 0x80, 0xBF}, {0xF4, 0xF4, 3, 0x80, 0x8F},
};

// The body as UTF-8: each ill-formed sequence (its longest valid start, or one stray byte)
// becomes U+FFFD, so nothing downstream (parsers, the log) ever sees broken text.
std::string decodeUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {  // a run of ASCII goes over in one piece
            size_t run = i + 1;
            while (run < bytes.size() && static_cast<unsigned char>(bytes[run]) < 0x80) ++run;
            out.append(bytes.substr(i, run - i));
            i = run;
            continue;
        }
        // Continuation bytes needed, and the range allowed for the first of them (which rules
        // out overlong forms, surrogates and code points past U+10FFFF).
        const auto* form = std::ranges::find_if(
            kUtf8Leads, [lead](const Utf8Lead& l) { return lead >= l.from && lead <= l.to; });
        const int need = form != std::end(kUtf8Leads) ? form->need : 0;
        unsigned char low = need ? form->low : 0, high = need ? form->high : 0;
        size_t next = i + 1;
        int got = 0;
        while (got < need && next < bytes.size()) {
            const auto byte = static_cast<unsigned char>(bytes[next]);
            if (byte < low || byte > high) break;
            low = 0x80;
            high = 0xBF;
            ++next;
            ++got;
        }
        if (need > 0 && got == need)
            out.append(bytes.substr(i, next - i));
        else
            out.append("\xEF\xBF\xBD");
        i = next;
    }
    return out;
}

// Index just past the JSON string token that opens at `at`, or npos when it is not closed.
size_t stringEnd(std::string_view text, size_t at) {
    for (size_t i = at + 1; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    return std::string_view::npos;
}

size_t skipSpace(std::string_view text, size_t at) {
    while (at < text.size() &&
           (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
        ++at;
    return at;
}

// Index just past the JSON value that starts at `at` (a string, a nested object or array, or a
// bare word), tolerating text that is cut off.
size_t valueEnd(std::string_view text, size_t at) {
    if (at >= text.size()) return at;
    if (text[at] == '"') return std::min(stringEnd(text, at), text.size());
    if (text[at] == '{' || text[at] == '[') {
        int depth = 0;
        for (size_t i = at; i < text.size(); ++i) {
            if (text[i] == '"') {
                i = stringEnd(text, i);
                if (i == std::string_view::npos) return text.size();
                --i;
            } else if (text[i] == '{' || text[i] == '[') {
                ++depth;
            } else if ((text[i] == '}' || text[i] == ']') && --depth == 0) {
                return i + 1;
            }
        }
        return text.size();
    }
    size_t i = at;
    while (i < text.size() &&
           std::string_view(",}] \t\r\n").find(text[i]) == std::string_view::npos)
        ++i;
    return i;
}

std::optional<std::string> decodeString(std::string_view token) {
    ordered_json value = ordered_json::parse(token, nullptr, false);
    if (!value.is_string()) return std::nullopt;
    return value.get<std::string>();
}

// The reply members whose values are secrets: the session, and the token that proves this
// device signed in before.
constexpr std::string_view kSecretKeys[] = {"sessionId", "deviceToken"};

bool mentionsSecret(std::string_view text) {
    return std::any_of(std::begin(kSecretKeys), std::end(kSecretKeys),
                       [&](std::string_view key) { return text.find(key) != text.npos; });
}
bool isSecretKey(std::string_view name) {
    return std::find(std::begin(kSecretKeys), std::end(kSecretKeys), name) != std::end(kSecretKeys);
}
constexpr int kMaxInnerJson = 8;  // strings holding JSON text inside strings, and so on

std::string maskSessions(std::string_view text, int depth = 0);

// A string's content for the log: masked as a reply of its own when it may carry JSON text with
// a session id, re-encoded then. Past kMaxInnerJson levels such a string is hidden whole.
// `cut` is set for a string the end of the logged text cuts off; it stays open.
std::optional<std::string> maskedContent(const std::string& content, bool cut, int depth) {
    if (!mentionsSecret(content) && content.find('\\') == std::string::npos) return std::nullopt;
    if (depth >= kMaxInnerJson) return cut ? "\"***" : "\"***\"";
    const std::string inner = maskSessions(content, depth + 1);
    if (inner == content) return std::nullopt;
    std::string encoded = dumpJson(ordered_json(inner));
    if (cut) encoded.pop_back();
    return encoded;
}

// A string token that the end of the text cuts off (only a reply's beginning is logged),
// masked as the whole string would be. An escape the cut broke is left out; a token that still
// cannot be read is left out whole.
std::string cutString(std::string_view token, int depth) {
    if (!mentionsSecret(token) && token.find('\\') == std::string_view::npos)
        return std::string(token);
    size_t whole = 1;  // the escapes up to here are complete
    for (size_t i = 1; i < token.size();) {
        if (token[i] != '\\') {
            whole = ++i;
            continue;
        }
        const size_t length = i + 1 < token.size() && token[i + 1] == 'u' ? 6 : 2;
        if (i + length > token.size()) break;
        whole = i += length;
    }
    const std::optional<std::string> content =
        decodeString(std::string(token.substr(0, whole)) + '"');
    if (!content) return "\"";
    const std::optional<std::string> masked = maskedContent(*content, true, depth);
    return masked ? *masked : std::string(token.substr(0, whole));
}

// The reply's text for the log with the value of every "sessionId" member masked, also inside
// strings that carry JSON text of their own ("data" may be sent that way). Everything else is
// kept byte for byte, and text that is not JSON at all passes through. Text that ends in the
// middle of a value is masked as far as it goes.
std::string maskSessions(std::string_view text, int depth) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '"') {
            out += text[i++];
            continue;
        }
        const size_t end = stringEnd(text, i);
        if (end == std::string_view::npos) {
            out.append(cutString(text.substr(i), depth));
            break;
        }
        const std::string_view token = text.substr(i, end - i);
        std::optional<std::string> content;
        if (mentionsSecret(token) || token.find('\\') != std::string_view::npos)
            content = decodeString(token);
        i = end;
        if (!content) {
            out.append(token);
            continue;
        }
        const size_t colon = skipSpace(text, end);
        if (isSecretKey(*content) && colon < text.size() && text[colon] == ':') {
            out.append(token);
            const size_t value = skipSpace(text, colon + 1);
            if (value < text.size()) {
                out.append(text.substr(end, value - end));
                out.append("\"***\"");
                i = valueEnd(text, value);
            }
        } else if (const auto masked = maskedContent(*content, false, depth)) {
            out.append(*masked);
        } else {
            out.append(token);
        }
    }
    return out;
}

// The log line of a reply: its beginning only, so that a large reply costs the log no more
// than a small one, cut at a character boundary.
std::string loggedReply(const std::string& text) {
    if (text.size() <= HttpClient::kLoggedReplyBytes) return maskSessions(text);
    size_t cut = HttpClient::kLoggedReplyBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return maskSessions(std::string_view(text).substr(0, cut)) + " … (" +
           std::to_string(text.size()) + " bytes)";
}

// A fresh key for one call: 128 bits from the system's cryptographic generator, as hex. Every
// copy of the request carries it, so the server carries out a request that reaches it twice
// only once and answers the copy with the first reply.

}  // namespace

void FieldMap::set(std::string_view name, FieldValue value) {
    for (auto& [existing, old] : fields_) {
        if (existing == name) {
            old = std::move(value);
            return;
        }
    }
    fields_.emplace_back(std::string(name), std::move(value));
}

const FieldValue* FieldMap::find(std::string_view name) const {
    for (const auto& [existing, value] : fields_)
        if (existing == name) return &value;
    return nullptr;
}

HttpClient& HttpClient::Ins() {
    static HttpClient _ins;
    return _ins;
}

const std::string& HttpClient::URLHead() { return engine::Settings::current().server_base; }

void HttpClient::Post(std::string_view url, const FieldMap* post, ReplyCallback callBack,
                      ReplyDigest digest) const {
    if (url.empty()) {
        engine::Log::error("HttpClient.Post: URL 为空！");
        if (callBack) callBack(nullptr, false);
        return;
    }
    static const FieldMap kNoFields;
    const FieldMap& fields = post ? *post : kNoFields;

    engine::HttpRequest request;
    request.url = std::string(url);
    request.body = bodyJson(fields, false);
    request.headers = {"Content-Type: application/json",
                       "Idempotency-Key: " + DataUtils::randomId(),
                       "X-Device-Id: " + DataUtils::deviceId()};
    // The token that proves this device signed in before: its logins pass the locks that
    // strangers' guesses at the account cause.
    if (const std::string token = DataUtils::GetDeviceToken(); !token.empty())
        request.headers.push_back("X-Device-Token: " + token);
    const engine::Settings& settings = engine::Settings::current();
    request.timeoutSeconds = settings.http_timeout;
    request.caFile = settings.ca_file;
    // The digest reads the body as the callback will.
    if (digest)
        request.digest = [digest = std::move(digest)](const std::string& body) {
            return digest(decodeUtf8(body));
        };
    engine::Log::info("<color=#00ff00>发送Http-Post请求：</color>url = <color=#00ffff>" +
                      request.url + "</color> \n JSON = <color=#ffff00>" + bodyJson(fields, true) +
                      "</color>");

    engine::HttpTransport::instance().post(
        std::move(request), [callBack = std::move(callBack)](const engine::HttpResult& result) {
            // Lives only for this completion: released when the callback returns or throws.
            const ServerReply reply(result.status, decodeUtf8(result.body), result.error,
                                    result.digested);
            if (!result.started) {
                engine::Log::error("HTTP 请求异常: " + result.error);
                if (callBack) callBack(&reply, false);
                return;
            }
            engine::Log::info("HTTP response code: " + std::to_string(result.status));
            const bool ok = result.completed && result.status < 400;
            if (ok)
                engine::Log::info("HTTP 响应: " + loggedReply(reply.text()));
            else
                engine::Log::error("HTTP 错误: " + result.error);
            if (callBack) callBack(&reply, ok);
        });
}

namespace {

void postAccount(const HttpClient& client, std::string_view path, const FieldValue& account,
                 const FieldValue& password, ReplyCallback cb) {
    FieldMap fields;
    fields.set("gameType", HttpClient::GameType);
    fields.set("userName", account);
    fields.set("password", password);
    client.Post(HttpClient::URLHead() + std::string(path), &fields, std::move(cb));
}

}  // namespace

void HttpClient::Login(const FieldValue& account, const FieldValue& password,
                       ReplyCallback cb) const {
    postAccount(*this, "/login", account, password, std::move(cb));
}

void HttpClient::RegisterAccount(const FieldValue& account, const FieldValue& password,
                                 ReplyCallback cb) const {
    postAccount(*this, "/register", account, password, std::move(cb));
}

void HttpClient::ChangePassword(const FieldValue& account, const FieldValue& oldPassword,
                                const FieldValue& newPassword, ReplyCallback cb) const {
    FieldMap fields;
    fields.set("gameType", GameType);
    fields.set("userName", account);
    fields.set("oldPassword", oldPassword);
    fields.set("newPassword", newPassword);
    Post(URLHead() + "/changePassword", &fields, std::move(cb));
}

void HttpClient::CreateOrder(const FieldValue& payId, const FieldValue& itemName,
                             const FieldValue& amount, ReplyCallback cb) const {
    FieldMap fields;
    fields.set("sessionId", DataUtils::sessionid());
    fields.set("payId", payId);
    fields.set("itemName", itemName);
    fields.set("amount", amount);
    fields.set("payChannel", "googlepay");
    Post(URLHead() + "/createOrder", &fields, std::move(cb));
}

void HttpClient::CheckOrder(ReplyCallback cb, ReplyDigest digest) const {
    FieldMap fields;
    fields.set("sessionId", DataUtils::sessionid());
    Post(URLHead() + "/orderList", &fields, std::move(cb), std::move(digest));
}

void HttpClient::AckOrders(const std::vector<std::string>& orderNos, ReplyCallback cb) const {
    std::string numbers;
    for (const std::string& no : orderNos) numbers += (numbers.empty() ? "" : ",") + no;
    FieldMap fields;
    fields.set("sessionId", DataUtils::sessionid());
    fields.set("orderNos", numbers);
    Post(URLHead() + "/ackOrders", &fields, std::move(cb));
}
