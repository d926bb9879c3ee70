/*
 * Releases the object's event bindings when it is destroyed.
 */
#include "core/ConnectionEvents.h"

ConnectionEvents::~ConnectionEvents()
{
    Destroy();
}

void ConnectionEvents::Destroy()
{
    // Reverse of declaration order.
    Disconnected.Unbind();
    DataReceived.Unbind();
    Connected.Unbind();
}
