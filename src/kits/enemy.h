#pragma once
// An enemy soldier. It stands, then patrols round where it was placed; it notices its target by
// sight (within its sight range and field of view, with nothing solid between, once its reaction
// time has passed), by hearing (shots and blasts, fainter with distance and muffled by each wall
// in between) and by being hit from any distance. It turns at a bounded rate and fires only once
// it faces its target. Once it knows where the target is it fights: the first kit's soldier
// rushes in, the second kit's keeps its distance. Under fire both move up from one cover spot
// to the next out of the target's sight (and back from cover to cover when the fight goes
// against them), and a flanker goes round to the target's side by hidden spots. A soldier that
// loses the target searches round where it last had a sign of it, wider the longer ago that
// was; it never knows more than it saw, heard or felt. It walks the level's navigation mesh in
// the level's crowd, so soldiers go round cover and keep apart. Needs a CharacterController on
// the same object. The two kits' enemies also differ in what their death does (see
// FirstKitEnemy, SecondKitEnemy).
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "kits/cover_spots.h"
#include "kits/damageable.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/handle.h"
#include "platform/physics/navigation.h"
#include "platform/physics/physics.h"
#include "platform/time/routine.h"

namespace engine {
class GameObject;
class World;
}  // namespace engine

namespace kits {

// How loud a noise is, against a rifle shot.
constexpr float kShotLoudness = 1.0f;
constexpr float kBlastLoudness = 1.6f;

enum class EnemyState { Idle, Patrol, Alert, Attack, TakeCover, Search };

// Which kit a soldier comes from, for a view that draws each kind its own way.
enum class EnemyKit { First = 1, Second = 2 };
// "Idle", "Patrol", ... : also the name of the animation clip of that state.
const char* stateName(EnemyState state);

// A soldier's part in its squad. The assault closes in; the flanker comes at the target from
// its side; support holds its ground and keeps firing where the target went to ground; the
// grenadier carries the squad's grenades, for a target that stays behind the same cover.
enum class EnemyRole { Assault, Flanker, Support, Grenadier };
// "assault", "flanker", "support", "grenadier".
const char* roleName(EnemyRole role);

class Enemy : public engine::Component, public Damageable {
  public:
    float hitPoints = 100;
    float maxHitPoints = 100;
    float speed = 2.5f;
    float sightRange = 60;    // sees the target this close, inside its field of view
    float fieldOfView = 140;  // degrees, centred on where it faces
    // Hears a rifle shot this far off over open ground; each wall in between cuts that to a
    // quarter, and a louder noise carries further in proportion.
    float hearingRange = 32;
    // Seconds from the target coming into view to the soldier taking it in; a target it lost
    // sight of a moment ago is taken in again at once.
    float reactionTime = 0.4f;
    float turnRate = 360;    // degrees a second it turns at most
    float range = 18;        // shoots from this close
    float stopDistance = 5;  // comes no closer than this
    float damage = 4;
    float fireInterval = 1.2f;
    // The chance that a shot at a standing target close by hits; it falls with distance and
    // with the speed the target crosses its sight at, and rises while the target stands still.
    float accuracy = 0.6f;
    float patrolRadius = 5;  // how far it wanders from its place without a route
    // Its patrol route, walked in order and round again; read at start from the children of a
    // sibling object named after it with "Patrol" added, when there is one.
    std::vector<glm::vec3> patrolRoute;
    // After this long without any sign of the target, it goes out to search: round where it last
    // had a sign of the target, or round its post when it never had one, ever wider, so that a
    // target that hides and keeps still is found in the end.
    float huntAfter = 30;
    EnemyRole role = EnemyRole::Assault;
    // Soldiers of one level with the same squad number fight together: a loss is called and
    // felt by the others. 0: on its own.
    int squad = 0;
    int grenades = 0;    // how many it can throw
    float campTime = 6;  // how long the target keeps to one spot before a grenade comes
    int magazine = 12;   // shots between reloads
    float reloadTime = 2.5f;
    float corpseTime = 3;                       // the body stays this long after death
    engine::Handle<engine::GameObject> target;  // the player; found by the tag "Player" if unset
    // Raised once, in the frame the enemy dies.
    engine::Event<> onDeath;
    // Raised when the state changes, with the new state.
    engine::Event<EnemyState> onStateChanged;
    // What it calls out to its squad, for the player to hear: "Grenade!", "Reloading!",
    // "Flanking!", "Man down!".
    engine::Event<const std::string&> onCallOut;
    long callOuts() const { return callOuts_; }
    const std::string& lastCallOut() const { return lastCallOut_; }
    long grenadesThrown() const { return grenadesThrown_; }
    bool reloading() const;

