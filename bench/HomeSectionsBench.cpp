// The home page's slideshow, instruments and moods rows, frame by frame. The slideshow 2867 px wide (7 buffered
// items over 10 featured packs with 569 x 247 pictures): the frames of its step animations (next and previous) and
// of a drag of 600 px to the left and back in 10 px moves, each frame being the message loop's work (the animator's
// move, or the drag event with the items it adds and removes) and the painting of the slideshow into an image. The
// instruments and moods rows with 500 tags each (not virtualised): their first build and its first frame, their
// rebuilds after the tags model's notifications, and the frames of their paging glides in a 1200 px page. In the same
// run: the same 500 pictures as stock juce::ImageButtons in a stock juce::Viewport, built and scrolled through the
// same distances.
//
//   vt_home_sections_bench [rounds]
//
// One line of JSON per measure goes to standard output; bench/run-home-sections runs it under a virtual display
// with a throw-away home folder (the library managers keep their files there).
#include "BenchFigures.h"
#include "app/VTUIModel.h"
#include "library/MediaLibManager.h"
#include "library/SoundPacksManager.h"
#include "model/PackListModel.h"
#include "model/TagsListModel.h"
#include "model/VTMediaLibTag.h"
#include "model/VTSoundPack.h"
#include "model/VTThumbnail.h"
#include "ui/home/HomePageGenres.h"
#include "ui/home/HomePageMoods.h"
#include "ui/home/HomePageSlideshow.h"
#include "ui/lookandfeel/VTFonts.h"

#include <iostream>

namespace
{
constexpr int slideshowWidth = 2867, pageWidth = 1200, tagCount = 500;

juce::Image picture (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (colour, 0, 0, colour.darker (0.8f), (float)width, (float)height, false));
    g.fillAll();
    g.setColour (juce::Colours::white);
    g.setFont ((float)height / 6.0f);
    g.drawText ("Picture", image.getBounds(), juce::Justification::centred);
    return image;
}

juce::Colour colourOf (int i)
{
    return juce::Colour::fromHSV ((float)(i % 37) / 37.0f, 0.7f, 0.8f, 1.0f);
}

void pump (int ms = 1)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

void report (const char* measure, std::vector<double> times)
{
    const auto frames = times.size();
    const auto f = bench::figuresOf (std::move (times));
    std::cout << "{\"measure\": \"" << measure << "\", \"frames\": " << frames << ", \"p50\": " << f.p50 << ", \"p95\": " << f.p95
              << ", \"max\": " << f.max << "}" << std::endl;
}

/** One frame: the work of the message loop's next round, then the component painted as the window would. */
double frame (juce::Component& component, juce::Image& target, const std::function<void()>& work)
{
    const auto start = bench::nowMs();
    work();
    {
        juce::Graphics g (target);
        component.paintEntireComponent (g, false);
    }
    return bench::nowMs() - start;
}

bool animating (juce::Component& component)
{
    return juce::Desktop::getInstance().getAnimator().isAnimating (&component);
}

/** Sends the pointer to a point of the window, with the given buttons down. */
void mouseAt (juce::Component& window, juce::Point<int> position, juce::ModifierKeys buttons)
{
    if (auto* peer = window.getPeer())
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position.toFloat(), buttons,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
}

