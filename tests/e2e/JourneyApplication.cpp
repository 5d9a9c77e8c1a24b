// The application as it ships, with one addition that only the end-to-end journey's build has: a probe that
// writes, a few times a second, every showing component of every window with its screen bounds to the file
// named by VT_E2E_PROBE_FILE, so that the journey's driver can find where a row or a button lies when the
// position depends on data. The shipped program (src/Main.cpp) has no such channel.
#include "app/ApplicationMain.h"
#include "app/VantrelleClientApplication.h"
#include "model/VTMediaLibFile.h"
#include "ui/mainwindow/ShellViews.h"
#include "ui/mainwindow/VTSoundLibraryPlayerBar.h"
#include "ui/packs/VTMediaItemComponent.h"
#include "ui/tags/ActiveTagsSection.h"
#include "ui/widgets/VTPopupContextMenuItem.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace
{
juce::String className (const juce::Component& component)
{
    const auto* mangled = typeid (component).name();
    int status = 0;
    std::unique_ptr<char, decltype (&std::free)> demangled (abi::__cxa_demangle (mangled, nullptr, nullptr, &status), &std::free);
    return status == 0 && demangled != nullptr ? juce::String (demangled.get()) : juce::String (mangled);
}

juce::String oneLine (const juce::String& text)
{
    return text.replaceCharacters ("\t\r\n", "   ").substring (0, 200);
}

juce::String textOf (const juce::Component& component)
{
    if (const auto* button = dynamic_cast<const juce::Button*> (&component))
        return button->getButtonText() + (button->getToggleState() ? "\t1" : "\t0");
    if (const auto* label = dynamic_cast<const juce::Label*> (&component))
        return label->getText() + "\t0";
    if (const auto* editor = dynamic_cast<const juce::TextEditor*> (&component))
        return (editor->getPasswordCharacter() != 0 ? juce::String::repeatedString ("*", editor->getTotalNumChars())
                                                    : editor->getText())
            + (editor->hasKeyboardFocus (false) ? "\t1" : "\t0");
    if (const auto* box = dynamic_cast<const juce::ComboBox*> (&component))
        return box->getText() + "\t0";
    if (const auto* slider = dynamic_cast<const juce::Slider*> (&component))
        return juce::String (slider->getValue()) + "\t0";
    // A library row paints its item's title itself: the title, for the driver to find the row by.
    if (const auto* row = dynamic_cast<const VTMediaItemComponent*> (&component))
        if (const auto* item = row->getData())
            return oneLine (item->m_title) + "\t0";
    // A filter chip paints its text.
    if (const auto* chip = dynamic_cast<const VTTagsPanelComponents::ActiveTagsSection::ItemComponent*> (&component))
        return oneLine (chip->getText()) + "\t0";
    // A context menu's entries are painted, not labelled: their text, and whether the pointer is over them.
    if (const auto* entry = dynamic_cast<const VTPopupContextMenuItem*> (&component))
        return oneLine (entry->getText()) + (entry->isHighlighted ? "\t1" : "\t0");
    return "\t0";
}

/** Writes what the message thread collected on a thread of its own: no file is written on the message thread. */
class ProbeWriter : private juce::Thread
{
public:
    explicit ProbeWriter (juce::File target) : juce::Thread ("e2e probe"), file (std::move (target)) { startThread(); }
    ~ProbeWriter() override { stopThread (2000); }

    void post (juce::String text)
    {
        {
            const juce::ScopedLock lock (mutex);
            pending = std::move (text);
            hasPending = true;
        }
        notify();
    }

private:
    void run() override
    {
        while (!threadShouldExit())
        {
            wait (500);
            juce::String text;
            {
                const juce::ScopedLock lock (mutex);
                if (!hasPending)
                    continue;
                text = std::move (pending);
                hasPending = false;
            }
            const auto temporary = file.getSiblingFile (file.getFileName() + ".tmp");
            // rename() replaces the old file in one step: a reader never finds the file missing.
            if (temporary.replaceWithText (text))
                std::rename (temporary.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8());
        }
    }

    const juce::File file;
    juce::CriticalSection mutex;
    juce::String pending;
    bool hasPending = false;
};

class ComponentProbe : private juce::Timer
{
public:
    explicit ComponentProbe (const juce::File& file) : writer (file) { startTimer (150); }

private:
    void timerCallback() override
    {
        // Written into streams, which grow their buffers geometrically: a String grows by each piece appended,
        // copying the whole text every time, which on a sanitizer's build took the message thread longer than the
        // probe's period.
        const auto now = juce::Time::getMillisecondCounterHiRes() / 1000.0;
        juce::MemoryOutputStream components;
        bool playing = false;
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = desktop.getComponent (i); window != nullptr && window->isShowing())
                describe (*window, 0, components, playing);
        if (playing)
            lastPlaying = now;

        // The first line counts the probe's turns, so that a reader knows how fresh what it reads is, and stamps
        // them with this process's own monotonic clock (seconds), followed by the stamp of the last turn at which
        // the player bar showed a preview playing (its pause button; "-" before the first): a reader times what
        // the application did by these stamps, never by when it came round to read them, which a loaded machine
        // delays.
        juce::MemoryOutputStream text;
        text << "#tick\t" << ++ticks << '\t' << juce::String (now, 3) << '\t'
             << (lastPlaying >= 0.0 ? juce::String (lastPlaying, 3) : juce::String ("-")) << '\n';
        text.write (components.getData(), components.getDataSize());
        writer.post (text.toString());
    }

    /** One line per showing component: depth, ID, name, class, screen x, y, width, height, text, toggled/focused.
        Notes whether the player bar shows its pause button. */
    static void describe (juce::Component& component, int depth, juce::OutputStream& text, bool& playing)
    {
        const auto bounds = component.getScreenBounds();
        const auto described = textOf (component);
        text << depth << '\t' << oneLine (component.getComponentID()) << '\t' << oneLine (component.getName()) << '\t'
             << className (component) << '\t' << bounds.getX() << '\t' << bounds.getY() << '\t' << bounds.getWidth() << '\t'
             << bounds.getHeight() << '\t' << oneLine (described.upToLastOccurrenceOf ("\t", false, false)) << '\t'
             << described.fromLastOccurrenceOf ("\t", false, false) << '\n';
        if (component.getName() == "pauseButton" && component.findParentComponentOfClass<VTSoundLibraryPlayerBar>() != nullptr)
            playing = true;
        for (auto* child : component.getChildren())
            if (child->isVisible())
                describe (*child, depth + 1, text, playing);
    }

    ProbeWriter writer;
    juce::int64 ticks = 0;
    double lastPlaying = -1.0;
};
} // namespace

class JourneyApplication : public VantrelleClientApplication
{
public:
    JourneyApplication() : VantrelleClientApplication (std::make_unique<ShellViews>()) { }

    void initialise (const juce::String& commandLine) override
    {
        VantrelleClientApplication::initialise (commandLine);
        const auto path = juce::SystemStats::getEnvironmentVariable ("VT_E2E_PROBE_FILE", {});
        if (path.isNotEmpty())
            probe = std::make_unique<ComponentProbe> (juce::File (path));
    }

    void shutdown() override
    {
        probe.reset();
        VantrelleClientApplication::shutdown();
    }

private:
    std::unique_ptr<ComponentProbe> probe;
};

VT_START_APPLICATION (JourneyApplication)
