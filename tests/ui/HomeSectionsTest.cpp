// The home page's slideshow, instruments and moods: the slideshow's item count by width, its ring order and
// steps (driven and by its own timer), drags, button clicks, the wheel, the fading buttons and their drawing, a
// click on a picture (and none for a release whose press was elsewhere); the instrument and mood rows' card
// filter, paging, drawing and clicks; the rows over the demo library's real tags with their pictures, and no
// listener left behind. Screens of the whole page.
#include "app/MediaLibHelper.h"
#include "library/MediaLibManager.h"
#include "library/SoundPacksManager.h"
#include "model/MediaLibListProxyModel.h"
#include "model/PackListModel.h"
#include "model/TagsListModel.h"
#include "model/VTSoundPack.h"
#include "support/TestEnvironment.h"
#include "ui/collections/LoadingAnimating.h"
#include "ui/home/HomePageComponent.h"
#include "ui/home/HomePageGenres.h"
#include "ui/home/HomePageMoods.h"
#include "ui/home/HomePagePacks.h"
#include "ui/home/HomePageSlideshow.h"
#include "ui/home/HomePageSoundLibraryOpener.h"
#include "ui/home/HomePageSoundPackGridView.h"
#include "ui/home/HomePageSoundPackItem.h"
#include "ui/mainwindow/VantrelleMediaLibPanel.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/PaintSupport.h"
#include "ui/support/Screens.h"
#include "ui/tags/VTSamplesTab.h"
#include "ui/tags/VTSoundLibraryHeaderBar.h"
#include "ui/widgets/VTAutoShowHideScrollbarViewport.h"
#include "ui/widgets/VTMainTopBar.h"

#include <gtest/gtest.h>

using namespace vt::test;

namespace
{
struct SectionsOpener : HomePageSoundLibraryOpener
{
    void openSoundLibraryTab (const juce::String&, bool, const juce::String&) override { }
    void openSoundLibraryTabAndFilter (const juce::String& category, bool gridView, const juce::String& tag) override
    {
        filters.add (category + "|" + (gridView ? "grid" : "list") + "|" + tag);
    }
    void openSoundLibraryTabForSoundPackView() override { }
    void openSoundPack (const std::shared_ptr<VTSoundPack>& pack) override { opened.add (pack != nullptr ? pack->name : "null"); }

    juce::StringArray filters, opened;
};

std::shared_ptr<VTSoundPack> slidePack (const juce::String& name, bool visible = true)
{
    auto pack = std::make_shared<VTSoundPack>();
    pack->name = name;
    pack->visible = visible;
    return pack;
}

/** Replaces the slideshow model's packs (without telling anyone). */
void setPacks (PackListModel& model, const juce::Array<std::shared_ptr<VTSoundPack>>& packs)
{
    const juce::ScopedLock lock (model.getLock());
    model.m_items = packs;
}

juce::StringArray itemNames (const HomePageSlideshow& slideshow)
{
    juce::StringArray names;
    for (auto* item : slideshow.getContent().getItems())
        names.add (item->getSlide() != nullptr ? item->getSlide()->pack->name : "-");
    return names;
}

juce::String centreName (const HomePageSlideshow& slideshow)
{
    const auto& content = slideshow.getContent();
    auto* item = content.getItems()[content.getCurrentIndex()];
    return item != nullptr ? item->getSlide()->pack->name : "-";
}

bool waitForRest (const HomePageSlideshow& slideshow, int timeoutMs = 3000 * vt::test::sanitizerSlowdown)
{
    return runMessageLoopUntil (
        [&]
        {
            return slideshow.getContent().getPendingStep() == 0
                && !juce::Desktop::getInstance().getAnimator().isAnimating (&slideshow.getContent());
        },
        timeoutMs);
}

std::shared_ptr<VTMediaLibTag> tagWithPicture (int id, TagType type, const juce::String& name, const juce::String& url,
                                               juce::Colour pictureColour = juce::Colours::red)
{
    auto tag = std::make_shared<VTMediaLibTag> (id, type, name, juce::StringArray(), 0);
    auto thumbnail = tag->getThumbnail();
    thumbnail->setThumbnailURL (url);
    if (url.isNotEmpty() && !url.endsWith ("/"))
    {
        juce::Image picture (juce::Image::ARGB, 160, 160, true);
        picture.clear (picture.getBounds(), pictureColour);
        thumbnail->setImage (picture);
        thumbnail->setLoaded (true);
    }
    return tag;
}

void setTags (const juce::Array<std::shared_ptr<VTMediaLibTag>>& tags)
{
    auto model = MediaLibManager::getInstance()->m_tagsModel;
    {
        const juce::ScopedLock lock (model->getLock());
        model->m_items = tags;
    }
    model->notifyModelChanged (false);
}

juce::Array<juce::Button*> cardsOf (juce::Component* row)
{
    juce::Array<juce::Button*> cards;
    for (auto* child : row->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            cards.add (button);
    return cards;
}

void wheel (juce::Component& window, juce::Point<float> position, float dx, float dy)
{
    juce::MouseWheelDetails details;
    details.deltaX = dx;
    details.deltaY = dy;
    details.isReversed = false;
    details.isSmooth = false;
    details.isInertial = false;
    if (auto* peer = window.getPeer())
        peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, position, juce::Time::currentTimeMillis(),
                                details);
}

/** Shows every section's row at once, as 300 ms after the last resize. */
void settleSections (HomePageComponent& page)
{
    for (auto* child : page.getChildren())
        if (auto* section = dynamic_cast<VTHideChildrenOnResizeComponent*> (child))
            section->timerCallback();
}

/** How many GET requests of the emulator's log asked for the file at that address (signature aside). */
int fetchesOf (const juce::Array<juce::var>& log, const juce::String& address)
{
    const auto path = "/" + juce::URL (address).getSubPath();
    int count = 0;
    for (const auto& request : log)
        count += request["method"].toString() == "GET" && request["path"].toString() == path ? 1 : 0;
    return count;
}

struct HomeSectionsTest : DrawingTest
{
    void SetUp() override
    {
        demo = std::make_unique<SignedInDemo>();
        ASSERT_TRUE (demo->isSignedIn());
        UIModel::VTUIModel::getInstance()->setAppColourTheme (0);
        model = SoundPacksManager::getInstance()->getModel (MediaType::Slideshow);
        ASSERT_NE (model, nullptr);
    }
    void TearDown() override
    {
        model.reset();
        demo.reset();
        DrawingTest::TearDown();
    }

    std::unique_ptr<SignedInDemo> demo;
    std::shared_ptr<PackListModel> model;
};
} // namespace

