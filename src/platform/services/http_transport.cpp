#include "platform/services/http_transport.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <fstream>
#include <sstream>
#include <utility>

#include "platform/engine/log.h"
#include "platform/services/services.h"

namespace engine {
namespace {

CURLM* multiOf(void* m) { return static_cast<CURLM*>(m); }

bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return !in.bad();
}

// Every certificate in PEM text; none when the text holds a block that is not readable.
std::vector<X509*> certificatesIn(const std::string& pem) {
    std::vector<X509*> found;
    BIO* in = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    STACK_OF(X509_INFO)* infos =
        in ? PEM_X509_INFO_read_bio(in, nullptr, nullptr, nullptr) : nullptr;
    for (int i = 0; infos && i < sk_X509_INFO_num(infos); ++i) {
        X509* certificate = sk_X509_INFO_value(infos, i)->x509;
        if (certificate && X509_up_ref(certificate)) found.push_back(certificate);
    }
    sk_X509_INFO_pop_free(infos, X509_INFO_free);
    BIO_free(in);
    ERR_clear_error();
    return found;
}

// Hands a new connection the shared store, in place of the one libcurl made for it.
CURLcode useTrustedRoots(CURL*, void* sslContext, void* store) {
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslContext), static_cast<X509_STORE*>(store));
    return CURLE_OK;
}

std::string trimmed(std::string_view s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' '))
        s.remove_suffix(1);
    return std::string(s);
}

}  // namespace

// The roots libcurl would trust by itself (its bundle and its folder of hashed certificates),
// so that trusting a request's extra certificate does not stop us trusting the usual roots.
struct HttpTransport::SystemRoots {
    std::vector<X509*> certificates;
    std::string pem;     // the bundle's text
    std::string folder;  // empty when there is none

    SystemRoots() {
        CURL* probe = curl_easy_init();
        if (!probe) return;
        char* path = nullptr;
        if (curl_easy_getinfo(probe, CURLINFO_CAINFO, &path) == CURLE_OK && path &&
            readFile(path, pem))
            certificates = certificatesIn(pem);
        if (curl_easy_getinfo(probe, CURLINFO_CAPATH, &path) == CURLE_OK && path) folder = path;
        curl_easy_cleanup(probe);
    }
    ~SystemRoots() {
        for (X509* certificate : certificates) X509_free(certificate);
    }
    SystemRoots(const SystemRoots&) = delete;
    SystemRoots& operator=(const SystemRoots&) = delete;
};

// Parsing the system bundle takes tens of milliseconds; libcurl would do it again for every new
// connection, inside one frame. The store is built once and shared by reference instead; each
// connection keeps its own reference, so a store replaced after the extra certificate changed stays
// valid for the connections that use it.
struct HttpTransport::TrustedRoots {
    X509_STORE* store = nullptr;
    std::string pem;  // the same certificates as text, for a libcurl whose TLS is not OpenSSL

    TrustedRoots(const SystemRoots& system, const std::vector<X509*>& extra,
                 const std::string& extraPem)
        : store(X509_STORE_new()), pem(system.pem + "\n" + extraPem) {
        if (!store) return;
        for (X509* certificate : system.certificates) X509_STORE_add_cert(store, certificate);
        for (X509* certificate : extra) X509_STORE_add_cert(store, certificate);
        if (!system.folder.empty())
            if (X509_LOOKUP* folder = X509_STORE_add_lookup(store, X509_LOOKUP_hash_dir()))
                X509_LOOKUP_add_dir(folder, system.folder.c_str(), X509_FILETYPE_PEM);
        // As libcurl sets up a store of its own: certificates we trust are preferred to those the
        // server sends, and one of them ends the chain even when it is not a root.
        X509_STORE_set_flags(store, X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
        ERR_clear_error();
    }
    ~TrustedRoots() { X509_STORE_free(store); }
    TrustedRoots(const TrustedRoots&) = delete;
    TrustedRoots& operator=(const TrustedRoots&) = delete;
};

struct HttpTransport::Exchange {
    HttpRequest request;
    Done done;
    HttpResult result;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::shared_ptr<const TrustedRoots> roots;
    std::string statusLine;
    bool tooLarge = false;
    char errorText[CURL_ERROR_SIZE] = {};

