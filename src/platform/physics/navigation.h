#pragma once
// Walking round things: a navigation mesh built with Recast from a level's solid boxes, ramps and
// stairs, paths over it with Detour (also over the level's ladders and drops), and a crowd of
// agents steered by DetourCrowd so that they go round cover and keep apart from each other.
#include <array>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <vector>

#include "platform/engine/component.h"
#include "platform/physics/physics.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtCrowd;

namespace engine {

struct NavMeshSettings {
    float cellSize = 0.3f;
    // Fine enough in height that a ramp's cells differ by less than a climb on both sides of
    // each, or Recast takes the ramp for a ledge.
    float cellHeight = 0.1f;
    // Kept clear of walls: a little more than a body's radius, so that a body following the
    // crowd round a corner does not catch on it.
    float agentRadius = 0.7f;
    float agentHeight = 2.0f;
    // A stair's step and a 30 degree ramp's rise over two cells.
    float agentClimb = 0.4f;
};

// A way between two places of the mesh that is not walked over the ground: a ladder (climbed both
// ways) or a drop (jumped down, one way). Both ends stand on walkable ground.
struct OffMeshLink {
    glm::vec3 from{0.0f};
    glm::vec3 to{0.0f};
    bool bothWays = false;
    // How fast a body goes up or down it, units a second.
    float verticalSpeed = 1.5f;
    // Where a ladder stands against its wall, at its foot's height: a body climbs just in
    // front of it. Without one it goes up or down at the low end.
    std::optional<glm::vec3> ladder;
};

// What a mesh is built from.
struct NavGeometry {
    std::vector<Bounds> boxes;
    std::vector<Slope> slopes;
    std::vector<OffMeshLink> links;
};

// A ladder or a drop of the level, on an object under the level's root; the navigation of the
// level reads them when it builds.
class NavLink : public Component {
  public:
    OffMeshLink link;
};

class NavMesh {
  public:
    // The walkable tops of `boxes` with room above them; nullptr when nothing is walkable.
    static std::unique_ptr<NavMesh> build(const std::vector<Bounds>& boxes,
                                          const NavMeshSettings& settings = {});
    // The same over ramps and stairs, joined by the links.
    static std::unique_ptr<NavMesh> build(const NavGeometry& geometry,
                                          const NavMeshSettings& settings = {});
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // The nearest point of the mesh to `p`, looking `reach` units each way.
    std::optional<glm::vec3> nearest(const glm::vec3& p, const glm::vec3& reach = {2, 4, 2}) const;
    // The corners of a path from `from` to `to` (both ends included); empty when no path joins
    // them. A path to a point off the mesh ends at the mesh point nearest to it.
    std::vector<glm::vec3> path(const glm::vec3& from, const glm::vec3& to) const;
    int polygonCount() const;

    // How far above the ground Recast lays the mesh: one cell height.
    float lift() const { return lift_; }
    dtNavMesh& detourMesh() const { return *mesh_; }
    dtNavMeshQuery& query() const { return *query_; }

  private:
    NavMesh() = default;
    dtNavMesh* mesh_ = nullptr;
    dtNavMeshQuery* query_ = nullptr;
    float lift_ = 0;
};

// The navigation of one level: its mesh and the crowd walking on it, stepped once a frame.
// Agents' positions are their feet.
class Navigation : public Component {
  public:
    static constexpr int kMaxAgents = 64;

    ~Navigation() override;

    // The navigation on `root` (the whole world's, on an object of its own, when root is null),
    // built from the solid boxes below it the first time it is asked for.
    static Navigation& of(World& world, GameObject* root);
    const NavMesh* mesh() const { return mesh_.get(); }

    // -1 when there is no mesh, the crowd is full or `at` is off the mesh.
    int addAgent(const glm::vec3& at, float radius, float maxSpeed);
    void removeAgent(int agent);
    void setTarget(int agent, const glm::vec3& to);
    void stop(int agent);
    void setMaxSpeed(int agent, float maxSpeed);
    // Where the crowd moved the agent in its last step, on the ground.
    glm::vec3 agentPosition(int agent) const;
    // Whether the agent is on a ladder or a drop, where its body follows it up or down.
    bool crossingLink(int agent) const;
    // Where the agent really is, once its body has moved (bodies stop at one another).
    void placeAgent(int agent, const glm::vec3& at);

    void update() override;

  private:
    // An agent's way over a link: the corners it goes through and how fast on each leg.
    struct Crossing {
        bool active = false;
        std::vector<glm::vec3> corners;
        std::vector<float> speeds;
        std::size_t leg = 0;
        glm::vec3 at{0.0f};
    };
    void build(GameObject* root);
    void startCrossing(int agent, const glm::vec3& from);
    void stepCrossing(int agent, float dt);
    std::unique_ptr<NavMesh> mesh_;
    std::vector<OffMeshLink> links_;
    std::array<Crossing, kMaxAgents> crossings_{};
    dtCrowd* crowd_ = nullptr;
};

}  // namespace engine
