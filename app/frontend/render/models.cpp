/*
 * Assembles soldiers, held guns, a car, a bomb and a grenade out of boxes added to a mesh the
 * caller owns. Shapes are written as centres and half sizes in a model's own space, and a Frame
 * turns, scales and moves them into the mesh's space; the bomb alone places its boxes straight
 * from world bounds. A soldier's pose passes through bodyLean and rifleHold, which buildSoldier
 * and soldierMuzzle share, so the muzzle point follows the drawn rifle through aiming, recoil and
 * falling. Nothing is kept between calls: a model is built anew from its arguments.
 */
#include "frontend/render/models.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace frontend {

namespace {

using Look = MeshBuilder::Look;

constexpr float kPi = 3.14159265f;

// Turns about x, in radians. A positive angle carries +z down towards -y, so it dips a soldier's
// rifle, which points along +z, but raises a held gun's barrel, which points along -z.
glm::mat3 rotX(float angle) {
    return glm::mat3(glm::rotate(glm::mat4(1.0f), angle, glm::vec3(1, 0, 0)));
}

// A model's own space (x its right, y up, z its front) placed in the world.
struct Frame {
    glm::vec3 origin;
    // The scale sits in here, so block centres and half sizes stay in unscaled model units.
    glm::mat3 basis;  // columns: the model's axes in the world, scaled
    MeshBuilder* mesh;

    // `turn` rotates the box about its own centre only. The centre is not turned, so a caller
    // hanging a part on a limb must apply the limb's turn to the offset itself.
    void block(glm::vec3 centre, glm::vec3 half, const Look& look,
               const glm::mat3& turn = glm::mat3(1.0f)) const {
        const glm::vec3 axes[3] = {basis * (turn * glm::vec3(half.x, 0, 0)),
                                   basis * (turn * glm::vec3(0, half.y, 0)),
                                   basis * (turn * glm::vec3(0, 0, half.z))};
        mesh->box(origin + basis * centre, axes, look);
    }
    // A limb hanging from `joint`, swung forward by `swing` radians; returns its turn so parts
    // can hang on it.
    glm::mat3 limb(glm::vec3 joint, float swing, float length, glm::vec2 half,
                   const Look& look) const {
        // Negated because the limb hangs along -y: rotX(-swing) sends its lower end towards +z,
        // the model's front.
        glm::mat3 turn = rotX(-swing);
        // The box's centre is half a length down the turned limb, which keeps its upper end on the
        // joint at any swing.
        block(joint + turn * glm::vec3(0, -length / 2, 0), {half.x, length / 2, half.y}, look,
              turn);
        return turn;
    }
};

// Builds the frame from the feet up: the lean pivots at the feet, then the heading is applied.
// `lift` is in model units and grows with the scale.
Frame placeFrame(MeshBuilder& mesh, const Placement& at, const glm::mat3& lean, float lift) {
    glm::vec3 f{at.forward.x, 0, at.forward.z};
    // Only the heading counts, so the height part of `forward` is dropped. Looking straight up or
    // down leaves no heading, and normalizing a zero vector would give NaN; +z is taken instead.
    if (glm::length(f) < 1e-4f) f = {0, 0, 1};
    f = glm::normalize(f);
    const glm::vec3 side{f.z, 0, -f.x}, up{0, 1, 0};
    // Models are drawn for a height of 1.9: 2.15 gives a scale of about 1.13. A height of 0 still
    // gives 0.5, and a height of 5 is held at 2.
    const float scale = std::clamp(at.height / 1.9f, 0.5f, 2.0f);
    glm::mat3 basis = glm::mat3(side, up, f) * lean * scale;
    return {at.feet + up * lift * scale, basis, &mesh};
}

// looksOf fills these by position and they all have one type, so reordering them would swap
// colours without a compile error.
struct SoldierLooks {
    Look jacket, trousers, boots, skin, hat, gear, gun;
};

// Boots, skin and gun are common to both kits. Any kind other than Trooper gets the second kit.
SoldierLooks looksOf(SoldierKind kind) {
    const Look skin{Surface::Plain, {0.82f, 0.62f, 0.48f, 0.1f}};
    const Look boots{Surface::Plain, {0.1f, 0.09f, 0.08f, 0.02f}};
    const Look gun{Surface::Metal, {0.22f, 0.22f, 0.24f, 0.02f}};
    if (kind == SoldierKind::Trooper)
        return {{Surface::Plain, {SceneRenderer::kEnemy, 0.25f}},
                {Surface::Plain, {0.35f, 0.07f, 0.05f, 0.1f}},
                boots,
                skin,
                {Surface::Plain, {0.12f, 0.02f, 0.02f, 0.05f}},
                {Surface::Plain, {0.2f, 0.2f, 0.18f, 0.03f}},
                gun};
    return {{Surface::Plain, {SceneRenderer::kSecondKitEnemy, 0.22f}},
            {Surface::Plain, {0.07f, 0.1f, 0.26f, 0.08f}},
            boots,
            skin,
            {Surface::Plain, {0.22f, 0.27f, 0.18f, 0.03f}},
            {Surface::Plain, {1.0f, 0.66f, 0.12f, 0.25f}},
            gun};
}

// The rifle's place in the soldier's hands: low across the chest at rest, at the shoulder when
// aiming.
struct RifleHold {
    glm::vec3 centre;
    float pitch;  // radians, down is positive
};
// Blends the two holds by `aim`: 0 is at rest with the barrel 0.55 radians down, 1 is level at the
// shoulder. The blend does not clamp, so an `aim` outside 0 to 1 overshoots both holds.
RifleHold rifleHold(const SoldierPose& p) {
    const glm::vec3 rest{0.06f, 1.1f, 0.3f}, aimed{0.13f, 1.43f, 0.42f};
    RifleHold h{glm::mix(rest, aimed, p.aim), glm::mix(0.55f, 0.0f, p.aim)};
    // Recoil is added after the blend, so it kicks the same from either hold: back by up to 0.07
    // and muzzle up by up to 0.18 radians for a recoil of 1.
    h.centre.z -= p.recoil * 0.07f;
    h.pitch -= p.recoil * 0.18f;
    return h;
}

// Tips the body backwards: a `fall` of 1 is a quarter turn that lays the soldier on his back, and
// a full flinch adds 0.3 radians.
glm::mat3 bodyLean(const SoldierPose& p) { return rotX(-(p.fall * kPi / 2 + p.flinch * 0.3f)); }

}  // namespace

