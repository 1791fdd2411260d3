#include "core/tips.h"

#include <algorithm>

#include "core/save_store.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"

engine::Handle<Tips> Tips::Ins;

void Tips::awake() {
    Ins = engine::handle(*this);
    world().dontDestroyOnLoad(gameObject());
}

void Tips::Show(const std::string& msg) {
    if (_isShowing && msg == msgTxt->text) return;
    _msgQueue.push_back(msg);
    ShowTips();
}

void Tips::ShowTips() {
    if (_isShowing || _msgQueue.empty()) return;
    engine::GameObject& banner = bg->gameObject();
    banner.setActive(true);
    banner.transform().localScale = {1, 0, 0};
    msgTxt->text = std::move(_msgQueue.front());
    _msgQueue.pop_front();
    _isShowing = true;
}

void Tips::watchSaving() {
    if (SaveStore::problemCount() == _savingToldAt) return;
    _savingToldAt = SaveStore::problemCount();
    const std::string& problem = SaveStore::problem();
    Show(problem.empty() ? "Progress is saved again" : "Progress can't be saved: " + problem);
}

void Tips::update() {
    watchSaving();
    if (!_isShowing) return;
    // Real time, so banners keep running while the game is paused.
    float dt = world().clock().unscaledDeltaTime();
    _showingTime += dt;
    float& height = bg->transform().localScale.y;
    if (_showingTime < kCloseAt && height < 1) {
        height = std::min(1.0f, height + kOpenSpeed * dt);
        return;
    }
    if (_showingTime >= kCloseAt && height > 0) {
        height = std::max(0.0f, height - kOpenSpeed * dt);
        return;
    }
    if (_showingTime >= kEndAt) {
        bg->gameObject().setActive(false);
        _showingTime = 0;
        _isShowing = false;
        ShowTips();
    }
}
