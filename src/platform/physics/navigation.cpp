/*
 * Turns a level's boxes, slopes and links into a Detour mesh and walks a crowd of agents over it.
 * NavMesh::build does all the Recast work once; Navigation::build gathers the colliders, keeps a
 * copy of the links and sets the crowd on the mesh. Each frame Navigation::update steps the crowd
 * first, then overrides the position of agents that are on a link, because ladders and drops are
 * walked here at their own speed. The crowd points into the mesh, so the mesh must outlive it.
 * Without a mesh there is no crowd, and the agent methods then do nothing or return a default.
 */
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

// The default dtQueryFilter passes a polygon with any flag set and refuses one with none, so this
// one bit is what makes ground and links usable.
constexpr unsigned short kWalkFlag = 1;
constexpr int kMaxPathPolys = 256;
constexpr float kLinkReach = 1.0f;
// How fast a body falls down a drop.
constexpr float kDropSpeed = 6.0f;
// How far from its ladder's wall a climbing body keeps: a little more than its radius.
constexpr float kClimbGap = 0.55f;

// Recast's steps each allocate their own structure; this frees whichever were made.
struct RecastScratch {
    rcHeightfield* solid = nullptr;
    rcCompactHeightfield* compact = nullptr;
    rcContourSet* contours = nullptr;
    rcPolyMesh* polys = nullptr;
    rcPolyMeshDetail* detail = nullptr;
    // The rcFree functions accept null, so build can return early at any stage and still release
    // just what it had made.
    ~RecastScratch() {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(compact);
        rcFreeContourSet(contours);
        rcFreePolyMesh(polys);
        rcFreePolyMeshDetail(detail);
    }
};

// The root counts as within itself. A null root matches nothing, so callers that mean the whole
// world must test for null first.
bool within(const GameObject* o, const GameObject* root) {
    for (; o; o = o->parent())
        if (o == root) return true;
    return false;
}

// Solid, unmoving: the walls, floors, crates, ramps and stairs of a level.
bool solid(const Collider& c) {
    // A body with a Rigidbody may move after the build, and the mesh would keep a hole where it
    // once stood, so it is left out.
    return !c.destroyed() && c.isActiveAndEnabled() && !c.isTrigger &&
           !c.gameObject().getComponent<Rigidbody>();
}

}  // namespace

std::unique_ptr<NavMesh> NavMesh::build(const std::vector<Bounds>& boxes,
                                        const NavMeshSettings& s) {
    return build(NavGeometry{boxes, {}, {}}, s);
}

