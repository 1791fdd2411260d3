/*
 * Carries a control's place between its transform and SaveStore, as three floats and a flag under
 * keys made from its number. The floats count only while the flag holds the customised value.
 */
#include "controls/control_position.h"

#include "core/save_keys.h"
#include "core/save_store.h"
#include "platform/engine/log.h"

namespace controls {

using save_keys::Axis;
using save_keys::positionKey;

void applySaved(int number, const engine::Handle<engine::GameObject>& control, Position& position,
                bool logFlag) {
    // Cleared before the flag is checked, so a control that was never moved leaves zeros here, not
    // an older place.
    position = Position{};
    const std::string& flag = SaveStore::getString(save_keys::customizedKey(number));
    if (flag != save_keys::kCustomizedValue) return;
    if (logFlag) engine::Log::info(flag);
    position = {SaveStore::getFloat(positionKey(number, Axis::X)),
                SaveStore::getFloat(positionKey(number, Axis::Y)),
                SaveStore::getFloat(positionKey(number, Axis::Z))};
    control->transform().setPosition({position[0], position[1], position[2]});
}

void saveCurrent(int number, engine::GameObject& control, Position& position) {
    SaveStore::setString(save_keys::customizedKey(number), save_keys::kCustomizedValue);
    // Reads the transform, so the caller has to move the control first, as onDrag does.
    const glm::vec3 p = control.transform().position();
    position = {p.x, p.y, p.z};
    SaveStore::setFloat(positionKey(number, Axis::X), position[0]);
    SaveStore::setFloat(positionKey(number, Axis::Y), position[1]);
    SaveStore::setFloat(positionKey(number, Axis::Z), position[2]);
}

}  // namespace controls
