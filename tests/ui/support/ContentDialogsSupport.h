#pragma once

// What the tests of the import, folder and collection dialogs share: the "Input error" alerts and the file
// chooser answered by the test, items found by title, and presses delivered to a mouse listener.
#include "database/DBWrapper.h"
#include "library/MediaLibManager.h"
#include "library/SoundPacksManager.h"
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
                                          juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &origin, &origin,
                                          now, at, now, 1, false));
}

/** The component's centre in the coordinates of `top`. */
inline juce::Point<int> centreIn (juce::Component& c, juce::Component& top)
{
    return top.getLocalPoint (&c, c.getLocalBounds().getCentre());
}
} // namespace vt::test

#include "model/PostImportTask.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace vt::test
{
/** A short silent WAV file. */
inline bool writeWav (const juce::File& file, int samples = 441)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> out (file.createOutputStream().release());
    if (out == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (out.get(), 44100.0, 1, 16, {}, 0));
    if (writer == nullptr)
        return false;
    out.release();
    juce::AudioBuffer<float> buffer (1, samples);
    buffer.clear();
    return writer->writeFromAudioSampleBuffer (buffer, 0, samples);
}

inline bool isCompleted (PostImportTask& task)
{
    const juce::ScopedLock lock (task.m_lock);
    return task.m_completed;
}

inline juce::Array<VTMediaLibFile*> itemsOf (PostImportTask& task)
{
    const juce::ScopedLock lock (task.m_lock);
    return task.m_files;
}

/** The library's own upload after an import is off (the emulator's answers to uploads are not the point). */
inline void uploadsOff (MediaLibManager& manager)
{
    manager.getDB()->setSetting (DBUserSetting::UPLOAD_MEDIA, false);
}

/** Declared after the signed-in demo: when the test ends, the pack manager's tasks end and their posted
    notifications are delivered before the demo takes the manager away. */
struct PackTasksSettle
{
    ~PackTasksSettle()
    {
        auto* packs = SoundPacksManager::getInstanceWithoutCreating();
        if (packs == nullptr)
            return;
        const auto running = [packs]
        {
            juce::Array<std::shared_ptr<VTServerTask>> tasks;
            {
                const juce::ScopedLock sl (packs->m_runningTasks.getLock());
                tasks.addArray (packs->m_runningTasks);
            }
            {
                const juce::ScopedLock sl (packs->m_endingTasks.getLock());
                tasks.addArray (packs->m_endingTasks);
            }
            for (auto& task : tasks)
                if (task->isThreadRunning())
                    return true;
            return false;
        };
        runMessageLoopUntil ([&] { return !running(); }, 20000);
        runMessageLoopFor (100);
    }
};

/** Imports the files into the folder as the library does and waits for the new items. */
inline juce::Array<VTMediaLibFile*> importNow (MediaLibManager& manager, const juce::Array<juce::File>& files,
                                               VTMediaLibFile* folder, const juce::Array<int>& tagIds = {})
{
    auto first = std::make_shared<PostImportTask>();
    manager.addFilesAsync (files, folder, tagIds, first, nullptr);
    if (!runMessageLoopUntil ([&] { return isCompleted (*first); }, 20000))
        return {};
    return itemsOf (*first);
}
} // namespace vt::test

#include "ui/support/DialogTestSupport.h"

namespace vt::test
{
/** Waits (bounded) until the window's holder holds no dialog. */
inline bool waitClosed (DialogWindow& window, int timeoutMs = 5000)
{
    return runMessageLoopUntil ([&] { return window.host.getNumDialogs() == 0; }, timeoutMs);
}

/** The desktop's windows, front last, with their visibility and bounds (for failure messages). */
inline juce::String desktopWindows()
{
    juce::String text;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i))
            text << "[" << c->getName() << (c->isVisible() ? " shown " : " hidden ") << c->getScreenBounds().toString() << "] ";
    return text + "modal " + juce::String (juce::Component::getNumCurrentlyModalComponents());
}

/** A click at the component's centre through the window. */
inline void clickOn (DialogWindow& window, juce::Component& c)
{
    window.click (centreIn (c, window.top));
}
} // namespace vt::test
