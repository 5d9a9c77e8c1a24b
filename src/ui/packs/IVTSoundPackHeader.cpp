/*
 * Turns an opened pack into what its header shows and carries out the header's buttons.
 * bindOptions() copies the state of m_pack into the options row, whose clicks come back through
 * headerOptionsButtonClicked(). The background takes a longer path: updateBackgroundThumbnail()
 * chooses a picture, fetchBackground() requests it at the header's width, backgroundArrived()
 * stores the answer and getBackdrop() composes it with the theme's colours. A header without a
 * width requests nothing, so fetchBackground() has to run again once it has one. m_pack must be
 * set before bindOptions() is called.
 */
#include "ui/packs/IVTSoundPackHeader.h"

#include <algorithm>

#include "app/MediaLibHelper.h"
#include "app/VTUIModel.h"
#include "model/VTUser.h"
#include "ui/collections/VTPopupMenu.h"
#include "ui/dialogs/VTCreateSoundPackDialog.h"
#include "ui/dialogs/VTShareCollectionDialog.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/mainwindow/MediaLibPanelInfo.h"
#include "ui/packs/PackHeaderBackgrounds.h"
#include "ui/packs/VTSoundPackHeader.h"
#include "ui/packs/VTSoundPackTooltipSupporter.h"
#include "ui/packs/VTSoundPackView.h"
#include "ui/tags/VTMediaFileContextMenu.h"
#include "ui/widgets/BlurredBackgroundThumbnailUtil.h"
#include "ui/widgets/VTMainTopBar.h"

// Both pointers are kept without ownership and may be null: without panelInfo the category reads
// as All, without viewHeader an arriving background is not passed on to the page.
IVTSoundPackHeader::IVTSoundPackHeader (const juce::String& componentName, const MediaLibPanelInfo* panelInfo,
                                        VTSoundPackViewHeader* viewHeader)
    : juce::Component (componentName)
    , m_options (std::make_unique<VTSoundPackHeaderOptionsComponent>())
    , m_viewHeader (viewHeader)
    , m_panelInfo (panelInfo)
{
    m_options->setName ("optionsComponent");
    m_options->addListener (this);
}

IVTSoundPackHeader::~IVTSoundPackHeader()
{
    // m_options still exists here, because members are destroyed after this body has run.
    m_options->removeListener (this);
}

std::unique_ptr<juce::Label> IVTSoundPackHeader::createTitleLabel (const juce::String& name, float height)
{
    auto label = std::make_unique<juce::Label> (name, juce::String());
    // A juce::Label insets its text by default; with no border the title starts exactly at the
    // label's left edge.
    label->setBorderSize (juce::BorderSize<int> (0));
    label->setFont (VTFonts::getInstance()->getFont (VTFonts::SofiaProSemiBold).withHeight (height));
    label->setJustificationType (juce::Justification::left);
    label->setMinimumHorizontalScale (1.0f);
    return label;
}

bool IVTSoundPackHeader::isNightTheme()
{
    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    return theme != nullptr && theme->getKind() == UIModel::VTAppColourTheme::Night;
}

MediaType IVTSoundPackHeader::getCategory() const
{
    return m_panelInfo != nullptr ? m_panelInfo->getCurrentMediaCategory() : MediaType::All;
}

bool IVTSoundPackHeader::isWidePicture() const
{
    // Without panel information the category is All, which differs from Saved, so a factory
    // collection then counts as wide.
    return m_pack != nullptr && m_pack->type == PackType::FactoryCollection && getCategory() != MediaType::Saved;
}

bool IVTSoundPackHeader::isEditable (const VTSoundPack& pack)
{
    const auto user = VTUser::getSignedInUser();
    if (user == nullptr)
        return false;

    if (pack.type == PackType::Pack || pack.type == PackType::FactoryCollection)
        return user->permissions.load() == 2;

    // The lower bound keeps ids below 1 from counting as an owner: a pack with userId 0 is not
    // editable even if the user's id is 0 as well.
    return pack.userId >= 1 && pack.userId == user->id.load();
}

void IVTSoundPackHeader::updateLikedState (bool liked)
{
    // The flag is stored even without a theme; the colour then stays as it was.
    m_options->m_liked = liked;
    if (const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme())
        m_options->getLikeButton().setColour (juce::TextButton::textColourOffId,
                                              liked ? theme->getSoundPackHeaderOptionsOnColour()
                                                    : theme->getSoundPackHeaderOptionsOffColour());
}

void IVTSoundPackHeader::bindOptions()
{
    auto& options = *m_options;
    options.getDownloadComponent().updatePack (m_pack);

    // The flags are written before updateOptions() and resized(), so that both work from the new
    // pack's values and not from those of the pack shown before.
    options.m_kind = (int)m_pack->type;
    options.m_isCollection = m_pack->type == PackType::Collection || m_pack->type == PackType::FactoryCollection;
    options.m_isFolder = false;
    // One rule for both headers, so that the buttons stay the same while the page switches between them.
    options.m_editable = isEditable (*m_pack);
    options.updateOptions();
    options.resized();

    updateLikedState (m_pack->favourite);
    options.updateSync (m_pack->synced);
    // The callback captures this and reads m_pack when it is called, so a later pack needs no new
    // callback. The header owns the options that hold it.
    options.setSizeCallback ([this] { return sizeCallback(); });
}

