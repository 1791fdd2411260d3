#include "core/privacy_policy.h"

#include "core/save_keys.h"
#include "core/save_store.h"
#include "platform/engine/world.h"
#include "platform/services/settings.h"

void PrivacyPolicy::start() {
    // Only exactly 1 is a consent.
    const bool accepted = SaveStore::getInt(save_keys::kAccept) == 1;
    Watch3DoBjectsCamera->setActive(accepted);
    PrivacyPolicyPan->setActive(!accepted);
}

void PrivacyPolicy::btn_Accept() {
    // Reaches storage with the next flush, as every other change does.
    SaveStore::setInt(save_keys::kAccept, 1);
    PrivacyPolicyPan->setActive(false);
    Watch3DoBjectsCamera->setActive(true);
}

void PrivacyPolicy::btn_Policy() {
    const std::string& page = engine::Settings::current().privacy_page;
    if (!page.empty()) world().services().browser->open(page);
}
