// The full and compact pack headers with their picture and preview button: one rule for the edit and delete
// buttons in both, the picture shrinking with the scroll offset, the information block fading at 20, wide
// factory collections, the day and night backgrounds and shadows, the preview button's states, and the
// dialogs of the edit and share options in a real holder.
#include "ui/packs/VTSoundPackHeader.h"
#include "app/MediaLibHelper.h"
#include "app/VTAppColours.h"
#include "audio/AudioPlayManager.h"
#include "audio/PlayerManagerHolder.h"
#include "core/FoldersManager.h"
#include "gallery/TextInk.h"
#include "ui/dialogs/VTCreateSoundPackDialog.h"
#include "ui/dialogs/VTShareCollectionDialog.h"
#include "ui/packs/VTSoundPackHeaderReduced.h"
#include "ui/support/DialogTestSupport.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/HeadersSupport.h"
#include "ui/support/PaintSupport.h"
#include "ui/widgets/ItemIndicators.h"

using namespace vt::test;

namespace headers_pack
{
struct VTSoundPackHeaderTest : DrawingTest
{
    void SetUp() override { setTheme (0); }
    void TearDown() override
    {
        setTheme (0);
        FoldersManager::deleteInstance();
        DrawingTest::TearDown();
    }
};

juce::Image solid (int w, int h, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.fillAll (colour);
    return image;
}

/** A full and a compact header, 800 wide, showing one pack with an orange picture. */
struct HeadersOverOnePack
{
    FixedCategory panel { MediaType::Factory };
    VTSoundPackHeader full { "detailPackHeader", &panel, nullptr };
    VTSoundPackHeaderReduced compact { "detailPackHeaderReduced", &panel, nullptr };

    HeadersOverOnePack()
    {
        full.setSize (800, 210);
        compact.setSize (800, 135);
        auto pack = makeHeaderPack (PackType::Pack);
        setLoadedImage (*pack->getRectangularThumbnail(), solid (620, 310, juce::Colours::orange));
        full.setSoundPack (pack);
        compact.setSoundPack (pack);
    }

    /** Whether both have their blurred backgrounds, which are made off the message thread. */
    bool backgroundsMade() const { return full.m_background.isValid() && compact.m_background.isValid(); }
};
} // namespace headers_pack

using namespace headers_pack;

TEST_F (VTSoundPackHeaderTest, OneEditableRuleInBothHeaders)
{
    struct Case
    {
        PackType type;
        int owner;
        int userId, permissions;
        bool editable;
    } cases[] = {
        { PackType::Pack, 7, 7, 1, false }, // permissions 1 may not edit a pack (the compact header once let it)
        { PackType::Pack, 7, 7, 2, true }, //
        { PackType::FactoryCollection, 0, 7, 1, false }, //
        { PackType::FactoryCollection, 0, 7, 2, true }, //
        { PackType::Collection, 7, 7, 0, true }, // the owner
        { PackType::Collection, 8, 7, 2, false }, // another user's collection
        { PackType::Collection, 0, 7, 1, false }, // no owner (the compact header once let it)
        { PackType::Collection, -3, 7, 1, false }, //
    };
    FixedCategory panel (MediaType::Collections);
    VTSoundPackHeader full ("detailPackHeader", &panel, nullptr);
    VTSoundPackHeaderReduced compact ("detailPackHeaderReduced", &panel, nullptr);
    full.setSize (1000, 210);
    compact.setSize (1000, 135);
    for (const auto& c : cases)
    {
        ScopedSignedInUser user (c.userId, c.permissions);
        auto pack = makeHeaderPack (c.type, 12, c.owner);
        full.setSoundPack (pack);
        compact.setSoundPack (pack);
        SCOPED_TRACE (juce::String::formatted ("type %d owner %d permissions %d", (int)c.type, c.owner, c.permissions));
        for (auto* header : { (IVTSoundPackHeader*)&full, (IVTSoundPackHeader*)&compact })
        {
            auto& options = header->getOptions();
            EXPECT_EQ (options.m_editable, c.editable);
            EXPECT_EQ (options.getEditButton().isVisible(), c.editable);
            EXPECT_EQ (options.getDeleteButton().isVisible(), c.editable);
            EXPECT_EQ (options.m_kind, (int)c.type);
            EXPECT_EQ (options.m_isCollection, c.type != PackType::Pack);
            EXPECT_FALSE (options.m_isFolder);
        }
    }
    // Without a signed-in user nothing is editable.
    VTUser::setSignedInUser (nullptr);
    EXPECT_FALSE (IVTSoundPackHeader::isEditable (*makeHeaderPack (PackType::Collection, 1, 0)));
}