TEST_F (HomeSectionsTest, SlideshowItemCountByWidth)
{
    const std::pair<int, int> cases[]
        = { { 0, 0 }, { 580, 1 }, { 581, 3 }, { 1718, 3 }, { 1719, 5 }, { 2866, 5 }, { 2867, 7 }, { 4014, 7 } };
    for (const auto& [width, count] : cases)
        EXPECT_EQ (HomePageSlideshow::ContentComponent::targetCountFor (width), count) << width;

    setPacks (*model, { slidePack ("A"), slidePack ("B"), slidePack ("C") });
    HomePageSlideshow slideshow ("Slideshow", nullptr);
    slideshow.setSize (1200, 247);
    slideshow.modelChanged();
    auto& content = slideshow.getContent();
    ASSERT_EQ (content.getItems().size(), 3);
    const auto middle = content.getItems()[1]->getBounds() + content.getPosition();
    EXPECT_EQ (middle.getCentreX(), 600);
    EXPECT_EQ (middle.getWidth(), 569);
    EXPECT_EQ (content.getItems()[0]->getBounds().getRight() + content.getX(), middle.getX() - 5);
    EXPECT_EQ (content.getItems()[2]->getX() + content.getX(), middle.getRight() + 5);

    // Widening across a count boundary rebuilds the strip; a width within it only re-centres.
    slideshow.setSize (1718, 247);
    EXPECT_EQ (content.getItems().size(), 3);
    slideshow.setSize (1719, 247);
    EXPECT_EQ (content.getItems().size(), 5);
    EXPECT_EQ (content.getItems()[2]->getBounds().getCentreX() + content.getX(), 1719 / 2);
    slideshow.setSize (580, 247);
    EXPECT_EQ (content.getItems().size(), 1);
}

TEST_F (HomeSectionsTest, SlideshowRingOrderStepsAndModelChanges)
{
    setPacks (*model, { slidePack ("A"), slidePack ("B"), slidePack ("C") });
    HomePageSlideshow slideshow ("Slideshow", nullptr);
    slideshow.setSize (1200, 247);
    EXPECT_EQ (slideshow.getNumSlides(), 0) << "the ring waits for the model's first notification";
    slideshow.modelChanged();
    EXPECT_EQ (itemNames (slideshow), juce::StringArray ({ "A", "C", "B" }));
    EXPECT_EQ (centreName (slideshow), "C");

    for (auto expected : { "B", "A", "C" })
    {
        slideshow.getContent().next();
        ASSERT_TRUE (waitForRest (slideshow));
        EXPECT_EQ (centreName (slideshow), expected);
        EXPECT_EQ (slideshow.getContent().getItems().size(), 3);
        EXPECT_EQ (slideshow.getContent().getBounds(), slideshow.getContent().getRestBounds());
    }
    slideshow.getContent().previous();
    ASSERT_TRUE (waitForRest (slideshow));
    EXPECT_EQ (centreName (slideshow), "A");

    // The real timer steps by itself after 6.5 s.
    slideshow.startTimer (HomePageSlideshow::stepIntervalMs);
    EXPECT_EQ (slideshow.getTimerInterval(), 6500);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return centreName (slideshow) == "C"; }, 9000));
    slideshow.stopTimer();
    ASSERT_TRUE (waitForRest (slideshow));

    // A change that keeps the same visible packs keeps the ring; a pack turned invisible rebuilds it.
    auto* head = slideshow.getHead();
    slideshow.modelChanged();
    EXPECT_EQ (slideshow.getHead(), head);
    model->getDataPointer (2)->visible = false;
    slideshow.modelChanged();
    EXPECT_EQ (slideshow.getNumSlides(), 2);
    EXPECT_EQ (itemNames (slideshow), juce::StringArray ({ "A", "B", "A" }));

    // A loading model keeps the last ring.
    setPacks (*model, {});
    model->isLoadingMediaItems = true;
    slideshow.modelChanged();
    EXPECT_EQ (slideshow.getNumSlides(), 2);
    model->isLoadingMediaItems = false;
    slideshow.modelChanged();
    EXPECT_EQ (slideshow.getNumSlides(), 0);
    EXPECT_TRUE (slideshow.getContent().getItems().isEmpty());
    slideshow.getContent().next(); // nothing to step
    EXPECT_EQ (slideshow.getContent().getPendingStep(), 0);

    // One pack fills every item with itself; an invisible pack never shows.
    setPacks (*model, { slidePack ("Only"), slidePack ("Draft", false) });
    slideshow.modelChanged();
    EXPECT_EQ (itemNames (slideshow), juce::StringArray ({ "Only", "Only", "Only" }));
    slideshow.getContent().next();
    ASSERT_TRUE (waitForRest (slideshow));
    EXPECT_EQ (itemNames (slideshow), juce::StringArray ({ "Only", "Only", "Only" }));
}

// A ring rebuilt while a step moves the strip (the timer's step meeting a load): the new ring, or none, is at
// rest at once and steps from there.
TEST_F (HomeSectionsTest, ARingRebuiltDuringAStepComesToRest)
{
    struct Case
    {
        const char* name;
        juce::StringArray packs;
    };
    for (const auto& c : { Case { "emptied", {} }, Case { "other packs", { "D", "E", "F", "G" } } })
    {
        SCOPED_TRACE (c.name);
        setPacks (*model, { slidePack ("A"), slidePack ("B"), slidePack ("C") });
        HomePageSlideshow slideshow ("Slideshow", nullptr);
        slideshow.stopTimer();
        slideshow.setSize (1200, 247);
        slideshow.modelChanged();
        auto& content = slideshow.getContent();
        content.next();
        ASSERT_EQ (content.getPendingStep(), 1);
        ASSERT_TRUE (juce::Desktop::getInstance().getAnimator().isAnimating (&content));

        juce::Array<std::shared_ptr<VTSoundPack>> next;
        for (const auto& name : c.packs)
            next.add (slidePack (name));
        setPacks (*model, next);
        slideshow.modelChanged();
        EXPECT_TRUE (waitForRest (slideshow));
        EXPECT_EQ (content.getItems().size(), c.packs.isEmpty() ? 0 : 3);
        if (c.packs.isEmpty())
            continue;
        EXPECT_EQ (content.getBounds(), content.getRestBounds());

        const auto before = centreName (slideshow);
        content.next();
        ASSERT_TRUE (waitForRest (slideshow));
        EXPECT_NE (centreName (slideshow), before);
        EXPECT_EQ (content.getBounds(), content.getRestBounds());
    }
}

