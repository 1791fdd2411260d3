#pragma once
// The wallet of the main menu: coins, grenades and health packs in SaveStore, one-day weapon
// rentals, the rewards other screens grant, and the guard that keeps the balance from staying
// below zero.
#include <cstdint>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/game_object.h"
#include "platform/engine/handle.h"
#include "platform/ui/widgets.h"

class DeductionMoney : public engine::Component {
  public:
    // The wallet of the current scene: the newest one, from its first frame on; empty once it is
    // destroyed.
    static engine::Handle<DeductionMoney> instance;

    // Purchase panels; the flag of the shown panel is set and the other two are cleared, so a
    // press buys only what the panel in front offers.
    engine::Handle<engine::GameObject> GrenadesPanel, HealthPanel, GunPanel;
    bool isGrenade = false;
    bool isHealth = false;
    bool isGunPanel = false;

    void start() override;
    void update() override;

    // Buys for `value` coins in the category whose flag is set, when its price table has `value`
    // and the coins cover it. "score" is rewritten and flushed on every call, in the same flush as
    // the goods.
    // The player is told what was bought, or that the coins fall short; then onShortOfCoins is
    // announced, which the menu's scene connects to the shop's coin tab.
    void DeductCoin(int value);
    engine::Event<> onShortOfCoins;
    // The shop's coin packs: orders a pack of `coin` coins from the game server and opens its
    // payment page; the coins arrive through the order poll once the order is paid.
    void RechargeForCoin(int coin);
    // Where the pay link is shown when no browser could be opened for it: the panel, the link's
    // text, and the handlers of its copy and close buttons.
    engine::Handle<engine::GameObject> PayLinkPanel;
    engine::Handle<engine::Text> PayLinkText;
    void showPayLink(const std::string& link);
    void CopyPayLink();
    void ClosePayLink();
    // Grants; each flushes, unless a OneFlush is open. Counters stop at the largest int.
    void GiveCoin();
    void GiveGrenade(int value2);
    void TransferHealth(int value);

    // Makes the writes of one purchase or grant land in a single flush: while one is open the
    // grants above do not flush, and the outermost flushes once when it closes. A crash can then
    // never store goods without their charge, or a chest opening without its gifts.
    class OneFlush {
      public:
        OneFlush();
        ~OneFlush();
        OneFlush(const OneFlush&) = delete;
        OneFlush& operator=(const OneFlush&) = delete;
    };

    // No advertising service is attached: the handlers only record their request flag.
    void WatchAddforCoin();
    void WatchAddforHealth();
    void WatchAddforGrendae();
    void RewardAd();
    void IntersertitalAd();

    // Used up in play, without a flush; the wallet need not be in the scene.
    // The health-pack button: when `health` is below `fullHealth` and a pack is owned, one pack
    // is used and true is returned; the caller then sets the health to full.
    static bool useHealthPack(float health, float fullHealth);
    // A grenade throw was released: one grenade fewer.
    static void grenadeThrown();

  private:
    // Working copy of the balance during one DeductCoin call.
    std::int32_t coin = 0;
    // Seconds until the next coin-order poll.
    float _checkTime = 5;
};
