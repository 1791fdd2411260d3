// A server that reads a request and then loses the connection may already have carried it out.
// The client never sends such a request again by itself; the copies libcurl sends on other
// connections carry the same Idempotency-Key, so the server can tell them from a new call.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <regex>
#include <thread>
#include <vector>

#include "client_fixture.h"

namespace {

enum class Drop {
    Close,  // the connection ends without a TLS goodbye, as when the server process dies
    Reset,  // the connection is reset
};

// Ends, under the test server that holds them, its connections to the client's `clientPort`
// (every connection when it is 0). True when there was one.
bool endConnections(int serverPort, Drop how, int clientPort = 0) {
    bool found = false;
    for (int fd = 3; fd < 4096; ++fd) {
        sockaddr_in local{}, peer{};
        socklen_t size = sizeof local;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0 ||
            local.sin_family != AF_INET || ntohs(local.sin_port) != serverPort)
            continue;
        size = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0 ||
            (clientPort && ntohs(peer.sin_port) != clientPort))
            continue;
        if (how == Drop::Close) {
            found |= shutdown(fd, SHUT_RDWR) == 0;
        } else {
            // On Linux, connecting a TCP socket to AF_UNSPEC disconnects it with a reset.
            sockaddr none{};
            none.sa_family = AF_UNSPEC;
            found |= connect(fd, &none, sizeof none) == 0;
        }
    }
    return found;
}

struct Scene {
    const char* name;
    int connections;  // kept-alive connections the client holds when the call starts
    Drop how;
    bool answerCopies;
};

// The first `connections` requests are held until all have come, each on a connection of its
// own, then answered; those connections stay. The next request, which comes on one of them, is
// read and then its connection dropped; later ones (copies of it) are answered or dropped as
// the scene says.
void serve(tls_test::Server& server, const Scene& scene) {
    // No connection of an earlier case stays for the client to use.
    endConnections(server.port(), Drop::Close);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    server.reset();
    struct Count {
        std::mutex mutex;
        std::condition_variable all;
        int arrived = 0;
    };
    auto count = std::make_shared<Count>();
    const int port = server.port();
    server.respond([=](const httplib::Request& request, httplib::Response& r) {
        std::unique_lock lock(count->mutex);
        const int n = ++count->arrived;
        if (n <= scene.connections) {
            count->all.notify_all();
            count->all.wait(lock, [&] { return count->arrived >= scene.connections; });
        }
        if (n <= scene.connections || (n > scene.connections + 1 && scene.answerCopies))
            r.set_content(R"({"code":200,"msg":"done"})", "application/json");
        else if (!endConnections(port, scene.how, request.remote_port))
            r.status = 500;  // shows as a wrong outcome in the test
    });
}

// Copies of the call that libcurl on its own, driven as the transport drives it, puts on the
// wire in the same scene.
size_t copiesFromLibcurlAlone(tls_test::Server& server, const Scene& scene) {
    serve(server, scene);
    CURLM* multi = curl_multi_init();
    const std::string address = server.base() + "/alone";
    const std::string ca = server.caFile();
    auto start = [&] {
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
        curl_easy_setopt(easy, CURLOPT_CAINFO, ca.c_str());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "{}");
        curl_easy_setopt(easy, CURLOPT_TIMEOUT, 10L);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(
            easy, CURLOPT_WRITEFUNCTION,
            +[](char*, size_t size, size_t count, void*) { return size * count; });
        curl_multi_add_handle(multi, easy);
    };
    auto runAll = [&] {
        for (int running = 1; running;) {
            curl_multi_perform(multi, &running);
            int queued = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
                if (msg->msg != CURLMSG_DONE) continue;
                CURL* easy = msg->easy_handle;
                curl_multi_remove_handle(multi, easy);
                curl_easy_cleanup(easy);
            }
            if (running) curl_multi_poll(multi, nullptr, 0, 50, nullptr);
        }
    };
    for (int i = 0; i < scene.connections; ++i) start();
    runAll();
    start();
    runAll();
    curl_multi_cleanup(multi);
    return server.seen().size() - scene.connections;
}

