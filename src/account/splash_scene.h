#pragma once
// The login screen: binds the device to one game-server account, signs in with it (by itself
// once an account is stored) and opens the main menu with the server's session.
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/handle.h"
#include "platform/ui/widgets.h"

class ServerReply;
struct SignInResult;

class SplashScene : public engine::Component {
  public:
    engine::Handle<engine::EventSystem> eventSystem;  // off while a request is out
    engine::Handle<engine::GameObject> loginPanel;
    engine::Handle<engine::InputField> accountInput;
    engine::Handle<engine::InputField> passwordInput;
    engine::Handle<engine::Button> loginBtn;
    engine::Handle<engine::Button> showRegisterBtn;  // only while no account is stored
    engine::Handle<engine::GameObject> registerPanel;
    engine::Handle<engine::InputField> registerAccountInput;
    engine::Handle<engine::InputField> registerPassword1;
    engine::Handle<engine::InputField> registerPassword2;
    engine::Handle<engine::Button> registerBtn;
    engine::Handle<engine::Button> returnBtn;

    void start() override;
    void OnClickLogin();

  private:
    void Register();
    void OnSignedIn(const SignInResult& result);
    void OnRegisterReply(const ServerReply* reply, bool ok);
    void bindAccountField(bool bound);

    bool automaticLogin_ = false;  // the login out is the one the screen sent by itself
};
