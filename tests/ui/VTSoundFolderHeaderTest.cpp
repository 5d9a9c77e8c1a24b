// The folder header: the size still to download (never negative, sub-folders counted once), the options of a
// folder, its like state, its edit dialog in a real holder, a cancelled delete that stays on the page, its
// layout and its pictures by theme.
#include "ui/packs/VTSoundFolderHeader.h"
#include "app/MediaLibHelper.h"
#include "core/FoldersManager.h"
#include "model/MediaLibListModel.h"
#include "ui/dialogs/VTCreateFolderDialog.h"
#include "ui/support/DialogTestSupport.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/HeadersSupport.h"
#include "ui/support/PaintSupport.h"
#include "ui/widgets/VTDetailNavigationPanel.h"
#include "ui/widgets/VTMainTopBar.h"

using namespace vt::test;

namespace headers_folder
{
struct VTSoundFolderHeaderTest : DrawingTest
{
    void SetUp() override
    {
        setTheme (0);
        savedConfirm = MediaLibHelper::confirm;
    }
    void TearDown() override
    {
        MediaLibHelper::confirm = savedConfirm;
        setTheme (0);
        FoldersManager::deleteInstance();
        DrawingTest::TearDown();
    }
    std::function<bool (const juce::String&, const juce::String&)> savedConfirm;
};

/** A tree of items made here: folders with content models, files on disk or not. */
struct Tree
{
    VTMediaLibFile* folder (const juce::String& title, VTMediaLibFile* parent = nullptr)
    {
        auto* item = make (title, parent);
        item->m_isFolder = true;
        return item;
    }

    VTMediaLibFile* file (const juce::String& title, juce::int64 size, bool onDisk, VTMediaLibFile* parent)
    {
        auto* item = make (title, parent);
        item->m_totalSize = size;
        if (onDisk)
        {
            item->m_localFile = home.getChildFile (title + ".wav");
            item->m_localFile.replaceWithText ("x");
        }
        return item;
    }

    VTMediaLibFile* make (const juce::String& title, VTMediaLibFile* parent)
    {
        auto item = std::make_unique<VTMediaLibFile>();
        item->m_title = title;
        auto* raw = item.get();
        owned.push_back (std::move (item));
        if (parent != nullptr)
            parent->getContentModel()->m_items.add (raw);
        return raw;
    }

    ~Tree() { home.deleteRecursively(); }

    juce::File home = makeTempFolder ("folder-header");
    std::vector<std::unique_ptr<VTMediaLibFile>> owned;
};
} // namespace headers_folder

using namespace headers_folder;

TEST_F (VTSoundFolderHeaderTest, DownloadSizeText)
{
    const std::pair<juce::int64, const char*> formats[] = {
        { 0, "Download (0 B)" },        { -2048, "Download (0 B)" },
        { 1, "Download (1 B)" },        { 1023, "Download (1023 B)" },
        { 1024, "Download (1 KB)" },    { 1536, "Download (2 KB)" },
        { 1535, "Download (1 KB)" },    { 1048576, "Download (1 MB)" },
        { 1572864, "Download (2 MB)" }, { 5368709120LL, "Download (5 GB)" },
    };
    for (const auto& [bytes, text] : formats)
        EXPECT_EQ (VTSoundFolderHeader::formatDownloadSize (bytes), juce::String (text)) << bytes;

    Tree tree;
    FixedCategory panel (MediaType::Saved);
    VTSoundFolderHeader header ("detailFolderHeaderReduced", &panel, nullptr);

    // 1,536 bytes still to fetch, beside a file already on disk.
    auto* remote = tree.folder ("Remote");
    tree.file ("r1", 1024, false, remote);
    tree.file ("r2", 512, false, remote);
    tree.file ("l1", 4096, true, remote);
    header.setSoundFolder (remote);
    EXPECT_EQ (header.getFolderSizeText(), "Download (2 KB)");
    EXPECT_EQ (VTSoundFolderHeader::getFolderSize (remote), std::make_pair ((juce::int64)5632, (juce::int64)4096));

    // All on disk, and an empty folder: nothing to download.
    auto* local = tree.folder ("Local");
    tree.file ("a", 1000, true, local);
    tree.file ("b", 3000, true, local);
    header.setSoundFolder (local);
    EXPECT_EQ (header.getFolderSizeText(), "Download (0 B)");
    header.setSoundFolder (tree.folder ("Empty"));
    EXPECT_EQ (header.getFolderSizeText(), "Download (0 B)");

    // A sub-folder that exists on disk counts only through its content (it once counted twice: "-2 KB").
    auto* outer = tree.folder ("Outer");
    auto* inner = tree.folder ("Inner", outer);
    inner->m_localFile = tree.home.getChildFile ("Inner");
    inner->m_localFile.createDirectory();
    inner->m_totalSize = 4096;
    tree.file ("i1", 2048, false, inner);
    tree.file ("i2", 1024, true, inner);
    header.setSoundFolder (outer);
    EXPECT_EQ (VTSoundFolderHeader::getFolderSize (outer), std::make_pair ((juce::int64)3072, (juce::int64)1024));
    EXPECT_EQ (header.getFolderSizeText(), "Download (2 KB)");

    // A sub-folder all on disk, beside one remote file: only the remote file remains.
    auto* mixed = tree.folder ("Mixed");
    auto* done = tree.folder ("Done", mixed);
    tree.file ("d1", 700, true, done);
    tree.file ("m1", 300, false, mixed);
    header.setSoundFolder (mixed);
    EXPECT_EQ (header.getFolderSizeText(), "Download (300 B)");

    // While the content loads.
    mixed->getContentModel()->isLoadingMediaItems = true;
    EXPECT_EQ (header.getFolderSizeText(), "Loading...");
    mixed->getContentModel()->isLoadingMediaItems = false;

    // A tree that loops back on itself ends.
    auto* loop = tree.folder ("Loop");
    loop->getContentModel()->m_items.add (loop);
    tree.file ("x", 10, false, loop);
    header.setSoundFolder (loop);
    EXPECT_TRUE (header.getFolderSizeText().startsWith ("Download ("));

    // The options' size callback is this text.
    header.setSoundFolder (remote);
    header.getOptions().setSize (400, 45);
    EXPECT_EQ (header.getFolderSizeText(), "Download (2 KB)");
}

