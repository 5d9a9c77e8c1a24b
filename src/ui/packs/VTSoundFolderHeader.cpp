/*
 * Shows one library folder as a page header and carries out its buttons. setSoundFolder is the
 * entry point: it moves the listener registration to the new folder and fills the title and the
 * option buttons, and the folder's change callback runs it again. The folder is held weakly, so
 * methods fetch it anew and stop when it is gone. Theme changes go through updateColours, which
 * swaps the folder picture, drops the cached backgrounds, lays out and rebuilds the shadow; a
 * night paint then makes the background at the current width.
 */
#include "ui/packs/VTSoundFolderHeader.h"

#include "app/MediaLibHelper.h"
#include "library/MediaLibManager.h"
#include "model/MediaLibListModel.h"
#include "ui/dialogs/VTCreateFolderDialog.h"
#include "ui/mainwindow/MediaLibPanelInfo.h"
#include "ui/packs/IVTSoundPackHeader.h"
#include "ui/widgets/VTMainTopBar.h"

#include <cmath>

namespace
{
bool isNight()
{
    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    return theme != nullptr && theme->getKind() == UIModel::VTAppColourTheme::Night;
}

/** Sub-folders deeper than this are not counted (a tree that loops back on itself ends here). */
constexpr int maxFolderDepth = 64;

// Walks a folder's content and returns its total bytes and the bytes found on disk. With one file
// of 100 bytes on disk and one of 50 that is not, the result is { 150, 100 }. A null folder or one
// beyond the depth limit adds nothing to either sum.
std::pair<juce::int64, juce::int64> folderSize (VTMediaLibFile* folder, int depth)
{
    if (folder == nullptr || depth > maxFolderDepth)
        return { 0, 0 };

    auto model = folder->getContentModel();
    juce::Array<VTMediaLibFile*> items;
    {
        // The list is copied under the model's lock and walked without it, so the lock is not held
        // during the recursion and the disk checks.
        const juce::ScopedLock sl (model->getLock());
        items = model->m_items;
    }

    juce::int64 total = 0, local = 0;
    int localCount = 0;

    for (auto* item : items)
    {
        if (item == nullptr)
            continue;

        if (item->m_isFolder)
        {
            // A folder counts only through its content (its own size would count the same bytes again); it
            // counts as on disk when all of its content is.
            const auto [t, l] = folderSize (item, depth + 1);
            total += t;
            local += l;
            if (l >= t)
                ++localCount;
            continue;
        }

        const auto file = item->getItemAsFile();
        // An item without a path, or whose path does not exist, adds to the total only and so
        // stays in the part left to download.
        if (file != juce::File() && file.exists())
        {
            local += item->m_totalSize;
            ++localCount;
        }
        total += item->m_totalSize;
    }

    // When every entry counted as on disk the two sums are made equal, which leaves exactly 0 to
    // download. A null entry was skipped uncounted, so a list holding one keeps its plain sums.
    if (localCount == items.size())
        total = local;
    return { total, local };
}
} // namespace

VTSoundFolderHeader::VTSoundFolderHeader (const juce::String& componentName, const MediaLibPanelInfo* panelInfo,
                                          VTSoundPackViewHeader* viewHeader)
    : juce::Component (componentName), m_panelInfo (panelInfo), m_viewHeader (viewHeader)
{
    juce::ignoreUnused (m_panelInfo);
    UIModel::VTUIModel::getInstance()->addListener (this);

    m_titleLabel = std::make_unique<RobotoBoldLabel> ("titleLabel", juce::String());
    m_titleLabel->setFont (m_titleLabel->getFont().withHeight (32.0f));
    m_titleLabel->setJustificationType (juce::Justification::left);
    m_titleLabel->setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (*m_titleLabel);

    m_options = std::make_unique<VTSoundPackHeaderOptionsComponent>();
    m_options->setName ("optionsComponent");
    addAndMakeVisible (*m_options);
    m_options->addListener (this);

    // Comes last because it runs resized, which uses both the title label and the options
    // component.
    updateColours();
}

VTSoundFolderHeader::~VTSoundFolderHeader()
{
    if (auto* folder = m_folder.get())
        folder->removeListener (this);
    m_shadower = nullptr;
    m_options->removeListener (this);
    m_options = nullptr;
    m_titleLabel = nullptr;
}

