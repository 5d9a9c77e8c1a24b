// The pack tile on its own and its pack view: texts and badge from the pack, the artwork area and the wide
// picture, the hover controls and overlay under real mouse events, opening (offline packs by their key), the
// tooltip's panels and the size text that needs no database, and the pack view's preview stepping and keys.
#include "ui/packs/VTSoundPackComponent.h"
#include "app/MediaLibHelper.h"
#include "app/ShadowCacher.h"
#include "model/PackListModel.h"
#include "support/TestEnvironment.h"
#include "ui/packs/VTSoundPackTooltipSupporter.h"
#include "ui/packs/VTSoundPacksComponentView.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/PaintSupport.h"
#include "ui/support/Screens.h"
#include "ui/widgets/ItemIndicators.h"
#include "ui/widgets/VTCallOutBox.h"

#include <gtest/gtest.h>

using namespace vt::test;

namespace
{
std::shared_ptr<VTSoundPack> makeTilePack (int id, const juce::String& name, PackType type, bool preview = false)
{
    auto pack = std::make_shared<VTSoundPack>();
    pack->id = id;
    pack->name = name;
    pack->type = type;
    pack->subtitle = "Deep house";
    if (preview)
        pack->previewHash = "hash-" + juce::String (id);
    return pack;
}

/** A pack view over a model that records what its tiles ask for. */
struct RecordingPackView : VTModelViewComponent, VTSoundPacksComponentView, VTSoundPacksComponentView::Listener
{
    RecordingPackView() { addListenerToView (this); }

    std::shared_ptr<PackModel> getPackModel() override { return model; }
    void itemClicked (int, juce::NotificationType) override { }
    void openPackClicked (const SoundPackId& id) override { opened.add (id); }
    void playPackClicked (const std::shared_ptr<VTSoundPack>& pack, AudioPlayList* list) override
    {
        played.add (pack->name);
        lists.add (list);
    }

    std::shared_ptr<PackListModel> model = std::make_shared<PackListModel>();
    juce::Array<SoundPackId> opened;
    juce::StringArray played;
    juce::Array<AudioPlayList*> lists;
};

/** A drag-and-drop container holding one tile, as the main window's content is. */
struct TileHost : juce::Component, juce::DragAndDropContainer
{
    explicit TileHost (VTSoundPackComponent& tile)
    {
        setSize (tile.getWidth(), tile.getHeight());
        addAndMakeVisible (tile);
    }
};

struct VTSoundPackComponentTest : DrawingTest
{
    std::shared_ptr<ShadowCacher> shadows
        = std::make_shared<ShadowCacher> (7.0f, juce::Point<int> (3, 6), juce::Colour (0x33000000), 18);
};
} // namespace

TEST_F (VTSoundPackComponentTest, BindingShowsTheCountSubtitleBadgeAndPreviewControl)
{
    RecordingPackView view;
    VTSoundPackComponent tile (&view, shadows);
    tile.setSize (140, 220);
    EXPECT_EQ (tile.getOwnerView(), static_cast<VTModelViewComponent*> (&view));

    struct Case
    {
        int items, offline;
        const char* text;
    } cases[] = { { 12, 3, "15 Sounds" }, { 0, 0, "0 Sounds" }, { 1, 0, "1 Sounds" } };
    for (const auto& c : cases)
    {
        auto pack = makeTilePack (7, "Deep Keys", PackType::Pack);
        pack->items = c.items;
        pack->offlineItems = c.offline;
        tile.setData (pack);
        EXPECT_EQ (tile.getFilesLabel().getText(), c.text);
        EXPECT_EQ (tile.getTitleLabel().getText(), "Deep Keys");
        EXPECT_EQ (tile.getTagsLabel().getText(), "Deep house");
        EXPECT_FALSE (tile.getFilesLabel().isVisible()); // painted by the tile
    }

    // A pack without a preview never shows the play control; binding one with a preview lays the tile out again.
    EXPECT_FALSE (tile.hasPreview());
    EXPECT_TRUE (tile.getPlayerComponent().getBounds().isEmpty());
    tile.setData (makeTilePack (8, "With preview", PackType::Pack, true));
    EXPECT_TRUE (tile.hasPreview());
    EXPECT_EQ (tile.getPlayerComponent().getBounds(), juce::Rectangle<int> (8, 140 - 38 - 14, 38, 38));

    // The badge follows the pack's status; an empty pointer leaves a blank tile.
    auto draft = makeTilePack (9, "Draft", PackType::Collection);
    draft->visible = false;
    tile.setData (draft);
    EXPECT_EQ (tile.getStatusLabel().isVisible(), draft->getPackStatus() != 0);
    if (draft->getPackStatus() == 3)
    {
        EXPECT_EQ (tile.getStatusLabel().getText(), "DRAFT");
    }
    tile.setData (nullptr);
    EXPECT_EQ (tile.getTitleLabel().getText(), "");
    EXPECT_FALSE (tile.getStatusLabel().isVisible());
    EXPECT_FALSE (tile.getCurrentThumbnailImage().isValid());
}