void buildSoldier(MeshBuilder& solid, MeshBuilder& glow, const Placement& at, SoldierKind kind,
                  const SoldierPose& p) {
    const SoldierLooks looks = looksOf(kind);
    // The lift of 0.17 at a full fall equals the half depth of the rifleman's jacket, so its back
    // comes to rest at ground level instead of half sunk. soldierMuzzle must pass the same lean
    // and lift.
    const Frame fr = placeFrame(solid, at, bodyLean(p), p.fall * 0.17f);
    const bool heavy = kind == SoldierKind::Rifleman;
    // The swing of the legs in radians, at most 0.55 for a `walk` of 1; a `walk` of 0 stands still
    // whatever the phase.
    const float stride = p.walk * 0.55f * std::sin(p.walkPhase);

    // Legs with their boots, swinging against each other.
    for (float sideSign : {-1.0f, 1.0f}) {
        const glm::vec3 hip{0.13f * sideSign, 0.88f, 0};
        glm::mat3 turn = fr.limb(hip, stride * sideSign, 0.84f, {0.1f, 0.12f}, looks.trousers);
        // The boot hangs at the leg's end, 0.05 forward in the leg's own space, and takes the
        // leg's turn so that it stays square to the shin.
        fr.block(hip + turn * glm::vec3(0, -0.84f, 0.05f), {0.1f, 0.06f, 0.15f}, looks.boots, turn);
    }
    // Body: a jacket, and the kit's gear over it.
    fr.block({0, 1.2f, 0}, {heavy ? 0.3f : 0.27f, 0.33f, heavy ? 0.17f : 0.15f}, looks.jacket);
    fr.block({0, 0.9f, 0}, {0.28f, 0.04f, 0.16f}, looks.boots);  // belt
    if (heavy) {
        fr.block({0, 1.24f, -0.25f}, {0.21f, 0.26f, 0.09f}, looks.hat);  // pack
    } else {
        fr.block({0, 1.3f, 0.16f}, {0.2f, 0.15f, 0.02f}, looks.gear);  // chest rig
    }
    fr.block({0, 1.56f, 0}, {0.07f, 0.04f, 0.07f}, looks.skin);  // neck
    fr.block({0, 1.7f, 0}, {0.13f, 0.14f, 0.13f}, looks.skin);   // head
    if (heavy)
        fr.block({0, 1.82f, 0}, {0.16f, 0.07f, 0.16f}, looks.hat);  // helmet
    else
        fr.block({0.02f, 1.845f, -0.01f}, {0.145f, 0.03f, 0.14f}, looks.hat);  // beret

    // Arms: hanging and swinging on the march, raised to the rifle as it comes up.
    const float armSwing = p.walk * 0.4f * std::sin(p.walkPhase) * (1 - p.aim);
    // Each arm swings against the leg on its side. With `walk` 1, `aim` 0 and a phase of a quarter
    // turn, the right leg is 0.55 forward, the right arm drops to 0.05 and the left rises to 1.15.
    // Full aim cancels the swing.
    const float right = glm::mix(0.45f, 1.45f, p.aim) - armSwing;
    const float left = glm::mix(0.75f, 1.5f, p.aim) + armSwing;
    glm::mat3 rightArm = fr.limb({0.36f, 1.48f, 0.02f}, right - p.recoil * 0.15f, 0.6f,
                                 {0.08f, 0.09f}, looks.jacket);
    fr.limb({-0.36f, 1.48f, 0.02f}, left, 0.62f, {0.08f, 0.09f}, looks.jacket);
    if (heavy)  // orange bands on the sleeves tell the rifleman from afar
        fr.block(glm::vec3(0.36f, 1.48f, 0.02f) + rightArm * glm::vec3(0, -0.18f, 0),
                 {0.085f, 0.04f, 0.095f}, looks.gear, rightArm);

    // The rifle: stock, body, magazine and barrel, longer for the rifleman.
    const RifleHold hold = rifleHold(p);
    const glm::mat3 pitch = rotX(hold.pitch);
    const float len = heavy ? 0.42f : 0.34f;
    // Offsets run along the rifle, +z to the muzzle, and are pitched about the hold's centre so
    // the parts stay joined.
    auto gunPart = [&](glm::vec3 along, glm::vec3 half) {
        fr.block(hold.centre + pitch * along, half, looks.gun, pitch);
    };
    gunPart({0, 0, 0}, {0.035f, 0.05f, len});
    gunPart({0, -0.01f, -len - 0.1f}, {0.03f, 0.06f, 0.1f});
    gunPart({0, -0.11f, 0.05f}, {0.025f, 0.07f, 0.04f});
    gunPart({0, 0.02f, len + 0.14f}, {0.015f, 0.015f, 0.14f});
    if (p.muzzleFlash) {
        // The same frame aimed at the other mesh, so the flash leans and scales with the soldier
        // yet lands among the glowing triangles.
        Frame flash = fr;
        flash.mesh = &glow;
        const Look fire{Surface::Plain, {1.0f, 0.75f, 0.25f, 1.6f}};
        flash.block(hold.centre + pitch * glm::vec3(0, 0.02f, len + 0.36f), {0.07f, 0.07f, 0.09f},
                    fire, pitch);
    }
}

