#include "core/socket.hpp"

namespace net {
// Stub until the socket layer lands.
void start() {}
void stop() {}
} // namespace net
