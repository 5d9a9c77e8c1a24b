// The application's command table, colour themes and UI model, status icon, shadow cache, accordion and the
// ids of the shared item actions.
#include "app/ApplicationCommandDispatcher.h"
#include "app/MediaLibHelper.h"
#include "app/ShadowCacher.h"
#include "app/StatusItem.h"
#include "app/VTAccordionMenu.h"
#include "app/VTUIModel.h"
#include "core/FoldersManager.h"
#include "core/UrlOpener.h"
#include "core/UserData.h"
#include "database/DBConnector.h"
#include "database/DBUserSetting.h"
#include "database/DBWrapper.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
using UIModel::VTAppColourTheme;
using UIModel::VTSideBarColourTheme;

/** Records the model's notifications in order. */
struct RecordingListener : public UIModel::VTUIModelDefaultListener
{
    // Registers with the shared model as it is constructed, so a recorder hears nothing of what
    // the model did before its declaration. The theme test relies on this: it reads the model's
    // defaults first and only then declares its recorder.
    RecordingListener() { UIModel::VTUIModel::getInstance()->addListener (this); }
    void sideBarColourThemeChanged() override { calls.add ("sideBar"); }
    void appColourThemeChanged() override { calls.add ("app"); }
    void openGLModeChanged() override { calls.add ("openGL"); }
    // The callbacks in order of arrival, so that one array comparison checks which came, how often
    // and in what sequence. It is cleared before a step whose calls are to be seen alone.
    juce::StringArray calls;
};

/** A signed-in user's folders (for the database part of the model) and a settings file of the test's own. */
struct ModelFixture : public ::testing::Test
{
    // The encryption key and the user's folders are set before a test touches the model, because
    // the OpenGL setting is kept in the user's database. createTempFile only picks a free name and
    // creates nothing, so the settings file, which takes that name with a suffix, lies beside the
    // root folder and not in it. Constructing the PropertiesFile writes nothing either.
    void SetUp() override
    {
        root = juce::File::createTempFile ("model-root");
        UserData::setEncryptionKey ("a test key of the user data");
        FoldersManager::getInstance()->setUserFolders ("model@velkora.example", "DefaultEnvironment", root.getFullPathName());
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        settings = std::make_unique<juce::PropertiesFile> (root.getSiblingFile (root.getFileName() + ".settings"), options);
    }

    // The model goes first, since it keeps the settings pointer it was given and uses the
    // database; then the database connection, then the folders it lies in. The settings object is
    // released after its file is deleted, because it is what knows the path. That file needs a
    // deletion of its own, as it is not inside the root folder.
    void TearDown() override
    {
        UIModel::VTUIModel::deleteInstance();
        DBConnector::deleteInstance();
        FoldersManager::deleteInstance();
        UserData::setEncryptionKey ({});
        settings->getFile().deleteFile();
        settings = nullptr;
        root.deleteRecursively();
    }

    /** The file as saved on disk. */
    juce::String saved (const juce::String& key) const
    {
        // Loads the file into a second object, so the answer is what is on disk and not what the
        // fixture's settings hold in memory and may not have written yet. The text "absent" tells
        // a missing key from one stored as 0.
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        return juce::PropertiesFile (settings->getFile(), options).getValue (key, "absent");
    }

    juce::File root;
    std::unique_ptr<juce::PropertiesFile> settings;
};
} // namespace

