#pragma once
#include "platform/engine/component.h"

namespace engine {

class Camera : public Component {
  public:
    float farClipPlane = 1000.0f;
    float fieldOfView = 60.0f;
};

}  // namespace engine
