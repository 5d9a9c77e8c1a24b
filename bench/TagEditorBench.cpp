// "Edit tags" on a sound that carries thousands of tags, in a library of 20,000 tags, on the message thread of
// a window of 1200 x 800 under a virtual display: the editor prepared for the sound and its dialog shown, to
// its first frame (the window's own paint that draws the dialog, which fades in from an alpha of 0); the longest turn of the
// message loop in the 1.5 s after it showed (a 1 ms timer's longest gap, the slide-in and every posted notification included); a
// list row chosen and a chip pressed while it is open, each call and the longest turn in the 0.3 s after it. Against the same
// steps for a sound of 6 tags, in the same run.
//
//   vt_tag_editor_bench [runs] [tag counts, comma separated: default 1006,5006]
//
// One line of JSON per measure goes to standard output; bench/run-tag-editor runs it.
#include "BenchFigures.h"
#include "TurnMeter.h"
#include "app/VTUIModel.h"
#include "model/TagsListModel.h"
#include "model/VTMediaLibFile.h"
#include "ui/dialogs/VTDialogHost.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/tags/VTTagsPanelDialog.h"
#include "ui/tags/VTTagsPanelEditor.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
using bench::figuresOf;
using bench::nowMs;
using bench::pump;
using bench::TurnMeter;

constexpr int libraryTags = 20000;

struct Backdrop : juce::Component
{
    Backdrop() { setOpaque (true); }
    void paint (juce::Graphics& g) override
    {
        g.fillAll (UIModel::VTUIModel::getInstance()->getAppColourTheme()->getMainAreaBackgroundColour());
        // Painted under the dialog (which is not opaque) in every frame that draws it.
        if (watched != nullptr && watched->isVisible() && watched->getAlpha() > 0.0f
            && g.clipRegionIntersects (watched->getBounds()))
            watchedDrawn = true;
    }

    /** Runs the message loop until the window's own paint has drawn the component (shown, with an alpha above 0,
        as a dialog is from the first step of its fade-in); the time then, or a negative one after 5 s. */
    double untilDrawn (const juce::Component& component)
    {
        watched = &component;
        watchedDrawn = false;
        const auto deadline = nowMs() + 5000;
        while (!watchedDrawn && nowMs() < deadline)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            // The repaint the fade asked for, now rather than at the peer's next vertical-blank tick (it returns
            // without painting while the X server has not acknowledged the previous frame).
            if (!watchedDrawn)
                if (auto* peer = getPeer())
                    peer->performAnyPendingRepaintsNow();
        }
        watched = nullptr;
        return watchedDrawn ? nowMs() : -1.0;
    }

    /** The whole window drawn into an image kept from frame to frame, as the window's peer keeps the image it paints
        into (a new image each time would time the first touch of its fresh pages). */
    void drawFrame()
    {
        if (frame.getWidth() != getWidth() || frame.getHeight() != getHeight())
            frame = juce::Image (juce::Image::RGB, getWidth(), getHeight(), true);
        juce::Graphics g (frame);
        paintEntireComponent (g, true);
    }

    const juce::Component* watched = nullptr;
    bool watchedDrawn = false;
    juce::Image frame;
};

/** Tags of the four kinds the editor lists (Type, Mood, Genre, Instrument) in turn, with names as a library's
    read, and the Loop main type last. */
std::shared_ptr<TagsListModel> makeLibrary()
{
    static const char* words[] = { "Bass",  "Kick", "Pad",   "Lead",   "Pluck", "Vocal", "Chord", "Synth", "Piano", "Guitar",
                                   "Brass", "Drum", "House", "Techno", "Dark",  "Warm",  "Airy",  "Deep",  "Funk",  "Tape" };
    const int kinds[] = { 4, 2, 1, 5 };
    auto library = std::make_shared<TagsListModel>();
    juce::Random random (11);
    for (int i = 0; i < libraryTags; ++i)
    {
        const auto name = juce::String (words[random.nextInt (20)]) + " " + words[random.nextInt (20)] + " " + juce::String (i);
        library->m_items.add (std::make_shared<VTMediaLibTag> (i + 1, (TagType)kinds[i % 4], name, juce::StringArray(), 0));
    }
    auto loop = std::make_shared<VTMediaLibTag> (libraryTags + 1, TagType::MainType, "Loop", juce::StringArray(), 0);
    loop->mainType = TagMainType::Loop;
    library->m_items.add (loop);
    return library;
}

struct Steps
{
    std::vector<double> open, openTurn, click, clickTurn, chip, chipTurn;
};

