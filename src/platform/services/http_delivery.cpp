// Handing a finished exchange to its completion, shared by the desktop's and the browser's
// transports so that both keep the same promise about errors a completion raises.
#include <exception>
#include <string>

#include "platform/engine/log.h"
#include "platform/services/http_transport.h"

namespace engine {

void HttpTransport::deliver(const Done& done, const HttpResult& result) {
    if (!done) return;
    try {
        done(result);
    } catch (const std::exception& error) {
        Log::error(std::string("unhandled error in an HTTP completion: ") + error.what());
    } catch (...) {
        Log::error("unhandled error in an HTTP completion");
    }
}

}  // namespace engine
