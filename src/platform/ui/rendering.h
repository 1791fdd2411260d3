#pragma once
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/handle.h"

namespace engine {

class Camera : public Component {
  public:
    float farClipPlane = 1000.0f;
    float fieldOfView = 60.0f;
};

// A 3D model shown in its object's image widget: a front end that draws in 3D shows the model
// named `model` in the widget's rectangle in place of the widget's flat picture, turned as
// `turntable` is turned within its parent. While `turntable` is hidden (the preview camera it
// hangs under is off) nothing is drawn there; without a turntable the model faces the viewer.
class ModelView : public Component {
  public:
    std::string model;
    Handle<GameObject> turntable;
};

}  // namespace engine
