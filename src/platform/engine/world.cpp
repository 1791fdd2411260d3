/*
 * Keeps the scene's objects and drives them through a fixed frame order: input, network callbacks,
 * starts, physics, updates, routines, destroys, scene load. Objects own their components through
 * shared pointers, while the world keeps flat lists of raw component pointers for its passes. A
 * component is registered, woken, started, then stepped, with flags on the component recording how
 * far it has come. Destroying just sets flags and queues work, so a running pass never loses an
 * element; runDestroys() later calls the last steps, clears the lists and releases the memory.
 */
#include "platform/engine/world.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "platform/engine/log.h"
#include "platform/physics/physics.h"
#include "platform/services/network_pump.h"
#include "platform/ui/pointer_routing.h"

namespace engine {
namespace {

// The newest world takes this over when built, and frame() borrows it for its own duration. While
// it is null, Services::current() falls back to the standby set.
World* g_current = nullptr;

// Every live world, oldest first: when the world in force ends, the one built before it that
// still lives is in force again.
std::vector<World*>& liveWorlds() {
    static std::vector<World*> worlds;
    return worlds;
}

std::map<std::string, SceneBuilder, std::less<>>& registry() {
    // Built on first use, so static initialisers in other source files can register scenes in
    // whatever order they run. std::less<> lets find() look up a string_view without building a
    // string.
    static std::map<std::string, SceneBuilder, std::less<>> scenes;
    return scenes;
}

// Most physics steps one frame may run, so a long stall does not snowball.
constexpr int kMaxPhysicsStepsPerFrame = 8;

// Parent before children, depth first. A destroyed object cuts off its whole subtree.
void collectTree(GameObject* o, std::vector<GameObject*>& out) {
    if (o->destroyed()) return;
    out.push_back(o);
    for (GameObject* c : o->children()) collectTree(c, out);
}

}  // namespace

void SceneRegistry::add(const std::string& name, SceneBuilder builder) {
    // A second registration under the same name replaces the first.
    registry()[name] = std::move(builder);
}

// The pointer outlives later registrations, because map entries do not move when others are added.
const SceneBuilder* SceneRegistry::find(std::string_view name) {
    auto it = registry().find(name);
    return it == registry().end() ? nullptr : &it->second;
}

std::vector<std::string> SceneRegistry::names() {
    std::vector<std::string> out;
    for (auto& [name, builder] : registry()) out.push_back(name);
    return out;
}

// Ids are handed out from 1, so 0 means the component was never registered, and it is not asked
// for its object. A typical line reads: Door.update on "Gate" failed: reason.
void reportStepError(const Component& c, const char* step, const char* what) {
    std::string where = c.typeName() + "." + step;
    if (c.id() != 0) where += " on \"" + c.gameObject().name + "\"";
    Log::error(where + " failed: " + what);
}

World::World(Services services) : services_(std::move(services)) {
    // Checked on the member, as the parameter has been moved from, and before the world is listed,
    // so a throw leaves the world in force unchanged.
    if (!services_.wallClock || !services_.browser || !services_.reachability || !services_.saved)
        throw std::invalid_argument(
            "a world needs a wall clock, a browser, reachability and a saved state");
    liveWorlds().push_back(this);
    g_current = this;
}

World::~World() {
    // Routines hold frames that may refer to components; end them first.
    routines_.clear();
    // Handles held elsewhere read empty from here on, even if a shared pointer outlives the world.
    // No onDisable or onDestroy step runs on this path.
    for (auto& o : objects_) o->destroyed_ = true;
    auto& live = liveWorlds();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    // With A built before B, ending B puts A in force, while ending A leaves B where it is.
    if (g_current == this) g_current = live.empty() ? nullptr : live.back();
}

World& World::current() {
    if (!g_current) throw std::logic_error("no world is running");
    return *g_current;
}

Services& Services::current() { return g_current ? g_current->services() : standby(); }

bool World::exists() { return g_current != nullptr; }

// A count, not a flag, because builders nest: a scene builder makes it 1, an instantiate() inside
// makes it 2, and components wake when the outermost one brings it back to 0.
World::Building::Building(World& world) : world_(world) { ++world_.building_; }

World::Building::~Building() {
    if (--world_.building_ > 0) return;
    // Wake in creation order; a created step may itself create more.
    for (std::size_t i = 0; i < world_.deferredAwake_.size(); ++i) {
        // Read by index because the list can change underneath: an awake step that calls
        // instantiate() opens a builder whose end drains and clears this same list. The awoken_
        // test keeps a component from waking twice.
        Component* c = world_.deferredAwake_[i];
        if (!c->destroyed() && !c->awoken_ && c->object_->activeInHierarchy()) world_.awaken(*c);
    }
    world_.deferredAwake_.clear();
}

// objects_ holds the owning pointer, so the reference stays good until runDestroys() sweeps the
// object out or the world ends.
GameObject& World::createObject(std::string name, GameObject* parent) {
    auto o = std::make_shared<GameObject>(*this, std::move(name));
    objects_.push_back(o);
    if (parent) o->setParent(parent);
    return *o;
}

// Ids are not reused within a world, so routines and overlap pairs can be matched by id after the
// component is gone. Colliders and bodies get lists of their own to spare the physics step a cast
// per component.
void World::registerComponent(Component& c) {
    c.id_ = nextId_++;
    components_.push_back(&c);
    if (auto* col = dynamic_cast<Collider*>(&c)) colliders_.push_back(col);
    if (auto* body = dynamic_cast<Rigidbody*>(&c)) bodies_.push_back(body);
}

void World::wake(Component& c) {
    if (building_ > 0)
        deferredAwake_.push_back(&c);
    else
        awaken(c);
}

void World::awaken(Component& c) {
    if (c.awoken_) return;
    // Set before the call, so an awake step that activates its own object does not wake the
    // component again. An error in awake is logged and the component still goes on to start.
    c.awoken_ = true;
    guarded(c, "awake", [&] { c.awake(); });
    // The awake step may have destroyed its own component; the enabled and active states are
    // likewise read after it, since it may have changed them.
    if (c.destroyed()) return;
    pendingStart_.push_back(&c);
    if (c.enabled_ && c.object_->activeInHierarchy()) sendEnable(c, true);
}

// enableSent_ makes the two notices alternate: repeated requests for the same state are dropped,
// and onDisable reaches no component that has not had onEnable.
void World::sendEnable(Component& c, bool on) {
    if (on == c.enableSent_) return;
    c.enableSent_ = on;
    if (on)
        guarded(c, "onEnable", [&] { c.onEnable(); });
    else
        guarded(c, "onDisable", [&] { c.onDisable(); });
}

void World::objectActivationChanged(GameObject& root, bool nowActive) {
    std::vector<GameObject*> tree;
    // Only the part of the subtree whose own flags are on changes state.
    auto walk = [&](auto&& self, GameObject* o) -> void {
        // The root is exempt from the own-flag test, so a root whose flag is now off is still
        // walked.
        if (o->destroyed_ || (o != &root && !o->active_)) return;
        tree.push_back(o);
        for (GameObject* c : o->children_) self(self, c);
    };
    walk(walk, &root);
    for (GameObject* o : tree) {
        // A copy, because a handler may add components to this object; its shared pointers also
        // keep the components alive during the loop.
        auto comps = o->components_;
        for (auto& c : comps) {
            if (c->destroyed_) continue;
            if (nowActive) {
                // A component created under an inactive object has not woken yet. Waking sends
                // onEnable itself, so the two branches do not overlap.
                if (!c->awoken_)
                    wake(*c);
                else if (c->enabled_)
                    sendEnable(*c, true);
            } else if (c->awoken_) {
                sendEnable(*c, false);
            }
        }
    }
    if (!nowActive) stopRoutinesOfInactive();
}

GameObject& World::copyTree(const GameObject& original, GameObject* parent) {
    GameObject& copy = createObject(original.name, parent);
    copy.tag = original.tag;
    // Written directly instead of through setActive(), so no activation notices go out. The caller
    // holds a Building, and the flag is read when the batch wakes.
    copy.active_ = original.active_;
    copy.transform_.localPosition = original.transform_.localPosition;
    copy.transform_.localRotation = original.transform_.localRotation;
    copy.transform_.localScale = original.transform_.localScale;
    for (const auto& c : original.components_) {
        if (c->destroyed_) continue;
        // The cloner was chosen in addComponent(), where the concrete type was known. It is passed
        // on so that the copy can itself be copied; for a type without a copy constructor it
        // throws.
        std::shared_ptr<Component> clone = c->cloner_(*c);
        copy.attach(clone, c->cloner_);
    }
    for (GameObject* child : original.children_)
        if (!child->destroyed_) copyTree(*child, &copy);
    return copy;
}

GameObject& World::instantiate(const GameObject& original, const glm::vec3& position,
                               const glm::quat& rotation, GameObject* parent) {
    if (original.destroyed_)
        throw EmptyHandleError("cannot copy destroyed \"" + original.name + "\"");
    // Ends after the position and rotation are set, so awake steps already see the copy in its
    // place.
    Building batch(*this);
    GameObject& copy = copyTree(original, parent);
    copy.transform_.setPosition(position);
    copy.transform_.setRotation(rotation);
    return copy;
}

// Flags the object and its descendants and stops their routines at once. Component flags are left
// to runDestroys(), which is why runStep() also tests the object's flag.
void World::markDestroyed(GameObject& o) {
    if (o.destroyed_) return;
    o.destroyed_ = true;
    for (auto& c : o.components_) stopRoutines(*c);
    for (GameObject* child : o.children_) markDestroyed(*child);
}

void World::destroy(GameObject& object) {
    markDestroyed(object);
    destroysPending_ = true;
}

void World::destroy(Component& c) {
    if (c.destroyed_) return;
    c.destroyed_ = true;
    stopRoutines(c);
    // The object may live on, so the component is queued separately and later taken out of its
    // object's list.
    destroyedComponents_.push_back(&c);
    destroysPending_ = true;
}

// runSceneLoad() looks for the flag on roots alone, so keeping "hud/score" keeps the whole "hud"
// tree.
void World::dontDestroyOnLoad(GameObject& object) {
    GameObject* root = &object;
    while (root->parent_) root = root->parent_;
    root->keep_ = true;
}

// Takes the first match in creation order. "canvas/panel/ok" splits into the name "ok" and the
// parents "canvas/panel". Levels may be left out: "canvas/ok" finds the same object, because the
// climb passes over ancestors that do not match.
GameObject* World::findIn(std::string_view path, bool shownOnly) const {
    auto slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::string_view parents =
        slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
    for (const auto& o : objects_) {
        if (o->destroyed_ || o->name != name) continue;
        if (shownOnly && !o->activeInHierarchy()) continue;
        // Each earlier segment must name an ancestor, nearest last.
        std::string_view rest = parents;
        const GameObject* at = o->parent_;
        bool ok = true;
        while (!rest.empty()) {
            auto cut = rest.rfind('/');
            std::string_view want = cut == std::string_view::npos ? rest : rest.substr(cut + 1);
            while (at && at->name != want) at = at->parent_;
            if (!at) {
                ok = false;
                break;
            }
            // Continues above the matched ancestor, so "a/a/b" needs two different ancestors named
            // "a".
            at = at->parent_;
            rest = cut == std::string_view::npos ? std::string_view() : rest.substr(0, cut);
        }
        if (ok) return o.get();
    }
    return nullptr;
}

GameObject* World::find(std::string_view path) const { return findIn(path, true); }
GameObject* World::findIncludingHidden(std::string_view path) const { return findIn(path, false); }

GameObject* World::findWithTag(std::string_view tag) const {
    for (const auto& o : objects_)
        if (!o->destroyed_ && o->tag == tag && o->activeInHierarchy()) return o.get();
    return nullptr;
}

std::vector<GameObject*> World::findAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (const auto& o : objects_)
        if (!o->destroyed_ && o->tag == tag && o->activeInHierarchy()) out.push_back(o.get());
    return out;
}

