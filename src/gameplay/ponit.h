#pragma once
// A marker on a scene point; it starts unassigned.
#include "platform/engine/component.h"

class Ponit : public engine::Component {
  public:
    bool Assigned = false;

    void start() override;
};