TEST_F (VTSoundPackHeaderTest, FullHeaderLayoutFollowsTheScrollOffset)
{
    FixedCategory panel (MediaType::Factory);
    VTSoundPackHeader header ("detailPackHeader", &panel, nullptr);
    header.setSize (1000, 210);
    header.setSoundPack (makeHeaderPack (PackType::Pack));
    const auto titleHeight = (int)header.getTitleLabel().getFont().getHeight();

    struct Case
    {
        int offset, pictureSide;
    } cases[] = { { 0, 162 }, { 10, 152 }, { 51, 111 }, { 52, 110 }, { 75, 110 } };
    for (const auto& c : cases)
    {
        header.m_scrollOffset = c.offset;
        header.resized();
        SCOPED_TRACE (c.offset);
        // The area inside the border (17, 25, 25, 0) is 975 x 168.
        EXPECT_EQ (header.getImageComponent().getBounds(),
                   juce::Rectangle<int> (25, 17 + (168 - c.pictureSide + c.offset) / 2, c.pictureSide, c.pictureSide));
        const auto x = 25 + c.pictureSide + 28;
        EXPECT_EQ (header.getTitleLabel().getBounds(), juce::Rectangle<int> (x, 17 + c.offset, 1000 - x, titleHeight));
        const auto top = 17 + titleHeight + 6;
        const auto r = 168 - titleHeight - 6;
        // The preview button right of the sound count: 132, or further when the count's text is wider.
        const auto reach = juce::jmax (132, header.getInfoComponent().getNumSoundsTextWidth() + 16);
        EXPECT_GT (header.getInfoComponent().getNumSoundsTextWidth(), 60);
        EXPECT_EQ (header.getPreviewComponent().getBounds(),
                   juce::Rectangle<int> (x + reach, top - (30 - juce::jmin (r, 26)) / 2, 100, 30));
        EXPECT_EQ (header.getInfoComponent().getBounds(), juce::Rectangle<int> (x, top + c.offset, 1000 - x, juce::jmin (r, 82)));
        EXPECT_EQ (header.getOptions().getBounds(),
                   juce::Rectangle<int> (x, top + juce::jmin (r, 82) + 6, 1000 - x, juce::jmin (r - juce::jmin (r, 82) - 6, 60)));
    }

    // A narrow area moves the preview button left by half of what is missing of 100 beyond 132.
    header.m_scrollOffset = 0;
    header.setSize (400, 210);
    const auto x = 25 + 162 + 28;
    const auto width = 400 - x;
    const auto reach = juce::jmin (width, juce::jmax (132, header.getInfoComponent().getNumSoundsTextWidth() + 16));
    EXPECT_EQ (header.getPreviewComponent().getX(), x + reach - (100 - (width - reach)) / 2);
}

TEST_F (VTSoundPackHeaderTest, InformationBlockFadesOutFromOffset20)
{
    FixedCategory panel (MediaType::Factory);
    VTSoundPackHeader header ("detailPackHeader", &panel, nullptr);
    header.setSize (1000, 210);
    auto withPreview = makeHeaderPack (PackType::Pack);
    withPreview->previewHash = "hash";
    header.setSoundPack (withPreview);
    auto& info = header.getInfoComponent();
    auto& animator = juce::Desktop::getInstance().getAnimator();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !animator.isAnimating (&info); }, 2000));
    EXPECT_TRUE (info.isVisible());
    EXPECT_EQ (info.getAlpha(), 1.0f);

    for (int offset : { 19, 20 })
    {
        header.m_scrollOffset = offset;
        header.resized();
    }
    EXPECT_FALSE (info.isVisible()) << "hidden at once behind its fading proxy";
    EXPECT_FALSE (header.getPreviewComponent().isVisible()) << "the preview button goes with it";
    const auto start = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !animator.isAnimating(); }, 2000));

    header.m_scrollOffset = 19;
    header.resized();
    EXPECT_TRUE (info.isVisible());
    EXPECT_LT (info.getAlpha(), 1.0f) << "fading in";
    ASSERT_TRUE (runMessageLoopUntil ([&] { return info.getAlpha() == 1.0f; }, 2000));
    EXPECT_TRUE (header.getPreviewComponent().isVisible());
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 2000u);
}

