#pragma once
// What the first-person view remembers from frame to frame: each soldier's stride, hits, shots
// and fall, the shots of the held gun and the soldiers' with their tracers and the marks they
// leave, grenades until
// they burst, the change of guns, and what the player is told about it all (hit and kill
// markers, damage and where it came from, kills, coins earned). It learns everything by
// comparing the scene it is given with the one before.
#include <deque>
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "frontend/render/first_person_scene.h"
#include "frontend/render/models.h"

namespace frontend {

// Where a ray first meets a box, with the face's outward normal.
struct RayHit {
    float distance;
    glm::vec3 normal;
};
std::optional<RayHit> rayBox(const glm::vec3& origin, const glm::vec3& direction,
                             const engine::Bounds& box);

class ViewFeedback {
  public:
    // How long each sign lasts, in seconds.
    static constexpr float kHitMarkerTime = 0.25f;
    static constexpr float kKillMarkerTime = 0.6f;
    static constexpr float kDamageTime = 0.9f;
    static constexpr float kTracerTime = 0.09f;
    static constexpr float kFlashTime = 0.05f;
    static constexpr float kImpactTime = 8.0f;
    static constexpr float kBlastTime = 0.8f;
    static constexpr float kSwitchTime = 0.35f;
    static constexpr float kKillFeedTime = 4.0f;
    static constexpr float kCoinTime = 1.5f;
    static constexpr float kFadeTime = 1.0f;  // a body fades over the last second it stays
    // Health at or below this share of the full value warns.
    static constexpr float kLowHealth = 0.3f;

    // Takes in the scene of the frame about to be drawn; `time` is in seconds and only grows.
    void update(const FirstPersonScene& scene, double time);

    struct Soldier {
        SoldierPose pose;
        float opacity = 1;
    };
    // The pose of the soldier standing for `body` this frame.
    Soldier soldier(const engine::GameObject* body) const;

    struct Tracer {
        glm::vec3 from, to;
        double born;
        bool enemy = false;  // a soldier's shot, not the player's
    };
    struct Impact {
        glm::vec3 point, normal;
        double born;
    };
    struct Blast {
        glm::vec3 centre;
        double born;
    };
    struct KillLine {
        std::string text;
        double born;
    };
    struct CoinPopup {
        glm::vec3 where;
        int amount;
        double born;
    };

    double now() const { return now_; }
    // 0 to 1: how much of each effect is left.
    float left(double born, float length) const;

    const std::vector<Tracer>& tracers() const { return tracers_; }
    const std::deque<Impact>& impacts() const { return impacts_; }
    const std::vector<Blast>& blasts() const { return blasts_; }
    const std::deque<KillLine>& killFeed() const { return killFeed_; }
    const std::vector<CoinPopup>& coinPopups() const { return coins_; }

    // The held gun: its model, the kick of the last shot (0 to 1), the flash at its muzzle,
    // and how far through a change of guns it is (0 to 1, 1 when none runs).
    GunModel gunModel() const { return gunModel_; }
    float recoil() const;
    bool muzzleFlash() const;
    float switching() const;
    bool hasGun() const { return !gun_.empty(); }

    bool enemyInCrosshair() const { return enemyInCrosshair_; }
    float hitMarker() const { return left(hitAt_, kHitMarkerTime); }
    float killMarker() const { return left(killAt_, kKillMarkerTime); }
    float damage() const { return left(damageAt_, kDamageTime); }
    // Where the last damage came from: radians clockwise from straight ahead; none when it came
    // from no one place (a deadly zone).
    std::optional<float> damageBearing() const { return damageBearing_; }
    bool lowHealth() const;
    // Zoomed in (the view narrowed), and looking through the sniper's scope.
    bool zoomed() const { return zoomed_; }
    // A panel covers the view: nothing is aimed at.
    bool covered() const { return covered_; }
    bool scoped() const { return scoped_; }

  private:
    struct Track {
        glm::vec3 position{0.0f};
        float health = 1;
        float walkPhase = 0;
        float walk = 0;
        float aim = 0;
        double hitAt = -1e9;
        double deathAt = -1;
        long shots = 0;
        double shotAt = -1e9;
        float corpseTime = 3;
        bool seen = false;
    };
    void trackSoldiers(const FirstPersonScene& scene, float dt);
    void trackGun(const FirstPersonScene& scene);
    void trackGrenades(const FirstPersonScene& scene);
    void trackPlayer(const FirstPersonScene& scene);
    void expire();

    double now_ = 0;
    bool started_ = false;
    const engine::GameObject* eye_ = nullptr;
    std::unordered_map<const engine::GameObject*, Track> soldiers_;
    std::unordered_map<const engine::GameObject*, glm::vec3> grenades_;
    std::vector<Tracer> tracers_;
    std::deque<Impact> impacts_;
    std::vector<Blast> blasts_;
    std::deque<KillLine> killFeed_;
    std::vector<CoinPopup> coins_;

    std::string gun_;
    GunModel gunModel_ = GunModel::Rifle;
    long shots_ = 0;
    double shotAt_ = -1e9, switchAt_ = -1e9;
    glm::vec3 muzzleInCamera_{0.19f, -0.158f, -0.94f};

    bool enemyInCrosshair_ = false;
    double hitAt_ = -1e9, killAt_ = -1e9, damageAt_ = -1e9;
    std::optional<float> damageBearing_;
    // Where the soldier whose shot struck the player this frame stood; none when no shot did.
    std::optional<glm::vec3> struckFrom_;
    float health_ = -1, fullHealth_ = 100;
    int coinsBefore_ = -1;
    bool zoomed_ = false;
    bool scoped_ = false;
    bool covered_ = false;

  public:
    // The renderer tells where the held gun's barrel ends, in camera space.
    void setMuzzle(const glm::vec3& inCamera) { muzzleInCamera_ = inCamera; }
};

}  // namespace frontend
