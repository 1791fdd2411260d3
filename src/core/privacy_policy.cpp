#include "core/privacy_policy.h"

#include "core/save_keys.h"
#include "core/save_store.h"
#include "menu/main_menu_ui.h"
#include "platform/settings.h"
#include "platform/world.h"

namespace {

void showPreview(bool on) { MainMenuUI::instance->Watch3DoBjectsCamera->setActive(on); }

}  // namespace

void PrivacyPolicy::start() {
    // Only exactly 1 is a consent.
    const bool accepted = SaveStore::getInt(save_keys::kAccept) == 1;
    showPreview(accepted);
    PrivacyPolicyPan->setActive(!accepted);
}

void PrivacyPolicy::btn_Accept() {
    // Reaches storage with the next flush, as every other change does.
    SaveStore::setInt(save_keys::kAccept, 1);
    PrivacyPolicyPan->setActive(false);
    showPreview(true);
}

void PrivacyPolicy::btn_Policy() {
    const std::string& page = engine::Settings::current().privacy_page;
    if (!page.empty()) world().services().browser->open(page);
}
