// The sound row of the media list (its columns in each type view, how it shows an item, hover and playing looks)
// and the loading placeholder row (its skeleton and its sweeping band), painted into images.
#include "ui/packs/VTSoundListItem.h"
#include "app/MediaLibHelper.h"
#include "app/VTAppColours.h"
#include "core/FoldersManager.h"
#include "gallery/TextFit.h"
#include "gallery/TextInk.h"
#include "library/MediaLibManager.h"
#include "model/VTMediaLibTag.h"
#include "ui/collections/LoadingAnimating.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/packs/VTMediaItemPlaceHolder.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/PaintSupport.h"
#include "ui/support/Screens.h"
#include "ui/widgets/ItemIndicators.h"
#include "ui/widgets/VTIconWithTextButton.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vt::test;

namespace
{
constexpr juce::int64 hourMs = 3600000;

/** An item as the service describes one: a loop with tempo, key, tag-free, a size and a popularity. */
std::unique_ptr<VTMediaLibFile> makeItem (const juce::String& title)
{
    auto item = std::make_unique<VTMediaLibFile>();
    item->m_title = title;
    item->m_mainType = MediaMainType::Loops;
    item->m_tempo = 120;
    item->m_key = "Am";
    item->m_totalSize = 3 * 1024 * 1024;
    item->m_relativePopularity = 4.0f;
    item->m_created = VTTime (juce::Time::currentTimeMillis() - 400 * 24 * hourMs);
    item->m_modified = item->m_created;
    return item;
}

struct VTSoundListItemTest : DrawingTest
{
    void SetUp() override
    {
        previousUpdate = MediaLibManager::lastUpdateDate.load();
        MediaLibManager::lastUpdateDate = juce::Time::currentTimeMillis() - 300 * 24 * hourMs;
    }

    void TearDown() override
    {
        MediaLibManager::lastUpdateDate = previousUpdate;
        // A row asks where its item lies on disk, which makes the folders' keeper.
        FoldersManager::deleteInstance();
        DrawingTest::TearDown();
    }

    juce::int64 previousUpdate = 0;
};

std::unique_ptr<VTSoundListItem> makeRow (VTMediaLibFile& item, int width, VTMediaItemTypeView view)
{
    auto row = std::make_unique<VTSoundListItem> (0, nullptr);
    row->setSize (width, 47);
    row->setMediaItemTypeView (view);
    row->setData (&item, false);
    return row;
}
} // namespace