TEST_F (HomeSectionsTest, SlideshowHoldsOnlyThePicturesNearItsItems)
{
    // A ring of ten packs whose pictures are all in place, three items at this width.
    juce::Array<std::shared_ptr<VTSoundPack>> packs;
    for (int i = 0; i < 10; ++i)
    {
        auto pack = slidePack ("P" + juce::String (i));
        pack->rectThumbnail = std::make_shared<VTThumbnail>();
        pack->rectThumbnail->setImage (juce::Image (juce::Image::RGB, 569, 247, true));
        pack->rectThumbnail->setLoaded (true);
        packs.add (pack);
    }
    setPacks (*model, packs);
    HomePageSlideshow slideshow ("Slideshow", nullptr);
    slideshow.setSize (1200, 247);
    slideshow.modelChanged();
    auto& content = slideshow.getContent();
    ASSERT_EQ (content.getItems().size(), 3);

    // The slides shown and the one beyond each end keep their pictures; the other five let theirs go.
    const auto held = [&]
    {
        juce::StringArray names;
        auto* slide = slideshow.getHead();
        for (int i = 0; i < slideshow.getNumSlides(); ++i, slide = slide->right)
            if (slide->thumbnail->getImage().isValid())
                names.add (slide->pack->name);
        names.sort (true);
        return names;
    };
    const auto nearItems = [&]
    {
        juce::StringArray names;
        for (auto* item : content.getItems())
            names.addIfNotAlreadyThere (item->getSlide()->pack->name);
        names.addIfNotAlreadyThere (content.getItems().getFirst()->getSlide()->left->pack->name);
        names.addIfNotAlreadyThere (content.getItems().getLast()->getSlide()->right->pack->name);
        names.sort (true);
        return names;
    };
    EXPECT_EQ (held(), nearItems());
    EXPECT_EQ (held().size(), 5);
    for (auto* item : content.getItems())
        EXPECT_TRUE (item->getImage().isValid()) << item->getSlide()->pack->name;

    // A step keeps the next slide's picture, which was held before it moved in, and lets the far one go.
    const auto incoming = content.getItems().getLast()->getSlide()->right->pack->name;
    EXPECT_TRUE (held().contains (incoming));
    content.next();
    ASSERT_TRUE (waitForRest (slideshow));
    EXPECT_EQ (content.getItems().getLast()->getSlide()->pack->name, incoming);
    EXPECT_TRUE (content.getItems().getLast()->getImage().isValid());
    EXPECT_LE (held().size(), 5);
    for (const auto& name : held())
        EXPECT_TRUE (nearItems().contains (name)) << name;

    // A ring smaller than what is near the items keeps every picture.
    setPacks (*model, { packs[0], packs[1] });
    packs[0]->rectThumbnail->setImage (juce::Image (juce::Image::RGB, 569, 247, true));
    packs[0]->rectThumbnail->setLoaded (true);
    packs[1]->rectThumbnail->setImage (juce::Image (juce::Image::RGB, 569, 247, true));
    packs[1]->rectThumbnail->setLoaded (true);
    slideshow.modelChanged();
    EXPECT_EQ (held(), juce::StringArray ({ "P0", "P1" }));
}

TEST_F (HomeSectionsTest, SlideshowDragsClicksWheelAndButtons)
{
    setPacks (*model, { slidePack ("A"), slidePack ("B"), slidePack ("C") });
    SectionsOpener opener;
    HomePageSlideshow slideshow ("Slideshow", &opener);
    slideshow.setSize (1200, 247);
    slideshow.modelChanged();
    slideshow.stopTimer();
    DesktopHost host (slideshow);
    auto& content = slideshow.getContent();

    // Buttons: invisible until the mouse comes, 34 px, 18 px from the sides and 30 px above the bottom.
    auto& previous = slideshow.getPreviousButton();
    auto& next = slideshow.getNextButton();
    EXPECT_EQ (previous.getAlpha(), 0.0f);
    EXPECT_EQ (previous.getBounds(), juce::Rectangle<int> (18, 247 - 34 - 30, 34, 34));
    EXPECT_EQ (next.getBounds(), juce::Rectangle<int> (1200 - 34 - 18, 247 - 34 - 30, 34, 34));
    host.hover ({ 600, 50 });
    EXPECT_TRUE (runMessageLoopUntil ([&] { return next.getAlpha() >= 1.0f && previous.getAlpha() >= 1.0f; }, 2000));

    // Drags: 101 and 499 px step once, 100 and 500 px snap back to the nearest slide.
    struct Drag
    {
        int dx;
        const char* centreAfter;
    } drags[] = { { -100, "C" }, { -101, "B" }, { 101, "C" }, { -499, "B" }, { 100, "B" } };
    for (const auto& drag : drags)
    {
        const juce::Point<int> from (600, 120);
        host.press (from);
        for (int step = 1; step <= 4; ++step)
            host.mouseAt (from + juce::Point<int> (drag.dx * step / 4, 0), juce::ModifierKeys::leftButtonModifier);
        host.release (from + juce::Point<int> (drag.dx, 0));
        ASSERT_TRUE (waitForRest (slideshow)) << drag.dx;
        EXPECT_EQ (centreName (slideshow), drag.centreAfter) << drag.dx;
        EXPECT_EQ (content.getItems().size(), 3) << drag.dx;
        EXPECT_EQ (content.getBounds(), content.getRestBounds()) << drag.dx;
    }
    EXPECT_TRUE (slideshow.isTimerRunning()) << "a release restarts the timer";
    slideshow.stopTimer();

    // A 500 px drag moves a whole slide under the pointer: it snaps to whichever slide is then nearest.
    {
        const juce::Point<int> from (300, 120);
        host.press (from);
        for (int step = 1; step <= 5; ++step)
            host.mouseAt (from + juce::Point<int> (step * 100, 0), juce::ModifierKeys::leftButtonModifier);
        host.release (from + juce::Point<int> (500, 0));
        ASSERT_TRUE (waitForRest (slideshow));
        EXPECT_EQ (content.getItems().size(), 3);
        EXPECT_EQ (content.getBounds(), content.getRestBounds());
        EXPECT_EQ (centreName (slideshow), "C");
    }

    // Two "next" clicks within 200 ms step once; the click restarts the timer.
    const auto before = centreName (slideshow);
    next.triggerClick();
    next.triggerClick();
    runMessageLoopUntil ([] { return false; }, 50);
    ASSERT_TRUE (waitForRest (slideshow));
    EXPECT_EQ (centreName (slideshow), "B");
    EXPECT_NE (before, centreName (slideshow));
    EXPECT_EQ (slideshow.getTimerInterval(), 6500);
    slideshow.stopTimer();

    // The wheel: a horizontal movement beyond 0.5 steps, a vertical one does nothing.
    const auto inWindow = host.getWindow().getLocalPoint (&slideshow, juce::Point<int> (600, 100)).toFloat();
    wheel (host.getWindow(), inWindow, 0.6f, 0.0f);
    ASSERT_TRUE (waitForRest (slideshow));
    EXPECT_EQ (centreName (slideshow), "A");
    wheel (host.getWindow(), inWindow, -0.6f, 0.0f);
    ASSERT_TRUE (waitForRest (slideshow));
    EXPECT_EQ (centreName (slideshow), "B");
    wheel (host.getWindow(), inWindow, 0.0f, 1.0f);
    wheel (host.getWindow(), inWindow, 0.4f, 0.0f);
    ASSERT_TRUE (waitForRest (slideshow));
    EXPECT_EQ (centreName (slideshow), "B");

    // A click on the centred picture opens its pack.
    host.press ({ 600, 120 });
    host.release ({ 600, 120 });
    EXPECT_EQ (opener.opened, juce::StringArray ({ "B" }));

    // Leaving fades the buttons out.
    host.moveOutside();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return !next.isVisible() && !previous.isVisible(); }, 2000));
}