std::vector<GameObject*> World::objects() const {
    std::vector<GameObject*> out;
    out.reserve(objects_.size());
    for (const auto& o : objects_)
        if (!o->parent_) collectTree(o.get(), out);
    return out;
}

void World::loadScene(std::string name) {
    if (!SceneRegistry::find(name)) {
        Log::error("Scene '" + name + "' cannot be loaded: no scene of that name is registered");
        return;
    }
    // Just recorded here, so the running frame finishes with the old scene. A later request in the
    // same frame replaces this one.
    pendingScene_ = std::move(name);
}

// ---- the frame ----

void World::frame(float unscaledDelta) {
    World* previous = g_current;
    // Steps that ask for World::current() or Services::current() during this frame must reach this
    // world, even if another was in force.
    g_current = this;
    clock_.beginFrame(unscaledDelta);
    services_.wallClock->advance(unscaledDelta);
    runInput();
    try {
        NetworkPump::run();
    } catch (const std::exception& e) {
        Log::error(std::string("network callback failed: ") + e.what());
    }
    // Changes a full or locked disk refused are written as soon as it takes them.
    services_.store().retryIfDue(clock_.unscaledTime());
    // Starts come before physics and updates because runStep() passes over components that have
    // not started; one waiting here can start and update in the same frame.
    runStarts();
    runPhysics();
    runUpdates();
    runRoutines();
    runDestroys();
    runSceneLoad();
    g_current = previous ? previous : this;
}