std::unique_ptr<NavMesh> NavMesh::build(const NavGeometry& geometry, const NavMeshSettings& s) {
    const std::vector<Bounds>& boxes = geometry.boxes;
    // Links alone make no mesh, since both their ends need ground to join.
    if (boxes.empty() && geometry.slopes.empty()) return nullptr;
    // Starts from a real box rather than a zero one, which would stretch the grid to the origin
    // for a level that lies far from it.
    Bounds all = boxes.empty() ? geometry.slopes.front().box : boxes.front();
    auto include = [&](const Bounds& b) {
        all.min = glm::min(all.min, b.min);
        all.max = glm::max(all.max, b.max);
    };
    for (const Bounds& b : boxes) include(b);
    for (const Slope& slope : geometry.slopes) include(slope.box);
    all.max.y += s.agentHeight;  // room to stand on the highest top

    rcConfig cfg{};
    // A very large area gets coarser cells, so that its build stays short.
    float extent = std::max(all.max.x - all.min.x, all.max.z - all.min.z);
    // The default 0.3 holds up to an extent of 96 units (96 / 320 = 0.3); at 192 units a cell is
    // 0.6, so the longer side stays at about 320 cells.
    cfg.cs = std::max(s.cellSize, extent / 320.0f);
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = 45;
    // Recast wants these in cells. Height and radius round up and climb rounds down, so the mesh
    // never promises more room than the settings ask for. With the defaults, height is 20 cells,
    // climb 4, and radius 0.7 / 0.3 = 2.33 becomes 3 cells, or 0.9 units.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12 / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Areas are counted in cells: at a cell size of 0.3, an isolated patch under 64 cells (5.76
    // square units) is dropped, so small tops may get no mesh at all.
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = cfg.cs * 6;
    cfg.detailSampleMaxError = cfg.ch;
    rcVcopy(cfg.bmin, &all.min.x);
    rcVcopy(cfg.bmax, &all.max.x);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // A footprint too thin to cover a cell leaves nothing to build on.
    if (cfg.width <= 0 || cfg.height <= 0) return nullptr;

    rcContext ctx(false);
    RecastScratch r;
    r.solid = rcAllocHeightfield();
    if (!r.solid || !rcCreateHeightfield(&ctx, *r.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                         cfg.cs, cfg.ch))
        return nullptr;
    // Each box fills the cells under it from its bottom to its top, so nothing can stand inside
    // a wall; its top is ground wherever there is room above it. A ramp's or stairs' top is
    // as high as it is over the middle of each cell.
    auto fill = [&](const Bounds& b, const Slope* slope) {
        // Clamped to the grid, so a coordinate on its far border still falls in the last cell.
        auto cell = [&](float v, int axis, int limit) {
            return std::clamp(static_cast<int>(std::floor((v - cfg.bmin[axis]) / cfg.cs)), 0,
                              limit - 1);
        };
        // The small step back keeps a box that ends exactly on a cell border out of the next cell:
        // with cells of 0.3 from 0, a box ending at 3.0 fills up to cell 9, not 10.
        int x0 = cell(b.min.x, 0, cfg.width), x1 = cell(b.max.x - 1e-4f, 0, cfg.width);
        int z0 = cell(b.min.z, 2, cfg.height), z1 = cell(b.max.z - 1e-4f, 2, cfg.height);
        auto level = [&](float y) {
            return static_cast<unsigned short>(std::clamp(
                static_cast<int>(std::round((y - cfg.bmin[1]) / cfg.ch)), 0, RC_SPAN_MAX_HEIGHT));
        };
        // The lowest box needs a top of at least 1 to have any thickness: a floor 0.04 thick at
        // the grid's base rounds to level 0 with cells of 0.1.
        unsigned short bottom = level(b.min.y), top = std::max<unsigned short>(level(b.max.y), 1);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) {
                if (slope) {
                    glm::vec3 middle{cfg.bmin[0] + (static_cast<float>(x) + 0.5f) * cfg.cs, 0,
                                     cfg.bmin[2] + (static_cast<float>(z) + 0.5f) * cfg.cs};
                    // Recomputed for each cell, and kept one level above the bottom so that the
                    // foot of a ramp does not become an empty span.
                    top = std::max<unsigned short>(level(slope->heightAt(middle)), bottom + 1);
                }
                if (!rcAddSpan(&ctx, *r.solid, x, z, bottom, top, RC_WALKABLE_AREA,
                               cfg.walkableClimb))
                    return false;
            }
        return true;
    };
    for (const Bounds& b : boxes)
        if (!fill(b, nullptr)) return nullptr;
    for (const Slope& slope : geometry.slopes)
        if (!fill(slope.box, &slope)) return nullptr;
    // This filter can make spans walkable again while the next two only take walkability away, so
    // it has to run first or it could bring ledges back.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *r.solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *r.solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *r.solid);

    r.compact = rcAllocCompactHeightfield();
    // The order matters: erosion pulls the ground back from walls by the agent's radius, so that
    // an agent can be treated as a point, and the regions are grown from the distance field of
    // what remains.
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
    // Keeps the promise of returning nullptr when nothing is walkable, as when all ground was
    // filtered or eroded away.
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
    // Ladders and drops join the ground at each end within this reach of where they are set.
    std::vector<float> linkVerts, linkRadii;
    std::vector<unsigned short> linkFlags;
    std::vector<unsigned char> linkAreas, linkDirs;
    std::vector<unsigned int> linkIds;
    for (std::size_t i = 0; i < geometry.links.size(); ++i) {
        const OffMeshLink& l = geometry.links[i];
        // Six floats a link, start before end; a one-way link can be crossed only in that order.
        linkVerts.insert(linkVerts.end(), {l.from.x, l.from.y, l.from.z, l.to.x, l.to.y, l.to.z});
        linkRadii.push_back(kLinkReach);
        linkFlags.push_back(kWalkFlag);
        linkAreas.push_back(RC_WALKABLE_AREA);
        linkDirs.push_back(l.bothWays ? DT_OFFMESH_CON_BIDIR : 0);
        linkIds.push_back(static_cast<unsigned int>(i));
    }
    // Detour only borrows these arrays, so they must neither grow nor go out of scope before
    // dtCreateNavMeshData has copied them.
    p.offMeshConVerts = linkVerts.data();
    p.offMeshConRad = linkRadii.data();
    p.offMeshConFlags = linkFlags.data();
    p.offMeshConAreas = linkAreas.data();
    p.offMeshConDir = linkDirs.data();
    p.offMeshConUserID = linkIds.data();
    p.offMeshConCount = static_cast<int>(geometry.links.size());
    // World units here, unlike the cell counts in the Recast config.
    p.walkableHeight = s.agentHeight;
    p.walkableRadius = s.agentRadius;
    p.walkableClimb = s.agentClimb;
    // The polygon vertices are stored as cell offsets from these bounds, so both must come from
    // the same poly mesh.
    rcVcopy(p.bmin, r.polys->bmin);
    rcVcopy(p.bmax, r.polys->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&p, &data, &size)) return nullptr;

    // From here `out` owns the mesh and the query, and its destructor releases them on an early
    // return.
    std::unique_ptr<NavMesh> out(new NavMesh);
    out->lift_ = cfg.ch;
    out->mesh_ = dtAllocNavMesh();
    // DT_TILE_FREE_DATA hands `data` over to the mesh, which frees it with its tile; once init has
    // succeeded it must not be freed here.
    if (!out->mesh_ || dtStatusFailed(out->mesh_->init(data, size, DT_TILE_FREE_DATA))) {
        if (!out->mesh_) dtFree(data);
        return nullptr;
    }
    out->query_ = dtAllocNavMeshQuery();
    // The number of search nodes bounds how far a path search can spread; when they run out,
    // Detour gives a partial path.
    if (!out->query_ || dtStatusFailed(out->query_->init(out->mesh_, 2048))) return nullptr;
    return out;
}

