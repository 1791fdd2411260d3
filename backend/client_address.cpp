/*
 * Decides which address a request counts as when proxies may stand in between. Text is parsed into
 * a numeric address, and configured ranges are held as 16-byte networks, so IPv4 and IPv6 share
 * one prefix comparison. resolve() walks the forwarded header from its right end past trusted
 * proxies until it meets an address that is not one. of() adds a warning given once per object,
 * and throttledAs() widens an IPv6 address to its network for counting.
 */
#include "backend/client_address.h"

#include <algorithm>
#include <boost/asio/ip/address.hpp>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <stdexcept>

namespace gameserver {
namespace {

namespace ip = boost::asio::ip;

constexpr unsigned kMappedPrefix = 96;  // ::ffff:0:0/96 holds the IPv4 addresses

// A numeric address, IPv4-mapped IPv6 read as the IPv4 address it is; none for anything else.
std::optional<ip::address> parse(std::string_view text) {
    if (text.size() > 2 && text.front() == '[' && text.back() == ']')
        text = text.substr(1, text.size() - 2);
    // Only hex digits, dots and colons: a zone id ("%eth0"), spaces or a port never pass.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) {
            // The cast matters: isxdigit() is undefined for a negative char, which bytes above 127
            // can be.
            return std::isxdigit(static_cast<unsigned char>(c)) || c == '.' || c == ':';
        }))
        return std::nullopt;
    boost::system::error_code ec;
    ip::address address = ip::make_address(std::string(text), ec);
    if (ec) return std::nullopt;
    // Without this, one IPv4 client could appear under two texts, depending on the kind of socket
    // it reached.
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return ip::make_address_v4(ip::v4_mapped, address.to_v6());
    return address;
}

// An IPv4 address becomes ten zero bytes, two bytes of 0xFF and then its own four bytes.
std::array<std::uint8_t, 16> bytesOf(const ip::address& address) {
    if (address.is_v4()) return ip::make_address_v6(ip::v4_mapped, address.to_v4()).to_bytes();
    return address.to_v6().to_bytes();
}

bool samePrefix(const std::array<std::uint8_t, 16>& a, const std::array<std::uint8_t, 16>& b,
                unsigned prefix) {
    // Compares whole bytes first, then the leading bits of the next one. An IPv4 /12 range is
    // stored as prefix 108: 13 whole bytes and 4 bits, so the mask is 0xF0.
    const unsigned whole = prefix / 8, rest = prefix % 8;
    if (!std::equal(a.begin(), a.begin() + whole, b.begin())) return false;
    // Besides saving work, this keeps a full 128-bit prefix from reading a[16], one past the end.
    if (rest == 0) return true;
    const auto mask = static_cast<std::uint8_t>(0xFF << (8 - rest));
    return (a[whole] & mask) == (b[whole] & mask);
}