// A pack name with line breaks, tabs and escapes shows on the title's one line, each control as a blank: nothing
// of it is drawn above the title's box over the artwork. The subtitle, painted by the tile, does the same.
// A grid makes hundreds of cards: their titles share one look, made once.
TEST_F (VTSoundPackComponentTest, CardsShareOneTitleLook)
{
    RecordingPackView view;
    VTSoundPackComponent first (&view, shadows), second (&view, shadows);
    EXPECT_EQ (&first.getTitleLabel().getLookAndFeel(), &second.getTitleLabel().getLookAndFeel());
    EXPECT_NE (&first.getTitleLabel().getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
}

TEST_F (VTSoundPackComponentTest, ControlCharactersInTextsStayOnTheirLine)
{
    RecordingPackView view;
    const auto tileOf = [&] (const juce::String& name, const juce::String& subtitle)
    {
        auto tile = std::make_unique<VTSoundPackComponent> (&view, shadows);
        tile->setSize (180, 260);
        auto pack = makeTilePack (7, name, PackType::Pack);
        pack->subtitle = subtitle;
        tile->setData (pack);
        return tile;
    };

    auto hostile = tileOf ("Dusty\nHouse\r\nGrooves\t\x1b[31mVol 2", "Deep\nhouse\x1b[0m");
    auto blanked = tileOf ("Dusty House  Grooves  [31mVol 2", "Deep house [0m");
    const auto shown = paintComponent (*hostile);
    EXPECT_TRUE (sameImage (shown, paintComponent (*blanked)));

    // The title's ink lies in its box (the pixels above it are those of a tile without a name).
    auto nameless = tileOf ({}, "Deep\nhouse\x1b[0m");
    const auto without = paintComponent (*nameless);
    const int titleTop = hostile->getTitleLabel().getY();
    ASSERT_GT (titleTop, 20);
    int differing = 0;
    for (int y = 0; y < titleTop; ++y)
        for (int x = 0; x < shown.getWidth(); ++x)
            differing += shown.getPixelAt (x, y) != without.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);

    juce::Component host;
    host.setSize (hostile->getWidth(), hostile->getHeight());
    host.addAndMakeVisible (*hostile);
    renderScreens (host, "pack-tile-control-characters");
}

TEST_F (VTSoundPackComponentTest, ArtworkAreaAndTheWidePicture)
{
    RecordingPackView view;
    VTSoundPackComponent square (&view, shadows);
    square.setData (makeTilePack (1, "Square", PackType::Pack));
    square.setSize (140, 220);
    EXPECT_EQ (square.getThumbnailHeight(), 140);
    EXPECT_EQ (square.getThumbnailBounds(), juce::Rectangle<float> (0, 0, 134, 134));
    EXPECT_TRUE (square.getCurrentThumbnailImage() == MediaLibHelper::getDefaultThumbnail());

    // A wide tile (two units and a gap) shows the default wide picture while the pack has none.
    VTSoundPackComponent wide (&view, shadows);
    wide.m_sizeFactor = 155.25f / (2 * 155.25f + 27);
    wide.setData (makeTilePack (2, "Wide", PackType::Collection));
    wide.setSize (337, 232);
    EXPECT_EQ (wide.getThumbnailHeight(), (int)(337 * wide.m_sizeFactor));
    const auto picture = wide.getCurrentThumbnailImage();
    EXPECT_TRUE (picture == MediaLibHelper::getDefaultRectangularThumbnail());
    EXPECT_EQ (picture.getWidth(), 620);
    EXPECT_EQ (picture.getHeight(), 310);
    // Made once and kept.
    EXPECT_TRUE (MediaLibHelper::getDefaultRectangularThumbnail() == picture);

    // Equal tiles share one shadow image.
    VTSoundPackComponent twin (&view, shadows);
    twin.setData (makeTilePack (3, "Twin", PackType::Pack));
    twin.setSize (140, 220);
    EXPECT_EQ (shadows->getNumCachedImages(), 2);

    // A name of 10,000 characters stays inside the tile: the label is no wider than the tile allows.
    twin.setData (makeTilePack (4, juce::String::repeatedString ("Long name ", 1000), PackType::Pack));
    EXPECT_LE (twin.getTitleLabel().getRight(), twin.getWidth() - 5);
    EXPECT_GT (twin.getTitleLabel().getFont().getStringWidthFloat (twin.getTitleLabel().getText()),
               (float)twin.getTitleLabel().getWidth());
    const auto painted = paintComponent (twin);
    EXPECT_EQ (painted.getWidth(), 140);
}