// The dispatcher is built on a null pointer, which is enough to read the table, to see commands
// declined and to open the help page.
TEST (ApplicationCommands, TableOfCommandsAndKeys)
{
    juce::Array<juce::CommandID> commands;
    auto dispatcher = std::make_unique<ApplicationCommandDispatcher> (nullptr);
    dispatcher->getAllCommands (commands);
    // Array equality compares the order too, so a new command has to be added here at the place
    // where getAllCommands puts it, and needs a row in the table below.
    EXPECT_EQ (commands, juce::Array<juce::CommandID> ({ 10, 50, 60, 70, 81 }));

    struct Row
    {
        int id;
        const char* name;
        const char* description;
        // The key code that goes with the command modifier (Ctrl on Linux); 0 marks a command with
        // no default key, for which the list of key presses must be empty.
        int key;
    };
    const Row rows[] = { { 10, "Add Tag...", "Creates a new tag", 't' },
                         { 50, "Edit key mappings", "Edit key mappings", 'k' },
                         { 60, "Show/Hide tips", "Show/Hide tips", 0 },
                         { 70, "Logout", "Logout from app", 0 },
                         { 81, "Go to help center", "Go to help center", 'h' } };

    for (const auto& row : rows)
    {
        juce::ApplicationCommandInfo info (row.id);
        dispatcher->getCommandInfo (row.id, info);
        EXPECT_EQ (info.shortName, row.name);
        EXPECT_EQ (info.description, row.description);
        EXPECT_EQ (info.categoryName, "General");
        // No flag set means that the command is enabled, not ticked, and shown and editable in
        // JUCE's key mapping editor.
        EXPECT_EQ (info.flags, 0);
        if (row.key == 0)
            EXPECT_TRUE (info.defaultKeypresses.isEmpty()) << row.id;
        else
            EXPECT_EQ (info.defaultKeypresses, juce::Array<juce::KeyPress> ({ juce::KeyPress (row.key, juce::ModifierKeys::commandModifier, 0) }));
    }

    // An id just past a known one (70) must leave the info as its constructor made it, with an
    // empty name.
    juce::ApplicationCommandInfo unknown (71);
    dispatcher->getCommandInfo (71, unknown);
    EXPECT_TRUE (unknown.shortName.isEmpty());
    // Being in the table does not mean being performed: 10, 50 and 60 are declined here just like
    // 99, which is not in it.
    EXPECT_FALSE (dispatcher->perform (10));
    EXPECT_FALSE (dispatcher->perform (50));
    EXPECT_FALSE (dispatcher->perform (60));
    EXPECT_FALSE (dispatcher->perform (99));

    // The help page opens through the one URL opener.
    juce::StringArray opened;
    // Stands in for the program launch: it keeps the second argument, where the address is
    // expected, and reports success, so that no browser opens during the test.
    UrlOpener::setLauncher ([&opened] (const juce::StringArray& arguments) { opened.add (arguments[1]); return true; });
    EXPECT_TRUE (dispatcher->perform (81));
    // The recorder refers to the local list, so it has to be taken out before the test returns.
    UrlOpener::setLauncher (nullptr);
    // Joining the list makes this a check of the count as well: a second launch would give the
    // address twice with a bar between, and no launch an empty string.
    EXPECT_EQ (opened.joinIntoString ("|"), ApplicationCommandDispatcher::helpPageUrl);
    EXPECT_TRUE (ApplicationCommandDispatcher::helpPageUrl.endsWith ("/how-it-works/#faqs-desktop-app"));
}

