#pragma once
// The game's one way to its game server: flat JSON objects POSTed over HTTPS, each exchange
// logged and judged, its outcome handed to one callback on the main thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A request member's value: a text, or none (sent as JSON null).
using FieldValue = std::optional<std::string>;

// Request members in the order they were first set; setting a member again replaces its value
// in place.
class FieldMap {
  public:
    void set(std::string_view name, FieldValue value);
    const FieldValue* find(std::string_view name) const;

    auto begin() const { return fields_.begin(); }
    auto end() const { return fields_.end(); }
    bool empty() const { return fields_.empty(); }

  private:
    std::vector<std::pair<std::string, FieldValue>> fields_;
};

// A finished exchange. It is valid only while the callback that receives it runs.
class ServerReply {
  public:
    static constexpr std::int64_t kNoStatus = 0;  // no answer arrived

    ServerReply(std::int64_t responseCode, std::string text, std::string error,
                std::shared_ptr<const void> digested = nullptr)
        : responseCode_(responseCode),
          text_(std::move(text)),
          error_(std::move(error)),
          digested_(std::move(digested)) {}
    ServerReply(const ServerReply&) = delete;
    ServerReply& operator=(const ServerReply&) = delete;

    std::int64_t responseCode() const { return responseCode_; }
    const std::string& text() const { return text_; }    // the body, as UTF-8
    const std::string& error() const { return error_; }  // transport's error text, or empty
    // What the request's ReplyDigest made of the body, off the frame; null without one, or when
    // it failed.
    template <class T>
    const T* digested() const {
        return static_cast<const T*>(digested_.get());
    }

  private:
    std::int64_t responseCode_;
    std::string text_;
    std::string error_;
    std::shared_ptr<const void> digested_;
};

// `reply` is null when nothing was sent; `ok` is true only for an answer below status 400.
using ReplyCallback = std::function<void(const ServerReply* reply, bool ok)>;
// Reads a successful answer's body on a thread of its own, so that a long one costs no frame;
// the callback finds the result as ServerReply::digested. It must touch nothing but the body.
using ReplyDigest = std::function<std::shared_ptr<const void>(const std::string& body)>;

// Holds no state of its own: the settings and the transport it uses are those of the world in
// force, so the one instance serves every world.
class HttpClient {
  public:
    static HttpClient& Ins();

    // The server base address: the `server_base` of the settings of the world in force. Request
    // addresses are this followed directly by the request's path.
    static const std::string& URLHead();
    static inline const std::string GameType = "QX";
    // At most this many bytes of a reply go to the log, with its session ids masked.
    static constexpr size_t kLoggedReplyBytes = 4096;

    // Starts one exchange and returns at once; `callBack` runs later on the main thread, except
    // for an empty address, where it runs (with no reply) before Post returns.
    void Post(std::string_view url, const FieldMap* post, ReplyCallback callBack,
              ReplyDigest digest = {}) const;

    void Login(const FieldValue& account, const FieldValue& password, ReplyCallback cb) const;
    void RegisterAccount(const FieldValue& account, const FieldValue& password,
                         ReplyCallback cb) const;
    void ChangePassword(const FieldValue& account, const FieldValue& oldPassword,
                        const FieldValue& newPassword, ReplyCallback cb) const;
    void CreateOrder(const FieldValue& payId, const FieldValue& itemName, const FieldValue& amount,
                     ReplyCallback cb) const;
    void CheckOrder(ReplyCallback cb, ReplyDigest digest = {}) const;
    // Tells the server that these orders' credits are saved, so it lists them no more.
    void AckOrders(const std::vector<std::string>& orderNos, ReplyCallback cb) const;

    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

  private:
    HttpClient() = default;
};