TEST_F (HomeSectionsTest, APictureOpensOnlyForAPressThatStartedOnTheStrip)
{
    setPacks (*model, { slidePack ("A"), slidePack ("B"), slidePack ("C") });
    SectionsOpener opener;
    HomePageSlideshow slideshow ("Slideshow", &opener);
    slideshow.setSize (1200, 247);
    slideshow.modelChanged();
    slideshow.stopTimer();
    auto& content = slideshow.getContent();
    const auto onCentre = content.getLocalPoint (&slideshow, juce::Point<int> (600, 120));
    const auto now = juce::Time::getCurrentTime();
    const auto event = [&] (juce::Component& origin, juce::Point<int> at)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(),
                                 juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &origin, &origin, now,
                                 at.toFloat(), now, 1, false);
    };

    // A release whose press was taken elsewhere opens nothing.
    content.mouseUp (event (content, onCentre));
    EXPECT_TRUE (opener.opened.isEmpty());

    // A press handed on from beside the strip whose release went to the slideshow leaves nothing behind.
    slideshow.mouseDown (event (slideshow, { 5, 5 }));
    slideshow.mouseUp (event (slideshow, { 5, 5 }));
    content.mouseUp (event (content, onCentre));
    EXPECT_TRUE (opener.opened.isEmpty());

    // A press and release on the centred picture opens its pack, once.
    content.mouseDown (event (content, onCentre));
    content.mouseUp (event (content, onCentre));
    content.mouseUp (event (content, onCentre));
    EXPECT_EQ (opener.opened, juce::StringArray ({ centreName (slideshow) }));
}

TEST_F (HomeSectionsTest, SlideshowButtonDrawing)
{
    HomePageSlideshow slideshow ("Slideshow", nullptr);
    slideshow.setSize (600, 247);
    auto& next = slideshow.getNextButton();
    next.setAlpha (1.0f);
    const auto rest = paintComponent (next);
    // The outline at the circle's right edge (x = 2 + 30 - 1) is white scaled to 212.
    const auto outline = juce::Colour (argbAt (rest, 31, 17));
    EXPECT_NEAR (outline.getRed(), 212, 12);
    EXPECT_EQ (juce::Colour (argbAt (rest, 0, 0)).getAlpha(), 0) << "nothing outside the circle";
    // The glyph is white at rest and 182 while pressed.
    auto brightest = [] (const juce::Image& image)
    {
        int best = 0;
        for (int y = 10; y < 24; ++y)
            for (int x = 10; x < 24; ++x)
                best = juce::jmax (best, (int)juce::Colour (argbAt (image, x, y)).getRed());
        return best;
    };
    EXPECT_GE (brightest (rest), 240);
    next.setState (juce::Button::buttonDown);
    const auto down = paintComponent (next);
    EXPECT_NEAR (brightest (down), 182, 10);
    EXPECT_NEAR (juce::Colour (argbAt (down, 31, 17)).getRed(), 151, 12);
}

TEST_F (HomeSectionsTest, InstrumentCardsFilterPagingDrawingAndClicks)
{
    setTags ({});
    SectionsOpener opener;
    HomePageGenres genres ("Genres", &opener);
    EXPECT_EQ (genres.getTitle()->getText(), "Instruments");
    genres.setSize (650, 325);
    genres.timerCallback();
    EXPECT_EQ (genres.getViewport()->getBounds(), juce::Rectangle<int> (25, 50, 600, 275));

    // The filter: instrument tags with a usable picture only, in the model's order.
    setTags ({ tagWithPicture (1, TagType::Type, "Keys", "https://img.example/keys.png"),
               tagWithPicture (2, TagType::Mood, "Calm", "https://img.example/calm.png"),
               tagWithPicture (3, TagType::Type, "Bass", "https://img.example/"), tagWithPicture (4, TagType::Type, "Pad", ""),
               nullptr, tagWithPicture (5, TagType::Type, "keys", "https://img.example/k2.png"),
               tagWithPicture (6, TagType::Type, "Theremin", "https://img.example/t.png"),
               tagWithPicture (7, TagType::Type, "Strings", "https://img.example/s.png"),
               tagWithPicture (8, TagType::Type, "Brass", "https://img.example/b.png"),
               tagWithPicture (9, TagType::Type, "Bells", "https://img.example/be.png"),
               tagWithPicture (10, TagType::Type, "Mallet", "https://img.example/m.png"),
               tagWithPicture (11, TagType::Type, "Fx", "https://img.example/f.png") });
    auto cards = cardsOf (genres.getGridView());
    juce::StringArray names;
    for (auto* card : cards)
        names.add (card->getButtonText());
    EXPECT_EQ (names, juce::StringArray ({ "Keys", "keys", "Theremin", "Strings", "Brass", "Bells", "Mallet", "Fx" }));
    ASSERT_EQ (cards.size(), 8);
    EXPECT_EQ (cards[1]->getBounds(), juce::Rectangle<int> (163, 0, 145, 255));
    EXPECT_EQ (genres.getGridView()->getWidth(), 8 * 145 + 7 * 18);

    // The grey copy of a picture is made once: the row's rebuild after a notification makes new cards that show
    // the same grey copies.
    {
        const auto keysGrey = HomePageGenres::getRestPictureOf (*cards[0]);
        ASSERT_TRUE (keysGrey.isValid());
        EXPECT_EQ (juce::Colour (keysGrey.getPixelAt (5, 5)).getSaturation(), 0.0f);
        MediaLibManager::getInstance()->m_tagsModel->notifyModelChanged (false);
        const auto rebuilt = cardsOf (genres.getGridView());
        ASSERT_EQ (rebuilt.size(), 8);
        EXPECT_EQ (HomePageGenres::getRestPictureOf (*rebuilt[0]).getPixelData(), keysGrey.getPixelData());
        EXPECT_FALSE (HomePageGenres::getRestPictureOf (juce::TextButton()).isValid());
        cards = rebuilt;
    }

    // Paging in a 600 px viewport: right 0 → 489 → 686 → 0, left 0 → 686 → 163 → 0.
    auto& viewport = *genres.getViewport();
    const auto page = [&] (bool forward)
    {
        genres.doHorizontalScroll (forward);
        EXPECT_TRUE (runMessageLoopUntil ([&] { return !genres.isScrolling(); }, 3000));
        return viewport.getViewPositionX();
    };
    for (int expected : { 489, 686, 0 })
        EXPECT_EQ (page (true), expected);
    for (int expected : { 686, 163, 0 })
        EXPECT_EQ (page (false), expected);

    // Drawing: at rest dark grey and the picture grey; hovered the instrument's colour and the picture red.
    auto* keys = cards[0];
    const auto rest = paintComponent (*keys);
    EXPECT_EQ (argbAt (rest, 72, 20), 0xFF2C2D30u);
    const auto restPicture = juce::Colour (argbAt (rest, 72, 200));
    EXPECT_NEAR (restPicture.getRed(), restPicture.getGreen(), 2) << "grey";
    keys->setState (juce::Button::buttonOver);
    const auto hovered = paintComponent (*keys);
    EXPECT_EQ (argbAt (hovered, 72, 20), 0xFF63ADF9u);
    EXPECT_EQ (argbAt (hovered, 72, 200), 0xFFFF0000u);
    EXPECT_TRUE (hasColourIn (hovered, { 0, 50, 145, 24 }, juce::Colours::white)) << "the glyph";
    keys->setState (juce::Button::buttonNormal);

    // A name not in the table, or in it in another case: no glyph, black when hovered.
    for (auto* name : { "keys", "Theremin" })
    {
        auto* card = cards[names.indexOf (name)];
        card->setState (juce::Button::buttonOver);
        const auto image = paintComponent (*card);
        EXPECT_EQ (argbAt (image, 72, 20), 0xFF000000u) << name;
        EXPECT_FALSE (hasColourIn (image, { 0, 50, 145, 24 }, juce::Colours::white)) << name;
        card->setState (juce::Button::buttonNormal);
    }
    EXPECT_EQ (genreIconFor ("Mallet").second, juce::Colour (0xFF817C79));
    EXPECT_EQ ((int)genreIconFor ("FX").first, 0);

    // A click opens Factory in list view filtered by the name as given.
    cards[1]->triggerClick();
    runMessageLoopUntil ([&] { return opener.filters.size() > 0; }, 1000);
    EXPECT_EQ (opener.filters, juce::StringArray ({ "Factory|list|keys" }));

    // Width 0 is ignored; a title wider than W − 50 takes W − 50 and leaves the arrows nothing.
    const auto titleBounds = genres.getTitle()->getBounds();
    genres.setSize (0, 325);
    EXPECT_EQ (genres.getTitle()->getBounds(), titleBounds);
    genres.setSize (120, 325);
    EXPECT_EQ (genres.getTitle()->getWidth(), 70);
    EXPECT_EQ (genres.getArrows()->getWidth(), 0);
}