juce::String IVTSoundPackHeader::sizeCallback() const
{
    if (m_pack == nullptr)
        return {};
    return VTSoundPackTooltipSupporter::generateDownloadSizeString (m_pack);
}

// The header picture wins over the square thumbnail, and only a header picture sets the darken
// flag. juce::Image compares by shared pixel data, not by content, so "the same picture" below
// means the same image object's data: a reloaded copy with equal pixels starts a new request.
void IVTSoundPackHeader::updateBackgroundThumbnail()
{
    if (m_pack == nullptr)
        return;

    auto picture = m_pack->getHeaderBackground();
    const bool rectangularAvailable = picture.isValid();
    if (!rectangularAvailable)
    {
        auto thumbnail = m_pack->getThumbnail();
        thumbnail->load (false);
        picture = thumbnail->getImage();
    }

    // The default artwork is taken here, where the pack's picture shows it too: it is drawn and kept on this
    // thread, and one copy of it keys the kept backgrounds of every pack without a picture.
    if (picture.isNull())
        picture = MediaLibHelper::getDefaultThumbnail();

    // The same picture keeps its background.
    if (m_hasBackgroundPicture && picture == m_backgroundPicture && rectangularAvailable == m_backgroundDarken)
        return;

    m_backgroundPicture = picture;
    m_backgroundDarken = rectangularAvailable;
    m_hasBackgroundPicture = true;
    m_backgroundSource = juce::Image();
    m_background = juce::Image();
    // Zero lets fetchBackground() pass its same-width test: a header that stays 900 wide would
    // otherwise get no background for the new picture.
    m_backgroundWidth = 0;
    fetchBackground();
}

void IVTSoundPackHeader::fetchBackground()
{
    const auto width = getWidth();
    if (!m_hasBackgroundPicture || width <= 0 || width == m_backgroundWidth)
        return;

    m_backgroundWidth = width;
    // Width and number are recorded before the call, so an answer that came at once would still
    // match. With request 1 pending for width 900, a resize to 1000 makes request 2; the answer to
    // 1 then finds m_backgroundRequest at 2 and is dropped. The safe pointer covers a header
    // deleted while its request is pending.
    const auto request = ++m_backgroundRequest;
    juce::Component::SafePointer<IVTSoundPackHeader> self (this);

    PackHeaderBackgrounds::getInstance()->fetch (m_backgroundPicture, m_backgroundDarken, width,
                                                 [self, request] (const PackHeaderBackgrounds::Background& background)
                                                 {
                                                     if (self != nullptr && self->m_backgroundRequest == request)
                                                         self->backgroundArrived (background.strip, background.fitted);
                                                 });
}

void IVTSoundPackHeader::backgroundArrived (const juce::Image& strip, const juce::Image& fitted)
{
    m_backgroundSource = strip;
    m_background = fitted;
    repaint();

    // The main top bar shows the full header's background.
    if (m_viewHeader != nullptr && m_viewHeader->m_page != nullptr
        && static_cast<IVTSoundPackHeader*> (m_viewHeader->m_fullHeader.get()) == this)
        m_viewHeader->m_page->changeBackgroundImage();
}

const juce::Image& IVTSoundPackHeader::getBackdrop (int width, int height)
{
    // At least one pixel each way, since an image cannot have an empty size; a header not yet laid
    // out gets a 1 x 1 backdrop.
    width = juce::jmax (1, width);
    height = juce::jmax (1, height);
    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    const auto [top, bottom] = theme->getDetailPageHeaderBackgroundGradient();
    // The order matters: the cached colours are compared position by position, and the first one
    // is the page's colour used for the fill below.
    const juce::Colour colours[] = { theme->getSoundPackViewFilterBarBackgroundColour(), top, bottom };

    if (m_backdrop.getWidth() == width && m_backdrop.getHeight() == height && m_backdropBackground == m_background
        && std::equal (std::begin (colours), std::end (colours), std::begin (m_backdropColours)))
        return m_backdrop;

    // A new image is made instead of drawing into the old one, because copies of a juce::Image
    // share their pixels and would change too. It is left uncleared, as the first fill covers all
    // of it.
    m_backdrop = juce::Image (juce::Image::RGB, width, height, false);
    m_backdropBackground = m_background;
    std::copy (std::begin (colours), std::end (colours), std::begin (m_backdropColours));

    // As the header was painted layer by layer over the page: the page's colour, the background, the gradient.
    juce::Graphics g (m_backdrop);
    g.fillAll (colours[0]);
    if (m_background.isValid())
        g.drawImageAt (m_background, 0, 0);
    g.setGradientFill (juce::ColourGradient (top, 0.0f, 0.0f, bottom, 0.0f, (float)height, false));
    g.fillAll();
    return m_backdrop;
}

