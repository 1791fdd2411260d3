#pragma once
// The daily chest of the main menu's bonus panel: opened once per waiting period for 1000 coins,
// a grenade and a health pack. The period runs on the device's local clock and across restarts,
// since the time of the last opening is saved.
#include <cstdint>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/handle.h"
#include "platform/ui/widgets.h"

class DailyReward : public engine::Component {
  public:
    // Length of the waiting period in milliseconds.
    float MsToWait = 5000;
    engine::Handle<engine::Text> ChestTimer;
    engine::Handle<engine::Button> ChestButton;
    // The chest as drawn: open while the period runs, closed once it is ready; may be left empty.
    engine::Handle<engine::Image> ChestPicture;
    // Announced once an opening has been granted; the menu's scene connects it to the return
    // to the main panel.
    engine::Event<> onOpened;

    void start() override;
    void update() override;

    void ChestClick();

    // The countdown text of `remaining` seconds: "3h 05m 09s".
    static std::string countdown(float remaining);

  private:
    // Seconds left of the period; below 0 once the chest is ready.
    float remaining() const;
    // Ready: shows "Ready!" and says so.
    bool isChestReady();

    // Local-clock ticks of the last opening; 0 = never opened.
    std::uint64_t lastchestopen = 0;
};
