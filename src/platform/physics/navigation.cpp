#include "platform/physics/navigation.h"

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/engine/world.h"

namespace engine {
namespace {

constexpr unsigned short kWalkFlag = 1;
constexpr int kMaxPathPolys = 256;

// Recast's steps each allocate their own structure; this frees whichever were made.
struct RecastScratch {
    rcHeightfield* solid = nullptr;
    rcCompactHeightfield* compact = nullptr;
    rcContourSet* contours = nullptr;
    rcPolyMesh* polys = nullptr;
    rcPolyMeshDetail* detail = nullptr;
    ~RecastScratch() {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(compact);
        rcFreeContourSet(contours);
        rcFreePolyMesh(polys);
        rcFreePolyMeshDetail(detail);
    }
};

bool within(const GameObject* o, const GameObject* root) {
    for (; o; o = o->parent())
        if (o == root) return true;
    return false;
}

// Solid, unmoving boxes: the walls, floors and crates of a level.
bool solidBox(const Collider& c) {
    return !c.destroyed() && c.isActiveAndEnabled() && !c.isTrigger &&
           dynamic_cast<const BoxCollider*>(&c) && !c.gameObject().getComponent<Rigidbody>();
}

}  // namespace

std::unique_ptr<NavMesh> NavMesh::build(const std::vector<Bounds>& boxes,
                                        const NavMeshSettings& s) {
    if (boxes.empty()) return nullptr;
    Bounds all = boxes.front();
    for (const Bounds& b : boxes) {
        all.min = glm::min(all.min, b.min);
        all.max = glm::max(all.max, b.max);
    }
    all.max.y += s.agentHeight;  // room to stand on the highest top

    rcConfig cfg{};
    // A very large area gets coarser cells, so that its build stays short.
    float extent = std::max(all.max.x - all.min.x, all.max.z - all.min.z);
    cfg.cs = std::max(s.cellSize, extent / 320.0f);
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = 45;
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12 / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = cfg.cs * 6;
    cfg.detailSampleMaxError = cfg.ch;
    rcVcopy(cfg.bmin, &all.min.x);
    rcVcopy(cfg.bmax, &all.max.x);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    if (cfg.width <= 0 || cfg.height <= 0) return nullptr;

    rcContext ctx(false);
    RecastScratch r;
    r.solid = rcAllocHeightfield();
    if (!r.solid || !rcCreateHeightfield(&ctx, *r.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                         cfg.cs, cfg.ch))
        return nullptr;
    // Each box fills the cells under it from its bottom to its top, so nothing can stand inside
    // a wall; its top is ground wherever there is room above it.
    for (const Bounds& b : boxes) {
        auto cell = [&](float v, int axis, int limit) {
            return std::clamp(static_cast<int>(std::floor((v - cfg.bmin[axis]) / cfg.cs)), 0,
                              limit - 1);
        };
        int x0 = cell(b.min.x, 0, cfg.width), x1 = cell(b.max.x - 1e-4f, 0, cfg.width);
        int z0 = cell(b.min.z, 2, cfg.height), z1 = cell(b.max.z - 1e-4f, 2, cfg.height);
        auto level = [&](float y) {
            return static_cast<unsigned short>(std::clamp(
                static_cast<int>(std::round((y - cfg.bmin[1]) / cfg.ch)), 0, RC_SPAN_MAX_HEIGHT));
        };
        unsigned short bottom = level(b.min.y), top = std::max<unsigned short>(level(b.max.y), 1);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x)
                if (!rcAddSpan(&ctx, *r.solid, x, z, bottom, top, RC_WALKABLE_AREA,
                               cfg.walkableClimb))
                    return nullptr;
    }
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *r.solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *r.solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *r.solid);

    r.compact = rcAllocCompactHeightfield();
    if (!r.compact ||
        !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *r.solid,
                                   *r.compact) ||
        !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *r.compact) ||
        !rcBuildDistanceField(&ctx, *r.compact) ||
        !rcBuildRegions(&ctx, *r.compact, 0, cfg.minRegionArea, cfg.mergeRegionArea))
        return nullptr;
    r.contours = rcAllocContourSet();
    if (!r.contours ||
        !rcBuildContours(&ctx, *r.compact, cfg.maxSimplificationError, cfg.maxEdgeLen, *r.contours))
        return nullptr;
    r.polys = rcAllocPolyMesh();
    if (!r.polys || !rcBuildPolyMesh(&ctx, *r.contours, cfg.maxVertsPerPoly, *r.polys))
        return nullptr;
    r.detail = rcAllocPolyMeshDetail();
    if (!r.detail || !rcBuildPolyMeshDetail(&ctx, *r.polys, *r.compact, cfg.detailSampleDist,
                                            cfg.detailSampleMaxError, *r.detail))
        return nullptr;
    if (r.polys->npolys == 0) return nullptr;
    for (int i = 0; i < r.polys->npolys; ++i)
        r.polys->flags[i] = r.polys->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

    dtNavMeshCreateParams p{};
    p.verts = r.polys->verts;
    p.vertCount = r.polys->nverts;
    p.polys = r.polys->polys;
    p.polyAreas = r.polys->areas;
    p.polyFlags = r.polys->flags;
    p.polyCount = r.polys->npolys;
    p.nvp = r.polys->nvp;
    p.detailMeshes = r.detail->meshes;
    p.detailVerts = r.detail->verts;
    p.detailVertsCount = r.detail->nverts;
    p.detailTris = r.detail->tris;
    p.detailTriCount = r.detail->ntris;
    p.walkableHeight = s.agentHeight;
    p.walkableRadius = s.agentRadius;
    p.walkableClimb = s.agentClimb;
    rcVcopy(p.bmin, r.polys->bmin);
    rcVcopy(p.bmax, r.polys->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&p, &data, &size)) return nullptr;

    std::unique_ptr<NavMesh> out(new NavMesh);
    out->mesh_ = dtAllocNavMesh();
    if (!out->mesh_ || dtStatusFailed(out->mesh_->init(data, size, DT_TILE_FREE_DATA))) {
        if (!out->mesh_) dtFree(data);
        return nullptr;
    }
    out->query_ = dtAllocNavMeshQuery();
    if (!out->query_ || dtStatusFailed(out->query_->init(out->mesh_, 2048))) return nullptr;
    return out;
}

