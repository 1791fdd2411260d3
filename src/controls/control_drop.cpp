/*
 * Reapplies the saved place through applySaved at start and every update.
 */
#include "controls/control_drop.h"

void ControlDrop::start() { GetKey(); }

void ControlDrop::update() { GetKey(); }

void ControlDrop::GetKey() { controls::applySaved(number_, control(), ButtonPosition, logFlag_); }