// One model is taken through four states in turn: no settings file, an empty one, values changed
// by the setters, and a file prepared by hand. Each step starts from what the one before left, so
// the order of the blocks matters.
TEST_F (ModelFixture, ThemeSwitchesNotifyInOrderAndStoreTheirKeys)
{
    auto* model = UIModel::VTUIModel::getInstance();
    EXPECT_EQ (model->getAppColourTheme()->getKind(), VTAppColourTheme::Night);
    EXPECT_EQ (model->getSideBarColourTheme()->getKind(), VTSideBarColourTheme::Dark);
    EXPECT_FALSE (model->isOpenGLMode());

    // Without a settings file (before the first sign-in) a change applies, is told, and is not stored.
    RecordingListener listener;
    // One call changes two themes: choosing the app theme also sets the side bar that belongs to
    // it, and the side bar's listeners are told first.
    model->setAppColourTheme (VTAppColourTheme::DefaultDay);
    EXPECT_EQ (listener.calls, juce::StringArray ({ "sideBar", "app" }));
    EXPECT_FALSE (settings->getFile().existsAsFile());

    // An empty file: Night with the Night side bar; OpenGL from the database's default (on).
    model->initializeFromUserSettings (settings.get());
    // The day theme chosen above was never stored, so loading replaces it with the default of an
    // empty file instead of keeping it.
    EXPECT_EQ (model->getAppColourTheme()->getKind(), VTAppColourTheme::Night);
    EXPECT_EQ (model->getSideBarColourTheme()->getKind(), VTSideBarColourTheme::Night);
    EXPECT_TRUE (model->isOpenGLMode());

    listener.calls.clear();
    model->setAppColourTheme (VTAppColourTheme::Night);
    EXPECT_TRUE (listener.calls.isEmpty()) << "no change, no callback";

    model->setAppColourTheme (VTAppColourTheme::DefaultDay);
    EXPECT_EQ (listener.calls, juce::StringArray ({ "sideBar", "app" }));
    // Both keys are 0 for different reasons: it is the value of the day theme in one and of the
    // orange side bar in the other.
    EXPECT_EQ (saved (UIModel::VTUIModel::SIDE_BAR_COLOUR_THEME), "0");
    EXPECT_EQ (saved (UIModel::VTUIModel::APP_COLOUR_THEME), "0");

    // An unknown value: the day theme, the value stored as given, and a rebuild each time.
    listener.calls.clear();
    model->setAppColourTheme (5);
    // The theme in use and the stored value differ from here on: 5 is kept in the file while the
    // day theme is shown. The side bar already is the day theme's, and no second call comes for
    // it.
    EXPECT_EQ (model->getAppColourTheme()->getKind(), VTAppColourTheme::DefaultDay);
    EXPECT_EQ (saved (UIModel::VTUIModel::APP_COLOUR_THEME), "5");
    EXPECT_EQ (listener.calls, juce::StringArray ({ "app" }));

    // The OpenGL key moves once into the user's database.
    settings->setValue (UIModel::VTUIModel::OPEN_GL_MODE, 0);
    settings->setValue (UIModel::VTUIModel::APP_COLOUR_THEME, 0);
    // With the side bar's key gone and the app theme stored as day, the load below must still give
    // the Night side bar. The pairing of the two themes is therefore made by the setter and not by
    // the load.
    settings->removeValue (UIModel::VTUIModel::SIDE_BAR_COLOUR_THEME);
    model->initializeFromUserSettings (settings.get());
    EXPECT_FALSE (model->isOpenGLMode());
    EXPECT_EQ (model->getAppColourTheme()->getKind(), VTAppColourTheme::DefaultDay);
    EXPECT_EQ (model->getSideBarColourTheme()->getKind(), VTSideBarColourTheme::Night);
    EXPECT_EQ (saved (UIModel::VTUIModel::OPEN_GL_MODE), "absent");
    // The fallback passed is the opposite of the expected value, so false can only come from a
    // stored entry. The check after setOpenGLMode turns this round: its fallback is false and true
    // is expected.
    EXPECT_FALSE ((bool) DBWrapper().getSetting (DBUserSetting::OPEN_GL_ENABLED, true));

    listener.calls.clear();
    model->setOpenGLMode (true);
    EXPECT_EQ (listener.calls, juce::StringArray ({ "openGL" }));
    EXPECT_TRUE ((bool) DBWrapper().getSetting (DBUserSetting::OPEN_GL_ENABLED, false));
    // The fixture owns the settings, so the model is made to let go of the pointer while the
    // object still exists.
    model->detachUserSettings (settings.get());
}

