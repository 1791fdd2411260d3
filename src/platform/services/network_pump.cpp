#include "platform/services/network_pump.h"

#include <utility>

namespace engine {
namespace {
NetworkPump::Pump& pump() {
    static NetworkPump::Pump p;
    return p;
}
}  // namespace

void NetworkPump::set(Pump p) { pump() = std::move(p); }

void NetworkPump::run() {
    if (pump()) pump()();
}

}  // namespace engine
