#pragma once
// Editor components on the draggable copies of the customisation panel: dragging a copy moves it
// under the finger, kept whole on the screen and off the editor's own buttons, and saves its place
// at every movement; every frame it takes its saved place.
// One class per control (Fire_Drag ... Gernade_Drag), each naming its control in a field of the
// control's own name; the work is shared in ControlDrag.
#include <string>
#include <vector>

#include "controls/control_position.h"
#include "controls/control_table.h"
#include "platform/engine/component.h"
#include "platform/ui/input.h"
#include "platform/ui/widgets.h"

class ControlDrag : public engine::Component, public engine::DragHandler {
  public:
    void start() override;
    void update() override;
    // The event's own position is not used: the control goes where the pointer is now, as far
    // as the control still lies wholly on the 1280 x 720 screen and clear of the Save button.
    void onDrag(const engine::PointerEvent& event) override;
    // A drop ends as the drag left it; the panel's hint says so again.
    void onEndDrag(const engine::PointerEvent& event) override;

    // While the pointer is over a place the control may not take, the panel's hint
    // ("customizationHint", when the panel has one) says why the control stays where it is.
    static constexpr const char* kTakenHint =
        "That place is taken: the control waits at the nearest free one";

    // Places of the play screen that a copy must not be left on (its fixed buttons), besides
    // the buttons of the editor panel itself.
    std::vector<engine::ScreenRect> keepOff;

  protected:
    explicit ControlDrag(int number) : number_(number) {}
    // The control field: the object being dragged, which carries this component.
    virtual const engine::Handle<engine::GameObject>& control() const = 0;

  private:
    void SetKey();
    // Shows `text` in the panel's hint, or the hint as laid out when `text` is null.
    void hint(const char* text);
    std::string laidOutHint_;
    int number_;
    controls::Position ButtonPosition{};
};

#define SQUAD_DECLARE_DRAG(NAME, NUMBER)                                                    \
    class NAME##_Drag : public ControlDrag {                                                \
      public:                                                                               \
        NAME##_Drag() : ControlDrag(NUMBER) {}                                              \
        engine::Handle<engine::GameObject> NAME;                                            \
                                                                                            \
      protected:                                                                            \
        const engine::Handle<engine::GameObject>& control() const override { return NAME; } \
    };
SQUAD_CONTROLS(SQUAD_DECLARE_DRAG)
#undef SQUAD_DECLARE_DRAG