NavMesh::~NavMesh() {
    // The query refers to the mesh, so it goes first.
    dtFreeNavMeshQuery(query_);
    dtFreeNavMesh(mesh_);
}

int NavMesh::polygonCount() const {
    const dtNavMesh& m = *mesh_;
    int count = 0;
    // Unused tile slots have no header. The count includes the polygons Detour adds for links, not
    // only ground.
    for (int i = 0; i < m.getMaxTiles(); ++i)
        if (const dtMeshTile* t = m.getTile(i); t && t->header) count += t->header->polyCount;
    return count;
}

std::optional<glm::vec3> NavMesh::nearest(const glm::vec3& p, const glm::vec3& reach) const {
    dtQueryFilter filter;
    dtPolyRef ref = 0;
    glm::vec3 out;
    // Detour reports success even when it finds no polygon in the box, so the reference decides;
    // `out` means nothing without one.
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
    // The references start at zero, so a failed search and an empty one both end here.
    if (!start || !end) return {};
    dtPolyRef polys[kMaxPathPolys];
    int count = 0;
    // An unreachable goal still gives success with a partial path, so a caller that needs to
    // arrive must compare the last corner with its goal.
    if (dtStatusFailed(
            query_->findPath(start, end, &a.x, &b.x, &filter, polys, &count, kMaxPathPolys)) ||
        count == 0)
        return {};
    // A partial path ends on the last polygon reached, at its point nearest the goal.
    if (polys[count - 1] != end) query_->closestPointOnPoly(polys[count - 1], &b.x, &b.x, nullptr);
    // Detour writes straight into the vectors as packed floats, so the full size must exist before
    // the call; it is trimmed to the real count afterwards.
    std::vector<glm::vec3> corners(kMaxPathPolys);
    int n = 0;
    if (dtStatusFailed(query_->findStraightPath(&a.x, &b.x, polys, count, &corners[0].x, nullptr,
                                                nullptr, &n, kMaxPathPolys)))
        return {};
    corners.resize(static_cast<std::size_t>(n));
    return corners;
}

