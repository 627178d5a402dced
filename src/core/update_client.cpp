#include "core/update_client.hpp"

// Stub until the socket layer lands: never finds an update.
int checkForUpdate() { return 0; }
