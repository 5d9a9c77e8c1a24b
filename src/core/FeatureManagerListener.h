#pragma once

#include "core/Feature.h"

/** Receives the feature manager's notifications. Both calls come on a thread of the flag client, never on the
    message thread, and must not block: they may run while the manager's listener list is locked. */
class FeatureManagerListener
{
public:
    virtual ~FeatureManagerListener() = default;

    /** The flag client has become ready. */
    virtual void sourceStateChanged() = 0;

    /** The flag service reported a change of this flag. */
    virtual void featureStateChanged (Feature feature) = 0;
};