// Runs before the members are destroyed, so the crowd goes while the mesh it points to still
// exists.
Navigation::~Navigation() { dtFreeCrowd(crowd_); }

// The mesh is built only when the component is created here; later calls return it as it is, so
// colliders or links added or moved afterwards do not show up in it.
Navigation& Navigation::of(World& world, GameObject* root) {
    if (root) {
        if (auto* nav = root->getComponent<Navigation>()) return *nav;
        auto& nav = root->addComponent<Navigation>();
        nav.build(root);
        return nav;
    }
    // The world's own navigation is known by its name and by having no parent; renaming or
    // reparenting that object makes the next call build a second one.
    for (Navigation* nav : world.findObjectsOfType<Navigation>())
        if (!nav->gameObject().parent() && nav->gameObject().name == "Navigation") return *nav;
    auto& nav = world.createObject("Navigation").addComponent<Navigation>();
    nav.build(nullptr);
    return nav;
}

void Navigation::build(GameObject* root) {
    NavGeometry geometry;
    for (Collider* c : world().colliders()) {
        if (!solid(*c) || (root && !within(&c->gameObject(), root))) continue;
        // Only boxes and ramps shape the ground; other solid colliders, such as walkers and
        // spheres, are passed over.
        if (dynamic_cast<const BoxCollider*>(c))
            geometry.boxes.push_back(c->bounds());
        else if (auto* ramp = dynamic_cast<const RampCollider*>(c))
            geometry.slopes.push_back(ramp->slope());
    }
    for (NavLink* l : world().findObjectsOfType<NavLink>())
        if (!l->destroyed() && (!root || within(&l->gameObject(), root)))
            geometry.links.push_back(l->link);
    // Kept because startCrossing looks up the link an agent has stepped on, with its speed and
    // ladder, by position.
    links_ = geometry.links;
    mesh_ = NavMesh::build(geometry);
    if (!mesh_) return;
    crowd_ = dtAllocCrowd();
    // The 1.0 is the largest agent radius the crowd plans for, and its search box for agents and
    // targets is sized from it.
    if (!crowd_ || !crowd_->init(kMaxAgents, 1.0f, &mesh_->detourMesh())) {
        dtFreeCrowd(crowd_);
        crowd_ = nullptr;
        return;
    }
    // Slot 0 is the one agents use, as addAgent leaves their avoidance type at zero. Sampling 5
    // directions on 2 rings in a single pass keeps the cost for each agent low.
    dtObstacleAvoidanceParams avoid = *crowd_->getObstacleAvoidanceParams(0);
    avoid.adaptiveDivs = 5;
    avoid.adaptiveRings = 2;
    avoid.adaptiveDepth = 1;
    crowd_->setObstacleAvoidanceParams(0, &avoid);
}

int Navigation::addAgent(const glm::vec3& at, float radius, float maxSpeed) {
    if (!crowd_) return -1;
    // The crowd would accept an agent off the mesh and leave it in an invalid state, so it is
    // refused beforehand.
    if (!mesh_->nearest(at)) return -1;
    dtCrowdAgentParams p{};
    p.radius = radius;
    p.height = 2.0f;
    p.maxAcceleration = 20.0f;
    p.maxSpeed = maxSpeed;
    // Both ranges grow with the body: a radius of 0.5 looks 6 units around for neighbours and 15
    // ahead to shorten its path.
    p.collisionQueryRange = radius * 12;
    p.pathOptimizationRange = radius * 30;
    p.separationWeight = 2.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE;
    return crowd_->addAgent(&at.x, &p);
}

void Navigation::removeAgent(int agent) {
    if (!crowd_ || agent < 0) return;
    crowd_->removeAgent(agent);
    // The crowd reuses slots, and a new agent must not inherit a half-finished crossing.
    if (agent < kMaxAgents) crossings_[static_cast<std::size_t>(agent)].active = false;
}

void Navigation::setTarget(int agent, const glm::vec3& to) {
    if (!crowd_ || agent < 0) return;
    dtPolyRef ref = 0;
    glm::vec3 on;
    crowd_->getNavMeshQuery()->findNearestPoly(&to.x, crowd_->getQueryHalfExtents(),
                                               crowd_->getFilter(0), &ref, &on.x);
    // When no mesh lies near `to`, the agent keeps the target it had.
    if (ref) crowd_->requestMoveTarget(agent, ref, &on.x);
}

