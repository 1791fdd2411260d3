#pragma once
// The world: every scene object, the frame loop, scene loading and the platform's state.
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/services/services.h"
#include "platform/time/clock.h"
#include "platform/time/routine_scheduler.h"
#include "platform/ui/input.h"
#include "platform/ui/pointer_routing.h"

namespace engine {

class Collider;
class Rigidbody;

using SceneBuilder = std::function<void(World&)>;

// Scenes are registered by name once per process and built in code when loaded.
class SceneRegistry {
  public:
    static void add(const std::string& name, SceneBuilder builder);
    static const SceneBuilder* find(std::string_view name);
    static std::vector<std::string> names();
};

enum class ActivityIndicatorStyle { None, WhiteLarge, White, Gray, Large, Small };

// Scene-wide render switches and platform calls the game makes.
struct PlatformState {
    bool fog = false;
    glm::vec4 fogColor{0.5f, 0.5f, 0.5f, 1.0f};
    bool audioPaused = false;  // the global audio pause
    bool cursorLocked = false;
    ActivityIndicatorStyle activityStyle = ActivityIndicatorStyle::None;
    bool activityRunning = false;
    void startActivityIndicator(ActivityIndicatorStyle style) {
        activityStyle = style;
        activityRunning = true;
    }
    bool quitRequested = false;
    // Words the game asks to put on the desktop's clipboard; the front end takes them.
    std::string clipboardText;
    // The game's window has the keyboard; the front end clears it while another window has it.
    bool hasFocus = true;
};

class World {
  public:
    explicit World(Services services = Services::forTests());
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The live world (one at a time); components reach it through their object.
    static World& current();
    static bool exists();

    // Objects.
    GameObject& createObject(std::string name, GameObject* parent = nullptr);
    // A copy of `original` with its children and components, placed at a world position and
    // rotation.
    GameObject& instantiate(const GameObject& original, const glm::vec3& position,
                            const glm::quat& rotation, GameObject* parent = nullptr);
    // Destroyed at once for every reader (handles read empty, passes skip it); its onDestroy
    // steps run at the frame's destroy step.
    void destroy(GameObject& object);
    void destroy(Component& component);
    void dontDestroyOnLoad(GameObject& object);

    // Shown objects only, like a player looking at the scene; a path "a/b" names a child.
    GameObject* find(std::string_view nameOrPath) const;
    // Shown or hidden.
    GameObject* findIncludingHidden(std::string_view nameOrPath) const;
    GameObject* findWithTag(std::string_view tag) const;
    std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
    template <class T>
    T* findObjectOfType() const;
    template <class T>
    std::vector<T*> findObjectsOfType() const;
    // Every live object in scene order: roots in creation order, each followed by its children.
    std::vector<GameObject*> objects() const;

    // While a builder lives, created components wait with their created step until the whole
    // batch exists, so a scene (or a copied object) is wired up before any of it wakes.
    class Building {
      public:
        explicit Building(World& world);
        ~Building();
        Building(const Building&) = delete;
        Building& operator=(const Building&) = delete;

      private:
        World& world_;
    };

    // Scenes. Loading happens at the end of the frame; an unknown name is a logged error.
    void loadScene(std::string name);
    const std::string& sceneName() const { return sceneName_; }
    const std::string& pendingScene() const { return pendingScene_; }

    // One frame of the loop.
    void frame(float unscaledDelta);

    FrameClock& clock() { return clock_; }
    Input& input() { return input_; }
    Services& services() { return services_; }
    PlatformState& platform() { return platform_; }

    // Pointer events for the next frame (front end and runner).
    void queuePointer(QueuedPointerEvent event) { pointer_.queue(std::move(event)); }
    // The top shown object at a point of the input's screen that takes clicks or drags, or
    // nullptr.
    GameObject* hitTest(glm::vec2 screen) const;

    // Routines (used by Component::startRoutine).
    void addRoutine(Component& owner, Routine routine);
    void stopRoutines(const Component& owner);
    std::size_t routineCount() const;

    // Colliders for physics queries.
    const std::vector<Collider*>& colliders() const { return colliders_; }
    // Physics bodies, for the physics step.
    const std::vector<Rigidbody*>& bodies() const { return bodies_; }

  private:
    friend class GameObject;
    friend class Component;
    friend class Collider;

    void registerComponent(Component& c);
    void awaken(Component& c);
    void wake(Component& c);  // now, or after the current build
    void sendEnable(Component& c, bool on);
    void objectActivationChanged(GameObject& object, bool nowActive);
    void markDestroyed(GameObject& object);
    void runDestroys();
    void runSceneLoad();
    void runInput();
    void runStarts();
    void runPhysics();
    void runUpdates();
    // One step of every started, enabled component on an active object.
    void runStep(const char* name, void (Component::*step)());
    void runRoutines();
    void stopRoutinesOfInactive();
    GameObject* findIn(std::string_view nameOrPath, bool shownOnly) const;
    GameObject& copyTree(const GameObject& original, GameObject* parent);

    std::vector<std::shared_ptr<GameObject>> objects_;
    std::vector<Component*> components_;  // every live component, in creation order
    std::vector<Component*> pendingStart_;
    std::vector<Component*> destroyedComponents_;
    std::vector<Collider*> colliders_;
    std::vector<Rigidbody*> bodies_;
    RoutineScheduler routines_;
    std::vector<Component*> deferredAwake_;
    int building_ = 0;
    PointerRouter pointer_;
    bool destroysPending_ = false;
    std::uint64_t nextId_ = 1;
    std::string sceneName_;
    std::string pendingScene_;
    double physicsAccumulator_ = 0;
    FrameClock clock_;
    Input input_;
    Services services_;
    PlatformState platform_;
    // Trigger and collider pairs that overlapped at the last physics step (component ids).
    std::vector<std::pair<std::uint64_t, std::uint64_t>> overlaps_;
    friend void stepPhysics(World&, float);
};

void reportStepError(const Component& c, const char* step, const char* what);

// Runs one step of a component and contains any error it raises: logged, the frame goes on.
template <class F>
void guarded(const Component& c, const char* step, F&& body) {
    try {
        body();
    } catch (const std::exception& e) {
        reportStepError(c, step, e.what());
    } catch (...) {
        reportStepError(c, step, "unknown error");
    }
}

template <class T>
T* World::findObjectOfType() const {
    for (const auto& o : objects_)
        if (!o->destroyed() && o->activeInHierarchy())
            if (T* t = o->getComponent<T>()) return t;
    return nullptr;
}

template <class T>
std::vector<T*> World::findObjectsOfType() const {
    std::vector<T*> out;
    for (const auto& o : objects_)
        if (!o->destroyed() && o->activeInHierarchy())
            for (T* t : o->getComponents<T>()) out.push_back(t);
    return out;
}

}  // namespace engine