TEST (ColourThemes, SideBarThemesAndExactColours)
{
    // Values outside the known range, above or below, give the same side bar as 0, so a damaged
    // settings file still yields a usable theme.
    for (int value : { 0, 7, -1 })
        EXPECT_EQ (UIModel::createSideBarColourTheme (value)->getKind(), VTSideBarColourTheme::DefaultOrange) << value;

    const auto orange = UIModel::createSideBarColourTheme (0);
    EXPECT_EQ (orange->getMainMenuIconAndFontColourOn(), orange->getIconAndFontColourOn());
    EXPECT_EQ (orange->getMainMenuIconAndFontColourOff(), orange->getIconAndFontColourOff());
    EXPECT_EQ (UIModel::createSideBarColourTheme (2)->getBackgroundColour().getARGB(), 0xFE3C3C3Cu);
    EXPECT_EQ (UIModel::createSideBarColourTheme (3)->getMainMenuIconAndFontBackground().getARGB(), 0xFFFE5B36u);
    EXPECT_EQ (UIModel::createSideBarColourTheme (4)->getLineSeparatorColour().getARGB(), 0x1A808080u);

    const auto day = UIModel::createAppColourTheme (0);
    const auto night = UIModel::createAppColourTheme (1);
    EXPECT_EQ (UIModel::createAppColourTheme (5)->getKind(), VTAppColourTheme::DefaultDay);

    struct Case
    {
        const char* name;
        juce::Colour dayColour, nightColour;
        // The expected values as 0xAARRGGBB, alpha first: 0x80FF7554 is the colour FF7554 at 128
        // of 255, about half transparent. Comparing the whole number also tells 0x00FFFFFF from
        // 0x00000000, although both are invisible.
        juce::uint32 dayValue, nightValue;
    };
    const Case cases[] = {
        { "getScrollbarTrackColour", day->getScrollbarTrackColour(), night->getScrollbarTrackColour(), 0xFF2B2B2B, 0xFF2C2D30 },
        { "getAddTagsScrollbarTrackColour", day->getAddTagsScrollbarTrackColour(), night->getAddTagsScrollbarTrackColour(), 0xFFD5D9E8, 0xFF2C2D30 },
        { "getSwitchButtonSlotColour", day->getSwitchButtonSlotColour(), night->getSwitchButtonSlotColour(), 0xFFF2F2F2, 0xFF525355 },
        { "getButtonedBufferedProgressColour", day->getButtonedBufferedProgressColour(), night->getButtonedBufferedProgressColour(), 0x80FF7554, 0xFF545656 },
        { "getNavigationFontIconColourOff", day->getNavigationFontIconColourOff(), night->getNavigationFontIconColourOff(), 0xFF475282, 0x80FFFFFF },
        { "getDefaultCheckBoxColourOn", day->getDefaultCheckBoxColourOn(), night->getDefaultCheckBoxColourOn(), 0x00000000, 0x00000000 },
        { "getPopupMenuItemActiveFontColour", day->getPopupMenuItemActiveFontColour(), night->getPopupMenuItemActiveFontColour(), 0x00000000, 0x00000000 },
        { "getMainTopBarFontColourOff", day->getMainTopBarFontColourOff(), night->getMainTopBarFontColourOff(), 0xFF465282, 0xFF939393 },
        { "getShadowColour", day->getShadowColour(), night->getShadowColour(), 0x87B9BFD6, 0x80000000 },
        { "getPopupMenuItemHeaderColour", day->getPopupMenuItemHeaderColour(), night->getPopupMenuItemHeaderColour(), 0x7CE6E9F1, 0x00FFFFFF },
        { "getSliderTrackBackgroundColour", day->getSliderTrackBackgroundColour(), night->getSliderTrackBackgroundColour(), 0xFFD4D9E2, 0xFF545656 },
        { "getMainTypeFilterFontColourOn", day->getMainTypeFilterFontColourOn(), night->getMainTypeFilterFontColourOn(), 0xFFFE5636, 0xFF7070EE },
        { "getPluginsLandingPageLinkButtonColourOff", day->getPluginsLandingPageLinkButtonColourOff(), night->getPluginsLandingPageLinkButtonColourOff(), 0x4C4A477A, 0x4CFFFFFF },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.dayColour.getARGB(), c.dayValue) << c.name;
        EXPECT_EQ (c.nightColour.getARGB(), c.nightValue) << c.name;
    }

    EXPECT_EQ (night->getSliderThumbColours(), UIModel::ColourPair (juce::Colour (0xFFBEBFC0), juce::Colour (0xFFBEBFC0)));
    EXPECT_EQ (day->getDetailPageHeaderBackgroundGradient(), UIModel::ColourPair (juce::Colour (0xBA797794), juce::Colour (0xFF313048)));
    // Both ends have the same red, green and blue and differ only in alpha: 0x66 is 102 of 255, or
    // 40 percent, running to fully opaque.
    EXPECT_EQ (night->getPluginsLandingPageGradientColours(), UIModel::ColourPair (juce::Colour (0x66191A1C), juce::Colour (0xFF191A1C)));
}

TEST (StatusItemIcon, ColourFollowsStateAndIsCentredOnATransparentBorder)
{
    struct Case
    {
        bool offline, dark;
        juce::uint32 glyph;
    };
    // Offline decides before dark does: the glyph is the same grey on both backgrounds. Online it
    // is black on a light one and white on a dark one.
    const Case cases[] = { { false, false, 0xFF000000 }, { false, true, 0xFFFFFFFF }, { true, false, 0xFFAAAAAA }, { true, true, 0xFFAAAAAA } };

    for (const auto& c : cases)
    {
        const auto canvas = StatusItem::makeCanvas (StatusItem::makeIcon (c.offline, c.dark));
        ASSERT_EQ (canvas.getWidth(), 76);
        ASSERT_EQ (canvas.getHeight(), 76);
        // 38 is half of 76, so the glyph has to cover the centre of the canvas for this pixel to
        // show its colour.
        EXPECT_EQ (canvas.getPixelAt (38, 38).getARGB(), c.glyph) << c.offline << c.dark;

        // Each of the four positions is followed along a whole row and a whole column. 0 and 5 are
        // the outer and inner lines of a border six pixels wide, and 70 and 75 are the same on the
        // far side, as 76 - 6 = 70.
        for (int i = 0; i < 76; ++i)
            for (int edge : { 0, 5, 70, 75 })
            {
                EXPECT_EQ (canvas.getPixelAt (i, edge).getAlpha(), 0);
                EXPECT_EQ (canvas.getPixelAt (edge, i).getAlpha(), 0);
            }
    }
}