std::string_view trimmed(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

void toStandardError(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

}  // namespace

TrustedProxies::TrustedProxies(const std::vector<std::string>& entries) {
    for (const std::string& entry : entries) {
        // Never returns, so the code after a failed check can rely on the address and prefix being
        // valid.
        auto bad = [&](const std::string& why) {
            throw std::invalid_argument("\"" + entry + "\" " + why);
        };
        const std::size_t slash = entry.find('/');
        // Without a slash, find() gives npos and substr() takes the whole entry, which then stands
        // for a single address.
        std::optional<ip::address> address = parse(std::string_view(entry).substr(0, slash));
        if (!address) bad("is no numeric IPv4 or IPv6 address or range");
        const unsigned width = address->is_v4() ? 32 : 128;
        unsigned prefix = width;
        if (slash != std::string::npos) {
            const char* first = entry.data() + slash + 1;
            const char* last = entry.data() + entry.size();
            auto [end, ec] = std::from_chars(first, last, prefix);
            // The number must fill the rest of the entry: "/8x" stops early and "/" has no digits,
            // so both are refused.
            if (first == last || ec != std::errc() || end != last || prefix > width)
                bad("has no prefix length from 0 to " + std::to_string(width));
        }
        Range range{bytesOf(*address), prefix + (address->is_v4() ? kMappedPrefix : 0)};
        std::array<std::uint8_t, 16> network{};
        // Copies just the leading prefix bits into a zeroed array; a difference from the original
        // means that a bit was set further right.
        for (unsigned bit = 0; bit < range.prefix; ++bit)
            network[bit / 8] |=
                static_cast<std::uint8_t>(range.bytes[bit / 8] & (0x80 >> (bit % 8)));
        if (network != range.bytes) bad("has address bits set past its prefix length");
        ranges_.push_back(range);
    }
}

std::optional<std::string> TrustedProxies::canonical(std::string_view text) {
    std::optional<ip::address> address = parse(text);
    if (!address) return std::nullopt;
    return address->to_string();
}

std::string throttledAs(std::string_view address) {
    constexpr unsigned kSubscriberPrefix = 64;
    std::optional<ip::address> parsed = parse(address);
    if (!parsed) return std::string(address);
    if (parsed->is_v4()) return parsed->to_string();
    ip::address_v6::bytes_type bytes = parsed->to_v6().to_bytes();
    // Clears bytes 8 to 15, the half a host picks for itself, so all addresses of one /64 give the
    // same text.
    std::fill(bytes.begin() + kSubscriberPrefix / 8, bytes.end(), std::uint8_t{0});
    return ip::make_address_v6(bytes).to_string() + "/" + std::to_string(kSubscriberPrefix);
}

bool TrustedProxies::trusts(std::string_view address) const {
    if (ranges_.empty()) return false;
    std::optional<ip::address> parsed = parse(address);
    if (!parsed) return false;
    const std::array<std::uint8_t, 16> bytes = bytesOf(*parsed);
    return std::any_of(ranges_.begin(), ranges_.end(),
                       [&](const Range& r) { return samePrefix(bytes, r.bytes, r.prefix); });
}

// An empty warn function is replaced here, so of() can call warn_ without a check.
ClientAddresses::ClientAddresses(TrustedProxies proxies, Warn warn)
    : proxies_(std::move(proxies)), warn_(warn ? std::move(warn) : Warn(toStandardError)) {}

bool ClientAddresses::proxied(std::string_view peer) const { return proxies_.trusts(peer); }

ClientAddresses::Client ClientAddresses::resolve(
    std::string_view peer, const std::optional<std::string>& forwarded_for) const {
    // A peer that is no numeric address keeps its text, but trusts() refuses it, so its header is
    // never read.
    const std::string own = TrustedProxies::canonical(peer).value_or(std::string(peer));
    if (!forwarded_for || !proxies_.trusts(own)) return Client{own, false};
    // From the right: the nearest hop first. Empty list elements are skipped, as HTTP lists
    // allow them.
    std::string_view rest = *forwarded_for;
    std::optional<std::string> leftmost;
    while (true) {
        // With the header "A, B, P" and P a trusted proxy, the first turn reads P and goes on, and
        // the second returns B if B is not trusted. A is then never looked at, whatever it holds.
        const std::size_t comma = rest.rfind(',');
        std::string_view element =
            trimmed(comma == std::string_view::npos ? rest : rest.substr(comma + 1));
        if (!element.empty()) {
            std::optional<std::string> address = TrustedProxies::canonical(element);
            if (!address) return Client{own, true};
            if (!proxies_.trusts(*address)) return Client{*address, false};
            // Overwritten on each trusted element, so after the loop it holds the one furthest to
            // the left.
            leftmost = std::move(address);
        }
        if (comma == std::string_view::npos) break;
        rest = rest.substr(0, comma);
    }
    // Reached with nothing stored when the header held only blanks and commas.
    if (!leftmost) return Client{own, true};
    return Client{*leftmost, false};
}

std::string ClientAddresses::of(std::string_view peer,
                                const std::optional<std::string>& forwarded_for) {
    Client client = resolve(peer, forwarded_for);
    // The exchange runs only for a malformed header, and of several threads arriving together just
    // one sees false and warns.
    if (client.malformed && !warned_.exchange(true))
        warn_("gameserver: trusted proxy " + client.address +
              " sent an X-Forwarded-For header that holds no client address; its requests "
              "count as its own address (reported once)");
    return client.address;
}

}  // namespace gameserver
