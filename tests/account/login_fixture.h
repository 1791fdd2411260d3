#pragma once
// A headless world running the game's account screens against the shared HTTPS test server.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/save_store.h"
#include "core/tips.h"
#include "platform/engine/world.h"
#include "platform/services/credential_vault.h"
#include "platform/ui/widgets.h"
#include "server/client_fixture.h"

// Holds answers back until the test opens it (or 10 s pass, so a failing test cannot hang).
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    void wait() {
        std::unique_lock lock(mutex);
        cv.wait_for(lock, std::chrono::seconds(10), [this] { return open; });
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        cv.notify_all();
    }
};

struct Answer {
    int status;
    std::string body;
};

class AccountScreenTest : public ClientTest {
  protected:
    void SetUp() override {
        ClientTest::SetUp();
        SaveStore::resetInMemory();
        engine::CredentialVault::use(std::make_unique<engine::MemoryCredentialVault>());
        engine::SceneRegistry::add("MainMenu", [](engine::World& w) { w.createObject("menu"); });
    }
    void TearDown() override {
        if (gate_) gate_->release();
        ClientTest::TearDown();
        engine::CredentialVault::use(nullptr);
    }

    // Every request path gets its own answer; unknown paths get 404.
    void answer(std::map<std::string, Answer> byPath) {
        shared().respond([byPath = std::move(byPath), gate = gate_](const httplib::Request& q,
                                                                    httplib::Response& r) {
            if (gate) gate->wait();
            auto it = byPath.find(q.path);
            r.status = it == byPath.end() ? 404 : it->second.status;
            r.set_content(it == byPath.end() ? "" : it->second.body, "application/json");
        });
    }
    // Answers wait until `releaseAnswers`.
    void holdAnswers() { gate_ = std::make_shared<Gate>(); }
    void releaseAnswers() { gate_->release(); }

    void load(const std::string& scene) {
        world.loadScene(scene);
        frames(2);  // built at the end of the first, started in the second
        ASSERT_EQ(world.sceneName(), scene);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            world.frame(1.0f / 60);
            noteBanner();
        }
    }
    // Frames, with a little real time for the server, until `done` holds (false after 10 s).
    bool runUntil(const std::function<bool()>& done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Until every request is answered, plus one frame for its callback.
    void settle() {
        ASSERT_TRUE(runUntil([] { return engine::HttpTransport::instance().inFlight() == 0; }));
        frames(1);
    }

    // A press the way a finger gives it: dropped while input is switched off.
    void click(const std::string& name) {
        engine::GameObject* o = world.find(name);
        ASSERT_NE(o, nullptr) << name << " is not shown";
        world.queuePointer({engine::QueuedPointerEvent::Kind::Click, o->handle(), {0, 0}});
        frames(1);
    }
    void type(const std::string& name, const std::string& text) { field(name).setText(text); }

    engine::InputField& field(const std::string& name) {
        auto* f = world.findIncludingHidden(name)->getComponent<engine::InputField>();
        if (!f) throw std::runtime_error(name + " is not an input field");
        return *f;
    }
    bool shown(const std::string& name) const { return world.find(name) != nullptr; }
    bool inputOn() { return !engine::EventSystem::inputBlocked(world); }

    std::vector<std::string> paths() const {
        std::vector<std::string> out;
        for (const auto& r : shared().seen()) out.push_back(r.path);
        return out;
    }

    engine::World world;
    // Each banner as it came on screen.
    std::vector<std::string> banners;

  private:
    void noteBanner() {
        Tips* tips = Tips::Ins.get();
        bool on = tips && tips->bg && tips->bg->gameObject().activeInHierarchy();
        if (on && (!bannerOn_ || tips->msgTxt->text != banners.back()))
            banners.push_back(tips->msgTxt->text);
        bannerOn_ = on;
    }
    bool bannerOn_ = false;
    std::shared_ptr<Gate> gate_;
};