std::string keyOf(const tls_test::SeenRequest& request) {
    const auto [first, last] = request.headers.equal_range("Idempotency-Key");
    EXPECT_EQ(std::distance(first, last), 1) << request.path;
    return first == last ? "" : first->second;
}

class RequestOnce : public ClientTest {
  protected:
    void SetUp() override {
        ClientTest::SetUp();
        // The server's worker writes its answer into the connection the test has ended.
        signal(SIGPIPE, SIG_IGN);
    }
};

TEST_F(RequestOnce, ARequestWhoseConnectionDiesAfterTheServerReadItIsNotSentAgainByTheClient) {
    struct Kind {
        const char* path;
        std::function<void(ReplyCallback)> send;
    };
    const HttpClient& client = HttpClient::Ins();
    const std::vector<Kind> kinds = {
        {"/login", [&](ReplyCallback cb) { client.Login("ann", "pw1", cb); }},
        {"/register", [&](ReplyCallback cb) { client.RegisterAccount("ann", "pw1", cb); }},
        {"/changePassword",
         [&](ReplyCallback cb) { client.ChangePassword("ann", "pw1", "pw2", cb); }},
        {"/createOrder",
         [&](ReplyCallback cb) { client.CreateOrder("COIN_2000", "COIN 2000", "1.99", cb); }},
        {"/orderList", [&](ReplyCallback cb) { client.CheckOrder(cb); }},
    };
    const std::vector<Scene> scenes = {
        {"one connection, closed, copies dropped", 1, Drop::Close, false},
        {"one connection, closed, copies answered", 1, Drop::Close, true},
        {"one connection, reset, copies dropped", 1, Drop::Reset, false},
        {"one connection, reset, copies answered", 1, Drop::Reset, true},
        // More than libcurl sends copies on before it gives up.
        {"many connections, closed, copies dropped", 12, Drop::Close, false},
        {"many connections, reset, copies dropped", 12, Drop::Reset, false},
    };
    const std::regex keyForm("[0-9a-f]{32}");
    for (const Scene& scene : scenes) {
        const size_t libcurlCopies = copiesFromLibcurlAlone(shared(), scene);
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(std::string(kind.path) + ", " + scene.name);
            serve(shared(), scene);
            DataUtils::sessionid() = "sess-1";
            std::vector<Outcome> before(scene.connections);
            for (Outcome& outcome : before) kind.send(outcome.callback());
            ASSERT_TRUE(tls_test::pumpUntil(
                [] { return engine::HttpTransport::instance().inFlight() == 0; }));
            for (const Outcome& outcome : before) ASSERT_TRUE(outcome.ok) << outcome.error;
            Outcome call;
            kind.send(call.callback());
            finish(call);  // exactly one callback

            const auto seen = shared().seen();
            const size_t firstCopy = scene.connections;
            ASSERT_GT(seen.size(), firstCopy);
            EXPECT_TRUE(seen[firstCopy].reused);  // the case under test: a kept-alive connection
            const std::string key = keyOf(seen[firstCopy]);
            EXPECT_TRUE(std::regex_match(key, keyForm)) << key;
            EXPECT_NE(key, keyOf(seen[0]));  // a new call, a new key
            for (size_t i = firstCopy; i < seen.size(); ++i) {
                EXPECT_EQ(seen[i].path, "/gameapi" + std::string(kind.path));
                EXPECT_EQ(seen[i].body, seen[firstCopy].body);
                EXPECT_EQ(keyOf(seen[i]), key) << "copy " << i - firstCopy;
            }
            // No copy beyond those libcurl itself sends.
            EXPECT_EQ(seen.size() - firstCopy, libcurlCopies);

            const bool answered = scene.answerCopies && seen.size() > firstCopy + 1;
            EXPECT_EQ(call.ok, answered) << call.error;
            if (answered) {
                EXPECT_EQ(call.text, R"({"code":200,"msg":"done"})");
            } else {
                EXPECT_TRUE(call.hadReply);
                EXPECT_EQ(call.status, ServerReply::kNoStatus);
                EXPECT_FALSE(call.error.empty());
            }
        }
    }
}

}  // namespace
