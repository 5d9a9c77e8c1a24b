#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The modal alerts that a worker thread shows and waits for: an information box with one button, and a
    confirmation with a confirming and a declining button. The alert is shown on the message thread; the worker
    waits there until it is answered.

    The responder can be replaced (tests answer without any window); the previous one comes back when the
    replacement is removed. */
class BlockingAlerts
{
public:
    /** Shows the alerts and gives the answers. */
    class Responder
    {
    public:
        virtual ~Responder() = default;

        /** An information box with the toolkit's own button; returns once it is closed. */
        virtual void showMessage (const juce::String& title, const juce::String& text) = 0;

        /** A confirmation; true when the confirming button was pressed. Empty labels are the toolkit's. */
        virtual bool confirm (const juce::String& title, const juce::String& text, const juce::String& confirmLabel,
                              const juce::String& declineLabel) = 0;
    };

    BlockingAlerts() = delete;

    static void showMessage (const juce::String& title, const juce::String& text);
    static bool confirm (const juce::String& title, const juce::String& text, const juce::String& confirmLabel = {},
                         const juce::String& declineLabel = {});

    /** Installs a responder for as long as the returned object lives. */
    class ScopedResponder
    {
    public:
        explicit ScopedResponder (Responder& responder);
        ~ScopedResponder();

    private:
        Responder* m_previous;

        JUCE_DECLARE_NON_COPYABLE (ScopedResponder)
    };

    /** The responder in use: the installed one, or the one that shows alert windows. */
    static Responder& current();
};
