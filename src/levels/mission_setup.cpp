/*
 * Builds the objective of one level and wires it to the scene. awake() creates the MissionAI under
 * the level's object, hands it the screen objects it works on and adds the car or bomb place if
 * the kind needs one. start() then connects the soldiers' deaths to MissionDone() for the two kill
 * missions. The plan must be set before awake(), which otherwise builds nothing and leaves start()
 * with nothing to connect.
 */
#include "levels/mission_setup.h"

#include <string>

#include "kits/enemy.h"
#include "levels/encounters.h"
#include "levels/mission_ai.h"
#include "levels/mission_trigger.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/physics/physics.h"

namespace {

void write(const engine::Handle<engine::Text>& t, const std::string& text) {
    if (t) t->text = text;
}

}  // namespace

glm::vec3 MissionSetup::targetPosition(const LevelPlan& plan) {
    return plan.target.value_or(plan.spawnPosition);
}

void MissionSetup::awake() {
    if (!plan) return;
    engine::World::Building batch(world());
    engine::GameObject& root = gameObject();
    auto& ai = world().createObject("MissionAI", &root).addComponent<MissionAI>();
    // Set before target() is called, because the trigger made there takes its MissionAI from ai_.
    ai_ = engine::handle(ai);
    if (auto kind = missionFromName(plan->mission)) {
        ai.mission = *kind;
    } else {
        // The mission then keeps MissionAI's default kind, Mission1, and the level is still set
        // up.
        engine::Log::error("level \"" + root.name + "\" has an unknown mission \"" + plan->mission +
                           "\"");
    }
    write(briefingText, plan->briefing);
    write(titleText, plan->title);
    write(goalText, plan->goal);
    ai.btnWeapon = btnWeapon;
    ai.moveJoystick = moveJoystick;
    ai.txtTimer = txtTimer;
    ai.pnBlood = pnBlood;
    if (ai.mission == Mission::Mission2) {
        engine::GameObject& car = target("carSpecialCollider", false);
        ai.carSpecialCollider =
            engine::handle<engine::Collider>(car.getComponent<engine::Collider>());
    } else if (ai.mission == Mission::Mission5) {
        buildBomb();
    }
}

engine::GameObject& MissionSetup::target(const char* name, bool armed) {
    // The name matters for the bomb place: MissionAI looks up "_bombPlacingPosition" when the bomb
    // is planted and throws if it finds none.
    engine::GameObject& o = world().createObject(name, &gameObject());
    o.transform().setPosition(targetPosition(*plan));
    auto& volume = o.addComponent<engine::BoxCollider>();
    volume.isTrigger = true;
    volume.size = {3, 3, 3};
    auto& trigger = o.addComponent<MissionTrigger>();
    trigger.missionAI = ai_;
    trigger.armed = armed;
    return o;
}

void MissionSetup::buildBomb() {
    engine::World& w = world();
    engine::GameObject& root = gameObject();
    target("_bombPlacingPosition", true);
    // Templates the mission copies into place; they stay hidden themselves.
    engine::GameObject& templates = w.createObject("bombTemplates", &root);
    // Only the parent is switched off; the templates' own active flags are left alone.
    templates.setActive(false);
    ai_->timeBomb = w.createObject("timeBomb", &templates).handle();
    ai_->explosion = w.createObject("explosion", &templates).handle();
    // Crates beside the bomb place, on its far side from the spawn, for the blast to throw about.
    engine::GameObject& debris = w.createObject("explosionObjects", &root);
    debris.transform().setPosition(targetPosition(*plan));
    for (int i = 1; i <= 3; ++i) {
        engine::GameObject& crate = w.createObject("crate" + std::to_string(i), &debris);
        // Relative to the bomb place: the crates stand in a row at z -2, 0 and 2, each 2.5 along x
        // and 0.5 down.
        crate.transform().localPosition = {2.5f, -0.5f, 2.0f * static_cast<float>(i - 2)};
        crate.addComponent<engine::BoxCollider>();
    }
    ai_->explosionObjects = debris.handle();
    if (carriedBomb) carriedBomb->setActive(true);
}

void MissionSetup::start() {
    if (!ai_ || (ai_->mission != Mission::Mission3 && ai_->mission != Mission::Mission6)) return;
    // Each soldier of the level who dies is one kill of the mission; a reinforcement from when
    // it arrives.
    auto countDeath = [ai = ai_](engine::GameObject& soldier) {
        // A soldier without an Enemy component gets no hook, which is why a reinforcement is
        // connected on arrival, when its body comes.
        if (auto* enemy = soldier.getComponent<kits::Enemy>())
            enemy->onDeath.add([ai] {
                // The handle is captured by value and tested at the time of death, so a soldier
                // dying after the MissionAI is gone counts for nothing.
                if (ai) ai->MissionDone();
            });
    };
    // Only direct children are connected, while MissionAI counts the "Soldier" tag across the
    // world. The two must agree: a tagged soldier placed elsewhere would raise the count without
    // its death being reported from here.
    for (engine::GameObject* child : gameObject().children()) {
        if (child->tag != "Soldier") continue;
        if (auto* later = child->getComponent<Reinforcement>(); later && !later->hasArrived())
            later->arrived.add([countDeath, soldier = child->handle()] {
                if (soldier) countDeath(*soldier);
            });
        else
            countDeath(*child);
    }
}