TEST_F (HomeSectionsTest, InstrumentCardsMakeTheGreyCopiesOfTheCardsDrawnOnly)
{
    // Twelve instrument cards in a 600 px view: a build makes no grey copy; drawing the section makes the copies of
    // the four cards in view, once; a rebuild and a second drawing make none; a page makes those it brings in.
    juce::Array<std::shared_ptr<VTMediaLibTag>> tags;
    for (int i = 0; i < 12; ++i)
        tags.add (tagWithPicture (300 + i, TagType::Type, "Instrument " + juce::String (i),
                                  "https://img.example/i" + juce::String (i) + ".png"));
    setTags (tags);
    SectionsOpener opener;
    HomePageGenres genres ("Genres", &opener);
    genres.setSize (650, 325);
    genres.timerCallback();
    const auto made = HomePageGenres::getGreyCopiesMade();
    MediaLibManager::getInstance()->m_tagsModel->notifyModelChanged (false);
    ASSERT_EQ (cardsOf (genres.getGridView()).size(), 12);
    EXPECT_EQ (HomePageGenres::getGreyCopiesMade(), made) << "made by the build";

    paintComponent (genres);
    EXPECT_EQ (HomePageGenres::getGreyCopiesMade(), made + 4) << "the cards at 0, 163, 326 and 489 px";
    MediaLibManager::getInstance()->m_tagsModel->notifyModelChanged (false);
    paintComponent (genres);
    EXPECT_EQ (HomePageGenres::getGreyCopiesMade(), made + 4) << "kept across the rebuild";

    genres.doHorizontalScroll (true);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !genres.isScrolling(); }, 3000));
    paintComponent (genres);
    EXPECT_EQ (genres.getViewport()->getViewPositionX(), 489);
    EXPECT_EQ (HomePageGenres::getGreyCopiesMade(), made + 7) << "the cards at 652, 815 and 978 px come into view";
}

TEST_F (HomeSectionsTest, MoodButtonsPagingDrawingAndClicks)
{
    juce::Array<std::shared_ptr<VTMediaLibTag>> tags;
    for (int i = 0; i < 15; ++i)
        tags.add (tagWithPicture (100 + i, TagType::Mood, "Mood " + juce::String (i),
                                  "https://img.example/m" + juce::String (i) + ".png", juce::Colours::blue));
    tags.add (tagWithPicture (200, TagType::Type, "Keys", "https://img.example/keys.png"));
    setTags (tags);

    SectionsOpener opener;
    HomePageMoods moods ("Moods", &opener);
    EXPECT_TRUE (cardsOf (moods.getGridView()).isEmpty()) << "the row waits for the model's notification";
    moods.setSize (850, 190);
    moods.timerCallback();
    EXPECT_EQ (moods.getViewport()->getBounds(), juce::Rectangle<int> (25, 50, 800, 130));
    auto model = MediaLibManager::getInstance()->m_tagsModel;
    model->notifyModelChanged (false);

    auto cards = cardsOf (moods.getGridView());
    ASSERT_EQ (cards.size(), 15);
    EXPECT_EQ (cards[0]->getBounds(), juce::Rectangle<int> (0, 0, 180, 102));
    EXPECT_EQ (cards[1]->getBounds(), juce::Rectangle<int> (192, 0, 180, 102));

    auto& viewport = *moods.getViewport();
    const auto page = [&] (bool forward)
    {
        moods.doHorizontalScroll (forward);
        EXPECT_TRUE (runMessageLoopUntil ([&] { return !moods.isScrolling(); }, 3000));
        return viewport.getViewPositionX();
    };
    for (int expected : { 768, 1536, 2068, 0 })
        EXPECT_EQ (page (true), expected);
    for (int expected : { 2068, 1152 })
        EXPECT_EQ (page (false), expected);

    // The picture fills the rounded button; the white caption is centred.
    const auto image = paintComponent (*cards[0]);
    EXPECT_EQ (argbAt (image, 10, 10), 0xFF0000FFu);
    EXPECT_EQ (juce::Colour (argbAt (image, 0, 0)).getAlpha(), 0) << "rounded corner";
    EXPECT_TRUE (hasColourIn (image, { 40, 30, 100, 42 }, juce::Colours::white));
    EXPECT_FALSE (hasColourIn (image, { 0, 0, 30, 20 }, juce::Colours::white));

    cards[3]->triggerClick();
    runMessageLoopUntil ([&] { return opener.filters.size() > 0; }, 1000);
    EXPECT_EQ (opener.filters, juce::StringArray ({ "Factory|list|Mood 3" }));
}

