// The preferences dialog from its construction to its first frame in a 1920 x 1080 window: with a cold audio
// output (the device manager made and its device types scanned by the opening, as when nothing asked for the
// output before) and with the output made ahead (the scan done at sign-in), against the 16 ms frame budget.
// The making of the output alone (scan and device opening) is measured in the same run.
//
//   vt_preferences_bench [runs]
//
// One line of JSON per measure goes to standard output; bench/run-preferences runs it under a virtual display.
#include "app/VTUIModel.h"
#include "BenchFigures.h"
#include "audio/PrelistenManager.h"
#include "ui/dialogs/VTDialogHost.h"
#include "ui/dialogs/VTPreferencesDialog.h"
#include "ui/lookandfeel/VTFonts.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace
{
using bench::nowMs;

void printFigures (const char* measure, std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    if (v.empty())
        return;
    std::printf ("{\"measure\":\"%s\",\"runs\":%d,\"median\":%.3f,\"lowest\":%.3f,\"highest\":%.3f}\n", measure, (int)v.size(),
                 v[v.size() / 2], v.front(), v.back());
    std::fflush (stdout);
}

struct Backdrop : juce::Component
{
    Backdrop() { setOpaque (true); }
    void paint (juce::Graphics& g) override
    {
        g.fillAll (UIModel::VTUIModel::getInstance()->getAppColourTheme()->getMainAreaBackgroundColour());
    }
};

/** Opens the dialog in the host and draws the window once; the dialog is closed afterwards, untimed. */
double firstFrame (Backdrop& window, VTDialogHost& host)
{
    const auto start = nowMs();
    auto* dialog = new VTPreferencesDialog();
    host.addDialog (dialog);
    dialog->show();
    auto frame = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
    const auto elapsed = nowMs() - start;
    juce::ignoreUnused (frame);

    dialog->close();
    auto& animator = juce::Desktop::getInstance().getAnimator();
    const auto until = nowMs() + 2000.0;
    while (animator.isAnimating() && nowMs() < until)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    return elapsed;
}
} // namespace

// After JUCE's headers: Xlib's macros would clash with them.
#include <X11/Xlib.h>

int main (int argc, char* argv[])
{
    // Xlib's default handler would end the program at the first harmless error; the application keeps them
    // quiet, and so does this program.
    ::XSetErrorHandler ([] (::Display*, ::XErrorEvent*) { return 0; });

    const int runs = argc > 1 ? juce::jmax (3, juce::String (argv[1]).getIntValue()) : 20;
    juce::ScopedJuceInitialiser_GUI gui;

    Backdrop window;
    VTDialogHost host;
    window.setBounds (0, 0, 1920, 1080);
    window.addAndMakeVisible (host);
    host.setBounds (window.getLocalBounds());
    window.addToDesktop (0);
    window.setVisible (true);

    // The first scan of the process loads the system's audio libraries: timed once, on its own.
    {
        const auto start = nowMs();
        PrelistenManager::singletonHolder.get();
        printFigures ("output made, first in process", { nowMs() - start });
        PrelistenManager::deleteInstance();
    }

    // Warm-up: fonts, look-and-feels and the shared pictures are made once per process.
    firstFrame (window, host);

    std::vector<double> cold, warm, scanAlone;
    for (int i = 0; i < runs; ++i)
    {
        // Interleaved, so that all three meet the same machine load.
        PrelistenManager::deleteInstance();
        cold.push_back (firstFrame (window, host));

        PrelistenManager::deleteInstance();
        auto start = nowMs();
        PrelistenManager::singletonHolder.get();
        scanAlone.push_back (nowMs() - start);

        warm.push_back (firstFrame (window, host));
    }
    printFigures ("first frame, cold output", cold);
    printFigures ("first frame, output made", warm);
    printFigures ("output made alone", scanAlone);

    window.removeFromDesktop();
    PrelistenManager::deleteInstance();
    UIModel::VTUIModel::deleteInstance();
    VTFonts::deleteInstance();
    return 0;
}
