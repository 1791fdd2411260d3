/*
 * Keeps the coin balance on screen during play and pays bounties into it. SaveStore holds the
 * balance; score is a copy read again every frame, so coins spent or gained elsewhere show up by
 * themselves. NewRandomObject swaps the visible reward object and then pays through Coinsadd,
 * which stores the new sum without a flush.
 */
#include "economy/score_script.h"

#include <string>

#include "core/save_keys.h"
#include "core/save_store.h"
#include "platform/engine/counters.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"

engine::Handle<ScoreScript> ScoreScript::instance;

void ScoreScript::start() {
    instance = engine::handle(*this);
    score = SaveStore::getInt(save_keys::kScore);
    showScore();
}

void ScoreScript::update() {
    score = SaveStore::getInt(save_keys::kScore);
    showScore();
}

void ScoreScript::showScore() {
    if (textScore) textScore->text = std::to_string(score);
}

void ScoreScript::NewRandomObject() {
    if (scoreobjects.empty()) {
        engine::Log::error("ScoreScript: no reward objects to show");
    } else {
        // Both ends can be drawn, so three objects give 0, 1 or 2. The old object is hidden first:
        // when the same index comes up again, the later call leaves it shown.
        int drawn = engine::Random::range(0, static_cast<int>(scoreobjects.size()) - 1);
        if (auto* shown = scoreobjects[static_cast<std::size_t>(curentindex)].get())
            shown->setActive(false);
        curentindex = drawn;
        if (auto* next = scoreobjects[static_cast<std::size_t>(curentindex)].get())
            next->setActive(true);
    }
    Coinsadd();
}

void ScoreScript::Coinsadd() {
    int coins = engine::Random::range(100, 199);
    // Read afresh: another kill may have paid its own bounty earlier in this frame.
    score = engine::saturatingAdd(SaveStore::getInt(save_keys::kScore), coins);
    currentscore = coins;
    showScore();
    SaveStore::setInt(save_keys::kScore, score);
    currentscore = 0;
}
