/*
 * Registers and unregisters the library's listeners, ignoring null pointers so the list holds
 * none.
 */
#include "library/IMediaLibManager.h"

void IMediaLibManager::addListener (Listener* listener)
{
    if (listener != nullptr)
        m_listeners.add (listener);
}

void IMediaLibManager::removeListener (Listener* listener)
{
    if (listener != nullptr)
        m_listeners.remove (listener);
}