NavMesh::~NavMesh() {
    dtFreeNavMeshQuery(query_);
    dtFreeNavMesh(mesh_);
}

int NavMesh::polygonCount() const {
    const dtNavMesh& m = *mesh_;
    int count = 0;
    for (int i = 0; i < m.getMaxTiles(); ++i)
        if (const dtMeshTile* t = m.getTile(i); t && t->header) count += t->header->polyCount;
    return count;
}

std::optional<glm::vec3> NavMesh::nearest(const glm::vec3& p, const glm::vec3& reach) const {
    dtQueryFilter filter;
    dtPolyRef ref = 0;
    glm::vec3 out;
    if (dtStatusFailed(query_->findNearestPoly(&p.x, &reach.x, &filter, &ref, &out.x)) || !ref)
        return std::nullopt;
    return out;
}

std::vector<glm::vec3> NavMesh::path(const glm::vec3& from, const glm::vec3& to) const {
    dtQueryFilter filter;
    const glm::vec3 reach{2, 4, 2};
    dtPolyRef start = 0, end = 0;
    glm::vec3 a, b;
    query_->findNearestPoly(&from.x, &reach.x, &filter, &start, &a.x);
    query_->findNearestPoly(&to.x, &reach.x, &filter, &end, &b.x);
    if (!start || !end) return {};
    dtPolyRef polys[kMaxPathPolys];
    int count = 0;
    if (dtStatusFailed(
            query_->findPath(start, end, &a.x, &b.x, &filter, polys, &count, kMaxPathPolys)) ||
        count == 0)
        return {};
    // A partial path ends on the last polygon reached, at its point nearest the goal.
    if (polys[count - 1] != end) query_->closestPointOnPoly(polys[count - 1], &b.x, &b.x, nullptr);
    std::vector<glm::vec3> corners(kMaxPathPolys);
    int n = 0;
    if (dtStatusFailed(query_->findStraightPath(&a.x, &b.x, polys, count, &corners[0].x, nullptr,
                                                nullptr, &n, kMaxPathPolys)))
        return {};
    corners.resize(static_cast<std::size_t>(n));
    return corners;
}

