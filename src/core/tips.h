#pragma once
// The banner: short messages for the player, queued and shown one after the other for 3 seconds
// each. One instance lives for the whole run: it comes with the login scene and survives every
// scene load.
#include <cstdint>
#include <deque>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "platform/ui/widgets.h"

class Tips : public engine::Component {
  public:
    // The live banner; empty until the login scene has created it.
    static engine::Handle<Tips> Ins;

    engine::Handle<engine::Image> bg;     // shown, scaled in height and hidden
    engine::Handle<engine::Text> msgTxt;  // lies inside bg

    // Queues a message and returns at once; the text already on screen is not queued again.
    void Show(const std::string& msg);

    void awake() override;
    void update() override;

    // Banner timing, in seconds of real time.
    static constexpr float kOpenSpeed = 10;  // height scale per second
    static constexpr float kCloseAt = 2.5f;
    static constexpr float kEndAt = 3;

  private:
    void ShowTips();
    // Tells the player when saving starts to fail, and when it works again.
    void watchSaving();

    std::deque<std::string> _msgQueue;
    bool _isShowing = false;
    float _showingTime = 0;
    std::uint64_t _savingToldAt = 0;  // the store's problem count last told
};
