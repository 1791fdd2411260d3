#include "backend/pay_page.h"

#include "backend/secret_token.h"

namespace gameserver {
namespace {

std::string escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>" +
           title +
           "</title><style>"
           "body{font-family:sans-serif;max-width:28em;margin:2em auto;padding:0 1em}"
           "dt{font-weight:bold}button{font-size:1.2em;padding:.5em 2em}"
           "</style></head><body><h1>" +
           title + "</h1>\n" + body + "</body></html>\n";
}

}  // namespace

std::string priceText(const std::string& amount) {
    const bool digits = !amount.empty() && amount.size() <= 18 &&
                        amount.find_first_not_of("0123456789") == std::string::npos;
    if (!digits) return amount;
    std::string cents = std::string(amount.size() < 3 ? 3 - amount.size() : 0, '0') + amount;
    std::size_t lead = 0;  // no zeros before the units but one
    while (lead + 3 < cents.size() && cents[lead] == '0') ++lead;
    cents.erase(0, lead);
    return cents.substr(0, cents.size() - 2) + "." + cents.substr(cents.size() - 2) + " USD";
}

namespace {

std::string details(const Order& o) {
    return "<dl><dt>Order</dt><dd>" + escape(o.order_no) + "</dd><dt>Item</dt><dd>" +
           escape(o.item_name) + "</dd><dt>Price</dt><dd>" + escape(priceText(o.amount)) +
           "</dd><dt>Status</dt><dd>" + (o.paid_ms ? "Paid" : "Awaiting payment") + "</dd></dl>\n";
}

// The order a well-formed token opens; nothing is looked up for any other text.
std::optional<Order> orderFor(Database& database, const std::string& token) {
    if (!looksLikeToken(token)) return std::nullopt;
    return database.orderByPayToken(tokenDigest(token));
}

}  // namespace

PageReply PayPage::notFound() {
    return {404, page("Order not found", "<p>This payment link is not valid.</p>\n")};
}

PageReply PayPage::failure(int status) {
    if (status == 404) return notFound();
    if (status == 503)
        return {status, page("Server busy",
                             "<p>The server is busy. Please try again in a few "
                             "seconds; nothing was charged.</p>\n")};
    if (status >= 500)
        return {status, page("Server error",
                             "<p>Something went wrong on the server. Please try "
                             "again later; nothing was charged.</p>\n")};
    return {status, page("Bad request",
                         "<p>The browser sent a request this page cannot "
                         "read.</p>\n")};
}

PageReply PayPage::show(const std::string& token) {
    std::optional<Order> order = orderFor(database_, token);
    if (!order) return notFound();
    if (order->paid_ms)
        return {200, page("Order paid", details(*order) + "<p>Nothing more to do.</p>\n")};
    return {200, page("Pay for your order",
                      details(*order) +
                          "<form method=\"post\"><button type=\"submit\">Pay</button></form>\n")};
}

PageReply PayPage::pay(const std::string& token) {
    std::optional<Order> order = orderFor(database_, token);
    if (!order) return notFound();
    if (!database_.markPaid(tokenDigest(token), clock_()))
        return {200, page("Order already paid", details(*order) +
                                                    "<p>This order was paid before; nothing was "
                                                    "charged again.</p>\n")};
    order = database_.orderByPayToken(tokenDigest(token));
    return {200, page("Payment received",
                      details(*order) + "<p>Your coins arrive in the game shortly.</p>\n")};
}

}  // namespace gameserver