    ~Exchange() {
        if (easy) curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }

    static size_t onBody(char* data, size_t size, size_t count, void* self) {
        auto& ex = *static_cast<Exchange*>(self);
        const size_t length = size * count;
        if (ex.result.body.size() + length > kMaxBody) {
            ex.tooLarge = true;
            return 0;  // makes libcurl abort the transfer
        }
        ex.result.body.append(data, length);
        return length;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* self) {
        auto& ex = *static_cast<Exchange*>(self);
        const std::string_view line(data, size * count);
        if (line.starts_with("HTTP/")) ex.statusLine = trimmed(line);
        return size * count;
    }

    // Fills the result once libcurl is done with the transfer.
    void finish(CURLcode code) {
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        result.status = status;
        result.completed = code == CURLE_OK;
        if (tooLarge)
            result.error = "reply larger than " + std::to_string(kMaxBody) + " bytes";
        else if (code != CURLE_OK)
            result.error = errorText[0] ? errorText : curl_easy_strerror(code);
        else if (status >= 400)
            result.error =
                statusLine.empty() ? "HTTP status " + std::to_string(status) : statusLine;
    }
};

HttpTransport& HttpTransport::instance() { return Services::current().http(); }

HttpTransport::HttpTransport() {
    // libcurl's global state belongs to the process; it counts these calls and cleans up at the
    // last matching curl_global_cleanup, so each transport holds one.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
    systemLoading_ = std::async(std::launch::async, [] { return std::make_unique<SystemRoots>(); });
    if (!(curl_version_info(CURLVERSION_NOW)->features & CURL_VERSION_ASYNCHDNS))
        Log::error("libcurl has no asynchronous resolver: a slow name lookup will stall frames");
}

HttpTransport::~HttpTransport() {
    for (auto& [easy, exchange] : running_) curl_multi_remove_handle(multiOf(multi_), easy);
    running_.clear();
    unstarted_.clear();
    waiting_.clear();
    digesting_.clear();  // each future waits for its digest
    if (systemLoading_.valid()) systemLoading_.wait();
    curl_multi_cleanup(multiOf(multi_));
    curl_global_cleanup();
}

std::shared_ptr<const HttpTransport::TrustedRoots> HttpTransport::trustedRoots(
    const std::string& file, std::string& problem) {
    std::string pem;
    if (!file.empty() && !readFile(file, pem)) {
        problem = "cannot read the trusted certificate file " + file;
        return nullptr;
    }
    // The file is read on every request (it is small) so a replaced certificate takes effect;
    // the store is only built again when it changed.
    if (roots_ && file == extraFile_ && pem == extraPem_) return roots_;
    const std::vector<X509*> extra = certificatesIn(pem);
    auto roots = std::make_shared<const TrustedRoots>(*system_, extra, pem);
    for (X509* certificate : extra) X509_free(certificate);
    if (!file.empty() && extra.empty()) {
        problem = "no readable certificate in the trusted certificate file " + file;
        return nullptr;
    }
    if (!roots->store) {
        problem = "cannot set up the trusted certificates";
        return nullptr;
    }
    roots_ = std::move(roots);
    extraFile_ = file;
    extraPem_ = std::move(pem);
    return roots_;
}

bool HttpTransport::systemRootsReady() {
    if (system_) return true;
    if (systemLoading_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    system_ = systemLoading_.get();
    return true;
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
    CURLU* parsed = curl_url();
    CURLUcode bad = curl_url_set(parsed, CURLUPART_URL, ex->request.url.c_str(), 0);
    char* scheme = nullptr;
    if (!bad) bad = curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0);
    const bool https = !bad && std::string_view(scheme) == "https";
    curl_free(scheme);
    curl_url_cleanup(parsed);
    if (bad || !https) {
        std::string why =
            bad ? "malformed address \"" + ex->request.url + "\": " + curl_url_strerror(bad)
                : "not an https address: " + ex->request.url;
        return fail(std::move(ex), std::move(why));
    }
    if (!systemRootsReady()) {
        waiting_.push_back(std::move(ex));
        return;
    }
    start(std::move(ex));
}

void HttpTransport::start(ExchangePtr ex) {
    std::string problem;
    ex->roots = trustedRoots(ex->request.caFile, problem);
    if (!problem.empty()) return fail(std::move(ex), problem);

    ex->easy = curl_easy_init();
    if (!ex->easy) return fail(std::move(ex), "libcurl could not create a transfer");
    for (const auto& header : ex->request.headers)
        ex->headers = curl_slist_append(ex->headers, header.c_str());
    // libcurl would otherwise hold large bodies back waiting for "100 Continue".
    ex->headers = curl_slist_append(ex->headers, "Expect:");

    CURL* e = ex->easy;
    const double seconds = ex->request.timeoutSeconds;
    const long timeoutMs = seconds > 0 ? std::max(1L, std::lround(seconds * 1000)) : 30000L;
    curl_easy_setopt(e, CURLOPT_URL, ex->request.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // Sent once by the transport. libcurl sends a request again by itself when a reused
    // connection dies before any byte of the answer (on another kept-alive connection or a
    // fresh one, up to five times), and the server may have carried it out by then. Only never
    // reusing a connection, a TLS handshake for every request, would turn that off; requests
    // carry a key instead by which the server knows the copies (see HttpClient).
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, ex->request.body.data());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(ex->request.body.size()));
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, ex->headers);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // A new connection takes the shared store and libcurl loads no roots of its own.
    if (curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &useTrustedRoots) == CURLE_OK) {
        curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, ex->roots->store);
        curl_easy_setopt(e, CURLOPT_CAINFO, static_cast<char*>(nullptr));
        curl_easy_setopt(e, CURLOPT_CAPATH, static_cast<char*>(nullptr));
        curl_easy_setopt(e, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    } else {
        curl_blob blob{const_cast<char*>(ex->roots->pem.data()), ex->roots->pem.size(),
                       CURL_BLOB_NOCOPY};
        curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &blob);
    }
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Exchange::onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, ex.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Exchange::onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, ex.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, ex->errorText);

    if (CURLMcode code = curl_multi_add_handle(multiOf(multi_), e); code != CURLM_OK)
        return fail(std::move(ex), curl_multi_strerror(code));
    running_.emplace(e, std::move(ex));
}

