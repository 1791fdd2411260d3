#pragma once
// The game's models, built each frame from boxes in code: the enemies' soldiers of both kits in
// their poses, the guns the player holds, the mission's car and bomb and a thrown grenade.
#include <glm/glm.hpp>
#include <string>

#include "frontend/render/scene_renderer.h"

namespace frontend {

// The two kinds of soldier: the first kit's assault trooper in a red jacket and beret, the
// second kit's heavier rifleman in a blue uniform, helmet and pack.
enum class SoldierKind { Trooper, Rifleman };

// Where a soldier is in its animations; all amounts 0 to 1.
struct SoldierPose {
    float walkPhase = 0;  // radians along the stride
    float walk = 0;       // how much of a stride it takes: 0 standing, 1 walking
    float aim = 0;        // rifle at the shoulder, pointed ahead
    float recoil = 0;     // the kick of a shot just fired
    float flinch = 0;     // the jolt of a hit just taken
    float fall = 0;       // dead: 0 upright, 1 on its back
    bool muzzleFlash = false;
};

struct Placement {
    glm::vec3 feet{0.0f};
    glm::vec3 forward{0, 0, 1};  // horizontal
    float height = 1.9f;
};

// Where a figure of the scene stands, as its soldier is drawn: its feet, facing and height.
Placement placementOf(const FirstPersonScene::Figure& f);

// The soldier's body into `solid`, its muzzle flash into `glow`.
void buildSoldier(MeshBuilder& solid, MeshBuilder& glow, const Placement& at, SoldierKind kind,
                  const SoldierPose& pose);
// Where the soldier's rifle points from, in the world: health bars and tracers start near it.
glm::vec3 soldierMuzzle(const Placement& at, const SoldierPose& pose);

// The guns the player carries, by their shown name; an unknown name is drawn as the rifle.
enum class GunModel { Rifle, Pistol, Carbine, Smg, Sniper };
GunModel gunModelFor(const std::string& name);

// The held gun in camera space (x right, y up, looking down -z), moved by `offset` and turned
// up by `pitch` radians (recoil, switching); `muzzle` receives the end of its barrel.
void buildHeldGun(MeshBuilder& mesh, GunModel model, const glm::vec3& offset, float pitch,
                  glm::vec3& muzzle);

void buildCar(MeshBuilder& mesh, const Placement& at);
// The bomb: a case with a glowing band; `pulse` 0 to 1 makes the band throb.
void buildBomb(MeshBuilder& mesh, const engine::Bounds& bounds, float pulse);
void buildGrenade(MeshBuilder& mesh, const glm::vec3& centre, float spin);

}  // namespace frontend