TEST_F (VTSoundPackComponentTest, HoverShowsTheControlsOverADarkenedArtwork)
{
    RecordingPackView view;
    VTSoundPackComponent tile (&view, shadows);
    tile.setData (makeTilePack (1, "Hover", PackType::Pack, true));
    tile.setSize (160, 240);
    TileHost host (tile);
    DesktopHost desktop (host);

    const juce::Point<int> inArtwork (40, 40);
    const auto before = paintComponent (tile).getPixelAt (inArtwork.x, inArtwork.y);
    EXPECT_FALSE (tile.areControlsShown());

    desktop.hover ({ 60, 30 });
    runMessageLoopFor (20);
    EXPECT_TRUE (tile.areControlsShown());
    EXPECT_TRUE (tile.getPlayerComponent().isVisible());
    EXPECT_TRUE (tile.getDownloadComponent().isVisible());
    EXPECT_TRUE (tile.getViewButton().isVisible());
    const auto after = paintComponent (tile).getPixelAt (inArtwork.x, inArtwork.y);
    // Black at alpha 0x66 over the artwork: every channel at 60 % of what it was.
    EXPECT_NEAR (after.getRed(), before.getRed() * 0.6f, 3.0f);
    EXPECT_NEAR (after.getGreen(), before.getGreen() * 0.6f, 3.0f);
    EXPECT_NEAR (after.getBlue(), before.getBlue() * 0.6f, 3.0f);

    // Leaving hides them again.
    desktop.moveOutside();
    runMessageLoopFor (20);
    EXPECT_FALSE (tile.areControlsShown());
    EXPECT_FALSE (tile.getPlayerComponent().isVisible());
    EXPECT_FALSE (tile.getViewButton().isVisible());

    // A running download keeps them.
    tile.downloadStateChanged (VTSoundItemDownloadComponent::DOWNLOADING);
    EXPECT_TRUE (tile.areControlsShown());
    EXPECT_TRUE (tile.getDownloadComponent().isVisible());
    tile.downloadStateChanged (VTSoundItemDownloadComponent::NOT_DOWNLOADED);
    EXPECT_FALSE (tile.areControlsShown());

    // A playing preview pins the play control, also after the mouse left.
    auto& player = tile.getPlayerComponent();
    player.m_isPlaying = true;
    tile.playerStateChanged();
    EXPECT_TRUE (player.isVisible());
    EXPECT_TRUE (player.m_keepShown);
    player.m_isPlaying = false;
    tile.playerStateChanged();
    EXPECT_FALSE (player.isVisible());
    EXPECT_FALSE (player.m_keepShown);
}

