// TCP sockets. Stub until the socket layer lands.
#pragma once

namespace net {
void start();
void stop();
} // namespace net
