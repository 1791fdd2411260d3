#pragma once
// The sounds of play that no audio source of the game asks for: shots of each gun and of the
// enemy soldiers, reloads,
// grenade throws and blasts, hits and kills, the player being hit, footsteps, button clicks,
// coins and a won level. Each frame it compares what it sees in the world with the last frame
// and names the effects to play.
#include <glm/glm.hpp>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/world.h"

namespace frontend {

class AudioCues {
  public:
    // The effects of this frame; `clicks` is how many buttons and switches the pointer pressed.
    std::vector<std::string> update(engine::World& world, int clicks);

    // The effect of a gun with this name ("MP5" -> "gun_mp5").
    static std::string gunClip(const std::string& gunName);
    // The spoken clip of a soldier's call-out: "Man down!" is "callout_man_down".
    static std::string callOutClip(const std::string& line);

  private:
    std::string scene_;
    std::map<const void*, long> shots_;
    std::map<const void*, long> enemyShots_;
    std::map<const void*, long> enemyCalls_;
    std::map<const void*, bool> reloading_;
    std::map<const void*, float> enemyHealth_;
    std::set<const void*> dead_;
    std::set<const void*> grenades_;
    float playerHealth_ = -1;
    glm::vec3 lastStep_{0.0f};
    bool hasStep_ = false;
    float walked_ = 0;
    int coins_ = -1;
    bool won_ = false;
};

}  // namespace frontend