TEST_F (VTSoundPackHeaderTest, PicturesOfPacksAndFactoryCollections)
{
    FixedCategory panel (MediaType::Collections);
    VTSoundPackHeader full ("detailPackHeader", &panel, nullptr);
    VTSoundPackHeaderReduced compact ("detailPackHeaderReduced", &panel, nullptr);
    full.setSize (1000, 210);
    compact.setSize (1000, 135);

    // A factory collection opened from anywhere but Saved: wide pictures from the rectangular thumbnail.
    auto factory = makeHeaderPack (PackType::FactoryCollection);
    setLoadedImage (*factory->getRectangularThumbnail(), solid (620, 310, juce::Colours::red));
    setLoadedImage (*factory->getThumbnail(), solid (300, 300, juce::Colours::blue));
    full.setSoundPack (factory);
    compact.setSoundPack (factory);
    EXPECT_EQ (full.getImageComponent().getWidth(), (int)(162 * 2.33));
    EXPECT_EQ (full.getImageComponent().getHeight(), 162);
    EXPECT_EQ (compact.getImageComponent().getBounds(), juce::Rectangle<int> (25, (135 - 2 - 25 - 110) / 2, 256, 110));
    EXPECT_EQ (full.getImageComponent().getThumbnail(), factory->getRectangularThumbnail());
    EXPECT_EQ (full.getImageComponent().getPackImage().getPixelAt (10, 10), juce::Colour (juce::Colours::red));
    EXPECT_EQ (compact.getTitleLabel().getX(), 25 + 256 + 23);

    // From Saved: square pictures of 162 and 110 from the square thumbnail.
    panel.category = MediaType::Saved;
    full.setSoundPack (factory);
    compact.setSoundPack (factory);
    EXPECT_EQ (full.getImageComponent().getWidth(), 162);
    EXPECT_EQ (compact.getImageComponent().getWidth(), 110);
    EXPECT_EQ (full.getImageComponent().getPackImage().getPixelAt (10, 10), juce::Colour (juce::Colours::blue));

    // No picture yet: the default artwork, square or wide, until the load ends (square again if it brought none).
    panel.category = MediaType::Factory;
    auto bare = makeHeaderPack (PackType::FactoryCollection, 13);
    full.setSoundPack (bare);
    EXPECT_EQ (full.getImageComponent().getPackImage().getWidth(), 620);
    EXPECT_EQ (full.getImageComponent().getPackImage().getHeight(), 310);
    bare->getRectangularThumbnail()->setLoaded (true);
    full.getImageComponent().loadingImageFinished (bare->getRectangularThumbnail());
    EXPECT_EQ (full.getImageComponent().getPackImage().getWidth(), full.getImageComponent().getPackImage().getHeight());
    auto square = makeHeaderPack (PackType::Pack, 14);
    full.setSoundPack (square);
    EXPECT_EQ (full.getImageComponent().getPackImage().getWidth(), full.getImageComponent().getPackImage().getHeight());
    setLoadedImage (*square->getThumbnail(), solid (200, 200, juce::Colours::green));
    full.getImageComponent().loadingImageFinished (square->getThumbnail());
    EXPECT_EQ (full.getImageComponent().getPackImage().getPixelAt (5, 5), juce::Colour (juce::Colours::green));

    // Titles, the preview button only with a preview, the status badge.
    EXPECT_EQ (full.getTitleLabel().getText(), "Dusty Tapes");
    EXPECT_FALSE (full.getPreviewComponent().isVisible());
    square->previewHash = "abc";
    full.soundPackChanged (square.get());
    EXPECT_TRUE (full.getPreviewComponent().isVisible());
    EXPECT_EQ (full.getPreviewComponent().getSoundPack(), square);
}

