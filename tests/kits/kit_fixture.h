/*
 * Builds the arena the kit tests share: a floor and one player whose eye carries two guns and a
 * grenade. The constructor links the player's parts through handles, and enemy() makes each
 * newcomer target that player. Tests then adjust the public fields and let time pass with
 * frames(), which shoot() also uses. The raw pointers only refer to objects created in the world.
 */
#pragma once
// A headless world with a floor, a player (body, eye, weapons, health) and helpers to place
// enemies and walls.
#include <string>

#include "kits/control_keys.h"
#include "kits/enemy_marker.h"
#include "kits/first_kit_enemy.h"
#include "kits/fps_controller.h"
#include "kits/grenade_weapon.h"
#include "kits/ground_gun.h"
#include "kits/gun.h"
#include "kits/player_health.h"
#include "kits/player_weapons.h"
#include "kits/second_kit_enemy.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "platform/physics/physics.h"
#include "support/case_name.h"

struct KitWorld {
    engine::World world;
    engine::LogCapture log;
    engine::GameObject* player = nullptr;
    engine::GameObject* eye = nullptr;
    kits::PlayerWeapons* weapons = nullptr;
    kits::PlayerHealth* health = nullptr;
    kits::Gun* rifle = nullptr;
    kits::GrenadeWeapon* grenade = nullptr;

    KitWorld() {
        engine::Log::setEcho(false);
        engine::World::Building batch(world);
        // Centred at -0.5 and 1 thick, the floor has its top at y = 0; bodies are placed with
        // their centre at y = 1.
        wall({0, -0.5f, 0}, {200, 1, 200});
        player = &world.createObject("Player");
        player->tag = "Player";
        player->transform().setPosition({0, 1, 0});
        player->addComponent<engine::CharacterController>();
        eye = &world.createObject("eye", player);
        eye->transform().localPosition = {0, 0.6f, 0};
        auto& move = player->addComponent<kits::FpsController>();
        move.eye = eye->handle();
        health = &player->addComponent<kits::PlayerHealth>();
        weapons = &player->addComponent<kits::PlayerWeapons>();
        weapons->eye = eye->handle();
        // Guns go in after weapons is set, as addGun appends to its list: the rifle is guns[0] and
        // the pistol, not available yet, guns[1].
        rifle = &addGun("rifle", true);
        addGun("pistol", false);
        auto& g = world.createObject("Grenade", eye);
        grenade = &g.addComponent<kits::GrenadeWeapon>();
        weapons->grenade = engine::handle(grenade);
    }

    kits::Gun& addGun(const std::string& name, bool have) {
        auto& gun = world.createObject(name, eye).addComponent<kits::Gun>();
        gun.haveWeapon = have;
        gun.displayName = name;
        weapons->guns.push_back(engine::handle(gun));
        return gun;
    }

    // The position is the box's centre and the size its full extent: centre z 3.5 with depth 1
    // puts the near face at z = 3.
    engine::GameObject& wall(glm::vec3 center, glm::vec3 size) {
        auto& o = world.createObject("wall");
        o.transform().setPosition(center);
        o.addComponent<engine::BoxCollider>().size = size;
        return o;
    }

    // An enemy on the floor at (x, z) that neither moves nor shoots unless told.
    template <class E = kits::FirstKitEnemy>
    E& enemy(float x, float z, float hp = 100) {
        engine::World::Building batch(world);
        auto& o = world.createObject("enemy");
        o.transform().setPosition({x, 1, z});
        o.addComponent<engine::CharacterController>();
        world.createObject("MapMarker", &o).addComponent<kits::EnemyMarker>();
        auto& e = o.addComponent<E>();
        e.hitPoints = e.maxHitPoints = hp;
        // Tests raise speed and range after the call. The enemy faces +z, so one placed ahead of
        // the player has its back to them until turned.
        e.speed = 0;
        e.range = 0.5f;
        e.target = player->handle();
        return e;
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(1.0f / 60);
    }
    // Fires the rifle once, waiting out its fire interval first.
    void shoot() {
        // Ten frames are a sixth of a second, so the rifle's interval must be no longer than that.
        frames(10);
        weapons->Fire();
    }
};