TEST (ShadowCacher, OneImagePerSizeAndKeys)
{
    ShadowCacher cacher (7.0f, { 3, 6 }, juce::Colours::black.withAlpha ((juce::uint8) 0x33), 18);
    // The key is the image size, a colon and the rectangle size. Negative numbers are written as
    // they are, so they neither fail nor share a key with their positive counterparts.
    EXPECT_EQ (ShadowCacher::makeKey (200, 240, 197, 239), "200x240:197x239");
    EXPECT_EQ (ShadowCacher::makeKey (-1, 20, 3, -4), "-1x20:3x-4");

    auto first = cacher.getCustomShadowImage (200, 240, 180, 200);
    auto again = cacher.getCustomShadowImage (200, 240, 180, 200);
    // The same pixel data means that the second request was answered from the cache and nothing
    // was drawn again.
    EXPECT_EQ (first.getPixelData(), again.getPixelData());
    EXPECT_EQ (cacher.getNumCachedImages(), 1);

    // One pixel of height is enough for an entry of its own. The first image is still held here,
    // so its address cannot be reused and the comparison of pointers is sound.
    auto other = cacher.getCustomShadowImage (200, 240, 180, 201);
    EXPECT_NE (first.getPixelData(), other.getPixelData());
    EXPECT_EQ (cacher.getNumCachedImages(), 2);

    // Shadow below the rectangle (offset down), nothing far outside it.
    EXPECT_GT (first.getPixelAt (90, 205).getAlpha(), 0);
    EXPECT_EQ (first.getPixelAt (199, 239).getAlpha(), 0);
}

// The default artwork is drawn on a thread of its own as the application starts: the views then find every size
// in the image cache and draw none of it on their thread.
TEST (DefaultArtwork, DrawnOnAThreadOfItsOwnAndFoundByTheViews)
{
    // Drops cached images that nobody holds, so that artwork left by earlier tests is not what the
    // getters find below.
    juce::ImageCache::releaseUnusedImages();
    MediaLibHelper::drawDefaultArtworkInBackground();
    MediaLibHelper::waitForDefaultArtwork();
    const auto drawer = MediaLibHelper::defaultArtworkDrawnOn();
    // A default-constructed id belongs to no thread, so this shows that a drawing thread was
    // recorded at all; the next check shows that it was not this one.
    EXPECT_NE (drawer, std::thread::id());
    EXPECT_NE (drawer, std::this_thread::get_id());

    const auto square = MediaLibHelper::getDefaultThumbnail();
    const auto wide = MediaLibHelper::getDefaultRectangularThumbnail();
    const auto tall = MediaLibHelper::getDefaultVerticalThumbnail();
    // Asked again after the three getters, the id must still be the background thread's.
    EXPECT_EQ (MediaLibHelper::defaultArtworkDrawnOn(), drawer);
    EXPECT_EQ (square.getBounds(), juce::Rectangle<int> (400, 400));
    EXPECT_EQ (wide.getBounds(), juce::Rectangle<int> (620, 310));
    EXPECT_EQ (tall.getBounds(), juce::Rectangle<int> (442, 600));
    // Drawn, not blank: the gradient's dark corner and the lighter wave across the middle.
    EXPECT_EQ (square.getPixelAt (0, 0).getAlpha(), 255);
    EXPECT_GT (tall.getPixelAt (42, 300).getBrightness(), tall.getPixelAt (5, 5).getBrightness());
    EXPECT_EQ (MediaLibHelper::getDefaultThumbnail().getPixelData(), square.getPixelData());
}

