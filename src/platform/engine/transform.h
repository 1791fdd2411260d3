#pragma once
// Position, rotation and scale of a scene object, local to its parent.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

class GameObject;

enum class Space { Self, World };

class Transform {
  public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}

    glm::vec3 localPosition{0.0f};
    glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale{1.0f};

    glm::vec3 position() const;
    void setPosition(const glm::vec3& world);
    glm::quat rotation() const;
    void setRotation(const glm::quat& world);
    // Euler angles in degrees (x, y, z), applied in the order z, x, y about fixed axes.
    glm::vec3 eulerAngles() const;
    void setEulerAngles(const glm::vec3& degrees);
    glm::vec3 localEulerAngles() const;
    void setLocalEulerAngles(const glm::vec3& degrees);
    // Scale including every parent's.
    glm::vec3 lossyScale() const;

    glm::vec3 forward() const;
    glm::vec3 right() const;
    glm::vec3 up() const;

    void translate(const glm::vec3& delta, Space space = Space::Self);
    void rotate(const glm::vec3& eulerDegrees, Space space = Space::Self);
    void rotate(const glm::vec3& axis, float degrees, Space space = Space::Self);
    void lookAt(const glm::vec3& target, const glm::vec3& worldUp = {0, 1, 0});

    glm::mat4 localToWorld() const;
    GameObject& gameObject() const { return *owner_; }

    static glm::quat fromEuler(const glm::vec3& degrees);
    static glm::vec3 toEuler(const glm::quat& q);

  private:
    friend class GameObject;
    GameObject* owner_;
};

}  // namespace engine