TEST_F (VTSoundFolderHeaderTest, OptionsLikeAndTitleOfAFolder)
{
    ScopedSignedInUser user (7, 1);
    Tree tree;
    FixedCategory panel (MediaType::Saved);
    VTSoundFolderHeader header ("detailFolderHeaderReduced", &panel, nullptr);
    header.setSize (900, 135);

    auto* own = tree.folder ("My drums");
    own->m_owner = 7;
    own->m_favourite = true;
    own->m_synced = true;
    header.setSoundFolder (own);
    auto& options = header.getOptions();
    EXPECT_EQ (options.m_kind, 3);
    EXPECT_TRUE (options.m_isFolder);
    EXPECT_FALSE (options.m_isCollection);
    EXPECT_TRUE (options.m_editable);
    EXPECT_TRUE (options.getSyncButton().isVisible());
    EXPECT_TRUE (options.getEditButton().isVisible());
    EXPECT_TRUE (options.getAddToButton().isVisible());
    EXPECT_TRUE (options.m_synced);
    EXPECT_EQ (header.getTitleLabel().getText(), "My drums");
    // Liked from the start, and after each change of the flag.
    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    EXPECT_TRUE (options.m_liked);
    EXPECT_EQ (options.getLikeButton().findColour (juce::TextButton::textColourOffId),
               theme->getSoundPackHeaderOptionsOnColour());
    own->m_favourite = false;
    header.VTMediaLibFileFavedChanged (own);
    EXPECT_FALSE (options.m_liked);
    EXPECT_EQ (options.getLikeButton().findColour (juce::TextButton::textColourOffId),
               theme->getSoundPackHeaderOptionsOffColour());

    // Another user's folder, and a factory folder without permissions 2: no edit, delete or sync.
    auto* other = tree.folder ("Theirs");
    other->m_owner = 99;
    header.setSoundFolder (other);
    EXPECT_FALSE (options.m_editable);
    EXPECT_FALSE (options.getEditButton().isVisible());
    EXPECT_FALSE (options.getDeleteButton().isVisible());
    EXPECT_FALSE (options.getSyncButton().isVisible());
    auto* factory = tree.folder ("Factory");
    factory->m_owner = 7;
    factory->m_factory = true;
    header.setSoundFolder (factory);
    EXPECT_FALSE (options.m_editable);

    // A change of the folder's data shows again (the title here).
    own->m_title = "Renamed drums";
    header.setSoundFolder (own);
    header.VTMediaLibFileChanged (own);
    EXPECT_EQ (header.getTitleLabel().getText(), "Renamed drums");

    // A deleted folder is let go: its options do nothing and nothing reads the gone item.
    header.setSoundFolder (other);
    tree.owned.erase (std::find_if (tree.owned.begin(), tree.owned.end(), [&] (auto& p) { return p.get() == other; }));
    EXPECT_EQ (header.getSoundFolder(), nullptr);
    header.headerOptionsButtonClicked (VTSoundPackHeaderOptionsComponent::Listener::LIKE);
    EXPECT_EQ (header.getFolderSizeText(), "Download (0 B)");
}