namespace
{
struct ActiveListener : public VTAccordionMenu::Listener
{
    void activePanelChanged (int index) override { indexes.add (index); }
    juce::Array<int> indexes;
};

// Builds three panels with a header of 32 and a content of 100, which gives every height in the
// test below: 3 x 32 = 96 closed, 96 + 100 = 196 with one open, 3 x 132 = 396 with all expanded.
// The widths given here do not matter to those checks.
std::unique_ptr<VTAccordionMenu> makeMenu (bool allExpanded)
{
    auto menu = std::make_unique<VTAccordionMenu> ("SideMenu");
    menu->setAllExpanded (allExpanded);
    for (int i = 0; i < 3; ++i)
    {
        auto* header = menu->createDefaultHeader();
        header->setSize (0, 32);
        auto* content = new juce::Component();
        content->setSize (10, 100);
        menu->addPanel (header, content);
    }
    return menu;
}
} // namespace

TEST (AccordionMenu, LayoutActivePanelAndListeners)
{
    auto menu = makeMenu (false);
    EXPECT_EQ (menu->getActivePanel(), -1);
    EXPECT_EQ (menu->getHeight(), 96);
    EXPECT_EQ (menu->getHeader (2)->getName(), "Header 2");

    ActiveListener listener;
    menu->addListener (&listener);
    menu->setPanelWidth (68);
    // The bounds are read right after this call without running the message loop, so the layout
    // must be complete when it returns.
    menu->setActivePanel (1, juce::sendNotification, false);
    EXPECT_EQ (listener.indexes, juce::Array<int> ({ 1 }));
    EXPECT_EQ (menu->getPanel (0)->getBounds(), juce::Rectangle<int> (0, 0, 68, 32));
    // An open panel is its header and content, 32 + 100 = 132, and pushes the next one down to 32
    // + 132 = 164.
    EXPECT_EQ (menu->getPanel (1)->getBounds(), juce::Rectangle<int> (0, 32, 68, 132));
    EXPECT_EQ (menu->getPanel (2)->getBounds(), juce::Rectangle<int> (0, 164, 68, 32));
    EXPECT_EQ (menu->getHeight(), 196);
    EXPECT_TRUE (menu->getHeader (1)->isActive());

    menu->setActivePanel (1, juce::sendNotification, false);
    EXPECT_EQ (listener.indexes.size(), 1) << "the same index changes nothing";

    // -1 closes the open panel and brings back the closed height; with dontSendNotification the
    // listener's list stays at one entry.
    menu->setActivePanel (-1, juce::dontSendNotification, false);
    EXPECT_EQ (listener.indexes.size(), 1);
    EXPECT_FALSE (menu->getHeader (1)->isActive());
    EXPECT_EQ (menu->getHeight(), 96);

    auto expanded = makeMenu (true);
    EXPECT_EQ (expanded->getHeight(), 396);
    EXPECT_EQ (expanded->getPanel (1)->getHeight(), 132);
}

TEST (MediaLibHelperIds, CallerIdsAndPackCancellationIds)
{
    juce::DynamicObject::Ptr a = new juce::DynamicObject(), b = new juce::DynamicObject(), c = new juce::DynamicObject();
    a->setProperty ("id", 12);
    b->setProperty ("id", 7);
    c->setProperty ("id", 3);
    c->setProperty ("local", true);
    VTMediaLibFile first (juce::var (a.get()), nullptr), second (juce::var (b.get()), nullptr), local (juce::var (c.get()), nullptr);
    local.m_local = true;

    // The ids are joined by commas in the order of the list. The local file with id 3 appears as
    // -103, a negative number that cannot be mistaken for the service's file 3 or 103.
    EXPECT_EQ (MediaLibHelper::getCallerId ({ &first, &second, &local }), "12,7,-103");
    EXPECT_EQ (MediaLibHelper::getListId (local), -103);

    VTSoundPack pack;
    pack.id = 42;
    pack.name = "Deep House";
    EXPECT_EQ (MediaLibHelper::getCancellationTaskIdFromPack (&pack), "42:Deep House");
    pack.id = 3;
    pack.offline = true;
    // An offline pack gets a negative id with an offset of 5: 3 gives -(3 + 5) = -8, and 5 below
    // gives -10. The same name with a positive id thus remains another task.
    EXPECT_EQ (MediaLibHelper::getCancellationTaskIdFromPack (&pack), "-8:Deep House");
    pack.id = 5;
    EXPECT_EQ (MediaLibHelper::getCancellationTaskIdFromPack (&pack), "-10:Deep House");
}