// The feet come from the bottom of the bounds, not from the position's height, so the model stands
// on the ground wherever the figure's origin lies.
Placement placementOf(const FirstPersonScene::Figure& f) {
    return {
        {f.position.x, f.bounds.min.y, f.position.z}, f.forward, f.bounds.max.y - f.bounds.min.y};
}

// Repeats buildSoldier's frame and hold without drawing. Aiming without recoil at scale 1 and
// facing +z, the point is (0.13, 1.45, 1.22) from the feet.
glm::vec3 soldierMuzzle(const Placement& at, const SoldierPose& p) {
    // Only fills the frame's mesh pointer; no box is added to it.
    MeshBuilder unused;
    const Frame fr = placeFrame(unused, at, bodyLean(p), p.fall * 0.17f);
    const RifleHold hold = rifleHold(p);
    // One reach of 0.8 serves both kinds, as the kind is not passed: the rifleman's flash is
    // centred at 0.42 + 0.36 = 0.78, the trooper's at 0.70.
    return fr.origin + fr.basis * (hold.centre + rotX(hold.pitch) * glm::vec3(0, 0.02f, 0.8f));
}

// Matches parts of the name regardless of case. The first match wins, so "Sniper Pistol" is a
// Pistol; an empty or unknown name falls back to the Rifle.
GunModel gunModelFor(const std::string& name) {
    std::string n;
    // The cast matters: tolower is undefined for negative values, which a plain char can hold for
    // non-ASCII bytes.
    for (char c : name) n += char(std::tolower(static_cast<unsigned char>(c)));
    if (n.find("pistol") != std::string::npos) return GunModel::Pistol;
    if (n.find("416") != std::string::npos) return GunModel::Carbine;
    if (n.find("mp5") != std::string::npos) return GunModel::Smg;
    if (n.find("sniper") != std::string::npos) return GunModel::Sniper;
    return GunModel::Rifle;
}

