#pragma once
// The main menu's popup in which the signed-in player changes the password of the bound account.
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/handle.h"
#include "platform/ui/widgets.h"

class PopupPassword : public engine::Component {
  public:
    engine::Handle<engine::InputField> oldPassword;
    engine::Handle<engine::InputField> newPassword1;
    engine::Handle<engine::InputField> newPassword2;
    engine::Handle<engine::GameObject> settingTab;  // covered by the popup, shown when it closes

    void Show();
    void Back();
    // Checks the fields, sends the change and closes without waiting for the answer.
    void Change();
};