TEST_F (HomeSectionsTest, TheDemoLibrarysTagsGiveCardsWithTheirPicturesAndThePageLeavesNoListener)
{
    auto model = MediaLibManager::getInstance()->m_tagsModel;
    int instruments = 0, moodsCount = 0;
    {
        const juce::ScopedLock lock (model->getLock());
        for (int i = 0; i < model->size(); ++i)
            if (auto tag = model->getDataPointer (i); tag != nullptr && tag->isWithImage())
            {
                instruments += tag->type == TagType::Type ? 1 : 0;
                moodsCount += tag->type == TagType::Mood ? 1 : 0;
            }
    }
    ASSERT_GT (instruments, 0);
    ASSERT_GT (moodsCount, 0);

    SectionsOpener opener;
    {
        HomePageComponent page ("Home", &opener);
        juce::Component viewport;
        viewport.setSize (1200, 800);
        viewport.addAndMakeVisible (page);
        page.parentSizeChanged();
        page.getGenres()->timerCallback();
        page.getMoods()->timerCallback();
        model->notifyModelChanged (false);

        auto genreCards = cardsOf (page.getGenres()->getGridView());
        auto moodCards = cardsOf (page.getMoods()->getGridView());
        EXPECT_EQ (genreCards.size(), instruments);
        EXPECT_EQ (moodCards.size(), moodsCount);

        // Every picture arrives through the image cache.
        const auto allLoaded = [&]
        {
            const juce::ScopedLock lock (model->getLock());
            for (int i = 0; i < model->size(); ++i)
                if (auto tag = model->getDataPointer (i); tag != nullptr && tag->isWithImage()
                    && (tag->type == TagType::Type || tag->type == TagType::Mood) && !tag->getThumbnail()->isLoaded())
                    return false;
            return true;
        };
        EXPECT_TRUE (runMessageLoopUntil (allLoaded, 15000));
        runMessageLoopUntil ([] { return false; }, 200);

        // A picture in the lower part of a card: not the card's plain fill.
        const auto card = paintComponent (*genreCards[0]);
        EXPECT_NE (argbAt (card, 72, 200), 0xFF2C2D30u);

        // Each picture came from the service once, however often the cards were painted.
        for (auto* row : { (juce::Component*)page.getGenres(), (juce::Component*)page.getMoods() })
            for (int i = 0; i < 3; ++i)
                paintComponent (*row);
        const auto log = demo->service().recentRequests();
        {
            const juce::ScopedLock lock (model->getLock());
            for (int i = 0; i < model->size(); ++i)
            {
                auto tag = model->getDataPointer (i);
                if (tag != nullptr && tag->isWithImage() && (tag->type == TagType::Type || tag->type == TagType::Mood))
                {
                    EXPECT_EQ (fetchesOf (log, tag->getThumbnail()->getURL()), 1) << tag->value;
                }
            }
        }

        // Every glyph of the table is on a card of the demo library ("Mallet" among them); its "FX" is not the
        // table's "Fx" and has none.
        juce::StringArray names;
        for (auto* genreCard : genreCards)
            names.add (genreCard->getButtonText());
        const juce::Rectangle<int> glyphArea { 0, 50, 145, 24 };
        for (const auto& [name, icon] : GENRE_ICONS)
        {
            if (name == "Fx")
                continue;
            const int index = names.indexOf (name);
            ASSERT_GE (index, 0) << name;
            EXPECT_TRUE (hasColourIn (paintComponent (*genreCards[index]), glyphArea, juce::Colours::white)) << name;
        }
        ASSERT_TRUE (names.contains ("FX"));
        EXPECT_FALSE (hasColourIn (paintComponent (*genreCards[names.indexOf ("FX")]), glyphArea, juce::Colours::white));

        // The whole row of cards, for a person to see every glyph.
        auto& allCards = *page.getGenres()->getGridView();
        renderScreens (allCards, "home-instruments-all", 150);
        renderScreens (*page.getGenres(), "home-instruments", 150);
        renderScreens (*page.getMoods(), "home-moods", 150);
        page.setVisible (true);
        viewport.removeChildComponent (&page);
    }

    // The page is gone: a change of the tags model reaches nobody.
    model->notifyModelChanged (false);
    runMessageLoopUntil ([] { return false; }, 50);
}

TEST_F (HomeSectionsTest, TheFeaturedListFillsTheSlideshowEachPictureFetchedOnce)
{
    SectionsOpener opener;
    HomePageComponent page ("Home", &opener);
    juce::Component holder;
    holder.setSize (1200, 1800);
    holder.addAndMakeVisible (page);
    page.parentSizeChanged();
    auto& slideshow = *page.getSlideshow();
    // A start from nothing, as after a fresh sign-in: the featured list must come from the service.
    setPacks (*model, {});
    model->notifyModelChanged (false);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return slideshow.getNumSlides() == 0; }, 2000));
    demo->service().forgetRequests();

    SoundPacksManager::getInstance()->reloadHomePageModels();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !model->isLoading() && slideshow.getNumSlides() > 0; }, 20000));

    // The service lists its announced pack too, invisible: it gets no slide, the others one each.
    juce::Array<std::shared_ptr<VTSoundPack>> visible;
    int invisible = 0;
    {
        const juce::ScopedLock lock (model->getLock());
        for (int i = 0; i < model->size(); ++i)
            if (auto pack = model->getDataPointer (i))
            {
                if (pack->visible)
                    visible.add (pack);
                else
                    ++invisible;
            }
    }
    EXPECT_EQ (invisible, 1);
    ASSERT_EQ (slideshow.getNumSlides(), visible.size());
    EXPECT_EQ (slideshow.getHead()->pack, visible.getFirst());
    for (auto* item : slideshow.getContent().getItems())
        EXPECT_TRUE (item->getSlide()->pack->visible);

    // Every slide's wide picture arrives: the banner with the pack's name in white.
    const auto allPictures = [&]
    {
        for (auto* item : slideshow.getContent().getItems())
            if (!item->getImage().isValid())
                return false;
        return true;
    };
    ASSERT_TRUE (runMessageLoopUntil (allPictures, 15000));
    auto* centre = slideshow.getContent().getItems()[slideshow.getContent().getCurrentIndex()];
    EXPECT_EQ (centre->getImage().getBounds(), juce::Rectangle<int> (0, 0, 569, 247));
    EXPECT_TRUE (hasColourIn (paintComponent (*centre), { 40, 100, 489, 47 }, juce::Colours::white)) << "the title";

    // Steps, a resize and repaints later, each picture has still been fetched once.
    for (int i = 0; i < visible.size() + 1; ++i)
    {
        slideshow.getContent().next();
        ASSERT_TRUE (waitForRest (slideshow));
    }
    ASSERT_TRUE (runMessageLoopUntil (allPictures, 15000)) << "pictures let go come back from the cache folder";
    holder.setSize (1800, 1800);
    page.parentSizeChanged();
    holder.setSize (1200, 1800);
    page.parentSizeChanged();
    runMessageLoopFor (300);
    const auto log = demo->service().recentRequests();
    for (const auto& pack : visible)
        EXPECT_EQ (fetchesOf (log, pack->rectThumbnail->getURL()), 1) << pack->name;
    holder.removeChildComponent (&page);
}

