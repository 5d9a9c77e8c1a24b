#pragma once

#include <juce_core/juce_core.h>

/** Progress and cancellation interface handed to every request. */
class VTHttpProgress
{
public:
    virtual ~VTHttpProgress() = default;

    /** Upload amounts of the request, in bytes. */
    virtual void progressCallback (double total, double now);

    /** True to cancel the request. By default: the calling thread is a juce::Thread asked to exit. */
    virtual bool cancelCallback();

    /** The plain progress object, used when a caller gives none. */
    static VTHttpProgress null;
};
