#pragma once
// The payment page a pay link opens: GET shows the order with a pay button, POST (the button)
// marks it paid. The token in the link is the only key to the order, so the page never shows
// anything that says whether some other token exists.
#include <string>

#include "backend/database.h"
#include "backend/wall_clock.h"

namespace gameserver {

struct PageReply {
    int status = 200;
    std::string html;
};

// An order's price as the player reads it, here and in the game's shop: the amount the game sends
// is in cents ("499"), shown as "4.99 USD". An amount that is not plain digits is shown as it is.
std::string priceText(const std::string& amount);

class PayPage {
  public:
    explicit PayPage(Database& database, WallClock clock = nowMs)
        : database_(database), clock_(std::move(clock)) {}

    PageReply show(const std::string& token);
    PageReply pay(const std::string& token);
    static PageReply notFound();
    // The page shown instead when the request could not be carried out: `status` 500 (it
    // failed), 503 (the server is busy), or a malformed request's 4xx.
    static PageReply failure(int status);

  private:
    Database& database_;
    WallClock clock_;
};

}  // namespace gameserver