TEST_F (HomeSectionsTest, ABrokenOrEmptyFeaturedListLeavesTheSlideshowAsItWas)
{
    SectionsOpener opener;
    HomePageComponent page ("Home", &opener);
    juce::Component holder;
    holder.setSize (1200, 1800);
    holder.addAndMakeVisible (page);
    page.parentSizeChanged();
    auto& slideshow = *page.getSlideshow();
    auto* packs = SoundPacksManager::getInstance();
    // Added after the slideshow, it hears each notification of the model first, in the same message.
    struct EndedLoads : ListModelListener
    {
        explicit EndedLoads (PackListModel& m) : model (m) { model.addListener (this); }
        ~EndedLoads() override { model.removeListener (this); }
        void modelChanged() override { count += model.isLoading() ? 0 : 1; }
        PackListModel& model;
        int count = 0;
    } endedLoads (*model);
    const auto reloadAndWait = [&]
    {
        const int before = endedLoads.count;
        packs->reloadHomePageModels();
        // Loaded, and a notification since the end of the load has reached the slideshow.
        return runMessageLoopUntil ([&] { return !model->isLoading() && endedLoads.count > before; }, 20000);
    };
    ASSERT_TRUE (reloadAndWait());
    const int filled = slideshow.getNumSlides();
    ASSERT_GT (filled, 0);

    struct Case
    {
        const char* name;
        juce::var rule;
        int slidesAfterAFullRing, slidesFromNothing;
    };
    const auto rule = [] (const char* kind, juce::var value)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("path", "/api/v3/sounds/content/packs");
        object->setProperty (kind, value);
        return juce::var (object);
    };
    const Case cases[] = {
        { "500", rule ("status", 500), filled, 0 },
        { "not JSON", rule ("not_json", true), filled, 0 },
        { "empty", rule ("body", R"({"success": true, "results": [], "page": 1, "num_per_page": 40, "total": 0})"), 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // After a full ring: a failed load keeps it, an empty list empties it; the rows never crash.
        demo->service().clearFaults();
        ASSERT_TRUE (reloadAndWait());
        ASSERT_EQ (slideshow.getNumSlides(), filled);
        demo->service().injectFault (c.rule);
        ASSERT_TRUE (reloadAndWait());
        EXPECT_EQ (slideshow.getNumSlides(), c.slidesAfterAFullRing);
        EXPECT_EQ (slideshow.getContent().getItems().size(), c.slidesAfterAFullRing > 0 ? 3 : 0);
        slideshow.getContent().next();
        EXPECT_TRUE (waitForRest (slideshow));

        // From nothing: the slideshow stays empty, the pack rows keep waiting, steps do nothing.
        setPacks (*model, {});
        model->notifyModelChanged (false);
        runMessageLoopFor (100);
        ASSERT_TRUE (reloadAndWait());
        EXPECT_EQ (slideshow.getNumSlides(), c.slidesFromNothing);
        EXPECT_TRUE (slideshow.getContent().getItems().isEmpty());
        slideshow.getContent().next();
        slideshow.getContent().previous();
        EXPECT_EQ (slideshow.getContent().getCurrentIndex(), -1);
        EXPECT_TRUE (paintComponent (page).isValid());
    }
    demo->service().clearFaults();
    holder.removeChildComponent (&page);
}

TEST_F (HomeSectionsTest, HomePageScreensAgainstTheService)
{
    // The page as the samples tab shows it: the packs manager reloads the home page's lists from the service.
    SectionsOpener opener;
    for (int width : { 1200, 1050, 854 })
    {
        SCOPED_TRACE (width);
        HomePageComponent page ("Home", &opener);
        juce::Component holder;
        holder.setSize (width, 1800);
        holder.addAndMakeVisible (page);
        page.parentSizeChanged();
        SoundPacksManager::getInstance()->reloadHomePageModels();
        MediaLibManager::getInstance()->m_tagsModel->notifyModelChanged (false);
        settleSections (page);

        auto& slideshow = *page.getSlideshow();
        auto& recent = *page.getRecentPacks();
        auto& popular = *page.getPopularPacks();
        const auto filled = [&]
        {
            if (recent.getGridView()->getItems().empty() || popular.getGridView()->getItems().empty()
                || slideshow.getContent().getItems().isEmpty())
                return false;
            for (auto* item : slideshow.getContent().getItems())
                if (!item->getImage().isValid())
                    return false;
            return true;
        };
        ASSERT_TRUE (runMessageLoopUntil (filled, 20000))
            << recent.getGridView()->getItems().size() << " " << popular.getGridView()->getItems().size() << " "
            << slideshow.getContent().getItems().size();
        EXPECT_EQ (slideshow.getContent().getItems().size(), 3);
        settleSections (page);

        // The rows hold their tiles, not their loading rings, and the tiles' pictures arrive.
        for (auto* section : { (HomePagePacks*)&recent, (HomePagePacks*)&popular })
            for (auto* child : section->getGridView()->getChildren())
            {
                if (dynamic_cast<LoadingAnimating*> (child) != nullptr)
                {
                    EXPECT_FALSE (child->isVisible()) << section->getName();
                }
            }
        const auto defaultSquare = MediaLibHelper::getDefaultThumbnail();
        EXPECT_TRUE (runMessageLoopUntil (
            [&]
            {
                for (auto* section : { (HomePagePacks*)&recent, (HomePagePacks*)&popular })
                    for (const auto& item : section->getGridView()->getItems())
                        if (auto* tile = dynamic_cast<HomePageSoundPackItem*> (item.get());
                            tile != nullptr && tile->getImage().getPixelData() == defaultSquare.getPixelData())
                            return false;
                return true;
            },
            15000));
        runMessageLoopFor (1000);
        holder.setSize (width, page.getHeight());
        renderScreens (holder, "home-page-" + juce::String (width), 300);
        holder.removeChildComponent (&page);
    }
}