// Part centres are written where they lie at zero offset and pitch. `muzzle` is an output, set to
// the barrel's tip after both are applied, so a flash placed there follows the kick.
void buildHeldGun(MeshBuilder& mesh, GunModel model, const glm::vec3& offset, float pitch,
                  glm::vec3& muzzle) {
    // The grip is the pivot of the kick and of the switch.
    const glm::vec3 grip{0.19f, -0.2f, -0.45f};
    const glm::mat3 turn = rotX(pitch);
    const Frame fr{grip + offset, turn, &mesh};
    auto part = [&](glm::vec3 centre, glm::vec3 half, const Look& look) {
        // Taking the grip off here and adding it back in the frame's origin makes the pitch turn
        // about the grip; with no pitch or offset a part lands exactly on its written centre.
        fr.block(centre - grip, half, look);
    };
    const Look steel{Surface::Metal, {0.32f, 0.33f, 0.35f, 0.05f}};
    const Look black{Surface::Metal, {0.12f, 0.12f, 0.13f, 0.03f}};
    const Look wood{Surface::Plain, {0.42f, 0.3f, 0.2f, 0.03f}};
    const Look polymer{Surface::Plain, {0.16f, 0.14f, 0.12f, 0.02f}};
    const Look tan{Surface::Plain, {0.62f, 0.52f, 0.36f, 0.03f}};
    const Look olive{Surface::Plain, {0.28f, 0.32f, 0.2f, 0.03f}};
    const Look glass{Surface::Plain, {0.2f, 0.45f, 0.7f, 0.5f}};
    // Each case replaces this with the z of its barrel's tip; it must be changed along with the
    // barrel. For the rifle that is -0.86 - 0.08 = -0.94.
    float front = -0.8f;
    switch (model) {
        case GunModel::Rifle:  // AK-47: wooden stock and guard, curved magazine
            part({0.19f, -0.17f, -0.52f}, {0.028f, 0.036f, 0.16f}, steel);
            part({0.19f, -0.18f, -0.74f}, {0.03f, 0.03f, 0.07f}, wood);
            part({0.19f, -0.155f, -0.86f}, {0.011f, 0.011f, 0.08f}, steel);
            part({0.19f, -0.245f, -0.56f}, {0.018f, 0.05f, 0.03f}, black);
            part({0.19f, -0.3f, -0.59f}, {0.018f, 0.035f, 0.028f}, black);
            part({0.19f, -0.23f, -0.43f}, {0.018f, 0.05f, 0.022f}, wood);
            part({0.19f, -0.19f, -0.3f}, {0.024f, 0.04f, 0.07f}, wood);
            part({0.19f, -0.13f, -0.9f}, {0.006f, 0.016f, 0.006f}, steel);
            front = -0.94f;
            break;
        case GunModel::Pistol:  // a short slide over a steep grip
            part({0.17f, -0.16f, -0.5f}, {0.022f, 0.026f, 0.09f}, black);
            part({0.17f, -0.22f, -0.45f}, {0.019f, 0.055f, 0.024f}, polymer);
            part({0.17f, -0.185f, -0.5f}, {0.012f, 0.012f, 0.03f}, polymer);
            part({0.17f, -0.128f, -0.57f}, {0.005f, 0.008f, 0.006f}, steel);
            front = -0.59f;
            break;
        case GunModel::Carbine:  // M416: tan furniture, rail and red-dot sight
            part({0.19f, -0.17f, -0.53f}, {0.027f, 0.034f, 0.17f}, black);
            part({0.19f, -0.17f, -0.76f}, {0.03f, 0.032f, 0.08f}, tan);
            part({0.19f, -0.16f, -0.9f}, {0.01f, 0.01f, 0.06f}, black);
            part({0.19f, -0.24f, -0.57f}, {0.017f, 0.06f, 0.025f}, tan);
            part({0.19f, -0.23f, -0.44f}, {0.017f, 0.05f, 0.02f}, black);
            part({0.19f, -0.18f, -0.3f}, {0.022f, 0.035f, 0.07f}, tan);
            part({0.19f, -0.125f, -0.55f}, {0.018f, 0.016f, 0.03f}, black);
            part({0.19f, -0.125f, -0.575f}, {0.012f, 0.01f, 0.002f}, glass);
            front = -0.96f;
            break;
        case GunModel::Smg:  // MP5: compact, thin curved magazine, short barrel
            part({0.18f, -0.17f, -0.5f}, {0.024f, 0.03f, 0.13f}, black);
            part({0.18f, -0.175f, -0.67f}, {0.027f, 0.027f, 0.05f}, polymer);
            part({0.18f, -0.162f, -0.75f}, {0.01f, 0.01f, 0.04f}, black);
            part({0.18f, -0.24f, -0.6f}, {0.013f, 0.06f, 0.02f}, black);
            part({0.18f, -0.22f, -0.43f}, {0.016f, 0.045f, 0.02f}, polymer);
            part({0.18f, -0.18f, -0.34f}, {0.012f, 0.02f, 0.05f}, steel);
            front = -0.79f;
            break;
        case GunModel::Sniper:  // long barrel, big scope, olive stock
            part({0.19f, -0.17f, -0.52f}, {0.026f, 0.033f, 0.14f}, steel);
            part({0.19f, -0.158f, -0.84f}, {0.012f, 0.012f, 0.2f}, black);
            part({0.19f, -0.12f, -0.52f}, {0.025f, 0.025f, 0.12f}, black);
            part({0.19f, -0.12f, -0.645f}, {0.02f, 0.02f, 0.003f}, glass);
            part({0.19f, -0.23f, -0.45f}, {0.018f, 0.05f, 0.022f}, olive);
            part({0.19f, -0.19f, -0.28f}, {0.026f, 0.045f, 0.1f}, olive);
            part({0.19f, -0.21f, -0.56f}, {0.015f, 0.025f, 0.025f}, black);
            front = -1.05f;
            break;
    }
    // One height serves the long guns, whose barrels lie within 0.005 of it.
    const float barrelY = model == GunModel::Pistol ? -0.16f : -0.158f;
    muzzle =
        fr.origin +
        fr.basis * (glm::vec3(model == GunModel::Pistol ? 0.17f : 0.19f, barrelY, front) - grip);
}