void World::runInput() {
    input_.beginFrame();
    pointer_.deliver(*this);
}

GameObject* World::hitTest(glm::vec2 screen) const {
    return PointerRouter::hitTest(objects(), screen, input_.screenFit());
}

void World::runStarts() {
    if (pendingStart_.empty()) return;
    std::size_t n = pendingStart_.size();
    std::vector<Component*> waiting;
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = pendingStart_[i];
        if (c->destroyed() || c->started_) continue;
        // Stays queued, frame after frame, until it is enabled and its object active.
        if (!c->enabled_ || !c->object_->activeInHierarchy()) {
            waiting.push_back(c);
            continue;
        }
        // Set before the call, so a start step that fails is logged once and not retried.
        c->started_ = true;
        guarded(*c, "start", [&] { c->start(); });
    }
    // Components created by these first-frame steps start next frame.
    for (std::size_t i = n; i < pendingStart_.size(); ++i) waiting.push_back(pendingStart_[i]);
    pendingStart_ = std::move(waiting);
}

void World::runPhysics() {
    float step = clock_.fixedDeltaTime();
    if (clock_.deltaTime() <= 0) return;
    // Frame time is saved up and spent in fixed steps. With a step of 0.02, a frame of 0.05 runs
    // two steps and carries about 0.01 over to the next.
    physicsAccumulator_ += clock_.deltaTime();
    int steps = 0;
    while (physicsAccumulator_ >= step && steps < kMaxPhysicsStepsPerFrame) {
        physicsAccumulator_ -= step;
        ++steps;
        // Runs ahead of the physics step, so what fixedUpdate changes is in place for that same
        // step.
        runStep("fixedUpdate", &Component::fixedUpdate);
        stepPhysics(*this, step);
    }
    // At the limit the backlog is dropped: with a step of 0.02, a stall of 1 second runs 8 steps,
    // or 0.16, and the remaining 0.84 is never simulated.
    if (steps == kMaxPhysicsStepsPerFrame) physicsAccumulator_ = 0;
}

