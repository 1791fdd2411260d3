/*
 * Finds sounds by polling: update() reads counters, hit points and positions, compares them with
 * the values kept from its previous call, then stores the new ones. Several shots between two
 * calls therefore merge into one cue. Object addresses serve as keys to compare and are not
 * dereferenced from the stored maps and sets. A counter seen for the first time becomes the
 * baseline and makes no sound.
 */
#include "frontend/audio/audio_cues.h"

#include <algorithm>
#include <cctype>

#include "core/save_keys.h"
#include "core/save_store.h"
#include "kits/enemy.h"
#include "kits/fps_controller.h"
#include "kits/grenade.h"
#include "kits/gun.h"
#include "kits/player_health.h"
#include "levels/game_manager.h"
#include "platform/engine/game_object.h"

namespace frontend {

namespace {

// A footstep each time the player has walked this far (world units).
constexpr float kStride = 2.2f;

}  // namespace

std::string AudioCues::gunClip(const std::string& gunName) {
    std::string name;
    for (unsigned char c : gunName)
        if (std::isalnum(c)) name += char(std::tolower(c));
    // The first match wins, so the order matters: "M416 Sniper" becomes "m416sniper" and gives
    // gun_sniper. A name that matches nothing falls back to the pistol.
    for (const char* known : {"sniper", "mp5", "m416", "ak47", "pistol"})
        if (name.find(known) != std::string::npos) return std::string("gun_") + known;
    return "gun_pistol";
}

std::string AudioCues::callOutClip(const std::string& line) {
    std::string clip = "callout";
    bool gap = true;
    for (unsigned char c : line) {
        if (std::isalnum(c)) {
            // The underscore is written only when a letter or digit follows a gap, so runs of
            // punctuation give one underscore and a trailing "!" gives none.
            if (gap) clip += '_';
            clip += char(std::tolower(c));
            gap = false;
        } else {
            gap = true;
        }
    }
    return clip;
}

std::vector<std::string> AudioCues::update(engine::World& world, int clicks) {
    std::vector<std::string> out;
    // Resetting the whole object also empties grenades_, so grenades left behind in the old scene
    // do not sound as explosions.
    if (world.sceneName() != scene_) {
        // A new scene: what the last one left counts for nothing.
        *this = AudioCues();
        scene_ = world.sceneName();
    }
    for (int i = 0; i < std::min(clicks, 1); ++i) out.emplace_back("click");

    for (kits::Gun* g : world.findObjectsOfType<kits::Gun>()) {
        // try_emplace keeps an existing count and stores the current one only for an unseen gun.
        // Going from 5 to 8 shots gives one cue.
        auto [shots, fresh] = shots_.try_emplace(g, g->shotsFired);
        if (!fresh && g->shotsFired > shots->second) out.push_back(gunClip(g->displayName));
        shots->second = g->shotsFired;
        const bool reloading = g->reloading();
        if (reloading && !reloading_[g]) out.emplace_back("reload");
        reloading_[g] = reloading;
    }

    std::set<const void*> grenades;
    for (kits::Grenade* g : world.findObjectsOfType<kits::Grenade>()) grenades.insert(g);
    for (const void* g : grenades)
        if (!grenades_.contains(g)) out.emplace_back("grenade_throw");
    for (const void* g : grenades_)
        if (!grenades.contains(g)) out.emplace_back("explosion");
    grenades_ = std::move(grenades);

    for (kits::Enemy* e : world.findObjectsOfType<kits::Enemy>()) {
        // A shot each time the soldier fires, as the kit counts them.
        auto [shots, new_] = enemyShots_.try_emplace(e, e->shotsFired());
        if (!new_ && e->shotsFired() > shots->second) out.emplace_back("enemy_shot");
        shots->second = e->shotsFired();
        // What it calls to its squad, spoken: "Man down!" is callout_man_down.
        auto [calls, unheard] = enemyCalls_.try_emplace(e, e->callOuts());
        if (!unheard && e->callOuts() > calls->second) out.push_back(callOutClip(e->lastCallOut()));
        calls->second = e->callOuts();
        auto [health, fresh] = enemyHealth_.try_emplace(e, e->hitPoints);
        if (e->dead()) {
            // insert() succeeds once per enemy, so a body that stays in the world sounds "kill" a
            // single time; one already dead when first seen is recorded silently.
            if (dead_.insert(e).second && !fresh) out.emplace_back("kill");
        } else if (!fresh && e->hitPoints < health->second) {
            out.emplace_back("hit");
        }
        health->second = e->hitPoints;
    }

    if (auto* p = world.findObjectOfType<kits::PlayerHealth>()) {
        // -1 means no reading yet, so the first value cannot count as a loss.
        if (playerHealth_ >= 0 && p->hitPoints < playerHealth_) out.emplace_back("player_hit");
        playerHealth_ = p->hitPoints;
    }
    if (auto* walker = world.findObjectOfType<kits::FpsController>()) {
        glm::vec3 at = walker->transform().position();
        // Height is dropped so that jumping and falling add nothing to the distance walked.
        at.y = 0;
        // A jump of the body (the spawn) is no walk.
        const float moved = glm::distance(at, lastStep_);
        if (hasStep_ && moved < 1.0f) walked_ += moved;
        lastStep_ = at;
        hasStep_ = true;
        if (walked_ >= kStride) {
            // The overshoot is discarded: at 0.3 units a frame the eighth frame reaches 2.4,
            // sounds a step and starts again from 0.
            walked_ = 0;
            out.emplace_back("footstep");
        }
    }

    const int coins = SaveStore::getInt(save_keys::kScore);
    // Spending coins lowers the baseline silently, so the next gain is still noticed.
    if (coins_ >= 0 && coins > coins_) out.emplace_back("coin");
    coins_ = coins;
    if (GameManager* gm = GameManager::instance.get()) {
        if (gm->isCompleted && !won_) out.emplace_back("reward");
        won_ = gm->isCompleted;
    }
    return out;
}

}  // namespace frontend
