#include "model/TagLookup.h"

#include <juce_core/juce_core.h>

namespace
{
juce::ReadWriteLock registrationLock;
TagLookup* registered = nullptr;
} // namespace

void TagLookup::setInstance (TagLookup* lookup)
{
    const juce::ScopedWriteLock sl (registrationLock);
    registered = lookup;
}

std::shared_ptr<VTMediaLibTag> TagLookup::find (int id)
{
    // Held through the call, so that unregistering waits for the lookups that run.
    const juce::ScopedReadLock sl (registrationLock);
    return registered != nullptr ? registered->accessTagByID (id) : std::shared_ptr<VTMediaLibTag>();
}
