#include "platform/services/network_pump.h"

#include <utility>

#include "platform/services/services.h"

namespace engine {

void NetworkPump::set(Pump p) { Services::current().networkPump = std::move(p); }

void NetworkPump::run() {
    // A copy: the pump may replace itself.
    if (Pump pump = Services::current().networkPump) pump();
}

}  // namespace engine
