#pragma once
// Loader components on the live controls of the play screen: every frame a customised control is
// put at the place saved by the editor, so a drag in the level's editor shows on the next frame.
// One class per control (Fire_Drop ... Gernade_Drop), each naming its control in a field of the
// control's own name; the work is shared in ControlDrop.
#include <string_view>

#include "controls/control_position.h"
#include "controls/control_table.h"
#include "platform/engine/component.h"

class ControlDrop : public engine::Component {
  public:
    void start() override;
    void update() override;

  protected:
    ControlDrop(int number, bool logFlag) : number_(number), logFlag_(logFlag) {}
    virtual const engine::Handle<engine::GameObject>& control() const = 0;

  private:
    void GetKey();
    int number_;
    bool logFlag_;
    controls::Position ButtonPosition{};
};

// The movement control's loader is the one that keeps the log quiet.
#define SQUAD_DECLARE_DROP(NAME, NUMBER)                                                    \
    class NAME##_Drop : public ControlDrop {                                                \
      public:                                                                               \
        NAME##_Drop() : ControlDrop(NUMBER, std::string_view(#NAME) != "Movement") {}       \
        engine::Handle<engine::GameObject> NAME;                                            \
                                                                                            \
      protected:                                                                            \
        const engine::Handle<engine::GameObject>& control() const override { return NAME; } \
    };
SQUAD_CONTROLS(SQUAD_DECLARE_DROP)
#undef SQUAD_DECLARE_DROP
