#pragma once

// A responder for the alerts that workers show and wait for: no window, the alerts kept as
// "message|title|text" or "confirm|title|text", confirmations accepted by their title.
#include "library/BlockingAlerts.h"

namespace vt::test
{
struct RecordingAlerts : BlockingAlerts::Responder
{
    void showMessage (const juce::String& title, const juce::String& text) override
    {
        const juce::ScopedLock sl (lock);
        shown.add ("message|" + title + "|" + text);
    }

    bool confirm (const juce::String& title, const juce::String& text, const juce::String& yes, const juce::String& no) override
    {
        const juce::ScopedLock sl (lock);
        shown.add ("confirm|" + title + "|" + text);
        labels.add (yes + "/" + no);
        return accepted.contains (title);
    }

    juce::StringArray all()
    {
        const juce::ScopedLock sl (lock);
        return shown;
    }

    juce::CriticalSection lock;
    juce::StringArray shown, labels;
    /** The titles of the confirmations to accept; the others are declined. */
    juce::StringArray accepted;
};
} // namespace vt::test
