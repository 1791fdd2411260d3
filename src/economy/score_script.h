#pragma once
// The coin balance during play, and the bounty of 100 to 199 coins with a reward object that
// every kill of a first-kit enemy pays.
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/handle.h"
#include "platform/ui/widgets.h"

class ScoreScript : public engine::Component {
  public:
    static engine::Handle<ScoreScript> instance;

    std::vector<engine::Handle<engine::GameObject>> scoreobjects;
    int score = 0;
    int currentscore = 0;
    engine::Handle<engine::Text> textScore;

    void start() override;
    void update() override;

    void NewRandomObject();
    void Coinsadd();

  private:
    void showScore();
    int curentindex = 0;
};
