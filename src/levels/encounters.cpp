#include "levels/encounters.h"

#include <cmath>

#include "kits/enemy.h"

namespace {

bool within(const LevelBox& b, const glm::vec3& p) {
    const glm::vec3 d = glm::abs(p - b.center);
    return d.x <= b.size.x / 2 && d.y <= b.size.y / 2 && d.z <= b.size.z / 2;
}

// Loud enough to carry through any wall of a level: the ambush knows where its ground is.
constexpr float kSprung = 20;

}  // namespace

kits::Enemy* Ambush::soldier() const { return gameObject().getComponent<kits::Enemy>(); }

void Ambush::update() {
    kits::Enemy* e = soldier();
    if (!e || e->dead() || sprung_) return;
    const engine::GameObject* p = player.get();
    const bool entered = p && within(box, p->transform().position());
    if (entered || e->hitPoints < e->maxHitPoints) {
        sprung_ = true;
        e->setEnabled(true);
        if (p) e->hear(p->transform().position(), kSprung);
        return;
    }
    // Held, the soldier does nothing of its own. It has started (and so stands in the crowd,
    // which walks round it) before its first hold.
    e->setEnabled(false);
}

void Reinforcement::start() { startRoutine(arriveLater()); }

engine::Routine Reinforcement::arriveLater() {
    co_await engine::WaitForSeconds{after};
    arrived_ = true;
    if (arrive) arrive(gameObject());
    arrived.invoke();
}