TEST_F (VTSoundPackHeaderTest, PictureShadowBadgeAndSmallSizes)
{
    auto pack = makeHeaderPack (PackType::Pack);
    setLoadedImage (*pack->getThumbnail(), solid (200, 200, juce::Colours::green));
    pack->visible = false; // a draft
    PackImageComponent image ("packImageComponent");
    image.setSize (162, 162);
    EXPECT_FALSE (paintComponent (image).getPixelAt (80, 80).getAlpha()) << "nothing without a pack";
    image.setSoundPack (pack, false);
    EXPECT_EQ (image.getStatusLabel().isVisible(), pack->getPackStatus() != 0);
    EXPECT_EQ (image.getStatusLabel().getPosition(), juce::Point<int> (13, 12));
    EXPECT_EQ (image.getClipBounds(), juce::Rectangle<float> (0.0f, 0.0f, 156.0f, 156.0f));

    // Day: a shadow shows only in the bottom 16 and right 9 pixels outside the picture; night: none.
    auto day = paintComponent (image);
    EXPECT_EQ (day.getPixelAt (80, 80), juce::Colour (juce::Colours::green));
    EXPECT_GT (day.getPixelAt (80, 159).getAlpha(), 0);
    EXPECT_GT (day.getPixelAt (159, 80).getAlpha(), 0);
    setTheme (1);
    auto night = paintComponent (image);
    EXPECT_EQ (night.getPixelAt (80, 159).getAlpha(), 0);
    EXPECT_EQ (night.getPixelAt (159, 80).getAlpha(), 0);

    // Smaller than the badge's place: it sits at the component's own width and height.
    image.setSize (8, 6);
    EXPECT_EQ (image.getStatusLabel().getPosition(), juce::Point<int> (8, 6));
}

TEST_F (VTSoundPackHeaderTest, ThePicturesShadowIsBlurredOnlyWhenADayPaintNeedsIt)
{
    auto pack = makeHeaderPack (PackType::Pack);
    PackImageComponent image ("packImageComponent");
    image.setSoundPack (pack, false);

    // Layouts at passing sizes blur nothing.
    for (int size : { 0, 120, 162 })
        image.setSize (size, size);
    EXPECT_TRUE (image.getShadowImage().isNull());

    paintComponent (image);
    EXPECT_EQ (image.getShadowImage().getBounds(), juce::Rectangle<int> (0, 0, 162, 162));

    // A new size drops it; the night theme draws none and so makes none.
    image.setSize (140, 140);
    EXPECT_TRUE (image.getShadowImage().isNull());
    setTheme (1);
    paintComponent (image);
    EXPECT_TRUE (image.getShadowImage().isNull());
}

TEST_F (VTSoundPackHeaderTest, BackgroundsGradientsAndShadowsByTheme)
{
    HeadersOverOnePack headers;
    auto& full = headers.full;
    auto& compact = headers.compact;

    // The blurred source is fitted to the width: 800 x 260, made off the message thread.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return headers.backgroundsMade(); }));
    EXPECT_EQ (full.m_background.getBounds(), juce::Rectangle<int> (0, 0, 800, 260));
    EXPECT_EQ (compact.m_background.getBounds(), juce::Rectangle<int> (0, 0, 800, 260));
    EXPECT_TRUE (IVTSoundPackHeader::resizeBackgroundThumbnail ({}, 800).isNull());
    EXPECT_TRUE (IVTSoundPackHeader::resizeBackgroundThumbnail (full.m_backgroundSource, 0).isNull());

    // Day: the main background colour, no visible shadow.
    const auto* day = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    EXPECT_EQ (paintComponent (full).getPixelAt (700, 3), day->getMainAreaBackgroundColour());
    EXPECT_EQ (full.getShadow().colour.getAlpha(), 0);
    EXPECT_EQ (compact.getShadow().colour.getAlpha(), 0);

    // Night: the background under the gradient, which starts at o - 50 and ends at o + h.
    setTheme (1);
    const auto* night = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    const auto [top, bottom] = night->getDetailPageHeaderBackgroundGradient();
    EXPECT_EQ (full.getShadow().colour.getAlpha(), 0x80);
    EXPECT_EQ (compact.getShadow().colour.getAlpha(), 0x80);
    for (int offset : { 0, 40 })
    {
        full.m_scrollOffset = offset;
        full.resized();
        const auto painted = paintComponent (full);
        const int y = 200;
        const auto bg = full.m_background.getPixelAt (700, y - (offset - 50));
        const auto along = (float)(y - (offset - 50)) / (float)(210 + 50);
        const auto grad = top.interpolatedWith (bottom, along);
        const auto expected = bg.overlaidWith (grad);
        EXPECT_NEAR (painted.getPixelAt (700, y).getRed(), expected.getRed(), 6) << offset;
        EXPECT_NEAR (painted.getPixelAt (700, y).getBlue(), expected.getBlue(), 6) << offset;
    }

    // The compact header without a background: the gradient's last colour.
    auto bare = makeHeaderPack (PackType::Pack, 20);
    compact.setSoundPack (bare);
    compact.m_backgroundSource = {};
    compact.m_background = {};
    EXPECT_EQ (paintComponent (compact).getPixelAt (700, 3), bottom);
}

