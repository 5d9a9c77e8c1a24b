#pragma once

#include <juce_events/juce_events.h>

/** An item that shows a progress bar; background tasks and transfers feed it. */
class VTProgressItem
{
public:
    virtual ~VTProgressItem() = default;

    /** Sets the fraction shown, 0 to 1; -1 shows no progress. */
    virtual void setProgress (float progress, juce::NotificationType notification) = 0;

    /** The fraction shown, or -1 when no progress is shown. */
    virtual float getProgress() const = 0;
};