void Navigation::stop(int agent) {
    if (crowd_ && agent >= 0) crowd_->resetMoveTarget(agent);
}

void Navigation::setMaxSpeed(int agent, float maxSpeed) {
    if (!crowd_ || agent < 0) return;
    const dtCrowdAgent* a = crowd_->getAgent(agent);
    // An unchanged speed returns here, so calling this every frame costs little.
    if (!a || !a->active || a->params.maxSpeed == maxSpeed) return;
    // The crowd replaces the whole set of parameters, so the others are copied along. A crossing
    // under way keeps the speeds it started with.
    dtCrowdAgentParams p = a->params;
    p.maxSpeed = maxSpeed;
    crowd_->updateAgentParameters(agent, &p);
}

glm::vec3 Navigation::agentPosition(int agent) const {
    const dtCrowdAgent* a = crowd_ && agent >= 0 ? crowd_->getAgent(agent) : nullptr;
    // An unknown agent yields the origin, which a caller cannot tell from a real position.
    if (!a) return glm::vec3(0);
    // A body crossing a link goes where the crossing leads, which is on the ground already.
    const float lift = crossingLink(agent) ? 0 : mesh_->lift();
    return {a->npos[0], a->npos[1] - lift, a->npos[2]};
}

void Navigation::placeAgent(int agent, const glm::vec3& at) {
    dtCrowdAgent* a = crowd_ && agent >= 0 ? crowd_->getEditableAgent(agent) : nullptr;
    // On a link the crossing leads the body, not the other way round.
    if (!a || !a->active || crossingLink(agent)) return;
    // Height is left alone: `at` is on the ground while the crowd's agent rides on the mesh above
    // it, and the crowd's next step sets it again.
    a->npos[0] = at.x;
    a->npos[2] = at.z;
}

bool Navigation::crossingLink(int agent) const {
    return agent >= 0 && agent < kMaxAgents && crossings_[static_cast<std::size_t>(agent)].active;
}

// The crowd has just put the agent on a link and moved its path past it to the link's far end.
// The crowd would slide the agent across in a moment; a body climbs a ladder and falls down a
// drop, so the crossing is walked here: straight up or down in front of a ladder, or over a
// drop's edge and down at its foot.
void Navigation::startCrossing(int agent, const glm::vec3& from) {
    dtCrowdAgent* a = crowd_->getEditableAgent(agent);
    // The corridor has already been moved over the link, so its position is the end to arrive at.
    const glm::vec3 end(a->corridor.getPos()[0], a->corridor.getPos()[1], a->corridor.getPos()[2]);
    const OffMeshLink* best = nullptr;
    glm::vec3 start{0.0f};
    float nearest = 1e30f;
    for (const OffMeshLink& l : links_)
        for (bool forward : {true, false}) {
            if (!forward && !l.bothWays) continue;
            const glm::vec3 a0 = forward ? l.from : l.to, b0 = forward ? l.to : l.from;
            // The best match has its far end nearest to `end` and its near end nearest to `from`.
            // For a ladder from (0,0,0) to (0,3,1), an agent at (0.2,0,0) bound for the top scores
            // 0.2 forward and about 6.3 reversed, so it climbs.
            const float d = glm::length(b0 - end) + glm::length(a0 - from);
            if (d < nearest) nearest = d, best = &l, start = a0;
        }
    Crossing& c = crossings_[static_cast<std::size_t>(agent)];
    c = Crossing{};
    // The crossing stays inactive, which leaves the agent to the crowd's own slide.
    if (!best) return;
    // At its own pace the crossing takes longer than the crowd's slide, which has let go of the
    // agent by the time it ends.
    const float walk = a->params.maxSpeed > 0 ? a->params.maxSpeed : 0.5f;
    const bool up = end.y > start.y;
    const bool ladder = best->bothWays;
    const float vertical = ladder ? std::max(best->verticalSpeed, 0.1f) : kDropSpeed;
    if (best->ladder) {
        // Up or down in front of the rungs, clear of the wall by a body's width.
        glm::vec3 out = best->from - best->to;
        out.y = 0;
        const glm::vec3 spot =
            *best->ladder + (glm::length(out) > 1e-4f ? glm::normalize(out) : out) * kClimbGap;
        c.corners = {from, start, {spot.x, start.y, spot.z}, {spot.x, end.y, spot.z}, end};
        // One speed for each leg, so always one fewer than the corners.
        c.speeds = {walk, walk, vertical, walk};
    } else {
        // Going up, the vertical leg comes first; going down, the body first moves out over the
        // edge. A drop from (0,3,0) to (2,0,0) turns at (2,3,0) and falls 3 units at 6 a second,
        // taking half a second.
        const glm::vec3 turn =
            up ? glm::vec3(start.x, end.y, start.z) : glm::vec3(end.x, start.y, end.z);
        c.corners = {from, start, turn, end};
        c.speeds = {walk, up ? vertical : walk, up ? walk : vertical};
    }
    c.at = from;
    c.active = true;
}