void HttpTransport::poll() {
    if (inFlight() == 0) return;  // the common, idle frame

    if (!waiting_.empty() && systemRootsReady()) {
        std::vector<ExchangePtr> ready = std::move(waiting_);
        waiting_.clear();
        for (auto& ex : ready) start(std::move(ex));
    }
    // Collect first, deliver after: a completion may start new exchanges.
    std::vector<ExchangePtr> finished = std::move(unstarted_);
    unstarted_.clear();
    for (auto it = digesting_.begin(); it != digesting_.end();) {
        if (it->second.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            ++it;
            continue;
        }
        try {
            it->first->result.digested = it->second.get();
        } catch (const std::exception& error) {
            Log::error(std::string("HTTP transport: reading an answer failed: ") + error.what());
        }
        finished.push_back(std::move(it->first));
        it = digesting_.erase(it);
    }
    if (!running_.empty()) {
        int active = 0;
        if (CURLMcode code = curl_multi_perform(multiOf(multi_), &active); code != CURLM_OK)
            Log::error(std::string("HTTP transport: ") + curl_multi_strerror(code));
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multiOf(multi_), &queued)) {
            if (msg->msg != CURLMSG_DONE) continue;
            auto it = running_.find(msg->easy_handle);
            if (it == running_.end()) continue;
            CURLcode result = msg->data.result;
            curl_multi_remove_handle(multiOf(multi_), msg->easy_handle);
            ExchangePtr ex = std::move(it->second);
            running_.erase(it);
            ex->finish(result);
            if (ex->request.digest && ex->result.completed && ex->result.status < 400) {
                // The body is the exchange's and stays put while the digest reads it.
                auto digesting =
                    std::async(std::launch::async, ex->request.digest, std::cref(ex->result.body));
                digesting_.emplace_back(std::move(ex), std::move(digesting));
                continue;
            }
            finished.push_back(std::move(ex));
        }
    }
    for (auto& ex : finished) {
        deliver(ex->done, ex->result);
        ex.reset();  // released whatever the completion did
    }
}

}  // namespace engine