void World::runUpdates() { runStep("update", &Component::update); }

void World::runStep(const char* name, void (Component::*step)()) {
    // Components created by these steps join in the next pass.
    std::size_t n = components_.size();
    for (std::size_t i = 0; i < n; ++i) {
        // By index, since a step that adds components may reallocate the list. Entries are removed
        // in runDestroys(), not during a pass, so positions hold.
        Component* c = components_[i];
        if (c->destroyed_ || !c->started_ || !c->enabled_ || c->object_->destroyed_ ||
            !c->object_->activeInHierarchy())
            continue;
        guarded(*c, name, [&] { (c->*step)(); });
    }
}

void World::addRoutine(Component& owner, Routine routine) {
    if (!routine.valid()) return;
    if (routine.done()) {  // finished (or failed) before its first wait
        reportRoutineError(owner, routine.promise().error);
        return;
    }
    // An owner that is destroyed or inactive gets no routine: it is dropped here, not kept for
    // later activation.
    if (owner.destroyed() || !owner.object_->activeInHierarchy()) return;
    routines_.add(owner, owner.id_, std::move(routine), clock_.frameCount());
}

void World::stopRoutines(const Component& owner) { routines_.stop(owner.id_); }

void World::stopRoutinesOfInactive() {
    routines_.stopWhere([](const Component& owner) {
        return owner.destroyed() || !owner.gameObject().activeInHierarchy();
    });
}

