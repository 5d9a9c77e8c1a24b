// A one-column popup menu of 2,000 custom entries (an "Add to" list of many collections) opened to its first
// painted frame, against JUCE's own popup menu with the same entries in the same run; and the steps of hover
// scrolling in the open menu (one row moved and the whole window painted again, in software). One opening of
// each, before the timed ones, is not timed: it makes what the process makes once (its first text's typeface).
//
// Prints one "name milliseconds" line per measurement: open-menu, open-juce, scroll-step.
#include "app/VTUIModel.h"
#include "ui/collections/VTPopupMenuWindow.h"
#include "ui/lookandfeel/VTFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
constexpr int entryCount = 2000;
constexpr int entryWidth = 220;
constexpr int entryHeight = 35;

double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

/** Painted entries record when the first of them was painted. */
double firstPaint = -1.0;

/** Whether the openings print their figures (not while the process makes what it makes once). */
bool reporting = false;

void paintEntry (juce::Graphics& g, const juce::String& text, int w, int h)
{
    if (firstPaint < 0.0)
        firstPaint = nowMs();
    g.setColour (juce::Colours::darkgrey);
    g.setFont (15.5f);
    g.drawText (text, 16, 0, w - 32, h, juce::Justification::centredLeft, true);
}

struct OurEntry : VTPopupMenu::CustomComponent
{
    explicit OurEntry (int i) : VTPopupMenu::CustomComponent (true), text ("Collection " + juce::String (i)) { }
    void getIdealSize (int& w, int& h) override
    {
        w = entryWidth;
        h = entryHeight;
    }
    void paint (juce::Graphics& g) override { paintEntry (g, text, getWidth(), getHeight()); }
    juce::String text;
};

struct JuceEntry : juce::PopupMenu::CustomComponent
{
    explicit JuceEntry (int i) : text ("Collection " + juce::String (i)) { }
    void getIdealSize (int& w, int& h) override
    {
        w = entryWidth;
        h = entryHeight;
    }
    void paint (juce::Graphics& g) override { paintEntry (g, text, getWidth(), getHeight()); }
    juce::String text;
};

/** Runs the message loop until an entry has been painted (at most 5 s). */
void waitForFirstPaint()
{
    const auto deadline = nowMs() + 5000.0;
    while (firstPaint < 0.0 && nowMs() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

void openOurs (int scrollSteps)
{
    VTPopupMenu menu;
    for (int i = 0; i < entryCount; ++i)
        menu.addCustomItem (i + 1, new OurEntry (i), nullptr, 9);

    VTPopupMenu::Options options;
    options.targetArea = { 300, 40, 0, 0 };
    options.maxColumns = 1;
    options.standardItemHeight = entryHeight;
    options.shadowInset = juce::SystemStats::getEnvironmentVariable ("VT_BENCH_NO_SHADOW", {}).isEmpty();

    firstPaint = -1.0;
    const auto start = nowMs();
    juce::MessageManager::callAsync (
        [start, scrollSteps]
        {
            waitForFirstPaint();
            if (reporting)
                std::cout << "open-menu " << (firstPaint - start) << "\n";
            const auto& windows = VTPopupMenu::HelperClasses::MenuWindow::getActiveWindows();
            if (auto* window = windows.isEmpty() ? nullptr : windows.getFirst())
            {
                for (int i = 0; i < scrollSteps; ++i)
                {
                    // One row on, and the whole window painted as its peer would paint it.
                    const auto stepStart = nowMs();
                    window->alterChildYPos (entryHeight);
                    const auto frame = window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f);
                    juce::ignoreUnused (frame);
                    if (reporting)
                        std::cout << "scroll-step " << (nowMs() - stepStart) << "\n";
                }
            }
            VTPopupMenu::dismissAllActiveMenus();
        });
    menu.showMenu (options);
}

void openJuce()
{
    juce::PopupMenu menu;
    for (int i = 0; i < entryCount; ++i)
        menu.addCustomItem (i + 1, std::make_unique<JuceEntry> (i));

    firstPaint = -1.0;
    const auto start = nowMs();
    juce::MessageManager::callAsync (
        [start]
        {
            waitForFirstPaint();
            if (reporting)
                std::cout << "open-juce " << (firstPaint - start) << "\n";
            juce::PopupMenu::dismissAllActiveMenus();
        });
    menu.showMenu (juce::PopupMenu::Options()
                       .withTargetScreenArea ({ 300, 40, 1, 1 })
                       .withMaximumNumColumns (1)
                       .withStandardItemHeight (entryHeight));
}
} // namespace

// After JUCE's headers: Xlib's macros would clash with them.
#include <X11/Xlib.h>

int main (int argc, char** argv)
{
    // Xlib's default handler would end the program at the first harmless error (a window property asked for
    // on a display without a window manager); the application keeps them quiet, and so does this program.
    ::XSetErrorHandler ([] (::Display*, ::XErrorEvent*) { return 0; });

    const int runs = argc > 1 ? juce::String (argv[1]).getIntValue() : 20;
    const int steps = argc > 2 ? juce::String (argv[2]).getIntValue() : 20;

    juce::ScopedJuceInitialiser_GUI gui;
    {
        // A focused window of the application: menus close at once while no window of it has the focus.
        juce::Component host;
        host.setBounds (0, 0, 200, 200);
        host.addToDesktop (0);
        host.setVisible (true);
        host.toFront (true);
        const auto deadline = nowMs() + 2000.0;
        while (!juce::Process::isForegroundProcess() && nowMs() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        // Untimed: the process's first text (the framework scans the system's fonts for the default typeface),
        // which the application has drawn long before a menu opens, and the menus' shared look. Whichever menu
        // opened first would pay for it alone.
        openOurs (1);
        openJuce();

        // Interleaved, so that a change of machine load touches both alike.
        reporting = true;
        for (int run = 0; run < runs; ++run)
        {
            openOurs (steps);
            openJuce();
        }
        host.removeFromDesktop();
    }
    UIModel::VTUIModel::deleteInstance();
    VTFonts::deleteInstance();
    return 0;
}