/** One opening of the editor for the sound, a row click and a chip press, then the close. */
void openOnce (Backdrop& window, VTDialogHost& host, VTTagsPanelEditor& editor, VTMediaLibFile& sound, TurnMeter& meter,
               Steps& steps)
{
    auto start = nowMs();
    editor.prepareForFiles ({ &sound });
    auto* dialog = new VTTagsPanelDialog (&editor);
    host.addDialog (dialog);
    dialog->setDarkTopMaskMainWindowVisible (true);
    dialog->show();
    // The dialog fades in from an alpha of 0, at which nothing of it is drawn: its first frame is the window's
    // first paint after the fade's first step.
    const auto drawn = window.untilDrawn (*dialog);
    if (drawn >= 0)
        steps.open.push_back (drawn - start);
    steps.openTurn.push_back (meter.measure (1500));

    // A click on a Mood row that is not chosen, then on the chip it made.
    auto& moods = editor.getListboxModel (VTTagsPanelEditor::moodModel);
    int row = 0;
    while (row < moods.getNumRows() && moods.isSelected (row))
        ++row;
    start = nowMs();
    moods.setSelected (row, true);
    window.drawFrame();
    steps.click.push_back (nowMs() - start);
    steps.clickTurn.push_back (meter.measure (300));

    auto* view = editor.getActiveTagsSection().getTagsView();
    VTTagsPanelComponents::ActiveTagsSection::TagItemComponent* chip = nullptr;
    for (int i = view->getNumTagChips(); --i >= 0 && chip == nullptr;)
        if (view->getTagChip (i)->getTag() == moods.getTag (row))
            chip = view->getTagChip (i);
    if (chip != nullptr)
    {
        start = nowMs();
        view->removeItem (chip);
        window.drawFrame();
        steps.chip.push_back (nowMs() - start);
        steps.chipTurn.push_back (meter.measure (300));
    }

    dialog->close();
    pump (50);
}

void print (const char* measure, int tags, const std::vector<double>& ours, const std::vector<double>& reference)
{
    const auto a = figuresOf (ours), b = figuresOf (reference);
    std::printf ("{\"measure\":\"%s\",\"tags\":%d,\"steps\":%d,\"ours\":[%.3f,%.3f,%.3f],\"reference\":[%.3f,%.3f,%.3f]}\n",
                 measure, tags, a.steps, a.p50, a.p95, a.max, b.p50, b.p95, b.max);
    std::fflush (stdout);
}
} // namespace

// After JUCE's headers: Xlib's macros would clash with them.
#include <X11/Xlib.h>

int main (int argc, char* argv[])
{
    ::XSetErrorHandler ([] (::Display*, ::XErrorEvent*) { return 0; });

    const int runs = argc > 1 ? juce::jmax (1, juce::String (argv[1]).getIntValue()) : 10;
    juce::Array<int> counts { 1006, 5006 };
    if (argc > 2)
    {
        counts.clear();
        for (auto& text : juce::StringArray::fromTokens (argv[2], ",", {}))
            counts.add (juce::jlimit (1, libraryTags, text.getIntValue()));
    }

    juce::ScopedJuceInitialiser_GUI gui;
    {
        auto library = makeLibrary();
        VTTagsPanelEditor editor (library);
        pump (50);

        Backdrop window;
        VTDialogHost host;
        window.setBounds (0, 0, 1200, 800);
        window.addAndMakeVisible (host);
        host.setBounds (window.getLocalBounds());
        window.addToDesktop (0);
        window.setVisible (true);
        pump (200);
        TurnMeter meter;

        // The sound carries the first `count` tags of the library, the Loop and a key; the reference sound six.
        const auto soundOf = [&library] (int count)
        {
            auto sound = std::make_unique<VTMediaLibFile>();
            for (int i = 0; i < count; ++i)
                sound->m_tags.add (library->m_items[i]);
            sound->m_tags.add (library->m_items.getLast());
            sound->m_key = "C";
            sound->m_tempo = 120;
            return sound;
        };
        auto few = soundOf (6);

        // Warm-up: fonts, look-and-feels and the rows' components are made once per process.
        Steps warmUp;
        openOnce (window, host, editor, *few, meter, warmUp);

        for (const int count : counts)
        {
            auto many = soundOf (count);
            Steps ours, reference;
            for (int run = 0; run < runs; ++run)
            {
                // Interleaved, so that both meet the same machine load; each opening follows one of the other.
                openOnce (window, host, editor, *many, meter, ours);
                openOnce (window, host, editor, *few, meter, reference);
            }
            print ("opening to its first frame", count, ours.open, reference.open);
            print ("longest loop turn after it showed", count, ours.openTurn, reference.openTurn);
            print ("row click to its frame", count, ours.click, reference.click);
            print ("longest loop turn after the click", count, ours.clickTurn, reference.clickTurn);
            print ("chip press to its frame", count, ours.chip, reference.chip);
            print ("longest loop turn after the press", count, ours.chipTurn, reference.chipTurn);
        }
        window.removeFromDesktop();
    }

    UIModel::VTUIModel::deleteInstance();
    VTFonts::deleteInstance();
    return 0;
}
