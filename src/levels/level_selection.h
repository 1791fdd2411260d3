#pragma once
// The level-selection screen: opens or locks each level button from the player's progress,
// shows the picked level's mission panel, stores the pick and leads on to the loading scene.
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/handle.h"
#include "platform/time/routine.h"
#include "platform/ui/widgets.h"

class LevelSelection : public engine::Component {
  public:
    // Entry k-1 is the button of level k; each has a child "lock" with an image.
    std::vector<engine::Handle<engine::Button>> levels;
    std::string lockSprite;
    bool multipleLocks = false;
    // Entry k-1 is the lock picture of level k; an empty entry is a missing picture.
    std::vector<std::string> multipleLockSprite;
    std::vector<engine::Handle<engine::GameObject>> MissionsSelection;
    engine::Handle<engine::GameObject> startmission;
    int mylevelselect = 0;
    int j = 0;

    // The platform's activity indicator, large style.
    static void startDialog();

    void start() override;
    void btnSelectLevel(int levelNum);
    void playbutton();
    void btn_back();

  private:
    engine::Button* button(int level) const;
    void open(int level);
    void lock(int level, const std::string& picture);
    const std::string& lockPicture(int level) const;
    bool hasLockPicture(std::size_t index) const;
    engine::Routine backLater();
};