// Keeps upright on the heading, with neither lean nor lift. Its wheels, centred at 0.34 with a
// half height of 0.34, touch the ground at the placement's feet.
void buildCar(MeshBuilder& mesh, const Placement& at) {
    const Frame fr = placeFrame(mesh, at, glm::mat3(1.0f), 0);
    const Look paint{Surface::Metal, {0.95f, 0.72f, 0.15f, 0.12f}};
    const Look tyre{Surface::Plain, {0.07f, 0.07f, 0.07f, 0}};
    const Look window{Surface::Plain, {0.25f, 0.42f, 0.55f, 0.3f}};
    const Look lamp{Surface::Plain, {1.0f, 0.95f, 0.7f, 1.0f}};
    const Look rear{Surface::Plain, {0.9f, 0.1f, 0.05f, 0.8f}};
    fr.block({0, 0.62f, 0}, {0.95f, 0.3f, 2.1f}, paint);        // body
    fr.block({0, 1.15f, -0.25f}, {0.85f, 0.25f, 1.1f}, paint);  // cabin
    // The panes and lamps stand slightly proud of the paint, since faces in the same plane would
    // flicker: the cabin ends at 0.85 and this pane at 0.88.
    fr.block({0, 1.15f, 0.86f}, {0.8f, 0.2f, 0.02f}, window);   // windscreen
    fr.block({0, 1.15f, -1.36f}, {0.8f, 0.2f, 0.02f}, window);
    for (float sideSign : {-1.0f, 1.0f}) {
        fr.block({0.86f * sideSign, 1.15f, -0.25f}, {0.005f, 0.19f, 0.95f}, window);
        for (float end : {-1.35f, 1.35f})
            fr.block({0.86f * sideSign, 0.34f, end}, {0.14f, 0.34f, 0.34f}, tyre);
        fr.block({0.65f * sideSign, 0.7f, 2.11f}, {0.16f, 0.08f, 0.01f}, lamp);
        fr.block({0.65f * sideSign, 0.7f, -2.11f}, {0.16f, 0.06f, 0.01f}, rear);
    }
}

