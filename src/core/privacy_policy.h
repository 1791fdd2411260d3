#pragma once
// The privacy consent of the main menu: until the player has accepted the policy on this device,
// the menu opens with the consent panel in front and its 3D preview hidden.
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/handle.h"

class PrivacyPolicy : public engine::Component {
  public:
    // The consent panel, with the accept and policy buttons.
    engine::Handle<engine::GameObject> PrivacyPolicyPan;
    // The menu's 3D preview, hidden until the policy is accepted.
    engine::Handle<engine::GameObject> Watch3DoBjectsCamera;

    // Needs the menu's first frame to have run before it: the menu's object is created first.
    void start() override;

    void btn_Accept();
    void btn_Policy();
};
