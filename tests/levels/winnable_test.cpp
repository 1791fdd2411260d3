// Every level can be won by a player who stands at the spawn point, turns to the nearest enemy
// in sight and keeps firing the basic rifle; a level where that fails is not fit to ship.
#include <cmath>
#include <glm/glm.hpp>

#include "game_fixture.h"
#include "kits/enemy.h"
#include "kits/player_health.h"
#include "kits/player_weapons.h"
#include "platform/physics/physics.h"

using namespace engine;

namespace {

bool within(const GameObject* o, const GameObject* root) {
    for (; o; o = o->parent())
        if (o == root) return true;
    return false;
}

// The nearest live enemy that a shot from the eye would hit, else the nearest live one.
kits::Enemy* pickTarget(World& w, const glm::vec3& eye, const GameObject& player) {
    kits::Enemy *visible = nullptr, *nearest = nullptr;
    float bestVisible = 1e9f, bestAny = 1e9f;
    for (kits::Enemy* e : w.findObjectsOfType<kits::Enemy>()) {
        if (e->dead()) continue;
        glm::vec3 to = e->transform().position() + glm::vec3(0, 0.6f, 0) - eye;
        float d = glm::length(to);
        if (d < bestAny) bestAny = d, nearest = e;
        auto hit = Physics::raycast(w, eye, to, d + 1, &player);
        if (hit && within(&hit->collider->gameObject(), &e->gameObject()) && d < bestVisible)
            bestVisible = d, visible = e;
    }
    return visible ? visible : nearest;
}

}  // namespace

TEST(Levels, EveryLevelCanBeWonFromItsSpawnPoint) {
    for (int level = 1; level <= 30; ++level) {
        GameWorld g;
        g.play(level);
        GameObject& player = g.object("Player");
        GameObject& eye = g.object("cam");
        auto& weapons = g.component<kits::PlayerWeapons>("Player");
        double seconds = 0;
        while (!g.gm().isCompleted && !g.gm().isOver && seconds < 240) {
            if (kits::Enemy* e = pickTarget(g.world, eye.transform().position(), player)) {
                glm::vec3 to = e->transform().position() - player.transform().position();
                player.transform().setEulerAngles({0, glm::degrees(std::atan2(to.x, to.z)), 0});
                weapons.Fire();
            }
            g.frames(1);
            seconds += 1.0 / 60;
        }
        EXPECT_TRUE(g.gm().isCompleted) << "level " << level << " not won in " << seconds << " s";
        EXPECT_FALSE(g.gm().isOver) << "level " << level << " lost with hit points "
                                    << g.component<kits::PlayerHealth>("Player").hitPoints;
    }
}
