#pragma once

// What the tests of the import, folder and collection dialogs share: the "Input error" alerts and the file
// chooser answered by the test, items found by title, and presses delivered to a mouse listener.
#include "library/MediaLibManager.h"
#include "model/VTMediaLibFile.h"
#include "support/TestEnvironment.h"
#include "ui/dialogs/VTContentDialogWidgets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>

namespace vt::test
{
/** Takes the dialogs' alerts for its life: their messages are kept instead of shown. */
struct CapturedInputErrors
{
    CapturedInputErrors()
    {
        previous = VTContentDialogs::inputErrorSink();
        VTContentDialogs::inputErrorSink() = [this] (const juce::String& message, juce::Component*) { messages.add (message); };
    }
    ~CapturedInputErrors() { VTContentDialogs::inputErrorSink() = previous; }

    juce::StringArray messages;
    VTContentDialogs::InputErrorSink previous;
};

/** Answers the dialogs' file choosers for its life with the queued files (an empty file: cancelled); records
    what each chooser asked. */
struct AnsweredChooser
{
    AnsweredChooser()
    {
        previous = VTContentDialogs::fileChooser();
        VTContentDialogs::fileChooser() = [this] (const juce::String& title, const juce::File&, const juce::String& patterns,
                                                  std::function<void (const juce::File&)> done)
        {
            titles.add (title);
            lastPatterns = patterns;
            juce::File answer;
            if (!answers.empty())
            {
                answer = answers.front();
                answers.pop_front();
            }
            done (answer);
        };
    }
    ~AnsweredChooser() { VTContentDialogs::fileChooser() = previous; }

    std::deque<juce::File> answers;
    juce::StringArray titles;
    juce::String lastPatterns;
    VTContentDialogs::FileChooser previous;
};

/** The direct child of the folder with that title, or null. */
inline VTMediaLibFile* childTitled (VTMediaLibFile* folder, const juce::String& title)
{
    if (folder == nullptr)
        return nullptr;
    const juce::ScopedLock sl (folder->m_contentLock);
    for (auto* item : folder->m_content)
        if (item != nullptr && item->m_title == title)
            return item;
    return nullptr;
}

/** A press on the component as the mouse listener of an ancestor receives it. */
inline void pressOn (juce::MouseListener& listener, juce::Component& origin)
{
    const juce::Point<float> at (2.0f, 2.0f);
    const auto now = juce::Time::getCurrentTime();
    listener.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at,
                                          juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &origin,
                                          &origin, now, at, now, 1, false));
}

/** The component's centre in the coordinates of `top`. */
inline juce::Point<int> centreIn (juce::Component& c, juce::Component& top)
{
    return top.getLocalPoint (&c, c.getLocalBounds().getCentre());
}
} // namespace vt::test