void buildBomb(MeshBuilder& mesh, const engine::Bounds& b, float pulse) {
    const glm::vec3 size = b.max - b.min;
    const glm::vec3 centre = b.center();
    const float h = std::min(size.y, 0.6f);
    const glm::vec3 base{centre.x, b.min.y, centre.z};
    auto block = [&](glm::vec3 c, glm::vec3 half, const Look& look) {
        const glm::vec3 axes[3] = {{half.x, 0, 0}, {0, half.y, 0}, {0, 0, half.z}};
        mesh.box(base + c, axes, look);
    };
    const Look casing{Surface::Metal, {0.25f, 0.25f, 0.24f, 0}};
    const Look band{Surface::Plain, {1.0f, 0.45f, 0.05f, 0.6f * pulse}};
    const Look display{Surface::Plain, {0.1f, 1.0f, 0.2f, 0.5f + 0.5f * pulse}};
    const Look wire{Surface::Plain, {0.9f, 0.1f, 0.05f, 0.3f}};
    // Half the casing's width, from the narrower side. Bounds of 1 by 2 by 1 give 0.45 and a
    // height of 0.6; very small bounds still give 0.2, so the casing can be wider than they are.
    const float w = std::clamp(std::min(size.x, size.z) * 0.45f, 0.2f, 0.6f);
    block({0, h / 2, 0}, {w, h / 2, w * 0.7f}, casing);
    // Larger than the casing by 0.01 on each side, or the band would be hidden inside it.
    block({0, h * 0.55f, 0}, {w + 0.01f, h * 0.08f, w * 0.7f + 0.01f}, band);
    block({0, h + 0.02f, 0}, {w * 0.4f, 0.02f, w * 0.25f}, display);
    block({w * 0.6f, h + 0.04f, 0}, {0.015f, 0.04f, w * 0.5f}, wire);
}

// `centre` is the middle of the body and the pivot of the spin, not its base. The size is fixed,
// as the frame's basis holds a turn and no scale.
void buildGrenade(MeshBuilder& mesh, const glm::vec3& centre, float spin) {
    const Look body{Surface::Plain, {0.3f, 0.38f, 0.14f, 0.08f}};
    const Look lever{Surface::Metal, {0.6f, 0.6f, 0.6f, 0.1f}};
    const glm::mat3 turn = rotX(spin);
    const Frame fr{centre, turn, &mesh};
    fr.block({0, 0, 0}, {0.07f, 0.09f, 0.07f}, body);
    fr.block({0, 0.11f, 0}, {0.03f, 0.025f, 0.03f}, lever);
    fr.block({0.05f, 0.06f, 0}, {0.01f, 0.06f, 0.02f}, lever);
}

}  // namespace frontend
