// The main window live-resized and built: the window (its content, side panel, tabbed panel and samples tab) swept
// from 1400 to 600 px wide and back in 10 px steps, crossing the compact width (850), each step laid out and
// painted by the window (once; each step starts once the previous frame is on the screen, and is timed only if its
// frame really painted); then the construction of the window to its first full paint beside an empty
// juce::DocumentWindow of the same size, alternating which goes first.
//
//   vt_main_window_bench [construction runs]
//
// One line of JSON per measure goes to standard output; bench/run-main-window runs it under a virtual display.
#include "BenchFigures.h"
#include "PeerFrames.h"
#include "app/VTUIModel.h"
#include "audio/PrelistenManager.h"
#include "core/FoldersManager.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/mainwindow/VTLaunchWindow.h"
#include "ui/mainwindow/VTLaunchWindowInterface.h"
#include "ui/widgets/TaskPanel.h"

namespace
{
constexpr int height = 700;

void pump (int turns = 1)
{
    for (int i = 0; i < turns; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

void paintInto (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, false);
}

} // namespace

// After JUCE's headers: Xlib's macros would clash with them.
#include <X11/Xlib.h>

int main (int argc, char** argv)
{
    // Xlib's default handler would end the program at the first harmless error; the application keeps them
    // quiet, and so does this program.
    ::XSetErrorHandler ([] (::Display*, ::XErrorEvent*) { return 0; });
    const juce::ScopedJuceInitialiser_GUI juce;
    const int runs = argc > 1 ? juce::jmax (1, juce::String (argv[1]).getIntValue()) : 7;

    auto settingsFile = juce::File::createTempFile ("settings");
    juce::PropertiesFile::Options options;
    options.millisecondsBeforeSaving = -1;
    juce::PropertiesFile settings (settingsFile, options);
    // The landing page stays closed: the sweep paints the home page under the top bar.
    settings.setValue ("LandingPageVisibleSoundLibrary", "0");

    {
        VTLaunchWindow window (&settings);
        window.setResizeLimits (100, 100, 4000, 4000);
        window.setBounds (20, 20, 1400, height);
        window.setVisible (true);
        pump (200);

        // In front of the window's components, it tells whether a step's frame really painted.
        bench::PaintProbe probe;
        window.Component::addAndMakeVisible (probe);
        probe.setBounds (window.getLocalBounds());
        pump (20);

        std::vector<double> sweep;
        int unpainted = 0;
        auto step = [&] (int width)
        {
            auto* peer = window.getPeer();
            if (peer == nullptr)
                return;
            // Untimed: the previous step's frame is on the screen, as it is when the next size of a live resize
            // comes; else the framework's repaint below returns without painting and the step times no frame.
            bench::waitForAcknowledgedBlits (*peer, 2000);
            const auto paintsBefore = probe.paints;
            const auto start = bench::nowMs();
            window.setSize (width, height);
            probe.setBounds (window.getLocalBounds());
            pump();
            // The window paints the step itself, once: in the loop's turn above, else here. A second paint of the
            // content into an image of our own would time the painting twice.
            peer->performAnyPendingRepaintsNow();
            const auto elapsed = bench::nowMs() - start;
            if (probe.paints > paintsBefore)
                sweep.push_back (elapsed);
            else
                ++unpainted;
        };
        for (int width = 1400; width >= 600; width -= 10)
            step (width);
        for (int width = 610; width <= 1400; width += 10)
            step (width);
        window.Component::removeChildComponent (&probe);
        // Only the steps whose frame painted are timed; the others are counted.
        bench::printFigures ("live resize 1400-600-1400", sweep);
        std::cout << "{\"measure\": \"live resize steps without a paint\", \"count\": " << unpainted << "}" << std::endl;
    }

    std::vector<double> ours, reference;
    for (int run = 0; run < runs; ++run)
    {
        auto buildOurs = [&]
        {
            const auto start = bench::nowMs();
            VTLaunchWindow window (&settings);
            window.setVisible (true);
            paintInto (window.getInterface());
            ours.push_back (bench::nowMs() - start);
        };
        auto buildReference = [&]
        {
            const auto start = bench::nowMs();
            juce::DocumentWindow window ("reference", juce::Colours::grey, juce::DocumentWindow::allButtons, true);
            window.setUsingNativeTitleBar (true);
            window.centreWithSize (1050, height);
            window.setVisible (true);
            paintInto (window);
            reference.push_back (bench::nowMs() - start);
        };
        if (run % 2 == 0)
            buildOurs(), buildReference();
        else
            buildReference(), buildOurs();
        pump (20);
    }
    bench::printFigures ("construction to first paint", ours);
    bench::printFigures ("empty DocumentWindow", reference);

    TaskPanel::deleteInstance();
    PrelistenManager::deleteInstance();
    FoldersManager::deleteInstance();
    UIModel::VTUIModel::deleteInstance();
    VTFonts::deleteInstance();
    settingsFile.deleteFile();
    return 0;
}