TEST_F (VTSoundPackHeaderTest, AtNightBothHeadersPaintWholeFromOneBackdropComposedOnce)
{
    setTheme (1);
    HeadersOverOnePack headers;
    auto& full = headers.full;
    auto& compact = headers.compact;
    ASSERT_TRUE (runMessageLoopUntil ([&] { return headers.backgroundsMade(); }));

    // Both paint every pixel: the page paints nothing under them.
    EXPECT_TRUE (full.isOpaque());
    EXPECT_TRUE (compact.isOpaque());

    // Across the page's scroll the full header draws one backdrop, composed once; above it, once the offset passes
    // 50, the gradient's first colour over the page's.
    juce::Image composed;
    for (int offset : { 0, 30, 60, 75 })
    {
        full.m_scrollOffset = offset;
        full.resized();
        const auto painted = paintComponent (full);
        if (composed.isNull())
            composed = full.getComposedBackdrop();
        EXPECT_EQ (full.getComposedBackdrop(), composed) << offset;
        for (const auto& at : { juce::Point<int> (5, 0), juce::Point<int> (400, 100), juce::Point<int> (799, 209) })
            EXPECT_EQ (painted.getPixelAt (at.x, at.y).getAlpha(), 0xff) << offset << " " << at.toString();
    }
    EXPECT_EQ (paintComponent (compact).getPixelAt (400, 134).getAlpha(), 0xff);

    // Another picture's background composes it again.
    auto other = makeHeaderPack (PackType::Pack, 21);
    setLoadedImage (*other->getRectangularThumbnail(), solid (620, 310, juce::Colours::blue));
    full.setSoundPack (other);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return full.m_background.isValid(); }));
    paintComponent (full);
    EXPECT_NE (full.getComposedBackdrop(), composed);
}

TEST_F (VTSoundPackHeaderTest, PreviewButtonStatesAndClick)
{
    PackPreviewComponent preview ("m_packPreviewComponent");
    preview.setSize (100, 30);
    auto pack = makeHeaderPack (PackType::Pack);
    pack->previewHash = "hash";
    preview.setSoundPack (pack);

    const auto highlight = VTAppColours::DefaultHighlightColour;
    struct Case
    {
        SoundsPlayerState state;
        bool white;
    } cases[] = { { SoundsPlayerState::Stopped, true },
                  { SoundsPlayerState::Paused, true },
                  { SoundsPlayerState::Playing, false },
                  { SoundsPlayerState::Loading, false } };
    for (const auto& c : cases)
    {
        pack->playerState = c.state;
        const auto image = paintComponent (preview);
        EXPECT_EQ (image.getPixelAt (50, 2), c.white ? juce::Colours::white : highlight) << (int)c.state;
        EXPECT_EQ (preview.isIdle(), c.white);
    }

    // The glyph keeps a gap before the word in every look (it touched the P of "Preview" in our face).
    for (const auto& c : cases)
    {
        pack->playerState = c.state;
        for (const auto& fault : gallery::findTextCollisions (preview))
            ADD_FAILURE() << (int)c.state << ": " << fault.component << " \"" << fault.text << "\": " << fault.why;
    }

    // A click without a preview manager above does nothing.
    pack->playerState = SoundsPlayerState::Stopped;
    {
        DesktopHost host (preview);
        host.press ({ 50, 15 });
        host.release ({ 50, 15 });
        runMessageLoopFor (20);
        EXPECT_EQ (pack->playerState.load(), SoundsPlayerState::Stopped);
    }

    // Under the window's preview manager, a click on a playing preview pauses the manager.
    struct Holder : juce::Component, PlayerManagerHolder
    {
        AudioPlayManager* getManager() override { return &manager; }
        AudioPlayManager manager;
    } holder;
    holder.setSize (100, 30);
    holder.addAndMakeVisible (preview);
    pack->playerState = SoundsPlayerState::Playing;
    {
        DesktopHost host (holder);
        host.press ({ 50, 15 });
        host.release ({ 50, 15 });
        runMessageLoopFor (20);
        EXPECT_TRUE (holder.manager.isPaused());
        // The pointer over the button turns it to the highlight whatever the state.
        pack->playerState = SoundsPlayerState::Stopped;
        host.hover ({ 50, 15 });
        EXPECT_FALSE (preview.isIdle());
    }
    holder.removeChildComponent (&preview);
}