std::size_t World::routineCount() const { return routines_.count(); }

void World::runRoutines() { routines_.run(clock_); }

void World::runDestroys() {
    // onDestroy steps may destroy more; go round until nothing is left.
    for (int round = 0; destroysPending_ && round < 16; ++round) {
        destroysPending_ = false;
        // These shared pointers keep the dead objects and their components in memory until the
        // round ends, while the lists below still point at them.
        std::vector<std::shared_ptr<GameObject>> dead;
        for (auto& o : objects_)
            if (o->destroyed_) dead.push_back(o);
        // Moved out first, because an onDestroy step may append to the member while this round
        // loops over its own list.
        auto comps = std::move(destroyedComponents_);
        destroyedComponents_.clear();
        auto finish = [&](Component& c) {
            // A component that never woke gets neither step; one that was told it is enabled gets
            // onDisable before onDestroy.
            if (!c.awoken_) return;
            if (c.enableSent_) {
                c.enableSent_ = false;
                guarded(c, "onDisable", [&] { c.onDisable(); });
            }
            guarded(c, "onDestroy", [&] { c.onDestroy(); });
        };
        for (Component* c : comps) finish(*c);
        for (auto& o : dead)
            for (auto& c : o->components_) {
                // markDestroyed() flagged just the object, so the component's own flag is set
                // here, ahead of its last steps.
                c->destroyed_ = true;
                finish(*c);
            }
        routines_.dropStopped();
        auto gone = [](Component* c) { return c->destroyed(); };
        std::erase_if(components_, gone);
        std::erase_if(pendingStart_, gone);
        std::erase_if(deferredAwake_, gone);
        std::erase_if(colliders_, [](Collider* c) { return c->destroyed(); });
        std::erase_if(bodies_, [](Rigidbody* b) { return b->destroyed(); });
        // Runs after colliders_ is swept: a pair goes as soon as either id no longer belongs to a
        // listed collider.
        std::erase_if(overlaps_, [this](const auto& pair) {
            auto alive = [this](std::uint64_t id) {
                return std::any_of(colliders_.begin(), colliders_.end(),
                                   [id](Collider* c) { return c->id() == id; });
            };
            return !alive(pair.first) || !alive(pair.second);
        });
        // The object's list holds the owning pointer, so this may free the component. It has to
        // follow the sweeps above, which read through the raw pointers.
        for (Component* c : comps) {
            auto& list = c->object_->components_;
            std::erase_if(list, [c](const auto& p) { return p.get() == c; });
        }
        for (auto& o : dead) {
            // A dead parent needs no tidying, as its child list goes with it.
            if (o->parent_ && !o->parent_->destroyed_) std::erase(o->parent_->children_, o.get());
        }
        std::erase_if(objects_, [](const auto& o) { return o->destroyed_; });
    }
}

void World::runSceneLoad() {
    if (pendingScene_.empty()) return;
    std::string name = std::move(pendingScene_);
    // Emptied before the builder runs, so a loadScene() call made while building is kept for the
    // next frame.
    pendingScene_.clear();
    const SceneBuilder* builder = SceneRegistry::find(name);
    if (!builder) return;  // reported when asked for
    for (auto& o : objects_)
        if (!o->parent_ && !o->keep_) markDestroyed(*o);
    destroysPending_ = true;
    // The old scene is swept before the new one is built. Its onDestroy steps still read the old
    // sceneName().
    runDestroys();
    sceneName_ = name;
    // Holds back awake steps until the builder has returned. The new components then start in the
    // next frame, as this frame's starts are over.
    Building batch(*this);
    (*builder)(*this);
}

}  // namespace engine
