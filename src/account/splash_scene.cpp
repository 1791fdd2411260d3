#include "account/splash_scene.h"

#include <string>
#include <utility>

#include "account/server_feedback.h"
#include "core/tips.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"
#include "server/data_utils.h"
#include "server/http_client.h"
#include "server/reply_fields.h"
#include "server/sign_in.h"

namespace {

// A reply this screen cannot read ends its handling with a log line; the screen stays usable
// because input is switched back on before the body is read. One not read as far as its message
// (not JSON, a proxy's HTML page, a body cut short) is told to the player as a failed request,
// who would otherwise get no answer at all. `steps` sets `told` once the player has one.
template <class F>
void readReply(const char* what, F&& steps) {
    bool told = false;
    try {
        steps(told);
    } catch (const ReplyError& e) {
        engine::Log::error(std::string("SplashScene: ") + what +
                           " reply not readable: " + e.what());
        if (!told) Tips::Ins->Show("Http Error");
    }
}

// The reply's handler, or a log line when the screen has been replaced meanwhile.
template <class Handler>
ReplyCallback whileOpen(engine::Handle<SplashScene> screen, Handler handler) {
    // The handle is tested when the reply arrives, not when the request is sent; the handler is a
    // member function pointer, called on the screen that is still there.
    return [screen = std::move(screen), handler](const ServerReply* reply, bool ok) {
        if (!screen) return engine::Log::info("SplashScene: reply after the screen closed");
        (screen.get()->*handler)(reply, ok);
    };
}

}  // namespace

void SplashScene::start() {
    // Every server exchange goes to the diagnostic log.
    engine::Log::setEnabled(true);
    std::string account = DataUtils::GetAccount();
    accountInput->setText(account);
    bindAccountField(!account.empty());
    std::string password = DataUtils::GetPassword();
    passwordInput->setText(password);
    if (!account.empty() && !password.empty()) {
        automaticLogin_ = true;
        OnClickLogin();
    }

    auto self = engine::handle(*this);
    loginBtn->onClick.add([self] {
        self->automaticLogin_ = false;
        self->OnClickLogin();
    });
    showRegisterBtn->onClick.add([self] {
        self->loginPanel->setActive(false);
        self->registerPanel->setActive(true);
    });
    registerBtn->onClick.add([self] { self->Register(); });
    returnBtn->onClick.add([self] {
        self->registerPanel->setActive(false);
        self->loginPanel->setActive(true);
    });
}

// A bound account can be neither edited nor replaced by registering: the field turns read-only and
// the button that opens the register panel disappears.
void SplashScene::bindAccountField(bool bound) {
    showRegisterBtn->gameObject().setActive(!bound);
    accountInput->readOnly = bound;
}

void SplashScene::OnClickLogin() {
    if (accountInput->text.empty()) return Tips::Ins->Show("please enter your account");
    if (passwordInput->text.empty()) return Tips::Ins->Show("please enter your password");
    // Stays off until OnSignedIn, so a second press can't send the same login again.
    eventSystem->setEnabled(false);
    server_feedback::busy();
    signIn(accountInput->text, passwordInput->text,
           [screen = engine::handle(*this)](const SignInResult& result) {
               if (!screen) return engine::Log::info("SplashScene: reply after the screen closed");
               screen->OnSignedIn(result);
           });
}

void SplashScene::OnSignedIn(const SignInResult& result) {
    eventSystem->setEnabled(true);
    server_feedback::idle();
    // A player this device signed in before plays on without a connection (the levels, the
    // wallet and the progress are kept here); the next start signs in again.
    const bool offline = automaticLogin_ && !result.answered;
    automaticLogin_ = false;
    if (offline) {
        Tips::Ins->Show(server_feedback::kPlayingOffline);
    } else {
        const std::string& message =
            result.answered ? result.message : std::string(server_feedback::kNoConnection);
        if (!message.empty()) Tips::Ins->Show(message);
        if (!result.signedIn) return;
    }
    registerPanel->setActive(false);
    loginPanel->setActive(false);
    // The large indicator runs while the menu loads, as level selection shows it.
    world().platform().startActivityIndicator(engine::ActivityIndicatorStyle::Large);
    world().loadScene("MainMenu");
}

void SplashScene::Register() {
    const std::string& account = registerAccountInput->text;
    const std::string& password = registerPassword1->text;
    if (account.empty()) return Tips::Ins->Show("please enter your account");
    if (password.empty()) return Tips::Ins->Show("please enter your password");
    if (password != registerPassword2->text)
        return Tips::Ins->Show("please enter confirm your password");
    eventSystem->setEnabled(false);
    server_feedback::busy();
    HttpClient::Ins().RegisterAccount(
        account, password, whileOpen(engine::handle(*this), &SplashScene::OnRegisterReply));
}

void SplashScene::OnRegisterReply(const ServerReply* reply, bool ok) {
    eventSystem->setEnabled(true);
    server_feedback::idle();
    if (!ok) return Tips::Ins->Show(server_feedback::failure(reply));
    readReply("registration", [&](bool& told) {
        ReplyFields fields = ReplyFields::parse(reply->text());
        int code = fields.integer("code");
        const std::string& msg = fields.text("msg");
        Tips::Ins->Show(msg);
        told = true;
        if (code != 200) return;
        accountInput->setText(registerAccountInput->text);
        passwordInput->setText(registerPassword1->text);
        // Bound from here on, even if the login that follows fails.
        DataUtils::SaveAccount(registerAccountInput->text);
        DataUtils::SavePassword(registerPassword1->text);
        registerPanel->setActive(false);
        loginPanel->setActive(true);
        bindAccountField(true);
        OnClickLogin();
    });
}