void slideshowFrames (int rounds)
{
    auto model = SoundPacksManager::getInstance()->getModel (MediaType::Slideshow);
    {
        juce::Array<std::shared_ptr<VTSoundPack>> packs;
        for (int i = 0; i < 10; ++i)
        {
            auto pack = std::make_shared<VTSoundPack>();
            pack->id = i + 1;
            pack->name = "Featured " + juce::String (i + 1);
            pack->visible = true;
            pack->rectThumbnail = std::make_shared<VTThumbnail>();
            pack->rectThumbnail->setImage (picture (569, 247, colourOf (i * 5)));
            pack->rectThumbnail->setLoaded (true);
            packs.add (pack);
        }
        const juce::ScopedLock lock (model->getLock());
        model->m_items = packs;
        // Nobody is signed in: the packs manager's own loads of this model never finish.
        model->isLoadingMediaItems = false;
    }

    juce::Component window;
    window.setBounds (0, 0, slideshowWidth, 247);
    HomePageSlideshow slideshow ("Slideshow", nullptr);
    window.addAndMakeVisible (slideshow);
    slideshow.setBounds (window.getLocalBounds());
    window.addToDesktop (0);
    window.setVisible (true);
    slideshow.modelChanged();
    slideshow.stopTimer();
    for (int i = 0; i < 20; ++i)
        pump();
    if (slideshow.getContent().getItems().size() != 7)
    {
        std::cerr << "the slideshow holds " << slideshow.getContent().getItems().size() << " items, not 7" << std::endl;
        return;
    }

    auto& strip = slideshow.getContent();
    juce::Image target (juce::Image::ARGB, slideshowWidth, 247, true);
    std::vector<double> steps;
    for (int r = 0; r < rounds * 4; ++r)
    {
        if (r % 2 == 0)
            strip.next();
        else
            strip.previous();
        while (animating (strip) || strip.getPendingStep() != 0)
            steps.push_back (frame (slideshow, target, [] { pump(); }));
    }
    report ("slideshow 2867 px: step animation frames", steps);

    // A drag: 600 px to the left and back in 10 px moves, each move a frame.
    std::vector<double> drags;
    const juce::Point<int> from (slideshowWidth / 2, 120);
    for (int r = 0; r < rounds; ++r)
    {
        mouseAt (window, from, juce::ModifierKeys::leftButtonModifier);
        for (int dx = 10; dx <= 1200; dx += 10)
        {
            const int offset = dx <= 600 ? -dx : dx - 1200;
            drags.push_back (
                frame (slideshow, target,
                       [&] { mouseAt (window, from + juce::Point<int> (offset, 0), juce::ModifierKeys::leftButtonModifier); }));
        }
        mouseAt (window, from, {});
        while (animating (strip) || strip.getPendingStep() != 0)
            pump();
    }
    report ("slideshow 2867 px: drag frames", drags);
    window.removeFromDesktop();
}

void fillTags (TagsListModel& model)
{
    juce::Array<std::shared_ptr<VTMediaLibTag>> tags;
    for (int i = 0; i < tagCount * 2; ++i)
    {
        const bool instrument = i < tagCount;
        auto tag
            = std::make_shared<VTMediaLibTag> (i + 1, instrument ? TagType::Type : TagType::Mood,
                                               (instrument ? "Instrument " : "Mood ") + juce::String (i), juce::StringArray(), 0);
        auto thumbnail = tag->getThumbnail();
        thumbnail->setThumbnailURL ("https://img.example/tag-" + juce::String (i) + ".png");
        thumbnail->setImage (picture (160, 160, colourOf (i)));
        thumbnail->setLoaded (true);
        tags.add (tag);
    }
    const juce::ScopedLock lock (model.getLock());
    model.m_items = tags;
}

