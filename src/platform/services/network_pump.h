#pragma once
// Services that finish work between frames (the HTTP transport) hand it back on the main thread
// at one fixed point of the frame, right after input and events. Each world has its own pump
// (Services::networkPump); these reach the one of the world in force.
#include <functional>

namespace engine {

class NetworkPump {
  public:
    using Pump = std::function<void()>;
    // One pump at a time; a later one replaces the earlier. An empty function removes it.
    static void set(Pump pump);
    static void run();
};

}  // namespace engine