void VTSoundFolderHeader::setSoundFolder (VTMediaLibFile* folder)
{
    // Passing the folder already shown is how it gets refreshed: the registration is left alone,
    // so the header is not added as a listener twice, and only the part below runs.
    if (folder != m_folder.get())
    {
        if (auto* previous = m_folder.get())
            previous->removeListener (this);
        m_folder = folder;
        if (folder != nullptr)
            folder->addListener (this);
    }

    // Without a folder the old title and buttons stay as they are, but a button click then finds
    // no folder and does nothing.
    if (folder == nullptr)
        return;

    auto& options = *m_options;
    options.m_kind = 3;
    options.m_editable = MediaLibManager::checkCreatorFilePermissions (folder);
    options.m_isCollection = false;
    options.m_isFolder = true;
    options.updateOptions();
    options.resized();

    // The download control follows the folder, so that its button asks for the folder's download.
    options.getDownloadComponent().updateMediaFile (folder);
    options.updateSync (folder->m_synced);
    // The text is worked out at each call, so it follows downloads made since. The header owns the
    // options component and drops it in its destructor, which bounds the life of the captured
    // pointer.
    options.setSizeCallback ([this] { return getFolderSizeText(); });
    // The like button shows the folder's flag from the start, not only after its next change.
    VTMediaLibFileFavedChanged (folder);

    m_titleLabel->setText (folder->m_title, juce::dontSendNotification);
    resized();
}

void VTSoundFolderHeader::VTMediaLibFileChanged (VTMediaLibFile*)
{
    setSoundFolder (m_folder.get());
}

void VTSoundFolderHeader::VTMediaLibFileFavedChanged (VTMediaLibFile*)
{
    auto* folder = m_folder.get();
    if (folder == nullptr)
        return;

    m_options->m_liked = folder->m_favourite;
    if (const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme())
        m_options->getLikeButton().setColour (juce::TextButton::textColourOffId,
                                              folder->m_favourite ? theme->getSoundPackHeaderOptionsOnColour()
                                                                  : theme->getSoundPackHeaderOptionsOffColour());
}

void VTSoundFolderHeader::appColourThemeChanged()
{
    updateColours();
    repaint();
}

void VTSoundFolderHeader::updateColours()
{
    if (const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme())
        m_titleLabel->setColour (juce::Label::textColourId, theme->getSoundPackHeaderTitleFontColour());

    m_folderPicture = folderPicture (isNight());
    // The background shows in the night theme only: made when a night paint first needs it.
    m_backgroundSource = juce::Image();
    m_background = juce::Image();
    resized();
    updateShadow();
}

void VTSoundFolderHeader::updateShadow()
{
    // DropShadower takes its own copy of the shadow when constructed, so a new colour needs a new
    // object. By day the alpha is 0: a shadower is still attached but shows nothing.
    m_shadow.colour = juce::Colours::black.withAlpha (isNight() ? 0.5f : 0.0f);
    m_shadower = std::make_unique<juce::DropShadower> (m_shadow);
    m_shadower->setOwner (this);
}

// Puts the 120 x 105 picture at the left and stacks the title and the buttons beside it. The
// border is 2 at the top, 25 at the left and at the bottom, and 0 at the right, so in a header 160
// high the picture starts at x 25 and y (160 - 2 - 25 - 105) / 2 = 14.
void VTSoundFolderHeader::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto& b = m_border;

    m_picturePath.clear();
    m_picturePath.addRoundedRectangle ((float)b.getLeft(), (float)((h - b.getTop() - b.getBottom() - 105) / 2), 120.0f, 105.0f,
                                       7.0f);
    m_pictureBounds = m_picturePath.getBounds();

    auto area = b.subtractedFrom (getLocalBounds());
    area.removeFromLeft (juce::jmin (area.getWidth(), 120));
    area.removeFromLeft (juce::jmin (area.getWidth(), 14));

    // With a title font 32 high the title starts at y 2 + 16 = 18 and the button row at 2 + 16 +
    // 32 + 6 = 56. The row is 45 high, or less when less is left.
    const auto t = (int)m_titleLabel->getFont().getHeight();
    m_titleLabel->setBounds (area.getX(), b.getTop() + juce::jmin (area.getHeight(), t / 2), area.getWidth(), t);
    area.removeFromTop (t / 2);
    area.removeFromTop (t);
    area.removeFromTop (6);
    m_options->setBounds (area.getX(), area.getY(), area.getWidth(), juce::jmin (area.getHeight(), 45));

    // A header is laid out at several widths before it is seen (the main window is built at its smallest size
    // first): the background is rescaled when a paint needs it at this width.
    if (m_background.isValid() && m_background.getWidth() != w + 48)
        m_background = juce::Image();
}