TEST_F (VTSoundListItemTest, ColumnsOfTheTypeViewsAtTheWidthBreaks)
{
    auto item = makeItem ("drum.loop.wav");

    // Worked out by hand from the column rules: left section, right section packed from the right edge, the title.
    struct Case
    {
        int width;
        VTMediaItemTypeView view;
        bool thumbnail, popularity, size, cloud, avatar;
        juce::Rectangle<int> player, tempo, key, title;
    } cases[] = {
        // 734: the narrow right section (128): key and tempo only.
        { 734,
          ThumbnailPopularity,
          true,
          false,
          false,
          false,
          false,
          { 86, 0, 30, 47 },
          { 626, 0, 50, 47 },
          { 691, 0, 28, 47 },
          { 126, 0, 215, 47 } },
        // 735: popularity, the dot and the size appear in a section of 243 that leaves the tempo 20; the section grows
        // by the 20 pixels that the dot's gap gives up (30 down to 10) and 20 of the title's.
        { 735,
          ThumbnailPopularity,
          true,
          true,
          true,
          false,
          false,
          { 86, 0, 30, 47 },
          { 472, 0, 60, 47 },
          { 547, 0, 28, 47 },
          { 126, 0, 195, 47 } },
        // Cloud state only: no artwork, 188 + 51; the middle's room holds the tempo, and the dot's gap goes to the
        // main tag (still too short for the longest tag words, so the title keeps its room).
        { 735,
          CloudState,
          false,
          false,
          true,
          true,
          false,
          { 23, 0, 30, 47 },
          { 474, 0, 60, 47 },
          { 549, 0, 28, 47 },
          { 63, 0, 215, 47 } },
        // 845 with the creator: 243 + 47, the avatar first from the right; the main tag takes the dot's gap and 6
        // pixels of the title.
        { 845,
          PopularityCreator,
          false,
          true,
          true,
          false,
          true,
          { 23, 0, 30, 47 },
          { 535, 0, 60, 47 },
          { 610, 0, 28, 47 },
          { 63, 0, 209, 47 } },
        // Wider than 844: the title's cap grows by half the extra width.
        { 1045,
          PopularityOnly,
          false,
          true,
          true,
          false,
          false,
          { 23, 0, 30, 47 },
          { 802, 0, 20, 47 },
          { 837, 0, 28, 47 },
          { 63, 0, 315, 47 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " view " + juce::String ((int)c.view));
        auto row = makeRow (*item, c.width, c.view);

        EXPECT_EQ (row->m_thumbnailImage->isVisible(), c.thumbnail);
        EXPECT_EQ (row->m_popularityComponent->isVisible(), c.popularity);
        EXPECT_EQ (row->m_sizeLabel->isVisible(), c.size);
        EXPECT_EQ (row->m_sizeIndicator->isVisible(), c.size);
        EXPECT_EQ (row->m_cloudIconLabel->isVisible(), c.cloud); // the item is in the cloud only
        EXPECT_EQ (row->m_avatarButton->isVisible(), c.avatar);
        EXPECT_EQ (row->m_playerComponent->getBounds(), c.player);
        EXPECT_EQ (row->m_typeIconLabel->getBounds(), c.player.expanded (2, 0));
        EXPECT_EQ (row->m_keyTagLabel->getBounds(), c.key);
        // The tempo column holds "888Bpm" whole (wider than its nominal 50 pixels), where the middle has room to
        // spare beyond the title and the actions; it ends left of the key, at most 15 and at least 4 away; the rest
        // of the row keeps its places.
        const auto tempoWidth
            = juce::jmax (50, (int)std::ceil (row->m_tempoTagLabel->getFont().getStringWidthFloat ("888Bpm")));
        const auto tempo = row->m_tempoTagLabel->getBounds();
        EXPECT_GE (c.key.getX() - tempo.getRight(), 4);
        EXPECT_LE (c.key.getX() - tempo.getRight(), 15);
        EXPECT_GE (tempo.getWidth(), c.tempo.getWidth());
        // Where the middle has no room to spare, the title gives up what the tempo needs.
        EXPECT_EQ (tempo.getWidth(), tempoWidth);
        // A wide row's right section starts at its tempo (which takes all the section leaves it), a narrow one's is
        // 128 wide.
        const auto rightSection = c.width < 735 ? 128 : c.width - tempo.getX();
        EXPECT_EQ (row->m_titleLabel->getBounds(), c.title);
        EXPECT_EQ (row->getTitleX(), c.title.getX());
        EXPECT_EQ (row->getTitleRightX(), c.title.getX() + 100);

        // The action block follows the title: 22 in, then download 38, 13, add-to 32, 15, favourite 32, each cut
        // to what the block (at most 167) leaves, and hidden when narrower than its glyph; the tags take the middle
        // up to the right section, and end 15 before the tempo where the tempo starts at the section's left. A
        // middle up to 16 short of the 167 takes them from the first 22, so that the favourite keeps 15 before the
        // tempo.
        const auto block = c.title.getRight();
        const auto middle = c.width - rightSection - block;
        const auto lead = middle < 167 && middle >= 151 ? 22 - (167 - middle) : 22;
        const auto a = juce::jmin (145 + lead, middle);
        const auto favourite = juce::jmin (32, a - lead - 98);
        EXPECT_EQ (row->m_downloadComponent->getBounds(), juce::Rectangle<int> (block + lead, 0, 38, 47));
        EXPECT_EQ (row->m_addToButton->getBounds(), juce::Rectangle<int> (block + lead + 51, 0, 32, 47));
        EXPECT_EQ (row->m_favoriteButton->getBounds(), juce::Rectangle<int> (block + lead + 98, 0, favourite, 47));
        EXPECT_EQ (row->m_favoriteButton->isVisible(),
                   favourite >= row->m_favoriteButton->getIconWithTextLookAndFeel().getGlyphInkWidth());
        EXPECT_EQ (row->m_tagsLabel->getX(), block + a);
        EXPECT_EQ (row->m_tagsLabel->getRight(), juce::jmax (block + a, juce::jmin (c.width - rightSection, tempo.getX() - 15)));
        EXPECT_GE (tempo.getX() - row->m_favoriteButton->getRight(), 15);
    }

    // The artwork at 734 (view 0) and the avatar at 845 (view 1).
    auto row = makeRow (*item, 734, ThumbnailPopularity);
    EXPECT_EQ (row->m_thumbnailImage->getBounds(), juce::Rectangle<int> (26, 3, 41, 41));
    row = makeRow (*item, 845, PopularityCreator);
    EXPECT_EQ (row->m_avatarButton->getBounds(), juce::Rectangle<int> (800, 9, 28, 28));
    EXPECT_TRUE (row->m_avatarButton->getNormalImage().isValid()); // the default picture: no owner is known
    EXPECT_EQ (row->m_avatarButton->getNormalImage().getWidth(), 111);
}

TEST_F (VTSoundListItemTest, TextsAndGlyphsStandClearAtEveryWidthOfTheWindow)
{
    // A main tag as long as its column leaves it ran into the tempo ("Percussion93Bpm" in a Shared list 854 wide),
    // and a narrow list cut the add-to button to a sliver between the download arrow and the tempo.
    auto item = makeItem ("dark.percussion.groove.wav");
    item->m_tempo = 93;
    item->m_key = "F#";
    item->m_tags.add (std::make_shared<VTMediaLibTag> (1, TagType::Type, "Percussion", juce::StringArray(), 0));
    for (const auto view : { ThumbnailPopularity, PopularityCreator, CloudState, PopularityOnly })
        for (int width = 532; width <= 1050; width += 2)
        {
            auto row = makeRow (*item, width, view);
            for (const auto& fault : gallery::findTextCollisions (*row))
                ADD_FAILURE() << width << " wide, view " << (int)view << ": " << fault.component << " \"" << fault.text
                              << "\": " << fault.why;
            // The action buttons show whole or not at all; a row of the widths that leave them room keeps them.
            for (auto* button : { row->m_addToButton.get(), row->m_favoriteButton.get() })
            {
                const auto glyph = button->getIconWithTextLookAndFeel().getGlyphInkWidth();
                EXPECT_EQ (button->isVisible(), (float)button->getWidth() >= glyph) << width << " wide: " << button->getName();
            }
            EXPECT_TRUE (row->m_downloadComponent->isVisible()) << width << " wide";
        }
}

TEST_F (VTSoundListItemTest, CommonMainTagsShowWholeInTheListsOfTheDefaultWindowAndWider)
{
    // The lists of the main window at its default size are 854 wide. Beside the artwork the main tag kept three
    // letters ("Per…") while the row had room to spare right of the size.
    const char* tags[] = { "Drums", "Percussion", "Guitar", "Woodwinds", "Mallets", "Strings", "Hi-Hat", "Vocals" };
    for (const auto view : { ThumbnailPopularity, CollectionThumbnailPopularity, PopularityCreator, CloudState, PopularityOnly })
        for (const auto* tag : tags)
        {
            auto item = makeItem ("dark.percussion.groove.wav");
            item->m_tempo = 128;
            item->m_tags.add (std::make_shared<VTMediaLibTag> (1, TagType::Type, tag, juce::StringArray(), 0));
            for (int width = 854; width <= 1250; width += 4)
            {
                auto row = makeRow (*item, width, view);
                const auto& label = *row->m_tagsLabel;
                EXPECT_TRUE (gallery::fitsOnOneLine (label.getFont(), tag, label.getWidth()))
                    << width << " wide, view " << (int)view << ": \"" << tag << "\" needs "
                    << label.getFont().getStringWidthFloat (tag) << " in " << label.getWidth();
                for (const auto& fault : gallery::findTextCollisions (*row))
                    ADD_FAILURE() << width << " wide, view " << (int)view << ": " << fault.component << " \"" << fault.text
                                  << "\": " << fault.why;
            }
        }
}

TEST_F (VTSoundListItemTest, TheUpdatedBadgeShowsWholeBesideALongTitleAtEveryWidthOfTheWindow)
{
    // The badge of a sound changed since the library's last update read "UPDAT..." beside the title.
    auto item = makeItem ("shimmering.brass.stab.loop.07.wav");
    item->m_modified = VTTime (juce::Time::currentTimeMillis() - 5 * hourMs);
    item->m_tags.add (std::make_shared<VTMediaLibTag> (1, TagType::Type, "Brass", juce::StringArray(), 0));
    const auto font = VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (15.0f);
    for (const auto view : { ThumbnailPopularity, PopularityCreator, CloudState, PopularityOnly })
        for (int width = 532; width <= 1250; width += 2)
        {
            auto row = makeRow (*item, width, view);
            const auto& badge = *row->m_itemStatusLabel;
            ASSERT_TRUE (badge.isVisible());
            ASSERT_EQ (badge.getText(), "UPDATED");
            EXPECT_TRUE (gallery::fitsWhole (font, "UPDATED", badge.getLocalBounds().reduced (3, 0), juce::Justification::centred,
                                             1, 1.0f))
                << width << " wide, view " << (int)view << ": " << badge.getWidth();
            EXPECT_GE (badge.getX(), row->m_titleLabel->getRight() + 2) << width << " wide, view " << (int)view;
            for (const auto& fault : gallery::findTextCollisions (*row))
                ADD_FAILURE() << width << " wide, view " << (int)view << ": " << fault.component << " \"" << fault.text
                              << "\": " << fault.why;
        }
}

TEST_F (VTSoundListItemTest, TitlesTempoPopularityAndGlyphsAsTheRowShowsThem)
{
    struct Title
    {
        const char* title;
        bool folder;
        const char* shown;
    } titles[] = {
        { "drum.loop.wav", false, "Drum.loop" },     { "a.b", true, "A.b" }, { "kick", false, "Kick" }, { ".hidden", false, "" },
        { "warm pad.v2.ogg", false, "Warm Pad.v2" },
    };
    for (const auto& t : titles)
        EXPECT_EQ (VTSoundListItem::displayTitle (t.title, t.folder), juce::String (t.shown)) << t.title;

    auto item = makeItem ("drum.loop.wav");
    item->m_relativePopularity = 12.7f;
    auto row = makeRow (*item, 900, ThumbnailPopularity);
    EXPECT_EQ (row->m_titleLabel->getText(), "Drum.loop");
    EXPECT_EQ (row->m_tempoTagLabel->getText(), "120Bpm");
    EXPECT_EQ (row->m_keyTagLabel->getText(), "Am");
    EXPECT_EQ (row->m_popularityComponent->getLevel(), 10);
    EXPECT_EQ (row->m_typeIconLabel->getText(), juce::String::charToString ((juce::juce_wchar)0xE9CD));
    EXPECT_EQ (row->m_sizeLabel->getText(), VTMediaLibFile::formatFileSize (3 * 1024 * 1024));
    EXPECT_EQ (row->getData(), item.get());

    // Bad values: no tempo below 1, no glyph for an unknown type, no size for a negative one, NaN popularity 0.
    auto odd = makeItem ("odd");
    odd->m_tempo = 0;
    odd->m_mainType = (MediaMainType)42;
    odd->m_totalSize = -5;
    odd->m_relativePopularity = std::numeric_limits<float>::quiet_NaN();
    row->setData (odd.get(), false);
    EXPECT_EQ (row->m_tempoTagLabel->getText(), "");
    EXPECT_EQ (row->m_typeIconLabel->getText(), "");
    EXPECT_EQ (row->m_sizeLabel->getText(), "");
    EXPECT_EQ (row->m_popularityComponent->getLevel(), 0);

    // A folder keeps its dots, shows no glyph, tempo, key, size or popularity, and draws the folder picture.
    auto folder = makeItem ("a.b");
    folder->m_isFolder = true;
    row->setData (folder.get(), false);
    EXPECT_EQ (row->m_titleLabel->getText(), "A.b");
    EXPECT_FALSE (row->m_typeIconLabel->isVisible());
    EXPECT_FALSE (row->m_tempoTagLabel->isVisible());
    EXPECT_FALSE (row->m_keyTagLabel->isVisible());
    EXPECT_FALSE (row->m_sizeLabel->isVisible());
    EXPECT_FALSE (row->m_popularityComponent->isVisible());
    EXPECT_EQ (row->m_folderImage.getWidth(), 29);
    EXPECT_EQ (row->m_folderImage.getHeight(), 27);
    const auto image = paintComponent (*row);
    const auto at = row->m_folderImageBounds;
    EXPECT_NEAR (at.getCentreX(), row->m_playerComponent->getBounds().getCentreX(), 1);
    EXPECT_TRUE (hasColourIn (image, at, juce::Colour (0xFF6E6E7A), 2, 250));
}

TEST_F (VTSoundListItemTest, BadgeAroundSeventyTwoHoursAndTheLastUpdate)
{
    const auto now = juce::Time::currentTimeMillis();
    const auto old = now - 1000 * hourMs;
    struct Case
    {
        juce::int64 created, modified, lastUpdate;
        int status;
    } cases[] = {
        { now - 10 * hourMs, now - hourMs, old, 1 }, // new, even though modified since
        { now - 71 * hourMs, old, now, 1 }, // 71 h: still new
        { now - 73 * hourMs, old, now, 0 }, // 73 h: nothing
        { now - 73 * hourMs, now - 73 * hourMs + 1, now - 80 * hourMs, 1 }, // created after the last update
        { old, now - 50 * hourMs, now, 2 }, // updated within 72 h
        { old - 5, old, old - 1, 2 }, // modified after the last update
        { old, old, now, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (VTSoundListItem::badgeStatus (c.created, c.modified, c.lastUpdate, now), c.status)
            << (now - c.created) / hourMs << " h";

    // The row shows it: a new item gets the badge beside a title capped at 139 pixels.
    auto item = makeItem ("fresh");
    item->m_created = VTTime (now - 2 * hourMs);
    auto row = makeRow (*item, 900, CloudState);
    EXPECT_TRUE (row->m_itemStatusLabel->isVisible());
    EXPECT_EQ (row->m_itemStatusLabel->getText(), "NEW");
    EXPECT_EQ (row->m_titleLabel->getWidth(), 139 + (900 - 844) / 2);
    EXPECT_GT (row->m_itemStatusLabel->getX(), row->m_titleLabel->getRight());
}

TEST_F (VTSoundListItemTest, HoverSwapsTheGlyphForThePlayControlAndPlayingPaintsTheTitleInTheHighlight)
{
    auto item = makeItem ("kick");
    item->m_previewUrl = "http://127.0.0.1:1/preview.ogg"; // playable; nothing is fetched here
    auto row = makeRow (*item, 900, CloudState);
    auto& player = *row->m_playerComponent;

    EXPECT_TRUE (row->m_typeIconLabel->isVisible());
    EXPECT_FALSE (player.isVisible());
    EXPECT_TRUE (row->setHighlight (true, true));
    EXPECT_FALSE (row->setHighlight (true, true)); // no change
    EXPECT_FALSE (row->m_typeIconLabel->isVisible());
    EXPECT_TRUE (player.isVisible());
    EXPECT_TRUE (player.getPlayButton().isVisible());
    const auto& colours = *UIModel::VTUIModel::getInstance()->getAppColourTheme();
    EXPECT_TRUE (hasColourIn (paintComponent (*row), { 300, 5, 200, 5 }, colours.getSoundItemHighlightedBackgroundColour(), 1));
    EXPECT_TRUE (row->setHighlight (false, true));
    EXPECT_TRUE (row->m_typeIconLabel->isVisible());
    EXPECT_FALSE (player.isVisible());

    // Playing: the pause control stays shown without the pointer and the title is drawn in the highlight colour.
    auto plainTitle = paintComponent (*row);
    EXPECT_FALSE (hasColourIn (plainTitle, row->m_titleLabel->getBounds(), VTAppColours::DefaultHighlightColour, 12, 200));
    item->setPlayerState (SoundsPlayerState::Playing, juce::sendNotification);
    EXPECT_TRUE (row->isSamplePlaying());
    EXPECT_TRUE (player.isVisible());
    EXPECT_FALSE (row->m_typeIconLabel->isVisible());
    EXPECT_TRUE (
        hasColourIn (paintComponent (*row), row->m_titleLabel->getBounds(), VTAppColours::DefaultHighlightColour, 12, 200));

    // Hovering and leaving a playing row changes neither control.
    row->setHighlight (true, false);
    row->setHighlight (false, false);
    EXPECT_TRUE (player.isVisible());
    EXPECT_FALSE (row->m_typeIconLabel->isVisible());
    item->setPlayerState (SoundsPlayerState::Stopped, juce::sendNotification);
    EXPECT_FALSE (row->isSamplePlaying());
    EXPECT_TRUE (row->m_typeIconLabel->isVisible());
}

TEST_F (VTSoundListItemTest, HostileTitlesStayOnOneElidedLine)
{
    juce::String longTitle;
    for (int i = 0; i < 10000; ++i)
        longTitle << (juce::juce_wchar) ('a' + i % 26);

    for (const auto& title : { juce::String(), longTitle, juce::String ("line\none\ttab\rreturn.wav") })
    {
        auto item = makeItem (title);
        auto row = makeRow (*item, 900, CloudState);
        const auto image = paintComponent (*row);
        // Nothing is drawn below or above the title's one line band (the row's own separator aside).
        const auto ink = inkBounds (image.getClippedImage (row->m_titleLabel->getBounds().withHeight (45)), 64);
        if (!title.isEmpty())
        {
            EXPECT_FALSE (ink.isEmpty());
            EXPECT_LE (ink.getHeight(), 22);
            const auto gap = juce::Rectangle<int> (row->m_titleLabel->getRight(), 0, 22, 45);
            EXPECT_TRUE (inkBounds (image.getClippedImage (gap), 64).isEmpty());
        }
    }
}

TEST_F (VTSoundListItemTest, RowsOfEveryTypeViewDayAndNight)
{
    auto sound = makeItem ("deep.house.groove.wav");
    auto fresh = makeItem ("new.arrival.wav");
    fresh->m_created = VTTime (juce::Time::currentTimeMillis() - hourMs);
    auto folder = makeItem ("drums.2024");
    folder->m_isFolder = true;

    struct Holder : juce::Component
    {
        std::vector<std::unique_ptr<VTSoundListItem>> rows;
    } holder;

    const VTMediaItemTypeView views[]
        = { ThumbnailPopularity, PopularityCreator, CloudState, PopularityOnly, CollectionThumbnailPopularity };
    int y = 0;
    for (auto view : views)
        for (auto* item : { sound.get(), fresh.get(), folder.get() })
        {
            auto row = makeRow (*item, 1000, view);
            row->setTopLeftPosition (0, y);
            y += 47;
            holder.addAndMakeVisible (*row);
            holder.rows.push_back (std::move (row));
        }
    holder.rows[1]->setHighlight (true, true);
    holder.setSize (1000, y);

    const auto files = renderScreens (holder, "sound-rows");
    ASSERT_EQ (files.size(), 2);

    // By day and by night: the line under the first row, and the second row's highlight at its left end.
    juce::String why;
    EXPECT_TRUE (screensShowThemeColourAt (
        files, { 1, 46 }, [] (const UIModel::VTAppColourTheme& t) { return t.getDefaultHeaderBarOrItemLineSeparatorColour(); },
        why))
        << why;
    EXPECT_TRUE (screensShowThemeColourAt (
        files, { 1, 47 + 20 }, [] (const UIModel::VTAppColourTheme& t) { return t.getSoundItemHighlightedBackgroundColour(); },
        why))
        << why;
}

//==============================================================================
TEST_F (VTSoundListItemTest, PlaceholderSkeletonFollowsTheRowsColumns)
{
    VTMediaItemPlaceHolder narrow, wide;
    for (auto* p : { &narrow, &wide })
    {
        p->m_showCloudState = false;
        p->m_showCreator = false;
    }
    narrow.setSize (734, 47);
    wide.setSize (735, 47);

    // The popularity shape (680..720) and the size bar (570..635) appear at 735 only.
    EXPECT_FALSE (narrow.m_holes.contains (700.0f, 23.0f));
    EXPECT_TRUE (wide.m_holes.contains (700.0f, 23.0f));
    EXPECT_FALSE (narrow.m_holes.contains (610.0f, 23.0f));
    EXPECT_TRUE (wide.m_holes.contains (610.0f, 23.0f));
    // Artwork, play control and title bar in both.
    for (auto* p : { &narrow, &wide })
    {
        EXPECT_TRUE (p->m_holes.contains (40.0f, 8.0f));
        EXPECT_TRUE (p->m_holes.contains (97.0f, 23.0f));
        EXPECT_TRUE (p->m_holes.contains (200.0f, 23.0f));
        EXPECT_FALSE (p->m_holes.contains (200.0f, 10.0f));
    }

    // Type view 2: cloud state only, no artwork, popularity or avatar.
    VTMediaItemPlaceHolder cloud;
    cloud.m_showThumbnail = cloud.m_showPopularity = cloud.m_showCreator = false;
    cloud.setSize (900, 47);
    EXPECT_FALSE (cloud.m_holes.contains (40.0f, 8.0f));
    const auto X0 = 900 - 239;
    EXPECT_TRUE (cloud.m_holes.contains ((float)(X0 + 239 - 15 - 19), 23.0f)); // the cloud column
    EXPECT_EQ (cloud.getLayoutCornerSize(), 6);

    // A very narrow row keeps its 22-pixel circles.
    VTMediaItemPlaceHolder tiny;
    tiny.setSize (300, 47);
    EXPECT_FALSE (tiny.m_holes.isEmpty());
}

TEST_F (VTSoundListItemTest, PlaceholderBandIsAtTheLeftEdgeAtFrameZeroAndMidRowAtFrameTen)
{
    VTMediaItemPlaceHolder p;
    p.m_showThumbnail = p.m_showPopularity = p.m_showCreator = false; // type view 2
    p.setSize (1200, 47);
    const auto hole = juce::Colour (MediaItemPlaceHolder::HOLE_COLOUR);
    const auto light = juce::Colour (MediaItemPlaceHolder::HOLE_COLOUR_HIGHLIGHT);

    // Title bar from 63 (left), tags bar from 623; the band's centre is at frame * 1200 / 20.
    p.m_currentFrame = 0;
    auto image = paintComponent (p);
    const auto nearLeft = image.getPixelAt (70, 23);
    EXPECT_GT (nearLeft.getRed(), hole.getRed() + 4);
    EXPECT_EQ (image.getPixelAt (630, 23).getARGB(), hole.getARGB());
    EXPECT_EQ (image.getPixelAt (70, 5).getAlpha(), 0); // outside every shape

    p.m_currentFrame = 10;
    image = paintComponent (p);
    EXPECT_EQ (image.getPixelAt (70, 23).getARGB(), hole.getARGB());
    EXPECT_NEAR (image.getPixelAt (630, 23).getRed(), light.getRed(), 2);

    // The separator at the bottom in the theme's colour.
    const auto separator = UIModel::VTUIModel::getInstance()->getAppColourTheme()->getDefaultHeaderBarOrItemLineSeparatorColour();
    EXPECT_TRUE (hasColourIn (image, { 5, 46, 1, 1 }, separator, 3));
}

TEST_F (VTSoundListItemTest, PlaceholdersLeaveTheirControllerAndOutliveIt)
{
    auto controller = std::make_unique<PlaceHolderAnimatingController> (20);
    auto first = std::make_unique<VTMediaItemPlaceHolder>();
    VTMediaItemPlaceHolder second;
    first->setController (controller.get());
    second.setController (controller.get());
    EXPECT_TRUE (controller->contains (first.get()));

    controller->start();
    controller->timerCallback();
    EXPECT_EQ (second.m_currentFrame, 1);

    auto* gone = first.get();
    first = nullptr;
    EXPECT_FALSE (controller->contains (gone));
    EXPECT_TRUE (controller->contains (&second));
    controller->timerCallback(); // the deleted one is no longer visited
    EXPECT_EQ (second.m_currentFrame, 2);

    controller = nullptr;
    EXPECT_EQ (second.getController(), nullptr);
}

TEST_F (VTSoundListItemTest, AnItemsChangeReachesItsRowWhichTheListBindsAgainAtEveryScrollStep)
{
    auto item = makeItem ("kick.wav");
    auto row = makeRow (*item, 900, CloudState);
    EXPECT_EQ (row->m_titleLabel->getText(), "Kick");

    // Bound again to the item it shows (a scroll step of the list): only the selection is taken.
    item->m_title = "snare.wav";
    row->setData (item.get(), true);
    EXPECT_TRUE (row->m_isSelected);
    EXPECT_EQ (row->m_titleLabel->getText(), "Kick");

    // The item tells its rows of the change: the row shows it in full.
    item->m_tempo = 0;
    item->m_listeners.call (&VTMediaLibFile::Listener::VTMediaLibFileChanged, item.get());
    EXPECT_EQ (row->m_titleLabel->getText(), "Snare");
    EXPECT_EQ (row->m_tempoTagLabel->getText(), "");
    EXPECT_TRUE (row->m_isSelected);

    // Another item: shown in full at once.
    auto other = makeItem ("pad.wav");
    row->setData (other.get(), false);
    EXPECT_EQ (row->m_titleLabel->getText(), "Pad");
    EXPECT_EQ (row->getData(), other.get());
}

TEST_F (VTSoundListItemTest, APaintLaysOutNoTextAgainUnlessTheRowShowsAnotherText)
{
    auto item = makeItem ("kick.wav");
    item->m_tags.add (std::make_shared<VTMediaLibTag> (1, TagType::Type, "Kick", juce::StringArray(), 0));
    auto row = makeRow (*item, 1600, ThumbnailPopularity);
    const auto layouts = [&]
    {
        auto count = row->m_popularityComponent->getLayoutCount();
        for (auto* label :
             { row->m_titleLabel.get(), row->m_typeIconLabel.get(), row->m_tagsLabel.get(), row->m_tempoTagLabel.get(),
               row->m_keyTagLabel.get(), row->m_sizeLabel.get(), row->m_cloudIconLabel.get() })
            count += label->getLayoutCount();
        return count;
    };

    paintComponent (*row);
    const auto first = layouts();
    EXPECT_GE (first, 6); // title, glyph, tag, tempo, key, size, the bars

    // Painted again, hovered, or bound again to its item at a scroll step: the texts stand.
    paintComponent (*row);
    row->setHighlight (true, true);
    paintComponent (*row);
    row->setData (item.get(), false);
    paintComponent (*row);
    EXPECT_EQ (layouts(), first);

    // Another item with another title, tempo and size: those are laid out again, once.
    auto other = makeItem ("snare.wav");
    other->m_tempo = 90;
    other->m_totalSize = 5 * 1024 * 1024;
    row->setData (other.get(), false);
    paintComponent (*row);
    const auto second = layouts();
    EXPECT_GT (second, first);
    paintComponent (*row);
    EXPECT_EQ (layouts(), second);
}
