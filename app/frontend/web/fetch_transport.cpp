// The HTTP transport in the browser: the page's own requests (Emscripten's fetch, over
// XMLHttpRequest) in place of libcurl. The browser checks the certificate against its own
// trusted roots, so a request's `caFile` means nothing here. The rules are the desktop's: only
// https addresses, every exchange ends in exactly one completion, delivered from `poll` on the
// main thread, and a failed exchange is never sent again.
#include <emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/http_transport.h"
#include "platform/services/services.h"

namespace engine {

// The desktop transport's certificate stores have nothing to hold here.
struct HttpTransport::SystemRoots {};
struct HttpTransport::TrustedRoots {};

struct HttpTransport::Exchange {
    HttpRequest request;
    Done done;
    HttpResult result;
    emscripten_fetch_t* fetch = nullptr;
    bool finished = false;
    std::vector<std::string> headerParts;  // name, value, name, value...
    std::vector<const char*> headerList;   // the same, null-terminated, for the fetch

    static Exchange* of(emscripten_fetch_t* fetch) {
        return static_cast<Exchange*>(fetch->userData);
    }

    static void onSuccess(emscripten_fetch_t* fetch) {
        Exchange* ex = of(fetch);
        if (!ex) return;  // closed by the transport's end
        ex->fetch = nullptr;
        ex->finished = true;
        ex->result.status = fetch->status;
        if (fetch->numBytes > kMaxBody) {
            ex->result.error = "the reply is larger than " + std::to_string(kMaxBody) + " bytes";
        } else {
            ex->result.completed = true;
            ex->result.body.assign(fetch->data, std::size_t(fetch->numBytes));
        }
        emscripten_fetch_close(fetch);
    }

    // Also an answer with an error status (4xx, 5xx): the server did answer.
    static void onError(emscripten_fetch_t* fetch) {
        Exchange* ex = of(fetch);
        if (!ex) return;
        fetch->userData = nullptr;
        ex->fetch = nullptr;
        ex->finished = true;
        if (fetch->status >= 100 && fetch->status < 600) {
            ex->result.status = fetch->status;
            if (fetch->numBytes > kMaxBody) {
                ex->result.error =
                    "the reply is larger than " + std::to_string(kMaxBody) + " bytes";
            } else {
                ex->result.completed = true;
                ex->result.body.assign(fetch->data, std::size_t(fetch->numBytes));
            }
        } else {
            // No status: nothing came back (offline, or the server is down).
            const bool online = EM_ASM_INT({ return navigator.onLine ? 1 : 0; }) != 0;
            ex->result.error =
                std::string(online ? "no answer from the server (" : "the browser is offline (") +
                fetch->statusText + ")";
        }
        emscripten_fetch_close(fetch);
    }
};

HttpTransport& HttpTransport::instance() { return Services::current().http(); }

HttpTransport::HttpTransport() = default;

HttpTransport::~HttpTransport() {
    // Exchanges still running end with their world, undelivered.
    for (auto& [key, ex] : running_) {
        if (!ex->fetch) continue;
        emscripten_fetch_t* fetch = ex->fetch;
        fetch->userData = nullptr;
        emscripten_fetch_close(fetch);
    }
}

void HttpTransport::fail(ExchangePtr exchange, std::string why) {
    exchange->result.started = false;
    exchange->result.error = std::move(why);
    unstarted_.push_back(std::move(exchange));
}

void HttpTransport::post(HttpRequest request, Done done) {
    auto ex = std::make_unique<Exchange>();
    ex->request = std::move(request);
    ex->done = std::move(done);
    // Only HTTPS leaves the game: a wrong address must not send a password in the clear.
    if (ex->request.url.rfind("https://", 0) != 0)
        return fail(std::move(ex), "not an https address: " + ex->request.url);
    for (const std::string& header : ex->request.headers) {
        const auto colon = header.find(':');
        if (colon == std::string::npos || colon == 0)
            return fail(std::move(ex), "malformed header \"" + header + "\"");
        const auto value = header.find_first_not_of(' ', colon + 1);
        ex->headerParts.push_back(header.substr(0, colon));
        ex->headerParts.push_back(value == std::string::npos ? "" : header.substr(value));
    }
    for (const std::string& part : ex->headerParts) ex->headerList.push_back(part.c_str());
    ex->headerList.push_back(nullptr);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "POST");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.requestHeaders = ex->headerList.data();
    attr.requestData = ex->request.body.data();
    attr.requestDataSize = ex->request.body.size();
    const double seconds = ex->request.timeoutSeconds;
    attr.timeoutMSecs =
        seconds > 0 ? std::max(1UL, static_cast<unsigned long>(seconds * 1000)) : 30000UL;
    attr.userData = ex.get();
    attr.onsuccess = &Exchange::onSuccess;
    attr.onerror = &Exchange::onError;
    ex->fetch = emscripten_fetch(&attr, ex->request.url.c_str());
    if (!ex->fetch) return fail(std::move(ex), "the browser could not start the request");
    void* key = ex.get();
    running_.emplace(key, std::move(ex));
}

void HttpTransport::poll() {
    if (running_.empty() && unstarted_.empty()) return;
    // Collect first, deliver after: a completion may start new exchanges.
    std::vector<ExchangePtr> finished = std::move(unstarted_);
    unstarted_.clear();
    for (auto it = running_.begin(); it != running_.end();) {
        if (!it->second->finished) {
            ++it;
            continue;
        }
        finished.push_back(std::move(it->second));
        it = running_.erase(it);
    }
    for (auto& ex : finished) {
        deliver(ex->done, ex->result);
        ex.reset();
    }
}

}  // namespace engine