// Makes the backdrop on demand: the source once, then a copy for the current width, kept until the
// width changes. At a width of 800 the 965 x 200 source becomes 848 x 248. Without a width the
// result is null, which paint skips.
const juce::Image& VTSoundFolderHeader::backgroundForPainting()
{
    const auto w = getWidth();

    if (m_backgroundSource.isNull())
        m_backgroundSource = nightBackgroundPicture();

    if (w <= 0)
        m_background = juce::Image();
    else if (m_background.isNull() || m_background.getWidth() != w + 48)
        m_background
            = m_backgroundSource.rescaled (w + 48, m_backgroundSource.getHeight() + 48, juce::Graphics::mediumResamplingQuality);

    return m_background;
}

void VTSoundFolderHeader::paint (juce::Graphics& g)
{
    if (isNight())
    {
        if (const auto& background = backgroundForPainting(); background.isValid())
            g.drawImageAt (background, 0, -50);
    }
    else if (const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme())
    {
        g.fillAll (theme->getMainAreaBackgroundColour());
    }

    // Set after the background, which needs the whole area; from here on only the rounded shape of
    // the picture is painted.
    g.reduceClipRegion (m_picturePath);
    if (m_folderPicture.isValid())
        g.drawImage (m_folderPicture, m_pictureBounds, juce::RectanglePlacement::stretchToFit);
}

//==============================================================================
std::pair<juce::int64, juce::int64> VTSoundFolderHeader::getFolderSize (VTMediaLibFile* folder)
{
    return folderSize (folder, 0);
}

// 6.931472 is the natural logarithm of 1024, so the quotient rounded down counts the full powers
// of 1024. For 5000000 bytes it is about 2.2, which picks MB, and 5000000 / 1048576 = 4.77 rounds
// to "Download (5 MB)". Zero and below return early, having no usable logarithm.
juce::String VTSoundFolderHeader::formatDownloadSize (juce::int64 bytes)
{
    if (bytes <= 0)
        return "Download (0 B)";

    static const char* const units[] = { "B", "KB", "MB", "GB", "TB", "PB", "EB" };
    const auto exponent = juce::jlimit (0, 6, (int)std::floor (std::log ((float)bytes) / 6.931472f));
    const auto value = std::round ((double)bytes / std::pow (2.0, 10.0 * exponent));
    return "Download (" + juce::String ((juce::int64)value) + " " + units[exponent] + ")";
}

juce::String VTSoundFolderHeader::getFolderSizeText() const
{
    auto* folder = m_folder.get();
    if (folder == nullptr)
        return formatDownloadSize (0);

    // Tested before the sizes are added up, as a list still being filled would give too small a
    // number.
    if (folder->getContentModel()->isLoading())
        return "Loading...";

    const auto [total, local] = getFolderSize (folder);
    // More on disk than the content's sizes (sizes that changed since) leaves nothing to download.
    return formatDownloadSize (juce::jmax ((juce::int64)0, total - local));
}

//==============================================================================
void VTSoundFolderHeader::headerOptionsButtonClicked (VTSoundPackHeaderOptionsComponent::Listener::Buttons button)
{
    using B = VTSoundPackHeaderOptionsComponent::Listener;
    auto* folder = m_folder.get();
    if (folder == nullptr)
        return;

    juce::Array<VTMediaLibFile*> items { folder };

    switch (button)
    {
    case B::DOWNLOAD:
        MediaLibHelper::downloadFiles (items);
        break;

    case B::CANCEL:
        MediaLibHelper::cancelDownloadingFiles (items);
        break;

    case B::LIKE:
        MediaLibHelper::performFavourite (items);
        break;

    case B::ADD_TO:
        addToCollection();
        break;

    case B::EDIT:
    {
        auto* dialog = new VTCreateFolderDialog();
        dialog->setInfo (folder, nullptr, nullptr, nullptr);
        MediaLibHelper::showDialog (dialog, this);
        break;
    }

    case B::DELETE:
    {
        // The header may be gone when deleteFiles returns, so m_findMainTopBar is read only after
        // the pointer check; the order of the conditions matters.
        juce::Component::SafePointer<VTSoundFolderHeader> self (this);
        // Only a confirmed delete leaves the folder's page.
        if (MediaLibHelper::deleteFiles (items) && self != nullptr && m_findMainTopBar != nullptr)
            if (auto* topBar = m_findMainTopBar())
                topBar->showPreviousCategory();
        break;
    }

    case B::SHARE:
        break;

    case B::SYNC:
        MediaLibManager::getInstance()->syncFolders (items, !folder->m_synced);
        break;

    default:
        break;
    }
}