void Navigation::stepCrossing(int agent, float dt) {
    Crossing& c = crossings_[static_cast<std::size_t>(agent)];
    dtCrowdAgent* a = crowd_->getEditableAgent(agent);
    glm::vec3& at = c.at;
    float left = dt;
    // Time left over at a corner is spent on the next leg, so speed does not depend on the frame
    // rate. With dt 0.25, a leg of 0.3 at 3 units a second takes 0.1, and the remaining 0.15
    // carries the body 0.9 along a leg at 6.
    while (c.leg + 1 < c.corners.size() && left > 0) {
        const glm::vec3 next = c.corners[c.leg + 1];
        const float speed = c.speeds[c.leg], gap = glm::length(next - at);
        // A leg of no length also ends here, which keeps the division by `gap` below away from
        // zero.
        if (gap <= speed * left) {
            left -= gap / speed;
            at = next;
            ++c.leg;
        } else {
            at += (next - at) / gap * speed * left;
            left = 0;
        }
    }
    // Overwrites the position the crowd gave the agent this frame, which is why this runs after
    // the crowd's update.
    rcVcopy(a->npos, &at.x);
    // The agent steps off the link from rest, with no speed left over from before it.
    for (float* v : {a->vel, a->dvel, a->nvel}) v[0] = v[1] = v[2] = 0;
    // Held off the crowd's own sliding until the body is across.
    if (c.leg + 1 >= c.corners.size()) {
        a->state = DT_CROWDAGENT_STATE_WALKING;
        c.active = false;
    } else {
        // Set again on each step, because the crowd returns the agent to walking as soon as its
        // own shorter slide is over.
        a->state = DT_CROWDAGENT_STATE_OFFMESH;
    }
}

void Navigation::update() {
    float dt = world().clock().deltaTime();
    // With time standing still nothing moves, crossings included.
    if (!crowd_ || dt <= 0) return;
    std::array<bool, kMaxAgents> walking{};
    std::array<glm::vec3, kMaxAgents> before{};
    for (int i = 0; i < kMaxAgents; ++i)
        if (const dtCrowdAgent* a = crowd_->getAgent(i); a && a->active) {
            // Taken before the crowd moves anyone: the change from walking to off-mesh marks the
            // frame a link is entered, and the old position is where the crossing has to begin.
            walking[static_cast<std::size_t>(i)] = a->state == DT_CROWDAGENT_STATE_WALKING;
            before[static_cast<std::size_t>(i)] = glm::vec3(a->npos[0], a->npos[1], a->npos[2]);
        }
    crowd_->update(dt, nullptr);
    for (int i = 0; i < kMaxAgents; ++i) {
        const dtCrowdAgent* a = crowd_->getAgent(i);
        auto slot = static_cast<std::size_t>(i);
        if (!a || !a->active) {
            // Also covers agents that became inactive without passing through removeAgent.
            crossings_[slot].active = false;
            continue;
        }
        if (!crossings_[slot].active && walking[slot] && a->state == DT_CROWDAGENT_STATE_OFFMESH) {
            startCrossing(i, before[slot]);
            // Already moved this frame by the crowd; the crossing starts from where it was.
            if (crossings_[slot].active) stepCrossing(i, dt);
        } else if (crossings_[slot].active) {
            stepCrossing(i, dt);
        }
    }
}

}  // namespace engine
