// The read-more and share dialogs from construction to their first frame with artwork of 500 x 500 and
// 3000 x 3000 pixels, against decoding and blurring the same artwork alone in the same run; and the frames of
// a dialog's slide-in over a 1920 x 1080 window (the window's own paint of each step of the animation, from its
// first component's paint to its last's) with the pages each of those paints touched for the first time.
//
//   vt_dialogs_bench [runs per size]
//
// One line of JSON per measure goes to standard output; bench/run-dialogs runs it under a virtual display.
#include "BenchFigures.h"
#include "PeerFrames.h"
#include "TagLoads.h"
#include "app/VTUIModel.h"
#include "core/FoldersManager.h"
#include "library/MediaLibManager.h"
#include "model/TagsListModel.h"
#include "model/VTSoundPack.h"
#include "model/VTThumbnail.h"
#include "ui/dialogs/VTCreateFolderDialog.h"
#include "ui/dialogs/VTCreateSoundPackDialog.h"
#include "ui/dialogs/VTDialogHost.h"
#include "ui/dialogs/VTReadMoreDialog.h"
#include "ui/dialogs/VTShareCollectionDialog.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/widgets/BlurredBackgroundThumbnailUtil.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <vector>

namespace
{
using bench::Figures;
using bench::figuresOf;
using bench::nowMs;

/** Artwork as the image cache finds it: a PNG file's bytes with rings and noise, so that it does not compress
    to nothing. */
juce::MemoryBlock makeArtwork (int side)
{
    juce::Image image (juce::Image::RGB, side, side, true);
    {
        juce::Graphics g (image);
        g.setGradientFill (
            juce::ColourGradient (juce::Colour (0xFF3A6EA5), 0, 0, juce::Colour (0xFFE07A5F), (float)side, (float)side, false));
        g.fillAll();
        g.setColour (juce::Colours::white.withAlpha (0.3f));
        for (int r = side / 20; r < side; r += side / 10)
            g.drawEllipse ((float)(side / 2 - r), (float)(side / 2 - r), 2.0f * (float)r, 2.0f * (float)r, (float)side / 80.0f);
    }
    juce::Random random (42);
    for (int i = 0; i < side * side / 8; ++i)
        image.setPixelAt (random.nextInt (side), random.nextInt (side),
                          juce::Colour ((juce::uint32)random.nextInt()).withAlpha (1.0f));
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

juce::Image decode (const juce::MemoryBlock& bytes)
{
    return juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
}

std::shared_ptr<VTSoundPack> packWith (const juce::Image& artwork)
{
    auto pack = std::make_shared<VTSoundPack>();
    pack->name = "Dusty House Grooves";
    pack->description = juce::String::repeatedString ("Loops and one-shots recorded through warm gear. ", 40);
    auto thumbnail = pack->getThumbnail();
    thumbnail->setImage (artwork);
    thumbnail->setLoaded (true);
    return pack;
}

template <typename Dialog> double firstFrame (const juce::MemoryBlock& bytes)
{
    const auto start = nowMs();
    Dialog dialog (packWith (decode (bytes)));
    auto frame = dialog.createComponentSnapshot (dialog.getLocalBounds(), true, 1.0f);
    juce::ignoreUnused (frame);
    return nowMs() - start;
}

void printFigures (const char* measure, int size, const Figures& ours, const Figures& reference)
{
    std::printf ("{\"measure\":\"%s\",\"size\":%d,\"steps\":%d,\"ours\":[%.3f,%.3f,%.3f],\"reference\":[%.3f,%.3f,%.3f]}\n",
                 measure, size, ours.steps, ours.p50, ours.p95, ours.max, reference.p50, reference.p95, reference.max);
    std::fflush (stdout);
}

/** The pages this thread has touched for the first time since it started (its minor page faults). */
long freshPages()
{
    ::rusage usage {};
    ::getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

struct Backdrop : juce::Component
{
    Backdrop() { setOpaque (true); }
    void paint (juce::Graphics& g) override
    {
        // The window's root: the first component that each of its frames paints.
        frameStart = nowMs();
        pagesAtStart = freshPages();
        g.fillAll (UIModel::VTUIModel::getInstance()->getAppColourTheme()->getMainAreaBackgroundColour());
    }

    double frameStart = 0;
    long pagesAtStart = 0;
};

/** In front of every component of the window, the last one that each of its frames paints (it draws nothing and
    takes no mouse). */
struct FrameEnd : juce::Component
{
    FrameEnd() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override
    {
        if (onPaint)
            onPaint();
    }

    std::function<void()> onPaint;
};

void slideIn (const juce::MemoryBlock& bytes)
{
    Backdrop window;
    VTDialogHost host;
    FrameEnd frameEnd;
    window.setBounds (0, 0, 1920, 1080);
    window.addAndMakeVisible (host);
    window.addAndMakeVisible (frameEnd);
    host.setBounds (window.getLocalBounds());
    frameEnd.setBounds (window.getLocalBounds());
    window.addToDesktop (0);
    window.setVisible (true);

    std::vector<double> frames, pages;
    const IVTDialog* drawn = nullptr;
    // A frame of the slide-in: the window's own paint (of the area the step changed) while the dialog is drawn.
    frameEnd.onPaint = [&]
    {
        if (drawn != nullptr && drawn->isVisible() && drawn->getAlpha() > 0.0f)
        {
            frames.push_back (nowMs() - window.frameStart);
            pages.push_back ((double)(freshPages() - window.pagesAtStart));
        }
    };
    for (int run = 0; run < 5; ++run)
    {
        auto* dialog = new VTReadMoreDialog (packWith (decode (bytes)));
        host.addDialog (dialog);
        dialog->setDarkTopMaskMainWindowVisible (true);
        drawn = dialog;
        dialog->show();
        auto last = dialog->getBounds();
        auto& animator = juce::Desktop::getInstance().getAnimator();
        while (animator.isAnimating())
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            if (dialog->getBounds() == last)
                continue;
            last = dialog->getBounds();
            // The step's repaint now rather than at the peer's next vertical-blank tick (it returns without
            // painting while the X server has not acknowledged the previous frame).
            if (auto* peer = window.getPeer())
                peer->performAnyPendingRepaintsNow();
        }
        // The last step's frame.
        if (auto* peer = window.getPeer())
        {
            bench::waitForAcknowledgedBlits (*peer, 2000);
            peer->performAnyPendingRepaintsNow();
        }
        drawn = nullptr;
        dialog->close();
    }
    const auto f = figuresOf (frames);
    std::printf ("{\"measure\":\"slide-in frame "
                 "1920x1080\",\"size\":500,\"steps\":%d,\"ours\":[%.3f,%.3f,%.3f],\"reference\":[16,16,16]}\n",
                 f.steps, f.p50, f.p95, f.max);
    const auto p = figuresOf (pages);
    std::printf ("{\"measure\":\"slide-in fresh pages\",\"size\":500,\"steps\":%d,\"ours\":[%.0f,%.0f,%.0f],"
                 "\"reference\":[0,0,0]}\n",
                 p.steps, p.p50, p.p95, p.max);
    std::fflush (stdout);
    window.removeFromDesktop();
}
/** The folder and collection dialogs from construction to their first frame while the library knows `count` tags
    (their vocabulary is read then; it is sorted again only after the tag list changed), the folder dialog right
    after a change of the tag list, and the tag load that runs at every sign-in and return online (the manager's tag
    task started as the application starts it) with the folder dialog right after it, for each way a load can change
    the list: nothing changed, two tags far apart, 1 %, 10 % and every tag renamed, 10 % and every tag given other
    aliases; each run of a case after a load that puts the list back and a dialog that reads it. Against the 16 ms
    frame budget. */
void contentDialogs (int runs, int count)
{
    using bench::TagLoadCase;
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vt-dialogs", "");
    const TagLoadCase same { "nothing changed", TagLoadCase::Change::none, 1 };
    const auto original = bench::tagListAnswer (count, same, 0);
    auto* manager = bench::makeManagerWithTags (root, original);
    if (manager == nullptr)
        return;
    std::fprintf (stderr, "tags listed: %d\n", manager->m_tagsModel->size());

    const auto frameOf = [] (auto make)
    {
        const auto start = nowMs();
        auto dialog = make();
        auto frame = dialog->createComponentSnapshot (dialog->getLocalBounds(), true, 1.0f);
        juce::ignoreUnused (frame);
        return nowMs() - start;
    };
    const auto folder = [] { return std::make_unique<VTCreateFolderDialog>(); };
    const auto collection = [] { return std::make_unique<VTCreateSoundPackDialog> (PackType::Collection, nullptr); };
    frameOf (folder);
    frameOf (collection);

    const auto label = juce::String (count / 1000) + "k tags";
    const auto print = [count] (const juce::String& measure, const std::vector<double>& times, const Figures& reference)
    { printFigures (measure.toRawUTF8(), count, figuresOf (times), reference); };
    const Figures budget { 16.0, 16.0, 16.0, 0 };

    std::vector<double> folders, collections;
    for (int i = 0; i < runs; ++i)
    {
        folders.push_back (frameOf (folder));
        collections.push_back (frameOf (collection));
    }
    print ("folder: first frame, " + label, folders, budget);
    print ("collection: first frame, " + label, collections, budget);

    // The first dialog after a tag added to the list.
    std::vector<double> afterChange;
    for (int i = 0; i < runs; ++i)
    {
        {
            const juce::ScopedLock lock (manager->m_tagsModel->getLock());
            manager->m_tagsModel->m_items.add (std::make_shared<VTMediaLibTag> (
                count + 10000 + i, (TagType)1, "added " + juce::String (i), juce::StringArray(), 0));
            manager->m_tagsModel->markChanged();
        }
        // As the list's writers do: what is derived from the list is made on the writer's thread after the write.
        manager->m_tagsModel->afterChange();
        afterChange.push_back (frameOf (folder));
    }
    print ("folder: after a tag added", afterChange, budget);

    // A tag load (from the start of the task to the end of its thread), then the first dialog after it.
    for (const auto& loadCase : bench::tagLoadCases())
    {
        std::vector<double> loads, afterLoad;
        for (int i = 0; i < runs; ++i)
        {
            if (loadCase.change != TagLoadCase::Change::none)
            {
                if (bench::runTagLoad (*manager, original) < 0)
                    return;
                frameOf (folder);
            }
            const auto took = bench::runTagLoad (*manager, bench::tagListAnswer (count, loadCase, i + 1));
            if (took < 0)
                return;
            loads.push_back (took);
            afterLoad.push_back (frameOf (folder));
        }
        print (juce::String ("folder after a load: ") + loadCase.name, afterLoad, budget);
        print (juce::String ("tag load: ") + loadCase.name, loads, Figures {});
    }
    MediaLibManager::deleteInstance();
    root.deleteRecursively();
}
} // namespace

// After JUCE's headers: Xlib's macros would clash with them.
#include <X11/Xlib.h>

int main (int argc, char* argv[])
{
    // Xlib's default handler would end the program at the first harmless error (a window property asked for
    // on a display without a window manager); the application keeps them quiet, and so does this program.
    ::XSetErrorHandler ([] (::Display*, ::XErrorEvent*) { return 0; });

    const int runs = argc > 1 ? juce::jmax (3, juce::String (argv[1]).getIntValue()) : 30;
    juce::ScopedJuceInitialiser_GUI gui;
    // The dialogs open over the main window, whose search field holds the text pointer all along; the framework
    // makes that pointer (loading the cursor theme's files) when no component holds it and frees it with the last
    // one. Held here as the application holds it, so that each dialog's text field does not make it again.
    const juce::MouseCursor textPointer (juce::MouseCursor::IBeamCursor);

    for (const int side : { 500, 3000 })
    {
        const auto bytes = makeArtwork (side);
        const int count = side > 1000 ? juce::jmax (3, runs / 5) : runs;

        // Warm-up: fonts, look-and-feels and the shared pictures are made once per process.
        firstFrame<VTReadMoreDialog> (bytes);
        firstFrame<VTShareCollectionDialog> (bytes);

        std::vector<double> reference, readMore, share;
        for (int i = 0; i < count; ++i)
        {
            // Interleaved, so that both meet the same machine load.
            auto start = nowMs();
            auto blurred = BlurredBackgroundThumbnailUtil::generateBlurredBackgroundThumbnail (decode (bytes), 0, true);
            juce::ignoreUnused (blurred);
            reference.push_back (nowMs() - start);
            readMore.push_back (firstFrame<VTReadMoreDialog> (bytes));
            share.push_back (firstFrame<VTShareCollectionDialog> (bytes));
        }
        printFigures ("read more: first frame", side, figuresOf (readMore), figuresOf (reference));
        printFigures ("share: first frame", side, figuresOf (share), figuresOf (reference));
    }

    slideIn (makeArtwork (500));
    for (const int count : { 50000, 200000 })
        contentDialogs (runs, count);

    UIModel::VTUIModel::deleteInstance();
    VTFonts::deleteInstance();
    return 0;
}
