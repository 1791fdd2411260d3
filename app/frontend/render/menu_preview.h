#pragma once
// The menus' 3D previews: an image widget that stands for a model (engine::ModelView) shows it
// in 3D in its box, at its place among the widgets, turned as its turntable is turned in the
// world and lit and textured as the level is. The painter hands the image over; the model is
// drawn while Dear ImGui draws the widgets, so what lies over the image still covers it.
#include <imgui.h>

#include <deque>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <optional>
#include <string>
#include <vector>

#include "frontend/render/scene_renderer.h"
#include "frontend/window/screen_mapping.h"
#include "platform/engine/world.h"
#include "platform/ui/widgets.h"

namespace frontend {

// What an object's model view shows now: the model and its turn (its turntable's rotation
// within the turntable's parent). Nothing when the object has no model view, the view is
// switched off, its turntable is hidden or gone, or the model is not one the game has.
struct ShownModel {
    std::string model;
    glm::quat turn{1, 0, 0, 0};
};
std::optional<ShownModel> shownModel(const engine::GameObject& object);
// The models the previews build: the soldiers ("soldier.scout", "soldier.ranger",
// "soldier.heavy"), the guns ("gun.ak47", "gun.machinegun", "gun.pistol", "gun.m416",
// "gun.mp5", "gun.sniper") and the menu's fan ("fan").
bool knownModel(const std::string& model);
// Where the shown image widgets that show a model lie on the window's screen.
std::vector<engine::ScreenRect> shownModelRects(engine::World& world);
// The heading of a turn about the vertical axis, degrees (0 faces the viewer).
float headingOf(const glm::quat& turn);

// The model's triangles at its turn, lit parts into `solid` and glowing ones into `glow`, and
// the camera that frames it in a box of that aspect (width over height).
ViewCamera buildShownModel(const ShownModel& shown, float aspect, MeshBuilder& solid,
                           MeshBuilder& glow);

class MenuPreview {
  public:
    explicit MenuPreview(SceneRenderer& renderer) : renderer_(renderer) {}
    MenuPreview(const MenuPreview&) = delete;
    MenuPreview& operator=(const MenuPreview&) = delete;

    // Forgets the drawings of the last frame; before each frame's widgets are painted.
    void beginFrame() { jobs_.clear(); }
    // In the image's place: queues its model's drawing into `list` and says whether it did.
    bool paint(const engine::Image& image, const WindowBox& box, ImDrawList& list);

  private:
    struct Job {
        MenuPreview* owner;
        ShownModel shown;
        WindowBox box;
    };
    static void run(const ImDrawList* list, const ImDrawCmd* command);
    void draw(const Job& job, const ImDrawCmd& command);

    SceneRenderer& renderer_;
    std::deque<Job> jobs_;  // stable addresses: the draw list holds pointers to them
    MeshBuilder solid_, glow_;
};

}  // namespace frontend