/** The rows' rebuilds and paging glides, then the stock reference over the same pictures. */
template <typename Row> void rowFrames (const char* name, int rounds, int pitch, int itemWidth, int itemHeight, TagType type)
{
    auto tags = MediaLibManager::getInstance()->m_tagsModel;
    Row row (name, nullptr);
    row.setSize (pageWidth, itemHeight + 70);
    row.timerCallback();

    // The first build, then its first frame: the cards in view make their pictures' copies (the instruments' grey
    // ones) when they are first drawn, so the build alone leaves out work that the first frame pays.
    juce::Image target (juce::Image::ARGB, pageWidth, row.getHeight(), true);
    {
        const auto start = bench::nowMs();
        tags->notifyModelChanged (false);
        const auto built = bench::nowMs() - start;
        const auto painted = frame (row, target, [] { pump(); });
        report ((juce::String (name) + " (500 tags): first build").toRawUTF8(), { built });
        report ((juce::String (name) + " (500 tags): first frame after it").toRawUTF8(), { painted });
        report ((juce::String (name) + " (500 tags): first build and first frame").toRawUTF8(), { built + painted });
    }
    std::vector<double> rebuilds;
    for (int r = 0; r < rounds * 4; ++r)
    {
        const auto start = bench::nowMs();
        tags->notifyModelChanged (false);
        rebuilds.push_back (bench::nowMs() - start);
    }
    report ((juce::String (name) + " (500 tags): rebuild after a notification").toRawUTF8(), rebuilds);

    std::vector<double> glides;
    for (int r = 0; r < rounds * 4; ++r)
    {
        row.doHorizontalScroll (r % 4 != 3);
        // The glide's timer starts on the next round of the message loop.
        pump (5);
        while (row.isScrolling())
            glides.push_back (frame (row, target, [] { pump(); }));
    }
    report ((juce::String (name) + " (500 tags): paging glide frames").toRawUTF8(), glides);

    // The reference: the same pictures as stock image buttons in a stock viewport, built and scrolled through the
    // same distances (one page per 20 frames of a glide).
    std::vector<juce::Image> pictures;
    {
        const juce::ScopedLock lock (tags->getLock());
        for (int i = 0; i < tags->size(); ++i)
            if (auto tag = tags->getDataPointer (i); tag != nullptr && tag->type == type)
                pictures.push_back (tag->getThumbnail()->getImage());
    }
    std::vector<double> stockBuilds;
    juce::Viewport viewport;
    viewport.setBounds (0, 0, pageWidth - 50, itemHeight);
    std::unique_ptr<juce::Component> content;
    juce::OwnedArray<juce::ImageButton> buttons;
    for (int r = 0; r < rounds * 2; ++r)
    {
        const auto start = bench::nowMs();
        viewport.setViewedComponent (nullptr, false);
        buttons.clear();
        content = std::make_unique<juce::Component>();
        content->setSize ((int)pictures.size() * pitch, itemHeight);
        for (size_t i = 0; i < pictures.size(); ++i)
        {
            auto* button = buttons.add (new juce::ImageButton());
            button->setImages (false, true, false, pictures[i], 1.0f, {}, pictures[i], 1.0f, {}, pictures[i], 1.0f, {});
            button->setBounds ((int)i * pitch, 0, itemWidth, itemHeight);
            content->addAndMakeVisible (button);
        }
        viewport.setViewedComponent (content.get(), false);
        stockBuilds.push_back (bench::nowMs() - start);
    }
    report ((juce::String (name) + ": stock image buttons built").toRawUTF8(), stockBuilds);

    juce::Image stockTarget (juce::Image::ARGB, viewport.getWidth(), viewport.getHeight(), true);
    std::vector<double> stockFrames;
    const int page = (viewport.getWidth() / pitch) * pitch;
    int x = 0;
    for (int r = 0; r < rounds * 4; ++r)
    {
        const int from = x, to = r % 4 != 3 ? x + page : 0;
        for (int f = 1; f <= 20; ++f)
            stockFrames.push_back (
                frame (viewport, stockTarget, [&] { viewport.setViewPosition (from + (to - from) * f / 20, 0); }));
        x = to;
    }
    report ((juce::String (name) + ": stock viewport scroll frames").toRawUTF8(), stockFrames);
    viewport.setViewedComponent (nullptr, false);
}
} // namespace

// After JUCE's headers: Xlib's macros would clash with them.
#include <X11/Xlib.h>

int main (int argc, char** argv)
{
    // Xlib's default handler would end the program at the first harmless error (a window property asked for on a
    // display without a window manager); the application keeps them quiet, and so does this program.
    ::XSetErrorHandler ([] (::Display*, ::XErrorEvent*) { return 0; });
    const juce::ScopedJuceInitialiser_GUI juce;
    const int rounds = argc > 1 ? juce::jmax (1, juce::String (argv[1]).getIntValue()) : 5;
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    MediaLibManager::getInstance();
    SoundPacksManager::getInstance();
    if (MediaLibManager::getInstance()->m_tagsModel == nullptr)
        MediaLibManager::getInstance()->m_tagsModel = std::make_shared<TagsListModel>();
    for (int i = 0; i < 20; ++i)
        pump();

    slideshowFrames (rounds);
    fillTags (*MediaLibManager::getInstance()->m_tagsModel);
    rowFrames<HomePageGenres> ("Instruments", rounds, HomePageGenres::cardWidth + HomePageGenres::cardGap,
                               HomePageGenres::cardWidth, HomePageGenres::cardHeight, TagType::Type);
    rowFrames<HomePageMoods> ("Moods", rounds, HomePageMoods::buttonWidth + HomePageMoods::buttonGap, HomePageMoods::buttonWidth,
                              HomePageMoods::buttonHeight, TagType::Mood);

    SoundPacksManager::deleteInstance();
    MediaLibManager::deleteInstance();
    UIModel::VTUIModel::deleteInstance();
    VTFonts::deleteInstance();
    return 0;
}