TEST_F (HomeSectionsTest, InstrumentAndMoodCardsOpenFactoryFilteredByTheirTag)
{
    struct Case
    {
        const char* tagName;
        bool instrument;
        const char* titleWords; // what every listed sound's title holds, where the demo library names them so
        const char* screen;
    } cases[] = { { "Mallet", true, "Mallet|Marimba", "home-instrument-opens-factory" },
                  { "Dreamy", false, nullptr, "home-mood-opens-factory" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tagName);
        // The real samples tab on its home page, the Factory button wired as the main window wires it.
        auto settingsFile = juce::File::createTempFile ("settings");
        juce::PropertiesFile::Options options;
        options.millisecondsBeforeSaving = -1;
        juce::PropertiesFile settings (settingsFile, options);
        juce::Component window;
        window.setSize (1200, 760);
        VTMainTopBar topBar;
        auto tab = std::make_unique<VTSamplesTab> (&settings, false);
        window.addAndMakeVisible (*tab);
        tab->setBounds (window.getLocalBounds());
        tab->setTopBar (&topBar);
        juce::TextButton factory ("Factory");
        tab->registerSoundLibraryButton (&factory);
        auto& panel = *tab->getLibraryPanel();
        factory.onClick = [&]
        {
            tab->setView (VTSamplesTab::LibraryView);
            panel.showCategory ("Factory");
        };
        DesktopHost host (window);
        tab->openHomePage();
        auto* page = tab->getHomePage();
        ASSERT_NE (page, nullptr);
        page->getGenres()->timerCallback();
        page->getMoods()->timerCallback();
        MediaLibManager::getInstance()->m_tagsModel->notifyModelChanged (false);

        juce::Button* card = nullptr;
        auto* row = c.instrument ? page->getGenres()->getGridView() : page->getMoods()->getGridView();
        ASSERT_TRUE (runMessageLoopUntil (
            [&]
            {
                for (auto* button : cardsOf (row))
                    if (button->getButtonText() == c.tagName)
                        card = button;
                return card != nullptr;
            },
            5000));

        demo->service().forgetRequests();
        card->triggerClick();
        auto& list = *panel.getListProxy();
        ASSERT_TRUE (runMessageLoopUntil ([&] { return tab->getViewMode() == VTSamplesTab::LibraryView; }, 5000));
        EXPECT_TRUE (runMessageLoopUntil ([&] { return list.size() > 0 && !list.isLoading(); }, 15000));
        runMessageLoopFor (500);
        EXPECT_EQ (tab->getHeaderBar()->getTitleLabel().getText(), "Factory");

        // The service was asked for the tag's sounds, by the tag's id; where their titles tell, only those came.
        int tagId = -1;
        {
            auto tags = MediaLibManager::getInstance()->m_tagsModel;
            const juce::ScopedLock lock (tags->getLock());
            for (int i = 0; i < tags->size(); ++i)
                if (auto tag = tags->getDataPointer (i); tag != nullptr && tag->value == c.tagName)
                    tagId = tag->id;
        }
        ASSERT_GT (tagId, 0);
        juce::StringArray bodies;
        for (const auto& request : demo->service().recentRequests())
            if (request["path"].toString().contains ("/sounds"))
                bodies.add (juce::URL::removeEscapeChars (request["body"].toString()));
        EXPECT_TRUE (bodies.joinIntoString ("\n").contains ("styles[]=" + juce::String (tagId))) << bodies.joinIntoString ("\n");
        ASSERT_GT (list.size(), 0);
        if (c.titleWords != nullptr)
        {
            const auto words = juce::StringArray::fromTokens (c.titleWords, "|", "");
            for (int i = 0; i < list.size(); ++i)
            {
                auto* file = list.getDataPointer (i);
                ASSERT_NE (file, nullptr);
                EXPECT_TRUE (file->m_title.contains (words[0]) || file->m_title.contains (words[1])) << file->m_title;
            }
        }
        renderScreens (window, c.screen);

        tab.reset();
        settingsFile.deleteFile();
    }
}

TEST_F (HomeSectionsTest, APictureThatDoesNotDecodeLeavesItsCardPlainAndIsFetchedOnce)
{
    // The service answers the "Mallet" picture with bytes that are no picture.
    auto model = MediaLibManager::getInstance()->m_tagsModel;
    std::shared_ptr<VTMediaLibTag> mallet;
    {
        const juce::ScopedLock lock (model->getLock());
        for (int i = 0; i < model->size(); ++i)
            if (auto tag = model->getDataPointer (i); tag != nullptr && tag->value == "Mallet")
                mallet = tag;
    }
    ASSERT_NE (mallet, nullptr);
    ASSERT_FALSE (mallet->getThumbnail()->isLoaded()) << "fetched before the page asked for it";
    auto* rule = new juce::DynamicObject();
    rule->setProperty ("path", "/" + juce::URL (mallet->getThumbnail()->getURL()).getSubPath());
    rule->setProperty ("body", "no picture here");
    rule->setProperty ("content_type", "image/png");
    demo->service().injectFault (juce::var (rule));

    SectionsOpener opener;
    HomePageGenres genres ("Genres", &opener);
    genres.setSize (1200, 325);
    genres.timerCallback();
    model->notifyModelChanged (false);
    const auto malletCard = [&]() -> juce::Button*
    {
        for (auto* card : cardsOf (genres.getGridView()))
            if (card->getButtonText() == "Mallet")
                return card;
        return nullptr;
    };
    ASSERT_NE (malletCard(), nullptr) << "a card, though its picture will not come";
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !mallet->getThumbnail()->isLoading(); }, 10000));
    runMessageLoopFor (300);

    // Painted again and again, rebuilt, and painted again: still the plain card, and one request for the picture.
    for (int round = 0; round < 3; ++round)
    {
        for (int i = 0; i < 5; ++i)
            paintComponent (genres);
        model->notifyModelChanged (false);
        runMessageLoopFor (200);
    }
    auto* card = malletCard();
    ASSERT_NE (card, nullptr);
    EXPECT_FALSE (mallet->getThumbnail()->isLoaded());
    EXPECT_FALSE (HomePageGenres::getRestPictureOf (*card).isValid());
    EXPECT_EQ (argbAt (paintComponent (*card), 72, 200), 0xFF2C2D30u) << "the card's own fill where the picture would be";
    EXPECT_EQ (fetchesOf (demo->service().recentRequests(), mallet->getThumbnail()->getURL()), 1);
    demo->service().clearFaults();
}
