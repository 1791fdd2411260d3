#pragma once
// Which address a request comes from. A server reached straight from the players takes the TCP
// peer; one behind a proxy (nginx in front of several instances) sees the proxy as the peer of
// every request, and only the proxy's X-Forwarded-For says who sent it. That header is believed
// only from a peer named as a trusted proxy: anyone else could write any address into it and
// pick their own place in the throttles.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gameserver {

// Numeric addresses and CIDR ranges of IPv4 and IPv6, e.g. "127.0.0.1", "10.0.0.0/8",
// "fd00::/8". No host names: a name's address can change under the server.
class TrustedProxies {
  public:
    TrustedProxies() = default;
    // Throws std::invalid_argument naming the entry that is no address or range (or a range with
    // bits set past its prefix, which is most likely a typing slip).
    explicit TrustedProxies(const std::vector<std::string>& entries);

    bool empty() const { return ranges_.empty(); }
    // `address` is canonical (see canonical()); false for anything else.
    bool trusts(std::string_view address) const;

    // The one text of a numeric address: IPv6 in its short form, an IPv4-mapped IPv6 address
    // as plain IPv4 (a dual-stack socket shows IPv4 peers that way), a bracketed IPv6 address
    // without its brackets. None for anything else: names, ports, zone ids, empty text.
    static std::optional<std::string> canonical(std::string_view text);

  private:
    struct Range {
        std::array<std::uint8_t, 16> bytes{};  // IPv4 as IPv4-mapped IPv6
        unsigned prefix = 0;                   // leading bits that must match
    };
    std::vector<Range> ranges_;
};

// Whom the throttles and limits count a client address as: an IPv6 address by its /64 network
// ("2001:db8:1:2::/64"), the block one subscriber is handed and whose last 64 bits any host
// there picks for itself, so counting each address alone would let one machine take a fresh
// place in the throttles for every request. IPv4 addresses as plain IPv4 (also when mapped into
// IPv6), and text that is no address as it is.
std::string throttledAs(std::string_view address);

// The client address of each request, as the throttles, limits and the access log use it.
class ClientAddresses {
  public:
    using Warn = std::function<void(const std::string&)>;

    // `warn` gets the one line that says a trusted proxy sent a malformed header (standard error
    // by default).
    explicit ClientAddresses(TrustedProxies proxies, Warn warn = nullptr);

    // The peer is a trusted proxy, which carries many players on its connections.
    bool proxied(std::string_view peer) const;

    struct Client {
        std::string address;
        bool malformed = false;  // a trusted proxy's header could not be read; the peer is used
    };
    // The client of one request from `peer` with `forwarded_for`, every X-Forwarded-For header
    // of the request joined with ", " (none without the header). From a trusted proxy it is the
    // rightmost address of the header that is not itself a trusted proxy (each proxy appends the
    // address it was reached from, so addresses to the left of that are the client's own
    // claims); when every address is trusted, the leftmost. A header that is empty or holds
    // something other than a numeric address at a place that is read falls back to the peer.
    // From any other peer the header is ignored.
    Client resolve(std::string_view peer, const std::optional<std::string>& forwarded_for) const;

    // resolve()'s address; the first malformed header of this server is reported to `warn`,
    // once, so a misconfigured proxy does not fill the log.
    std::string of(std::string_view peer, const std::optional<std::string>& forwarded_for);

  private:
    TrustedProxies proxies_;
    Warn warn_;
    std::atomic<bool> warned_{false};
};

}  // namespace gameserver
