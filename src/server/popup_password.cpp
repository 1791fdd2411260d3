/*
 * Checks the three password fields, sends the change to the server and stores the new password
 * when the reply carries code 200. `Change` closes the popup right after sending, without waiting;
 * the reply is handled by a free function holding its own copy of the password, so nothing it does
 * touches the popup.
 */
#include "server/popup_password.h"

#include "core/tips.h"
#include "platform/log.h"
#include "server/data_utils.h"
#include "server/http_client.h"
#include "server/reply_fields.h"

namespace {

// The answer may come after the popup, or its whole scene, is gone: it needs only what was
// sent.
void onChangeReply(const std::string& newpw, const ServerReply* reply, bool ok) {
    if (!ok) return Tips::Ins->Show("Http Error");
    try {
        ReplyFields fields = ReplyFields::parse(reply->text());
        // Code and message are both read before anything is shown or stored, so a reply lacking
        // either throws here and leaves banner and password alone.
        int code = fields.integer("code");
        const std::string msg = fields.text("msg");
        Tips::Ins->Show(msg);
        if (code == 200) DataUtils::SavePassword(newpw);
    } catch (const ReplyError& e) {
        engine::Log::error(std::string("PopupPassword: change reply not readable: ") + e.what());
    }
}

}  // namespace

void PopupPassword::Show() { gameObject().setActive(true); }

void PopupPassword::Back() {
    gameObject().setActive(false);
    settingTab->setActive(true);
}

void PopupPassword::Change() {
    if (oldPassword->text.empty()) return Tips::Ins->Show("please enter old password");
    if (newPassword1->text.empty()) return Tips::Ins->Show("please enter new password");
    if (newPassword1->text != newPassword2->text)
        return Tips::Ins->Show("please enter confirm new password");
    std::string newpw = newPassword1->text;
    HttpClient::Ins().ChangePassword(
        DataUtils::GetAccount(), oldPassword->text, newpw,
        [newpw](const ServerReply* reply, bool ok) { onChangeReply(newpw, reply, ok); });
    Back();
}
