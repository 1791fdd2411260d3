#include "server/sign_in.h"

#include <utility>

#include "platform/engine/log.h"
#include "server/data_utils.h"
#include "server/http_client.h"
#include "server/reply_fields.h"

void signIn(const std::string& account, const std::string& password,
            std::function<void(const SignInResult&)> done) {
    HttpClient::Ins().Login(
        account, password,
        [account, password, done = std::move(done)](const ServerReply* reply, bool ok) {
            SignInResult result;
            if (!ok) {
                result.message = "Http Error";
                result.answered = reply && reply->responseCode() != ServerReply::kNoStatus;
                return done(result);
            }
            try {
                ReplyFields fields = ReplyFields::parse(reply->text());
                const int code = fields.integer("code");
                result.message = fields.text("msg");
                if (code == 200) {
                    // Bound once the server said yes, even when the session cannot be read.
                    DataUtils::SaveAccount(account);
                    DataUtils::SavePassword(password);
                    const ReplyFields data = fields.object("data");
                    DataUtils::sessionid() = data.text("sessionId");
                    // A new token for this device when it had none the server knew.
                    if (data.has("deviceToken"))
                        if (std::optional<std::string> token = data.optionalText("deviceToken"))
                            DataUtils::SaveDeviceToken(*token);
                    result.signedIn = true;
                }
            } catch (const ReplyError& e) {
                // The message read before the fault is still the player's; a reply not read as
                // far as its message is told as a failed request, so the player has an answer.
                engine::Log::error(std::string("login reply not readable: ") + e.what());
                if (result.message.empty()) result.message = "Http Error";
            }
            done(result);
        });
}
