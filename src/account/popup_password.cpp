#include "account/popup_password.h"

#include "core/tips.h"
#include "platform/engine/log.h"
#include "server/data_utils.h"
#include "server/http_client.h"
#include "server/reply_fields.h"
#include "server/sign_in.h"

namespace {

// The answer may come after the popup, or its whole scene, is gone: it needs only what was
// sent.
void onChangeReply(const std::string& account, const std::string& newpw, const ServerReply* reply,
                   bool ok) {
    if (!ok) return Tips::Ins->Show("Http Error");
    try {
        ReplyFields fields = ReplyFields::parse(reply->text());
        int code = fields.integer("code");
        const std::string& msg = fields.text("msg");
        if (code != 200) return Tips::Ins->Show(msg);
        DataUtils::SavePassword(newpw);
        // The change is done once it is answered: say so at once, not after the sign-in below.
        Tips::Ins->Show(msg);
        // The server ends every session of the account on a change; sign in again so that
        // orders and their polls keep working in this run. Only a failure has more to say.
        signIn(account, newpw, [](const SignInResult& login) {
            if (!login.signedIn && !login.message.empty()) Tips::Ins->Show(login.message);
        });
    } catch (const ReplyError& e) {
        engine::Log::error(std::string("PopupPassword: change reply not readable: ") + e.what());
    }
}

}  // namespace

void PopupPassword::Show() { gameObject().setActive(true); }

void PopupPassword::Back() {
    // Passwords do not wait in a closed popup for the next player to see.
    for (auto* field : {&oldPassword, &newPassword1, &newPassword2})
        if (*field) (*field)->setText("");
    gameObject().setActive(false);
    settingTab->setActive(true);
}

void PopupPassword::Change() {
    if (oldPassword->text.empty()) return Tips::Ins->Show("please enter old password");
    if (newPassword1->text.empty()) return Tips::Ins->Show("please enter new password");
    if (newPassword1->text != newPassword2->text)
        return Tips::Ins->Show("please enter confirm new password");
    std::string newpw = newPassword1->text;
    std::string account = DataUtils::GetAccount();
    HttpClient::Ins().ChangePassword(account, oldPassword->text, newpw,
                                     [account, newpw](const ServerReply* reply, bool ok) {
                                         onChangeReply(account, newpw, reply, ok);
                                     });
    Back();
}