TEST_F (VTSoundPackComponentTest, ClicksOpenThePackUnderItsKeyAndTheViewButtonsTooltip)
{
    RecordingPackView view;
    VTSoundPackComponent tile (&view, shadows);
    tile.setSize (160, 240);
    TileHost host (tile);
    DesktopHost desktop (host);

    struct Case
    {
        bool offline;
        PackType type;
        juce::int64 key;
    } cases[]
        = { { false, PackType::Pack, 42 }, { true, PackType::Collection, -47 }, { false, PackType::FactoryCollection, 42 } };
    for (const auto& c : cases)
    {
        auto pack = makeTilePack (42, "Open me", c.type);
        pack->offline = c.offline;
        tile.setData (pack);
        view.opened.clear();

        desktop.press ({ 50, 50 });
        desktop.release ({ 50, 50 });
        ASSERT_EQ (view.opened.size(), 1);
        EXPECT_EQ (view.opened[0].id, c.key);
        EXPECT_EQ (view.opened[0].type, c.type);
    }

    // The view button opens it the same way and has its tooltip.
    view.opened.clear();
    tile.getViewButton().triggerClick();
    runMessageLoopUntil ([&] { return !view.opened.isEmpty(); }, 2000);
    EXPECT_EQ (view.opened.size(), 1);

    desktop.hover ({ 50, 50 });
    desktop.hover (tile.getViewButton().getBounds().getCentre());
    runMessageLoopFor (20);
    auto* panel = tile.getCurrentPanel();
    ASSERT_NE (panel, nullptr);
    auto* label = dynamic_cast<juce::Label*> (panel->getContent());
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getText(), "View details");
    // Never cut: as wide as its text plus 10 px.
    EXPECT_EQ (label->getWidth(), (int)std::ceil (label->getFont().getStringWidthFloat ("View details")) + 10);
    // The panel sits above the button.
    EXPECT_LT (panel->getBounds().getCentreY(),
               desktop.getWindow().getLocalArea (&tile, tile.getViewButton().getBounds()).getY());

    // Leaving fades it out; it stays allocated until the next one.
    desktop.hover ({ 50, 50 });
    runMessageLoopFor (20);
    EXPECT_FALSE (panel->isVisible());
    EXPECT_EQ (tile.getCurrentPanel(), panel);

    // Without a drag-and-drop container above it, a click opens nothing.
    VTSoundPackComponent loose (&view, shadows);
    loose.setData (makeTilePack (5, "Loose", PackType::Pack));
    loose.setSize (160, 240);
    DesktopHost looseDesktop (loose);
    view.opened.clear();
    looseDesktop.press ({ 50, 50 });
    looseDesktop.release ({ 50, 50 });
    EXPECT_TRUE (view.opened.isEmpty());
}

TEST_F (VTSoundPackComponentTest, SizeTextWithoutTheDatabase)
{
    auto empty = makeTilePack (1, "Empty", PackType::Pack);
    empty->progress = 1.0f;
    EXPECT_EQ (VTSoundPackTooltipSupporter::generateDownloadSizeString (empty), "No sounds to download");
    EXPECT_EQ (VTSoundPackTooltipSupporter::generateDownloadSizeString (nullptr), "No sounds to download");

    auto done = makeTilePack (2, "Done", PackType::Pack);
    done->items = 4;
    done->progress = 1.0f;
    EXPECT_EQ (VTSoundPackTooltipSupporter::generateDownloadSizeString (done), "All sounds have been downloaded");
}

TEST_F (VTSoundPackComponentTest, PreviewSteppingReachesTheFirstPackAndSkipsThoseWithoutPreview)
{
    RecordingPackView view;
    for (const auto& [name, preview] : { std::pair { "A", true }, std::pair { "B", false }, std::pair { "C", true } })
        view.model->m_items.add (makeTilePack (view.model->m_items.size() + 1, name, PackType::Pack, preview));

    view.prelisten (0, view.model->getDataPointer (0));
    EXPECT_EQ (view.played, (juce::StringArray { "A" }));
    EXPECT_EQ (view.lists[0], static_cast<AudioPlayList*> (&view));

    // Right: C (B has no preview); modifiers change nothing.
    EXPECT_TRUE (view.keyPressed (juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier, 0), nullptr));
    EXPECT_EQ (view.played.joinIntoString (","), "A,C");
    // At the end: not consumed.
    EXPECT_FALSE (view.keyPressed (juce::KeyPress (juce::KeyPress::rightKey), nullptr));
    // Left: back past B to A, the first pack.
    EXPECT_TRUE (view.keyPressed (juce::KeyPress (juce::KeyPress::leftKey), nullptr));
    EXPECT_EQ (view.played.joinIntoString (","), "A,C,A");
    EXPECT_EQ (view.getCurrentIndex(), 0);
    EXPECT_FALSE (view.playPrevious());
    EXPECT_FALSE (view.keyPressed (juce::KeyPress ('a'), nullptr));

    // An empty pack changes nothing; listeners are told last added first, once each.
    view.prelisten (2, nullptr);
    EXPECT_EQ (view.getCurrentIndex(), 0);

    struct Order : VTSoundPacksComponentView::Listener
    {
        Order (juce::StringArray& l, juce::String n) : log (l), name (std::move (n)) { }
        void openPackClicked (const SoundPackId&) override { log.add (name); }
        void playPackClicked (const std::shared_ptr<VTSoundPack>&, AudioPlayList*) override { }
        juce::StringArray& log;
        juce::String name;
    };
    juce::StringArray log;
    Order first (log, "first"), second (log, "second");
    view.addListenerToView (&first);
    view.addListenerToView (&second);
    view.addListenerToView (&first);
    view.addListenerToView (nullptr);
    view.openPack (SoundPackId { 3, PackType::Pack });
    EXPECT_EQ (log.joinIntoString (","), "second,first");
}