Navigation::~Navigation() { dtFreeCrowd(crowd_); }

Navigation& Navigation::of(World& world, GameObject* root) {
    if (root) {
        if (auto* nav = root->getComponent<Navigation>()) return *nav;
        auto& nav = root->addComponent<Navigation>();
        nav.build(root);
        return nav;
    }
    for (Navigation* nav : world.findObjectsOfType<Navigation>())
        if (!nav->gameObject().parent() && nav->gameObject().name == "Navigation") return *nav;
    auto& nav = world.createObject("Navigation").addComponent<Navigation>();
    nav.build(nullptr);
    return nav;
}

void Navigation::build(GameObject* root) {
    std::vector<Bounds> boxes;
    for (Collider* c : world().colliders())
        if (solidBox(*c) && (!root || within(&c->gameObject(), root))) boxes.push_back(c->bounds());
    mesh_ = NavMesh::build(boxes);
    if (!mesh_) return;
    crowd_ = dtAllocCrowd();
    if (!crowd_ || !crowd_->init(kMaxAgents, 1.0f, &mesh_->detourMesh())) {
        dtFreeCrowd(crowd_);
        crowd_ = nullptr;
        return;
    }
    dtObstacleAvoidanceParams avoid = *crowd_->getObstacleAvoidanceParams(0);
    avoid.adaptiveDivs = 5;
    avoid.adaptiveRings = 2;
    avoid.adaptiveDepth = 1;
    crowd_->setObstacleAvoidanceParams(0, &avoid);
}

int Navigation::addAgent(const glm::vec3& at, float radius, float maxSpeed) {
    if (!crowd_) return -1;
    if (!mesh_->nearest(at)) return -1;
    dtCrowdAgentParams p{};
    p.radius = radius;
    p.height = 2.0f;
    p.maxAcceleration = 20.0f;
    p.maxSpeed = maxSpeed;
    p.collisionQueryRange = radius * 12;
    p.pathOptimizationRange = radius * 30;
    p.separationWeight = 2.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE;
    return crowd_->addAgent(&at.x, &p);
}

void Navigation::removeAgent(int agent) {
    if (crowd_ && agent >= 0) crowd_->removeAgent(agent);
}

void Navigation::setTarget(int agent, const glm::vec3& to) {
    if (!crowd_ || agent < 0) return;
    dtPolyRef ref = 0;
    glm::vec3 on;
    crowd_->getNavMeshQuery()->findNearestPoly(&to.x, crowd_->getQueryHalfExtents(),
                                               crowd_->getFilter(0), &ref, &on.x);
    if (ref) crowd_->requestMoveTarget(agent, ref, &on.x);
}

void Navigation::stop(int agent) {
    if (crowd_ && agent >= 0) crowd_->resetMoveTarget(agent);
}

void Navigation::setMaxSpeed(int agent, float maxSpeed) {
    if (!crowd_ || agent < 0) return;
    const dtCrowdAgent* a = crowd_->getAgent(agent);
    if (!a || !a->active || a->params.maxSpeed == maxSpeed) return;
    dtCrowdAgentParams p = a->params;
    p.maxSpeed = maxSpeed;
    crowd_->updateAgentParameters(agent, &p);
}

glm::vec3 Navigation::agentPosition(int agent) const {
    const dtCrowdAgent* a = crowd_ && agent >= 0 ? crowd_->getAgent(agent) : nullptr;
    return a ? glm::vec3(a->npos[0], a->npos[1], a->npos[2]) : glm::vec3(0);
}

void Navigation::placeAgent(int agent, const glm::vec3& at) {
    dtCrowdAgent* a = crowd_ && agent >= 0 ? crowd_->getEditableAgent(agent) : nullptr;
    if (!a || !a->active) return;
    a->npos[0] = at.x;
    a->npos[2] = at.z;
}

void Navigation::update() {
    float dt = world().clock().deltaTime();
    if (crowd_ && dt > 0) crowd_->update(dt, nullptr);
}

}  // namespace engine