juce::Colour IVTSoundPackHeader::aboveBackdropColour()
{
    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    // This is the same blend as the backdrop's top edge has where no background picture lies, so
    // the two areas join without a visible step.
    return theme->getSoundPackViewFilterBarBackgroundColour().overlaidWith (theme->getDetailPageHeaderBackgroundGradient().first);
}

juce::Image IVTSoundPackHeader::resizeBackgroundThumbnail (const juce::Image& source, int width)
{
    return BlurredBackgroundThumbnailUtil::fitToWidth (source, width);
}

void IVTSoundPackHeader::rebuildShadow (std::unique_ptr<juce::DropShadower>& shadower, juce::DropShadow& shadow)
{
    // The theme is read once, here: a change between night and day needs another call. By day the
    // shadower still exists, but its shadow is fully transparent.
    shadow.colour = juce::Colours::black.withAlpha (isNightTheme() ? 0.5f : 0.0f);
    shadower = std::make_unique<juce::DropShadower> (shadow);
    shadower->setOwner (this);
}

void IVTSoundPackHeader::showPreviousCategory()
{
    // An empty std::function throws when called, so it is tested before its answer is.
    if (m_findMainTopBar == nullptr)
        return;
    if (auto* topBar = m_findMainTopBar())
        topBar->showPreviousCategory();
}

void IVTSoundPackHeader::headerOptionsButtonClicked (VTSoundPackHeaderOptionsComponent::Listener::Buttons button)
{
    using B = VTSoundPackHeaderOptionsComponent::Listener;
    if (m_pack == nullptr)
        return;

    switch (button)
    {
    case B::DOWNLOAD:
        MediaLibHelper::downloadPackContent (m_pack);
        break;

    case B::CANCEL:
        MediaLibHelper::cancelDownloadingPack (m_pack);
        break;

    case B::LIKE:
    {
        // The old state is read first and its opposite used for both calls, so the button does not
        // depend on when the pack's own flag changes. A liked pack gives wasLiked true, and both
        // calls get false.
        const bool wasLiked = m_pack->favourite;
        MediaLibHelper::setPackFav (m_pack, !wasLiked);
        updateLikedState (!wasLiked);
        break;
    }

    case B::ADD_TO:
        if (m_pack->type == PackType::Pack)
            addToCollection();
        break;

    case B::EDIT:
        MediaLibHelper::showDialog (new VTCreateSoundPackDialog (m_pack->type, m_pack), this);
        break;

    case B::DELETE:
    {
        // The pack is deleted as the tiles delete it, after the user said yes; only then does the page go back.
        juce::Component::SafePointer<IVTSoundPackHeader> self (this);
        // The self test has to come second: it must see whether the header survived the
        // confirmation and the deletion.
        if (MediaLibHelper::confirmAndDeletePack (m_pack) && self != nullptr)
            showPreviousCategory();
        break;
    }

    case B::SHARE:
        MediaLibHelper::showDialog (new VTShareCollectionDialog (m_pack), this);
        break;

    case B::SYNC:
    {
        const bool wasSynced = m_pack->synced;
        MediaLibHelper::syncCollection (m_pack, !wasSynced);
        m_options->updateSync (!wasSynced);
        break;
    }

    default:
        break;
    }
}

void IVTSoundPackHeader::addToCollection()
{
    // The menu runs a modal loop, in which the header (or the pack it shows) may go: what the choice needs is
    // copied first, and the header is looked at again only through a safe pointer.
    const auto packKey = (int)SoundPackId::keyOf (m_pack->id, m_pack->offline);
    juce::Component::SafePointer<IVTSoundPackHeader> self (this);

    addToCollectionAtPointer (*this, packKey);

    // The panel is reset whether or not a collection was chosen, provided the header still exists.
    if (self != nullptr)
        self->m_options->resetModalPanel();
}

// Builds the menu, waits for the choice and applies it. Without a menu nothing happens, and a
// result from a group other than collectionGroup adds nothing.
void IVTSoundPackHeader::addToCollectionAtPointer (juce::Component& origin, int key)
{
    std::unique_ptr<VTPopupMenu> menu (VTMediaFileContextMenu::getPacketsMenu (false));
    if (menu == nullptr)
        return;

    VTPopupMenu::Options options;
    options.targetArea = juce::Rectangle<int>().withPosition (juce::Desktop::getMousePosition());
    options.parentComponent = origin.getTopLevelComponent();
    options.minWidth = 200;
    options.maxHeight = 400;
    options.maxColumns = 1;
    options.standardItemHeight = 35;
    options.withArrow = true;
    options.arrowTarget = juce::Desktop::getMousePosition();
    options.shadowInset = true;
    // The menu receives its own result, which is why groupId and itemId are read from it below and
    // why it must stay alive until then.
    options.resultReceiver = menu.get();
    menu->showMenu (options);

    // Only the key and the menu are used after the modal loop: the choice stands even if the origin went.
    if (menu->groupId == VTMediaFileContextMenu::collectionGroup)
        MediaLibHelper::addPackToCollection (key, menu->itemId);
}
