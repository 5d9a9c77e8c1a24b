#pragma once

#include "core/Feature.h"

/** Receives the feature manager's notifications. Both calls come on a thread of the flag client, never on the
    message thread, and must not block: they may run while the manager's listener list is locked. Register a
    listener only once it is fully built and remove it before its destruction begins (not from a base class's
    constructor and destructor), since a call may arrive at any moment in between. */
class FeatureManagerListener
{
public:
    virtual ~FeatureManagerListener() = default;

    /** The flag client has become ready. */
    virtual void sourceStateChanged() = 0;

    /** The flag service reported a change of this flag. */
    virtual void featureStateChanged (Feature feature) = 0;
};