TEST_F (VTSoundFolderHeaderTest, EditOpensTheFolderDialogAndACancelledDeleteStays)
{
    ScopedSignedInUser user (7, 1);
    Tree tree;
    DialogWindow window;
    FixedCategory panel (MediaType::Saved);
    VTSoundFolderHeader header ("detailFolderHeaderReduced", &panel, nullptr);
    window.host.addAndMakeVisible (header);
    header.setBounds (0, 75, 1000, 135);
    auto* folder = tree.folder ("Field recordings");
    folder->m_owner = 7;
    header.setSoundFolder (folder);

    header.headerOptionsButtonClicked (VTSoundPackHeaderOptionsComponent::Listener::EDIT);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return window.host.getNumDialogs() == 1; }, 2000));
    auto* dialog = dynamic_cast<VTCreateFolderDialog*> (window.host.getDialog (0));
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getContent().getTitleEditor().getText(), "Field recordings");
    window.waitForAnimations();
    dialog->close();
    runMessageLoopFor (50);

    // The page's breadcrumb: "Saved" then the folder. A cancelled delete asks once and stays on the folder.
    VTMainTopBar topBar;
    int backToSaved = 0;
    topBar.addNavigationCategory (new NavigationCategory ("Saved", [&] { ++backToSaved; }));
    topBar.addNavigationCategory (new NavigationCategory ("Field recordings", [] {}));
    header.m_findMainTopBar = [&] { return &topBar; };
    juce::StringArray asked;
    MediaLibHelper::confirm = [&] (const juce::String& title, const juce::String& message)
    {
        asked.add (title + "|" + message);
        return false;
    };
    header.headerOptionsButtonClicked (VTSoundPackHeaderOptionsComponent::Listener::DELETE);
    EXPECT_EQ (asked, juce::StringArray ("Are you sure you want to delete those files?|Field recordings"));
    EXPECT_EQ (backToSaved, 0);
    EXPECT_EQ (topBar.getNavigationCategoryNames().size(), 2);
    EXPECT_EQ (header.getSoundFolder(), folder);

    // Share does nothing.
    header.headerOptionsButtonClicked (VTSoundPackHeaderOptionsComponent::Listener::SHARE);
    EXPECT_EQ (window.host.getNumDialogs(), 0);
    window.host.removeChildComponent (&header);
}

TEST_F (VTSoundFolderHeaderTest, LayoutPicturesAndThemes)
{
    FixedCategory panel (MediaType::Saved);
    VTSoundFolderHeader header ("detailFolderHeaderReduced", &panel, nullptr);
    header.setSize (1000, 135);
    const auto t = (int)header.getTitleLabel().getFont().getHeight();
    EXPECT_EQ (header.getPictureBounds(), juce::Rectangle<float> (25.0f, (135 - 2 - 25 - 105) / 2, 120.0f, 105.0f));
    EXPECT_EQ (header.getTitleLabel().getBounds(), juce::Rectangle<int> (159, 2 + t / 2, 841, t));
    EXPECT_EQ (header.getOptions().getBounds(), juce::Rectangle<int> (159, 2 + t / 2 + t + 6, 841, 45));
    EXPECT_EQ (header.getFolderPicture().getWidth(), 120);
    EXPECT_EQ (header.getFolderPicture().getHeight(), 105);

    // Day: the main background, no shadow, the day picture; no background picture is made, not even by a
    // layout at another width.
    const auto* day = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    auto image = paintComponent (header);
    EXPECT_EQ (image.getPixelAt (600, 5), day->getMainAreaBackgroundColour());
    EXPECT_EQ (header.getShadow().colour.getAlpha(), 0);
    const auto dayPicture = header.getFolderPicture();
    header.setSize (900, 135);
    header.setSize (1000, 135);
    EXPECT_TRUE (header.m_backgroundSource.isNull());
    EXPECT_TRUE (header.m_background.isNull());

    // Night: another picture, the background picture 50 pixels above the top and widened by 48, a half-black
    // shadow.
    setTheme (1);
    EXPECT_FALSE (header.getFolderPicture().getPixelAt (5, 5) == dayPicture.getPixelAt (5, 5));
    EXPECT_EQ (header.getShadow().colour.getAlpha(), 0x80);
    image = paintComponent (header);
    EXPECT_EQ (header.m_background.getWidth(), 1048);
    EXPECT_EQ (header.m_background.getHeight(), 248);
    const auto expected = header.m_background.getPixelAt (600, 55);
    EXPECT_NEAR (image.getPixelAt (600, 5).getRed(), expected.getRed(), 2);
    EXPECT_NEAR (image.getPixelAt (600, 5).getGreen(), expected.getGreen(), 2);
    // The picture is clipped to its rounded rectangle: its corner shows the background.
    const auto corner = image.getPixelAt (25, (int)header.getPictureBounds().getY());
    EXPECT_NE (corner, header.getFolderPicture().getPixelAt (0, 0));
}
