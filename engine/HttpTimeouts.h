// How long a connection may wait for its client, by what it waits for: the one place of these
// values. A server hands them to each connection it accepts; tests give it short ones.
#pragma once

#include <chrono>

namespace engine {

struct THttpTimeouts {
  using Duration = std::chrono::milliseconds;

  // Nothing of a request has arrived since the connection was accepted.
  Duration Idle = std::chrono::seconds(60);
  // A request head is not complete this long after its first byte arrived.
  Duration Head = std::chrono::seconds(60);
  // Accepted posted data of which nothing arrives for BodyPause, or that is not complete Body
  // after its head.
  Duration BodyPause = std::chrono::seconds(30);
  Duration Body = std::chrono::seconds(60);
  // An answer of which the kernel takes nothing this long: the client stopped reading.
  Duration Send = std::chrono::seconds(60);
  // Nothing of the next request has arrived since an answer ended on a connection kept open.
  // Shorter than Idle: a kept connection costs a descriptor while its client may have moved on,
  // and a client that comes back later pays one round trip to reconnect.
  Duration KeptIdle = std::chrono::seconds(15);
};

// How often a server looks at the time-outs of its connections, while it has any. A connection
// ends within this much after its time-out.
inline constexpr std::chrono::milliseconds kTimeoutSweepInterval{1000};

}  // namespace engine