void VTSoundFolderHeader::addToCollection()
{
    auto* folder = m_folder.get();
    if (folder == nullptr)
        return;

    // The menu runs a modal loop in which the header or the folder may go: the key is taken first, and nothing
    // of the header is touched afterwards.
    const auto folderKey = (int)MediaLibHelper::getListId (*folder);

    IVTSoundPackHeader::addToCollectionAtPointer (*this, folderKey);
}

//==============================================================================
juce::Image VTSoundFolderHeader::folderPicture (bool night)
{
    // Our own folder: a tab and a body on a soft square, in the theme's greys.
    const juce::int64 key = night ? 0x5654'4648'4450'4E31 : 0x5654'4648'4450'4431;
    // Each theme has its own key, so both pictures can be cached side by side. ImageCache lets go
    // of images that nothing else holds after a while; the picture is then drawn again.
    if (auto cached = juce::ImageCache::getFromHashCode (key); cached.isValid())
        return cached;

    juce::Image image (juce::Image::ARGB, 120, 105, true);
    {
        juce::Graphics g (image);
        const auto back = night ? juce::Colour (0xFF3B3C40) : juce::Colour (0xFFEDEDF2);
        const auto tab = night ? juce::Colour (0xFF6E6E78) : juce::Colour (0xFF9A9AA8);
        const auto body = night ? juce::Colour (0xFF8C8C96) : juce::Colour (0xFFB8B8C6);
        g.fillAll (back);
        g.setColour (tab);
        g.fillRoundedRectangle (26.0f, 26.0f, 30.0f, 14.0f, 4.0f);
        g.setColour (body);
        // Drawn after the tab and over its lower half: the tab spans 26 to 40, the body starts at
        // 33.
        g.fillRoundedRectangle (26.0f, 33.0f, 68.0f, 46.0f, 6.0f);
        g.setColour (back.withAlpha (0.35f));
        g.fillRect (26.0f, 44.0f, 68.0f, 2.0f);
    }
    juce::ImageCache::addImageToCache (image, key);
    return image;
}

juce::Image VTSoundFolderHeader::nightBackgroundPicture()
{
    // Our own backdrop: a diagonal gradient with a few soft bands.
    constexpr juce::int64 key = 0x5654'4648'4247'4E31;
    if (auto cached = juce::ImageCache::getFromHashCode (key); cached.isValid())
        return cached;

    constexpr int width = 965, height = 200;
    juce::Image image (juce::Image::ARGB, width, height, true);
    {
        juce::Graphics g (image);
        const juce::Colour from (0xFF2E2F3A), to (0xFF45465A);
        g.setGradientFill (juce::ColourGradient (from, 0.0f, 0.0f, to, (float)width, (float)height, false));
        g.fillAll();
        g.setColour (juce::Colours::white.withAlpha (0.04f));
        // The bands start 30 pixels apart, at 40, 70, 100, 130 and 160, and an 18 pixel stroke
        // leaves 12 between them at the edges. The control points, 40 above and 40 below, bend
        // each band into a flat S.
        for (int band = 0; band < 5; ++band)
        {
            juce::Path wave;
            const auto y0 = 40.0f + 30.0f * (float)band;
            wave.startNewSubPath (0.0f, y0);
            wave.cubicTo ((float)width * 0.3f, y0 - 40.0f, (float)width * 0.6f, y0 + 40.0f, (float)width, y0);
            g.strokePath (wave, juce::PathStrokeType (18.0f));
        }
    }
    juce::ImageCache::addImageToCache (image, key);
    return image;
}