    // A shot it fired: from its eye toward its aim, ending where the ray stopped (or at the end
    // of its reach), and whether it struck the target.
    struct Shot {
        glm::vec3 from{0.0f};
        glm::vec3 to{0.0f};
        bool hit = false;
    };
    // Raised for each shot, after its damage is dealt.
    engine::Event<const Shot&> onShot;
    // How many shots it has fired, and the last of them.
    long shotsFired() const { return shotsFired_; }
    const Shot& lastShot() const { return lastShot_; }
    // What the player is told this soldier is ("Trooper"): the kind, never the object's name.
    virtual const char* shownName() const { return "Soldier"; }
    // Set by each kit; a plain soldier counts as the first kit's.
    virtual EnemyKit kit() const { return EnemyKit::First; }

    bool dead() const { return dead_; }
    EnemyState state() const { return state_; }
    // Whether the target was in sight at the last look.
    bool seesTarget() const { return sees_; }
    // Where the target was last seen or heard.
    glm::vec3 lastKnownPosition() const { return lastKnown_; }
    // How far from where it last had a sign of the target it now thinks the target may be.
    float searchRadius() const;
    // Where it is walking to, on the walkable ground; its place when it stands.
    glm::vec3 walkGoal() const;
    // Whether it is on its way somewhere.
    bool walking() const { return walking_; }
    // The chance that a shot fired now would hit, 0 to 1.
    float hitChance() const;
    // The way round a flanker planned when its fight began: cover spots, each out of the
    // target's sight, towards the target's side. Empty for the other roles, or with no such way.
    const std::vector<glm::vec3>& flankRoute() const { return flankRoute_; }
    // How many times it has moved to a cover spot nearer the target, and away from it.
    long advances() const { return advances_; }
    long fallbacks() const { return fallbacks_; }

    void applyDamage(float amount) override;
    // A noise at `where` of `loudness` (kShotLoudness: a rifle shot). True when it was heard:
    // near enough for its loudness and the walls between.
    bool hear(const glm::vec3& where, float loudness);

    void start() override;
    void update() override;
    void onDestroy() override;

  protected:
    // Where the soldier goes while it fights a target it knows to be at `at`.
    virtual glm::vec3 fightingPosition(const glm::vec3& at);
    // How fast it moves while it fights.
    virtual float fightingPace() const { return speed; }
    // Whether it breaks off to take cover after being hit.
    virtual bool coversWhenHit() const { return false; }
    // How near the target it means to fight from.
    virtual float holdDistance() const { return stopDistance; }
    // How long it stays down at a cover spot, and how long it fights in the open before it
    // moves on to the next one.
    virtual float coverHold() const;
    virtual float openSpell() const;
    // The kit's own part of a death, after onDeath.
    virtual void died() {}

    void setState(EnemyState state);
    // The nearest of the level's cover spots within reach with a wall between it and `from`;
    // false when there is none.
    bool findCover(const glm::vec3& from, glm::vec3& spot) const;
    float stateTime() const;
    glm::vec3 home() const { return home_; }
    int side() const { return side_; }

