#pragma once
// Keeps the first object that carries it alive across every later scene load; any later copy,
// whatever its name, removes itself as it is created.
#include "platform/engine/component.h"

class KeepAcrossScenes : public engine::Component {
  public:
    // Whether an object is already kept; false when the game starts.
    static bool created;

    void awake() override;
};
