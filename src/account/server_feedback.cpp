#include "account/server_feedback.h"

#include "platform/engine/world.h"
#include "server/http_client.h"

namespace server_feedback {

void busy() {
    if (engine::World::exists())
        engine::World::current().platform().startActivityIndicator(
            engine::ActivityIndicatorStyle::White);
}

void idle() {
    if (engine::World::exists()) engine::World::current().platform().activityRunning = false;
}

std::string failure(const ServerReply* reply) {
    // No status and the transport's own words for a time-out: nothing came back at all.
    if (reply && reply->responseCode() == ServerReply::kNoStatus)
        return reply->error().find("timed out") != std::string::npos ? kNoAnswer : kNoConnection;
    return "Http Error";
}

}  // namespace server_feedback