  private:
    void die();
    void look();
    void think();
    void shootAt(engine::GameObject& target);
    void fire(glm::vec3 aim, const engine::GameObject* target);
    bool throwGrenade(const glm::vec3& at);
    glm::vec3 flankPosition(const glm::vec3& at);
    std::vector<glm::vec3> planFlank(const glm::vec3& at, const glm::vec3& goal) const;
    bool nextCover(const glm::vec3& at, bool back, glm::vec3& spot) const;
    bool moveToCover(bool back);
    bool losing() const;
    void callOut(const std::string& line);
    void mateDown(int matesLeft);
    std::vector<Enemy*> squadMates() const;
    void walkTo(const glm::vec3& where, float pace);
    void halt();
    void stepBody();
    void face(const glm::vec3& where);
    void turnBody(float dt);
    bool facing(const glm::vec3& where, float degrees) const;
    bool inView(const engine::GameObject& t) const;
    glm::vec3 searchSpot(const glm::vec3& around, float radius) const;
    void noteSign(const glm::vec3& at);
    void rememberSearched(const glm::vec3& at);
    void trackTarget();
    engine::Routine removeBody();

    bool dead_ = false;
    bool sees_ = false;
    long shotsFired_ = 0;
    Shot lastShot_;
    EnemyState state_ = EnemyState::Idle;
    double stateSince_ = 0;
    double nextShot_ = 0;
    double nextLook_ = 0;
    double lastSeen_ = -1e9;
    double lastContact_ = 0;  // when it was last busy with the target (fighting or searching)
    double lastSign_ = 0;     // when it last saw, heard or felt the target
    bool known_ = false;      // whether it has had any sign of the target yet
    // The target came into view at spottedAt_ and has stayed in view since.
    bool spotting_ = false;
    double spottedAt_ = 0;
    glm::vec3 wantFacing_{0, 0, 1};  // where it turns towards, flat
    bool turning_ = false;           // asked to face somewhere this frame
    // Out searching since a long spell without any sign, on until it finds one.
    bool hunting_ = false;
    std::vector<glm::vec3> searched_;  // where it has looked since the last sign
    double coverSince_ = -1;           // when it got to its cover
    double nextMove_ = 0;              // when it next moves on to fresh cover
    double lastThreat_ = -1e9;         // when it last heard the target fire or was hit
    long advances_ = 0;
    long fallbacks_ = 0;
    std::vector<glm::vec3> flankRoute_;
    std::size_t flankStep_ = 0;
    // Where the target has kept to since campSince_, as far as it knows.
    glm::vec3 campAt_{0.0f};
    double campSince_ = 0;
    double nextGrenade_ = 0;
    long grenadesThrown_ = 0;
    int rounds_ = 0;  // left in the magazine
    double reloadedAt_ = 0;
    bool calledFlank_ = false;
    glm::vec3 targetFacing_{0, 0, 1};  // where the target faced when last seen
    long callOuts_ = 0;
    std::string lastCallOut_;
    int matesLost_ = 0;
    glm::vec3 home_{0.0f};
    glm::vec3 lastKnown_{0.0f};
    glm::vec3 goal_{0.0f};   // where it walks, on the walkable ground
    glm::vec3 asked_{0.0f};  // where it was told to walk
    bool walking_ = false;
    std::size_t nextPoint_ = 0;
    // Where the body was at the last check of its progress, and when.
    glm::vec3 progressAt_{0.0f};
    double progressSince_ = 0;
    int stuckTries_ = 0;
    float pace_ = 0;
    int side_ = 1;  // which way it flanks
    // The target's speed across the soldier's sight, smoothed, and how long it has stood still.
    glm::vec3 targetWas_{0.0f};
    float targetSpeed_ = 0;
    float targetStill_ = 0;
    engine::Handle<engine::Navigation> nav_;
    engine::Handle<CoverSpots> cover_;
    int agent_ = -1;
};

// Every enemy in play that can hear a noise at `where` of `loudness` hears it.
void makeNoise(engine::World& world, const glm::vec3& where, float loudness = kShotLoudness);

}  // namespace kits
