#include "frontend/render/menu_preview.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>
#include <memory>

#include "frontend/render/models.h"
#include "platform/engine/game_object.h"
#include "platform/ui/rendering.h"

namespace frontend {

namespace {

using Look = MeshBuilder::Look;

constexpr float kPi = 3.14159265f;
// The preview camera: a narrow lens, a little above the model, looking down at it.
constexpr float kFov = 30;
constexpr float kElevation = 0.16f;  // radians
// Room left round the model in its box.
constexpr float kMargin = 1.04f;

struct SoldierModel {
    const char* id;
    SoldierKind kind;
    float height;
};
// Three characters from the two kinds of soldier: the heavy is the rifleman built bigger.
constexpr SoldierModel kSoldiers[] = {
    {"soldier.scout", SoldierKind::Trooper, 1.9f},
    {"soldier.ranger", SoldierKind::Rifleman, 1.9f},
    {"soldier.heavy", SoldierKind::Rifleman, 2.15f},
};

struct GunEntry {
    const char* id;
    GunModel model;
};
constexpr GunEntry kGuns[] = {
    {"gun.ak47", GunModel::Rifle},    {"gun.pistol", GunModel::Pistol},
    {"gun.m416", GunModel::Carbine},  {"gun.mp5", GunModel::Smg},
    {"gun.sniper", GunModel::Sniper},
};
constexpr const char* kMachineGun = "gun.machinegun";
constexpr const char* kFan = "fan";

// What the camera must keep in view: the model turns about the vertical axis through the
// origin, within `radius` of it, from `bottom` to `top`.
struct Stage {
    float radius = 1;
    float bottom = 0;
    float top = 1;
    // A flat model seen face on (the fan): framed by its width and height alone.
    bool flat = false;
};

void addBox(MeshBuilder& mesh, glm::vec3 centre, glm::vec3 half, const Look& look) {
    const glm::vec3 axes[3] = {{half.x, 0, 0}, {0, half.y, 0}, {0, 0, half.z}};
    mesh.box(centre, axes, look);
}

// The turntable's plate under a soldier: a low disc the soldier stands on, turning with him.
void buildPlate(MeshBuilder& mesh, float radius) {
    const Look top{Surface::Metal, {0.3f, 0.33f, 0.38f, 0.02f}};
    const Look rim{Surface::Plain, {0.96f, 0.55f, 0.16f, 0.35f}};
    constexpr int kSegments = 40;
    constexpr float kDepth = 0.07f;
    for (int i = 0; i < kSegments; ++i) {
        const float a0 = 2 * kPi * float(i) / kSegments, a1 = 2 * kPi * float(i + 1) / kSegments;
        const glm::vec3 p0{radius * std::sin(a0), 0, radius * std::cos(a0)};
        const glm::vec3 p1{radius * std::sin(a1), 0, radius * std::cos(a1)};
        const glm::vec3 face[4] = {{0, 0, 0}, p0, p1, p1};
        mesh.quad(face, {0, 1, 0}, top, {radius, radius});
        const glm::vec3 down{0, -kDepth, 0};
        const glm::vec3 side[4] = {p0 + down, p1 + down, p1, p0};
        mesh.quad(side, glm::normalize(p0 + p1), i % 2 ? top : rim);
    }
}

// The display's machine gun, in the held guns' style: a long heavy barrel with a cooling
// jacket, a box magazine, a bipod and a carrying handle; barrel along -z, about 0.9 long.
void buildMachineGun(MeshBuilder& mesh) {
    const Look steel{Surface::Metal, {0.32f, 0.33f, 0.35f, 0.05f}};
    const Look black{Surface::Metal, {0.12f, 0.12f, 0.13f, 0.03f}};
    const Look olive{Surface::Plain, {0.28f, 0.32f, 0.2f, 0.03f}};
    addBox(mesh, {0, 0, 0}, {0.032f, 0.045f, 0.2f}, black);              // receiver
    addBox(mesh, {0, 0.006f, -0.34f}, {0.024f, 0.024f, 0.14f}, steel);   // jacket
    addBox(mesh, {0, 0.006f, -0.56f}, {0.01f, 0.01f, 0.09f}, black);     // barrel
    addBox(mesh, {0, -0.085f, -0.06f}, {0.045f, 0.045f, 0.05f}, olive);  // box magazine
    addBox(mesh, {0, -0.07f, 0.1f}, {0.018f, 0.055f, 0.022f}, black);    // grip
    addBox(mesh, {0, -0.01f, 0.31f}, {0.026f, 0.045f, 0.11f}, olive);    // stock
    addBox(mesh, {0, 0.07f, -0.08f}, {0.008f, 0.03f, 0.05f}, steel);     // handle
    for (float side : {-1.0f, 1.0f}) {                                   // bipod legs
        const glm::mat3 splay =
            glm::mat3(glm::rotate(glm::mat4(1.0f), 0.35f * side, glm::vec3(0, 0, 1)));
        const glm::vec3 axes[3] = {splay * glm::vec3(0.006f, 0, 0), splay * glm::vec3(0, 0.07f, 0),
                                   splay * glm::vec3(0, 0, 0.006f)};
        mesh.box(glm::vec3(0.025f * side, -0.06f, -0.44f), axes, steel);
    }
}

// The menu's wall fan, seen face on: a square housing that stays, and three blades round a hub
// with a guard over them that turn by `spin`.
void buildFan(MeshBuilder& mesh, const glm::mat3& spin) {
    const Look housing{Surface::Metal, {0.36f, 0.38f, 0.42f, 0.03f}};
    const Look blade{Surface::Plain, {0.78f, 0.8f, 0.82f, 0.08f}};
    const Look hub{Surface::Metal, {0.96f, 0.55f, 0.16f, 0.3f}};
    const Look guard{Surface::Metal, {0.16f, 0.17f, 0.19f, 0.02f}};
    constexpr float kRadius = 0.5f;
    for (int i = 0; i < 4; ++i) {
        const float a = float(i) * kPi / 2;
        const glm::vec3 out{std::cos(a), std::sin(a), 0};
        const glm::vec3 along{-out.y, out.x, 0};
        const glm::vec3 axes[3] = {out * 0.03f, along * (kRadius + 0.06f), {0, 0, 0.06f}};
        mesh.box(out * (kRadius + 0.03f) + glm::vec3(0, 0, -0.06f), axes, housing);
    }
    auto turned = [&](glm::vec3 centre, const glm::vec3(&axes)[3], const Look& look) {
        const glm::vec3 spun[3] = {spin * axes[0], spin * axes[1], spin * axes[2]};
        mesh.box(spin * centre, spun, look);
    };
    for (int i = 0; i < 3; ++i) {
        // A blade: pitched, so that it catches the light as it turns.
        const float a = float(i) * 2 * kPi / 3 + 0.3f;
        const glm::vec3 out{std::cos(a), std::sin(a), 0};
        const glm::vec3 along{-out.y, out.x, 0};
        const glm::vec3 pitch = glm::normalize(along + glm::vec3(0, 0, 0.45f));
        const glm::vec3 axes[3] = {out * 0.2f, pitch * 0.11f, glm::vec3(0, 0, 0.008f)};
        turned(out * 0.25f, axes, blade);
    }
    const glm::vec3 hubAxes[3] = {{0.07f, 0, 0}, {0, 0.07f, 0}, {0, 0, 0.05f}};
    turned({0, 0, 0.02f}, hubAxes, hub);
    for (int i = 0; i < 3; ++i) {
        // The guard's bars across the front.
        const float a = float(i) * kPi / 3;
        const glm::vec3 along{std::cos(a), std::sin(a), 0};
        const glm::vec3 axes[3] = {
            along * kRadius, glm::vec3(-along.y, along.x, 0) * 0.008f, {0, 0, 0.008f}};
        mesh.box({0, 0, 0.08f}, axes, guard);
    }
}

// Moves a mesh's vertices from `from` on by `offset`, then turns them (and their normals).
void transformFrom(MeshBuilder& mesh, std::size_t from, const glm::mat3& turn,
                   const glm::vec3& offset = glm::vec3(0.0f)) {
    for (std::size_t i = from; i < mesh.vertices.size(); ++i) {
        MeshBuilder::Vertex& v = mesh.vertices[i];
        v.position = turn * (v.position + offset);
        v.normal = turn * v.normal;
    }
}

// A gun lies side on, its barrel to the viewer's right, centred on the turntable's axis.
Stage layGun(MeshBuilder& mesh, std::size_t from) {
    glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (std::size_t i = from; i < mesh.vertices.size(); ++i) {
        lo = glm::min(lo, mesh.vertices[i].position);
        hi = glm::max(hi, mesh.vertices[i].position);
    }
    const glm::mat3 side = glm::mat3(glm::rotate(glm::mat4(1.0f), kPi / 2, glm::vec3(0, 1, 0)));
    transformFrom(mesh, from, side, -(lo + hi) * 0.5f);
    Stage stage{0, (lo.y - hi.y) * 0.5f, (hi.y - lo.y) * 0.5f};
    for (std::size_t i = from; i < mesh.vertices.size(); ++i) {
        const glm::vec3 p = mesh.vertices[i].position;
        stage.radius = std::max(stage.radius, std::hypot(p.x, p.z));
    }
    return stage;
}

// Builds the model at its turn, about the vertical axis through the origin, and says what the
// camera must keep in view. The fan turns only its blades; the others turn whole.
Stage buildModel(const std::string& model, const glm::quat& turn, MeshBuilder& solid,
                 MeshBuilder& glow) {
    const glm::mat3 whole = glm::mat3_cast(turn);
    for (const SoldierModel& s : kSoldiers)
        if (model == s.id) {
            buildPlate(solid, 0.62f);
            buildSoldier(solid, glow, {{0, 0, 0}, {0, 0, 1}, s.height}, s.kind, SoldierPose{});
            transformFrom(solid, 0, whole);
            transformFrom(glow, 0, whole);
            // Every character in the same frame, so the heavy stands taller than the others.
            return {0.66f, -0.08f, 2.2f};
        }
    for (const GunEntry& g : kGuns)
        if (model == g.id) {
            glm::vec3 muzzle;
            buildHeldGun(solid, g.model, glm::vec3(0.0f), 0, muzzle);
            const Stage stage = layGun(solid, 0);
            transformFrom(solid, 0, whole);
            return stage;
        }
    if (model == kMachineGun) {
        buildMachineGun(solid);
        const Stage stage = layGun(solid, 0);
        transformFrom(solid, 0, whole);
        return stage;
    }
    buildFan(solid, whole);
    return {0.6f, -0.6f, 0.6f, true};
}

}  // namespace

bool knownModel(const std::string& model) {
    for (const SoldierModel& s : kSoldiers)
        if (model == s.id) return true;
    for (const GunEntry& g : kGuns)
        if (model == g.id) return true;
    return model == kMachineGun || model == kFan;
}

namespace {

// The object's live model view of a model the game has, or nullptr.
const engine::ModelView* modelViewOf(const engine::GameObject& object) {
    const auto* view = object.getComponent<engine::ModelView>();
    if (!view || !view->enabled() || view->destroyed() || !knownModel(view->model)) return nullptr;
    return view;
}

}  // namespace

std::optional<ShownModel> shownModel(const engine::GameObject& object) {
    const engine::ModelView* view = modelViewOf(object);
    if (!view) return std::nullopt;
    ShownModel shown{view->model, glm::quat(1, 0, 0, 0)};
    // Never given a turntable (unlike one that is gone): it faces the viewer.
    const std::weak_ptr<engine::GameObject> none;
    const auto& given = view->turntable.weak();
    if (!given.owner_before(none) && !none.owner_before(given)) return shown;
    const engine::GameObject* turntable = view->turntable.get();
    if (!turntable || !turntable->activeInHierarchy()) return std::nullopt;
    shown.turn = turntable->transform().localRotation;
    return shown;
}

std::vector<engine::ScreenRect> shownModelRects(engine::World& world) {
    std::vector<engine::ScreenRect> rects;
    for (engine::GameObject* o : world.objects()) {
        if (!o->activeInHierarchy()) continue;
        const auto* image = o->getComponent<engine::Image>();
        if (image && image->enabled() && shownModel(*o))
            rects.push_back(image->shownRect(world.input().screenFit()));
    }
    return rects;
}

float headingOf(const glm::quat& turn) {
    const glm::vec3 f = turn * glm::vec3(0, 0, 1);
    return glm::degrees(std::atan2(f.x, f.z));
}

ViewCamera buildShownModel(const ShownModel& shown, float aspect, MeshBuilder& solid,
                           MeshBuilder& glow) {
    solid.clear();
    glow.clear();
    const Stage stage = buildModel(shown.model, shown.turn, solid, glow);

    // Far enough back that the model fits the box at every turn, its near side included.
    const float halfHeight = (stage.top - stage.bottom) * 0.5f;
    const float t = std::tan(glm::radians(kFov) / 2);
    const float fit = std::max(halfHeight / t, stage.radius / (t * std::max(aspect, 0.1f)));
    const float distance = fit * kMargin + (stage.flat ? 0.0f : stage.radius * 0.6f);
    const float elevation = stage.flat ? 0.0f : kElevation;
    const glm::vec3 target{0, stage.bottom + halfHeight, 0};
    ViewCamera camera;
    camera.position = target + distance * glm::vec3(0, std::sin(elevation), std::cos(elevation));
    camera.forward = glm::normalize(target - camera.position);
    camera.right = glm::normalize(glm::cross(glm::vec3(0, 1, 0), camera.forward));
    camera.up = glm::cross(camera.forward, camera.right);
    camera.verticalFov = kFov;
    camera.nearClip = std::max(0.01f, distance - stage.radius * 2);
    camera.farClip = distance + stage.radius * 3;
    return camera;
}

bool MenuPreview::paint(const engine::Image& image, const WindowBox& box, ImDrawList& list) {
    if (!modelViewOf(image.gameObject())) return false;
    // The preview camera off: the box shows what lies behind it, neither model nor picture.
    std::optional<ShownModel> shown = shownModel(image.gameObject());
    if (!shown) return true;
    jobs_.push_back({this, std::move(*shown), box});
    list.AddCallback(&MenuPreview::run, &jobs_.back());
    list.AddCallback(ImDrawCallback_ResetRenderState, nullptr);
    return true;
}

void MenuPreview::run(const ImDrawList*, const ImDrawCmd* command) {
    const Job& job = *static_cast<const Job*>(command->UserCallbackData);
    job.owner->draw(job, *command);
}

void MenuPreview::draw(const Job& job, const ImDrawCmd& command) {
    const ImDrawData* data = ImGui::GetDrawData();
    if (!data) return;
    const glm::vec2 origin{data->DisplayPos.x, data->DisplayPos.y};
    const glm::vec2 scale{data->FramebufferScale.x, data->FramebufferScale.y};
    const float height = data->DisplaySize.y * scale.y;
    // Window boxes (top-left origin) to the drawable's pixels (bottom-left origin).
    auto pixels = [&](glm::vec2 min, glm::vec2 max) {
        const glm::vec2 lo = (min - origin) * scale, hi = (max - origin) * scale;
        const int x0 = int(std::floor(lo.x)), x1 = int(std::ceil(hi.x));
        const int y0 = int(std::floor(height - hi.y)), y1 = int(std::ceil(height - lo.y));
        return glm::ivec4(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
    };
    const glm::ivec4 viewport = pixels(job.box.min, job.box.max);
    const glm::vec2 clipMin =
        glm::max(job.box.min, glm::vec2(command.ClipRect.x, command.ClipRect.y));
    const glm::vec2 clipMax =
        glm::min(job.box.max, glm::vec2(command.ClipRect.z, command.ClipRect.w));
    if (clipMax.x <= clipMin.x || clipMax.y <= clipMin.y || viewport.z <= 0 || viewport.w <= 0)
        return;
    const ViewCamera camera =
        buildShownModel(job.shown, float(viewport.z) / float(viewport.w), solid_, glow_);
    renderer_.drawModels(solid_, glow_, camera, viewport, pixels(clipMin, clipMax));
}

}  // namespace frontend
