/*
 * Binds a pack to a tile and keeps its picture, text and hover controls in step with it. setData()
 * swaps the listeners, fills the labels and child controls and fetches the artwork; resized()
 * works out the geometry, the clip path, the shadow and the scaled picture; paint() then draws
 * those stored results. Mouse, download and playback events meet in refreshControls() and
 * pinPlayControl(), which share m_hasPreview, m_isDownloading and m_controlsShown. Artwork needs
 * both a bound pack and a size, so setData() and resized() each rebuild it and may come in either
 * order. Menu choices, downloads and dropped files are handed to MediaLibHelper.
 */
#include "ui/packs/VTSoundPackComponent.h"

#include "app/MediaLibHelper.h"
#include "app/ShadowCacher.h"
#include "audio/AudioPlayManager.h"
#include "audio/PlayerManagerHolder.h"
#include "core/VTLogger.h"
#include "core/VTStringUtils.h"
#include "model/VTUser.h"
#include "ui/collections/VTPopupMenu.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/lookandfeel/VTUnderlinedLabelLookAndFeel.h"
#include "ui/packs/VTSoundPacksComponentView.h"
#include "ui/tags/VTMediaFileContextMenu.h"
#include "ui/widgets/ItemIndicators.h"
#include "ui/widgets/VTIconWithTextButton.h"
#include "ui/widgets/VTPopupContextMenuItem.h"

namespace
{
// May be null, so callers test the result before they read colours from it.
const UIModel::VTAppColourTheme* currentTheme()
{
    return UIModel::VTUIModel::getInstance()->getAppColourTheme();
}

std::unique_ptr<juce::Label> createTextLabel (const juce::String& name, float height, bool secondary)
{
    auto label = std::make_unique<juce::Label> (name, juce::String());
    label->setFont (VTFonts::getInstance()
                        ->getFont (secondary ? VTFonts::SofiaProRegularItalic : VTFonts::SofiaProMedium)
                        .withHeight (height));
    label->setJustificationType (juce::Justification::centredLeft);
    // A scale of 1 stops the label from squeezing long text horizontally; text that doesn't fit is
    // cut short instead.
    label->setMinimumHorizontalScale (1.0f);
    return label;
}

// Casts a raw code point of the icon font to the enum type without any check, so the number has to
// exist in that font.
VTIcomoonIcons::ICON glyph (int codePoint)
{
    return (VTIcomoonIcons::ICON)codePoint;
}

/** The default artwork rescaled to a tile's artwork size, made once per size and kept in the image cache. */
juce::Image scaledDefaultArtwork (bool wide, int width, int height)
{
    // Width, height and the wide flag take separate bit ranges, so two sizes can't share a key
    // while both sides stay below 1,048,576 (2 to the power 20). A square 194 x 194 tile adds 194
    // * 1,048,576 + 194 to the base; the wide picture of the same size adds bit 40 as well.
    const auto key
        = (juce::int64)0x5654'5449'0000'0000 + ((juce::int64) (wide ? 1 : 0) << 40) + ((juce::int64)width << 20) + height;
    // The cache may drop an image that nobody uses any more; the picture is then simply scaled and
    // added again.
    if (auto cached = juce::ImageCache::getFromHashCode (key); cached.isValid())
        return cached;

    const auto source = wide ? MediaLibHelper::getDefaultRectangularThumbnail() : MediaLibHelper::getDefaultThumbnail();
    auto scaled = source.rescaled (width, height, juce::Graphics::highResamplingQuality);
    juce::ImageCache::addImageToCache (scaled, key);
    return scaled;
}

/** Draws a label's text on one line as the label would (controls as blanks), with an ellipsis when it is too long. */
void drawLabelText (juce::Graphics& g, const juce::Label& label)
{
    g.setColour (label.findColour (juce::Label::textColourId));
    g.setFont (label.getFont());
    // The label's bounds are relative to the tile, so this only fits a Graphics whose origin is
    // the tile's, as in paint().
    g.drawText (VTStringUtils::oneLine (label.getText()), label.getBounds(), label.getJustificationType(), true);
}
} // namespace

//==============================================================================
/** Runs its function with the event whenever the mouse enters or leaves what it listens to. */
class VTSoundPackComponent::HighlightListener : public juce::MouseListener
{
public:
    explicit HighlightListener (std::function<void (const juce::MouseEvent&)> function) : m_function (std::move (function)) { }

    void mouseEnter (const juce::MouseEvent& e) override { m_function (e); }
    void mouseExit (const juce::MouseEvent& e) override { m_function (e); }

private:
    std::function<void (const juce::MouseEvent&)> m_function;
};

/** Shows the tooltips of the download control and the view button, and fades them out. */
class VTSoundPackComponent::TooltipMouseListener : public juce::MouseListener
{
public:
    TooltipMouseListener (VTSoundItemDownloadComponent& download, juce::Button& view, VTSoundPackComponent& tile)
        : m_download (download), m_view (view), m_tile (tile)
    {
    }

    void mouseEnter (const juce::MouseEvent& e) override
    {
        // With a button held the mouse is pressing or dragging, and a tooltip would get in the
        // way.
        if (e.mods.isAnyMouseButtonDown())
            return;

        // Both controls share this listener, so the event's component tells which tooltip to show.
        // The listener is registered for nested children too, so an event may come from a part
        // inside the download control; isParentOf() catches that case.
        if (e.eventComponent == &m_view)
        {
            m_tile.displayPanel (&m_view, "View details");
        }
        else if ((e.eventComponent == &m_download || m_download.isParentOf (e.eventComponent)) && m_tile.getPack() != nullptr)
        {
            // The text is chosen at the moment the mouse enters: the abort hint while a download
            // runs, otherwise the size made from the bound pack. A state change under a resting
            // mouse doesn't alter a tooltip that already shows.
            const auto text = m_download.getDownloadState() == VTSoundItemDownloadComponent::DOWNLOADING
                ? juce::String ("Abort download")
                : generateDownloadSizeString (m_tile.getPack());
            m_tile.displayPanel (&m_download, text);
        }
    }

    void mouseExit (const juce::MouseEvent&) override { m_tile.fadeOutPanel(); }

private:
    VTSoundItemDownloadComponent& m_download;
    juce::Button& m_view;
    VTSoundPackComponent& m_tile;
};

//==============================================================================
VTSoundPackComponent::VTSoundPackComponent (VTSoundPacksComponentView* view, const std::shared_ptr<ShadowCacher>& shadowCacher)
    : VTModelItemComponent (dynamic_cast<VTModelViewComponent*> (view)), m_shadowCacher (shadowCacher), m_packsView (view)
{
    UIModel::VTUIModel::getInstance()->addListener (this);

    setRepaintsOnMouseActivity (true);
    // The tile is drawn from a cached image, so a change to what paint() reads only shows after a
    // repaint().
    setBufferedToImage (true);

    m_playerComponent = std::make_unique<VTSoundItemPlayerComponent> ("playerComponent", 38.0f);
    m_playerComponent->addListener (this);
    addChildComponent (*m_playerComponent);

    m_downloadComponent
        = std::make_unique<VTSoundItemDownloadComponent> ("ignDownloadComponent", VTSoundItemDownloadComponent::CIRCLED);
    m_downloadComponent->addListener (this);
    addChildComponent (*m_downloadComponent);

    // The tooltip listener below keeps references to this button and to the download control, so
    // both must exist before it is made.
    m_viewButton = std::make_unique<VTIconWithTextButton> ("viewButton", glyph (59740), 12.0f, juce::String(),
                                                           VTIconWithTextLookAndFeel::ICON_ONLY);
    auto& viewLook = m_viewButton->getIconWithTextLookAndFeel();
    viewLook.m_drawBackground = true;
    viewLook.m_backgroundIsEllipse = true;
    viewLook.m_drawBackgroundOnHover = true;
    m_viewButton->addListener (this);
    addChildComponent (*m_viewButton);

    m_titleLabel = createTextLabel ("titleLabel", 18.5f, false);
    // Clicks on the label go to the label and not to the tile. Listening to it brings them to
    // mouseUp(), with the label as the event's component.
    m_titleLabel->addMouseListener (this, true);
    m_titleLabel->setLookAndFeel (&m_underlineLookAndFeel.get());
    addAndMakeVisible (*m_titleLabel);

    m_filesLabel = createTextLabel ("filesLabel", 18.0f, true);
    m_filesLabel->addMouseListener (this, true);
    // Added as a hidden child, like the tags label: paint() draws the text itself, and the label
    // serves as holder of text, font, colour and bounds.
    addChildComponent (*m_filesLabel);

    m_tagsLabel = createTextLabel ("tagsLabel", 18.0f, true);
    m_tagsLabel->addMouseListener (this, true);
    addChildComponent (*m_tagsLabel);

    m_statusLabel = std::make_unique<ItemStatusLabel>();
    addChildComponent (*m_statusLabel);

    m_tooltipListener = std::make_unique<TooltipMouseListener> (*m_downloadComponent, *m_viewButton, *this);
    m_viewButton->addMouseListener (m_tooltipListener.get(), true);
    m_downloadComponent->addMouseListener (m_tooltipListener.get(), true);

    // The event carries where the mouse went; the mouse source reports the new position only after the
    // enter and exit calls.
    m_highlightListener = std::make_unique<HighlightListener> (
        [this] (const juce::MouseEvent& e) { refreshControls (reallyContains (e.getEventRelativeTo (this).position, true)); });
    // Registered for nested children as well, because moving from the tile onto one of its buttons
    // sends an exit for the tile. The listener then checks whether the position still lies within
    // the tile, so the controls don't vanish under the mouse.
    addMouseListener (m_highlightListener.get(), true);

    updateColours();
}

// Undoes the registrations while everything is still alive. Members are destroyed in reverse order
// of declaration, so the two mouse listeners go first and the controls they listen to go later.
// The body has to stay in this file, where the types that the header only forward-declares are
// complete.
VTSoundPackComponent::~VTSoundPackComponent()
{
    detachFromPack();
    m_playerComponent->updatePack (nullptr);
    m_downloadComponent->updatePack (nullptr);
    m_viewButton->removeListener (this);
    m_viewButton->removeMouseListener (m_tooltipListener.get());
    m_downloadComponent->removeMouseListener (m_tooltipListener.get());
    removeMouseListener (m_highlightListener.get());
    m_titleLabel->removeMouseListener (this);
    m_filesLabel->removeMouseListener (this);
    m_tagsLabel->removeMouseListener (this);
    // A component must let go of its look-and-feel before that object can go away; the shared one
    // may be released along with the last tile.
    m_titleLabel->setLookAndFeel (nullptr);
    UIModel::VTUIModel::getInstance()->removeListener (this);
}

// Defined here because the conversion to juce::Button needs the full button type, which the header
// only forward-declares.
juce::Button& VTSoundPackComponent::getViewButton() noexcept
{
    return *m_viewButton;
}

// Only removes the listeners and leaves both pointers set, so the caller must replace them or be
// about to be destroyed. Null pointers are skipped, which makes it usable on a blank tile.
void VTSoundPackComponent::detachFromPack()
{
    if (m_thumbnail != nullptr)
        m_thumbnail->removeListener (this);
    if (m_pack != nullptr)
        m_pack->removeListener (this);
}

void VTSoundPackComponent::updateColours()
{
    // Without a theme the themed colours keep their last values, while the fixed black and white
    // ones below are still applied.
    if (const auto* theme = currentTheme())
    {
        m_titleLabel->setColour (juce::Label::textColourId, theme->getTitleFontColour());
        m_filesLabel->setColour (juce::Label::textColourId, theme->getTagsFontColour());
        m_tagsLabel->setColour (juce::Label::textColourId, theme->getTagsFontColour());
        m_viewButton->setColour (juce::TextButton::buttonOnColourId, theme->getDefaultFontIconColourOn());
    }

    m_downloadComponent->setBaseColour (juce::Colours::white);
    m_downloadComponent->updateColours();
    m_playerComponent->setBaseColour (juce::Colours::white);
    m_playerComponent->updateColours();

    m_viewButton->setColour (juce::TextButton::buttonColourId, juce::Colours::white);
    m_viewButton->setColour (juce::TextButton::textColourOffId, juce::Colours::black);
    m_viewButton->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
}

//==============================================================================
void VTSoundPackComponent::setData (const std::shared_ptr<VTSoundPack>& pack)
{
    // soundPackChanged() passes m_pack by reference, so the parameter can change when m_pack does.
    // The copy also keeps the pack alive for the whole call.
    auto keep = pack; // the argument may be m_pack itself
    // A different or empty pack means leaving both the old pack and its picture. When the same
    // pack is sent again, only the picture's listener is removed, because the picture is fetched
    // anew further down.
    if (keep != m_pack || keep == nullptr)
        detachFromPack();
    else if (m_thumbnail != nullptr)
        m_thumbnail->removeListener (this);

    m_pack = keep;
    if (m_pack != nullptr)
        m_pack->addListener (this);

    if (m_pack != nullptr)
    {
        m_titleLabel->setText (m_pack->name, juce::dontSendNotification);
        // Online and offline sounds are added up: 12 items and 3 offline items give "15 Sounds".
        m_filesLabel->setText (juce::String (m_pack->items + m_pack->offlineItems) + " Sounds", juce::dontSendNotification);
        m_tagsLabel->setText (m_pack->subtitle, juce::dontSendNotification);
    }
    else
    {
        m_titleLabel->setText ({}, juce::dontSendNotification);
        m_filesLabel->setText ({}, juce::dontSendNotification);
        m_tagsLabel->setText ({}, juce::dontSendNotification);
    }

    // Remembers the old value because the preview control is only laid out when there is a
    // preview; a change has to trigger resized() at the end.
    const bool hadPreview = m_hasPreview;
    m_hasPreview = m_pack != nullptr && m_pack->previewHash.isNotEmpty();

    m_statusLabel->setItemStatus (m_pack != nullptr ? m_pack->getPackStatus() : 0);

    m_playerComponent->updatePack (m_pack);
    m_downloadComponent->updatePack (m_pack);
    // refreshControls() doesn't touch the play control of a pack without a preview, so one still
    // showing from the previous pack has to be hidden here.
    if (!m_hasPreview)
        m_playerComponent->setVisible (false);

    m_thumbnail = nullptr;
    if (m_pack != nullptr)
    {
        // The shape of the picture is chosen at binding time, so m_sizeFactor should be set before
        // setData() is called.
        m_thumbnail = m_sizeFactor < 1.0f ? m_pack->getRectangularThumbnail() : m_pack->getThumbnail();
        if (m_thumbnail != nullptr)
            m_thumbnail->addListener (this);
    }

    // Before the first layout the bounds are empty and there is no size to scale to; resized()
    // then fetches the artwork instead.
    if (m_thumbnailBounds.getWidth() > 0.0f && m_thumbnailBounds.getHeight() > 0.0f)
    {
        m_thumbnailImage = getThumbnailFromSoundPack();
        updateScaledThumbnail();
    }

    repaint();
    if (hadPreview != m_hasPreview)
        resized();
}

// Picks the cheapest source for the scaled copy. Comparing two juce::Image objects asks whether
// they share the same pixel data, not whether they look alike, so the tests tell where
// m_thumbnailImage came from: the pack's own thumbnail, one of the default pictures, or something
// else that is scaled directly. Call it after m_thumbnailImage or m_thumbnailBounds changes.
void VTSoundPackComponent::updateScaledThumbnail()
{
    // The artwork is scaled once for the tile's size, not at every paint of the tile.
    const int width = (int)m_thumbnailBounds.getWidth(), height = (int)m_thumbnailBounds.getHeight();
    // Cleared first, so that an early return leaves no picture of an earlier pack or size behind;
    // paint() then falls back to m_thumbnailImage.
    m_scaledThumbnail = {};

    if (!m_thumbnailImage.isValid() || width <= 0 || height <= 0)
        return;

    if (m_thumbnail != nullptr && m_thumbnail->getImage() == m_thumbnailImage)
        m_scaledThumbnail = m_thumbnail->getImageCustom (width, height);
    else if (m_thumbnailImage == MediaLibHelper::getDefaultThumbnail())
        m_scaledThumbnail = scaledDefaultArtwork (false, width, height);
    else if (m_thumbnailImage == MediaLibHelper::getDefaultRectangularThumbnail())
        m_scaledThumbnail = scaledDefaultArtwork (true, width, height);
    else
        m_scaledThumbnail = m_thumbnailImage.rescaled (width, height, juce::Graphics::highResamplingQuality);
}

juce::Image VTSoundPackComponent::getThumbnailFromSoundPack()
{
    if (m_pack == nullptr)
        return {};

    if (m_thumbnail != nullptr)
    {
        // If no valid image is there after this call, the default picture is returned, and
        // loadingImageFinished() asks again once the picture has arrived.
        m_thumbnail->load (false);
        if (auto image = m_thumbnail->getImage(); image.isValid())
            return image;
    }

    return m_sizeFactor < 1.0f ? MediaLibHelper::getDefaultRectangularThumbnail() : MediaLibHelper::getDefaultThumbnail();
}

//==============================================================================
void VTSoundPackComponent::resized()
{
    const int W = getWidth(), H = getHeight();
    // A tile without an area keeps its previous layout and artwork.
    if (W == 0 || H == 0)
        return;

    // The artwork's height follows the width: a tile 200 wide has T = 200 at factor 1 and T = 100
    // at factor 0.5.
    const int T = (int)((float)W * m_sizeFactor);
    m_thumbnailHeight = T;
    // Text starts below the artwork, or at the tile's bottom edge when the tile is shorter than
    // the artwork; no room is left for text in that case.
    const int A = juce::jmin (H, T);
    int free = juce::jmax (0, H - A);
    int y = A;

    m_statusLabel->setTopLeftPosition (juce::jmin (W, 13), juce::jmin (A, 12));

    // Hands out the space below the artwork from top to bottom, each row getting what it asks for
    // or whatever is left. At 200 x 270 with factor 1, 70 pixels are free: the title lands at y
    // 210, the files at 230 and the tags at 247. At a height of 230 only 30 are free, so the title
    // still gets its 16 and the files and tags get a height of 0.
    auto take = [&] (int wanted)
    {
        const int h = juce::jmin (wanted, free);
        free -= h;
        const int top = y;
        y += h;
        return std::pair<int, int> { top, h };
    };

    // The order of the calls is the order on screen; results that are not kept are gaps between
    // the rows.
    take (10);
    auto [titleY, titleH] = take (16);
    m_titleLabel->setBounds (5, titleY, juce::jmax (0, W - 10), titleH);
    take (4);
    auto [filesY, filesH] = take (15);
    m_filesLabel->setBounds (10, filesY, juce::jmax (0, W - 20), filesH);
    take (2);
    auto [tagsY, tagsH] = take (15);
    m_tagsLabel->setBounds (10, tagsY, juce::jmax (0, W - 20), tagsH);

    if (m_hasPreview)
    {
        // For T = 200 the play control is 38 high and starts at 148, which puts its centre at 167.
        // The two smaller controls are 24 high, start at 155 and share that centre line.
        const int side = juce::jmin (T - 6, 38);
        m_playerComponent->setBounds (8, T - side - 14, juce::jmin (W - 6, 38), side);
    }

    const int controlWidth = juce::jmin (W - 6, 24), controlHeight = juce::jmin (T - 6, 24);
    const int controlY = T - controlHeight - 21;
    // Both are placed from the artwork's right edge, W - 6. With W = 200 the download control
    // starts at 131 and the view button at 162, leaving 7 pixels between them.
    m_downloadComponent->setBounds ((W - 6) - controlWidth - 39, controlY, controlWidth, controlHeight);
    m_viewButton->setBounds ((W - 6) - controlWidth - 8, controlY, controlWidth, controlHeight);

    juce::Path card;
    // The card is 6 pixels wider and 11 higher than the artwork, and the shadow shows in that
    // margin on the right and at the bottom. For W = T = 200 that is 200 x 205 against 194 x 194.
    card.addRoundedRectangle (0.0f, 0.0f, (float)W, (float)(T + 5), 7.0f);
    m_cardBounds = card.getBounds();
    m_thumbnailClip.clear();
    m_thumbnailClip.setUsingNonZeroWinding (true);
    m_thumbnailClip.addRoundedRectangle (0.0f, 0.0f, (float)(W - 6), (float)(T - 6), 7.0f);
    m_thumbnailBounds = m_thumbnailClip.getBounds();

    if (m_shadowCacher != nullptr)
        m_shadowImage = m_shadowCacher->getCustomShadowImage ((int)m_cardBounds.getWidth(), (int)m_cardBounds.getHeight(),
                                                              (int)m_thumbnailBounds.getWidth() - 3,
                                                              (int)m_thumbnailBounds.getHeight() - 1);

    // Has to come after m_thumbnailBounds is set, since the scaled copy takes its size from there.
    m_thumbnailImage = getThumbnailFromSoundPack();
    updateScaledThumbnail();
}

void VTSoundPackComponent::paint (juce::Graphics& g)
{
    if (m_pack == nullptr)
        return;

    // Text and shadow lie partly or wholly outside the artwork, so they must be drawn before the
    // clip region is reduced further down.
    drawLabelText (g, *m_tagsLabel);
    drawLabelText (g, *m_filesLabel);

    if (m_shadowImage.isValid())
    {
        const int w = m_shadowImage.getWidth(), h = m_shadowImage.getHeight();
        const auto card = m_cardBounds.toNearestInt();
        // Only the bottom 16 rows and the rightmost 9 columns of the shadow are drawn, as the
        // artwork covers the area inside them. Both counts are limited to the image and card
        // sizes. If the shadow image is 196 wide and the card 200, the bottom strip starts at x =
        // 2.
        const int bottomRows = juce::jmin (h, 16), cardBottomRows = juce::jmin (card.getHeight(), 16);
        const int rightColumns = juce::jmin (w, 9), cardRightColumns = juce::jmin (card.getWidth(), 9);

        // The bottom strip, unscaled and centred within the card's bottom rows.
        g.drawImage (m_shadowImage, card.getX() + (card.getWidth() - w) / 2,
                     card.getBottom() - cardBottomRows + (cardBottomRows - bottomRows) / 2, w, bottomRows, 0, h - bottomRows, w,
                     bottomRows);
        // The right strip above it, unscaled and centred within the card's right columns.
        const int stripHeight = juce::jmax (0, h - bottomRows),
                  cardStripHeight = juce::jmax (0, card.getHeight() - cardBottomRows);
        g.drawImage (m_shadowImage, card.getRight() - cardRightColumns + (cardRightColumns - rightColumns) / 2,
                     card.getY() + (cardStripHeight - stripHeight) / 2, rightColumns, stripHeight, w - rightColumns, 0,
                     rightColumns, stripHeight);
    }

    // Gives the artwork and the overlay their rounded corners. The clip stays in force for the
    // rest of this method.
    g.reduceClipRegion (m_thumbnailClip);
    // The scaled copy is drawn pixel for pixel; the unscaled picture is stretched into the bounds
    // only when there is no copy.
    if (m_scaledThumbnail.isValid())
        g.drawImageAt (m_scaledThumbnail, (int)m_thumbnailBounds.getX(), (int)m_thumbnailBounds.getY());
    else if (m_thumbnailImage.isValid())
        g.drawImage (m_thumbnailImage, m_thumbnailBounds);

    if (m_controlsShown)
    {
        // Black at 40 percent opacity (0x66 is 102 of 255). Child components are painted after
        // this method, so the controls appear on top of the darkened artwork.
        g.setColour (juce::Colour (0x66000000));
        g.fillPath (m_thumbnailClip);
    }
}

//==============================================================================
void VTSoundPackComponent::refreshControls()
{
    refreshControls (isMouseOver (true));
}

void VTSoundPackComponent::refreshControls (bool mouseOver)
{
    // A running download keeps the controls visible without the mouse, so it can still be followed
    // and cancelled.
    const bool show = mouseOver || m_isDownloading;

    // A pinned play control belongs to pinPlayControl() and must not be hidden when the mouse
    // leaves.
    if (m_hasPreview && !m_playerComponent->m_keepShown)
        m_playerComponent->setVisible (show);
    m_downloadComponent->setVisible (show);
    m_viewButton->setVisible (show);
    m_controlsShown = show;
    repaint();
}

// Runs at each change of the player's state and has three cases. Pinned and still playing: the
// overlay stays. Pinned but no longer playing: the pin is released, unless a download is running.
// Not pinned but now playing, with a preview: the control is pinned and shown. With none of these,
// nothing changes.
void VTSoundPackComponent::pinPlayControl()
{
    auto& player = *m_playerComponent;
    const bool busy = player.m_isPlaying;

    if (player.m_keepShown && busy)
    {
        m_controlsShown = true;
    }
    else if (player.m_keepShown)
    {
        player.m_keepShown = m_isDownloading;
        player.setVisible (m_isDownloading && m_hasPreview);
        m_controlsShown = m_isDownloading;
        // Still under the mouse: the hover controls stay.
        if (!m_isDownloading && isMouseOver (true))
            refreshControls();
    }
    else if (busy && m_hasPreview)
    {
        player.m_keepShown = true;
        player.setVisible (true);
        m_controlsShown = true;
    }
}

void VTSoundPackComponent::playButtonClicked()
{
    if (m_packsView != nullptr)
        m_packsView->prelisten (getItemIndex(), m_pack);
    m_controlsShown = true;
    repaint();
}

// The manager is looked up through the parent components at the time of the click; without a
// holder or a manager the click does nothing.
void VTSoundPackComponent::pauseButtonClicked()
{
    if (auto* holder = m_playerComponent->findParentComponentOfClass<PlayerManagerHolder>())
        if (auto* manager = holder->getManager())
            manager->pause();
}

void VTSoundPackComponent::playerStateChanged()
{
    pinPlayControl();
    repaint();
}

void VTSoundPackComponent::downloadButtonClicked()
{
    MediaLibHelper::downloadPackContent (m_pack);
}

void VTSoundPackComponent::cancelButtonClicked()
{
    MediaLibHelper::cancelDownloadingPack (m_pack);
}

void VTSoundPackComponent::downloadStateChanged (VTSoundItemDownloadComponent::DownloadState state)
{
    // A queued download counts as running, so the controls appear as soon as it is waiting and not
    // only when data flows.
    m_isDownloading = state == VTSoundItemDownloadComponent::PENDING || state == VTSoundItemDownloadComponent::DOWNLOADING;
    refreshControls();
}

void VTSoundPackComponent::buttonClicked (juce::Button* button)
{
    if (button == m_viewButton.get())
        openBoundPack();
}

void VTSoundPackComponent::appColourThemeChanged()
{
    updateColours();
    repaint();
}

// The argument isn't needed: the tile listens only to its current m_thumbnail, and the picture is
// read from there again.
void VTSoundPackComponent::loadingImageFinished (std::shared_ptr<VTThumbnail>)
{
    m_thumbnailImage = getThumbnailFromSoundPack();
    updateScaledThumbnail();
    repaint();
}

// Binds the same pack again, which refreshes the labels, status, preview flag and artwork in one
// go.
void VTSoundPackComponent::soundPackChanged (VTSoundPack*)
{
    setData (m_pack);
}

//==============================================================================
void VTSoundPackComponent::openBoundPack()
{
    if (m_pack == nullptr || m_packsView == nullptr)
        return;

    SoundPackId id;
    id.id = packKeyOf (*m_pack);
    id.type = m_pack->type;
    m_packsView->openPack (id);
}

void VTSoundPackComponent::mouseUp (const juce::MouseEvent& e)
{
    if (m_pack == nullptr)
        return;

    // Clicks only count inside a drag container, and the release that ends a drag must not open
    // the pack or its menu.
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    if (container == nullptr || container->isDragAndDropActive())
        return;

    // Tested before the left button, because on macOS a Ctrl-click is a left click that asks for
    // the menu.
    if (e.mods.isPopupMenu())
    {
        showContextMenu();
        return;
    }

    // JUCE still reports the released button in the modifiers of a mouseUp, so this is true for a
    // plain left click. On the title, other buttons that don't ask for the menu open the pack too.
    if (e.mods.isLeftButtonDown() || e.eventComponent == m_titleLabel.get())
        openBoundPack();
}

void VTSoundPackComponent::mouseDrag (const juce::MouseEvent& e)
{
    // The last test ignores the tiny movements that come with an ordinary click.
    if (!m_isDragEnabled || e.mods.isRightButtonDown() || !e.mouseWasDraggedSinceMouseDown())
        return;

    // Drag events keep arriving while the mouse moves, so a drag starts only if none is active.
    // With an empty image JUCE uses a snapshot of the tile as the drag picture.
    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
        if (!container->isDragAndDropActive())
            container->startDragging (juce::var ("VTSoundPackComponent"), this, juce::ScaledImage(), false);
}

//==============================================================================
std::unique_ptr<VTPopupMenu> VTSoundPackComponent::createContextMenu()
{
    // A blank tile gets an empty menu and not null, so callers can use the result without a test.
    auto menu = std::make_unique<VTPopupMenu>();
    if (m_pack == nullptr)
        return menu;

    auto* m = menu.get();
    const auto& pack = *m_pack;

    m->addCustomItem (menuHeader, new VTPopupContextMenuHeader (pack.name, VTIcomoonIcons::NONE, m, false));

    if (pack.type == PackType::Collection && getFeatureState (Feature::collectionSync) == FeatureState::enabled)
        m->addCustomItem (
            menuSync,
            new VTPopupContextMenuItem (pack.synced ? "Unsync" : "Sync", glyph (pack.synced ? 59721 : 59720), m, false));

    m->addCustomItem (menuDownload, new VTPopupContextMenuItem ("Download", glyph (59690), m, false));
    m->addCustomItem (menuLike, new VTPopupContextMenuItem (pack.favourite ? "Unlike" : "Like", glyph (59689), m, false));

    if (pack.type == PackType::Pack)
    {
        // The tile owns the sub-menu and the menu receives only a raw pointer to it. Building
        // another menu for a pack of this type replaces the sub-menu, so an earlier menu must no
        // longer be in use by then.
        auto addTo = makeAddToMenu();
        if (addTo != nullptr)
            m_addToMenu = std::move (addTo);
        else
            m_addToMenu = nullptr;
        m->addCustomItem (menuAddTo, new VTPopupContextMenuItem ("Add to", glyph (59839), m, m_addToMenu != nullptr),
                          m_addToMenu.get());
    }

    if (MediaLibHelper::checkDesignerPackPermissions (m_pack))
    {
        m->addCustomItem (menuEdit, new VTPopupContextMenuItem ("Edit", glyph (59828), m, false));
        m->addCustomItem (menuDelete, new VTPopupContextMenuItem ("Delete", glyph (59791), m, false));
    }

    return menu;
}

void VTSoundPackComponent::showContextMenu()
{
    // The grid may bind this tile to another pack, or delete it, while the menu is open: act on the pack that
    // was bound when it opened.
    const auto pack = m_pack;
    if (pack == nullptr)
        return;

    auto menu = createContextMenu();
    const auto mouse = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();

    VTPopupMenu::Options options;
    options.targetArea = { mouse.x, mouse.y, 0, 0 };
    options.parentComponent = getTopLevelComponent();
    options.maxColumns = 1;
    options.standardItemHeight = 35;
    options.withArrow = true;
    options.arrowTarget = mouse;
    options.shadowInset = true;
    options.resultReceiver = menu.get();

    // showMenu() returns only after the menu has closed, and the tile may be gone by then. From
    // here on its members may be used only after testing this pointer.
    juce::Component::SafePointer<VTSoundPackComponent> self (this);
    const int chosen = menu->showMenu (options);
    // Tells whether the chosen id came from the "Add to" sub-menu; it has to be read after
    // showMenu() and handed on together with the id.
    const int group = menu->groupId;

    if (self != nullptr)
        refreshControls();

    performMenuAction (pack, chosen, group, self.getComponent());
}

// Static, so that a choice can still be carried out after the tile has been deleted. In that case
// dialogOrigin is null: Edit is skipped, since its dialog needs a component to start from, and the
// other actions still run.
void VTSoundPackComponent::performMenuAction (const std::shared_ptr<VTSoundPack>& pack, int itemId, int groupId,
                                              juce::Component* dialogOrigin)
{
    if (pack == nullptr)
        return;

    // Must come before the switch: with a group set, itemId is a collection's id and not a
    // MenuItem. A collection with id 5 would otherwise be taken for menuDelete. Choices from other
    // groups are logged and dropped.
    if (groupId != 0)
    {
        VTLogger::writeToLog ("VTPopupMenu GROUP selected: " + juce::String (groupId), LogLevel::Info);
        if (groupId == addToCollectionGroup)
        {
            const auto key = packKeyOf (*pack);
            VTLogger::writeToLog ("Adding pack " + juce::String (key) + " to collection " + juce::String (itemId),
                                  LogLevel::Info);
            MediaLibHelper::addPackToCollection ((int)key, itemId);
        }
        return;
    }

    switch (itemId)
    {
    case menuDownload:
        MediaLibHelper::downloadPackContent (pack);
        break;
    case menuLike:
        // Passes the opposite of the present state, so one menu item serves for both "Like" and
        // "Unlike"; Sync works the same way.
        MediaLibHelper::setPackFav (pack, !pack->favourite);
        break;
    case menuEdit:
        if (dialogOrigin != nullptr && MediaLibHelper::makeCreateSoundPackDialog != nullptr)
            MediaLibHelper::showDialog (MediaLibHelper::makeCreateSoundPackDialog (pack->type, pack, nullptr), dialogOrigin);
        break;
    case menuDelete:
        MediaLibHelper::confirmAndDeletePack (pack);
        break;
    case menuSync:
        MediaLibHelper::syncCollection (pack, !pack->synced);
        break;
    default:
        break;
    }
}

std::unique_ptr<VTPopupMenu> VTSoundPackComponent::makeAddToMenu()
{
    // The unique_ptr takes over the returned raw pointer, so an empty menu is deleted on the early
    // return and the caller sees null.
    std::unique_ptr<VTPopupMenu> menu (VTMediaFileContextMenu::getPacketsMenu (false));
    if (menu == nullptr || menu->getItems().isEmpty())
        return nullptr;
    return menu;
}

//==============================================================================
bool VTSoundPackComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Nothing to answer (devices, pipes, sockets, missing paths): refused whoever drops it.
    if (!MediaLibHelper::hasFilesForDrop (files))
        return false;

    // A user with this permission value may drop on a tile whatever its pack type, or even on a
    // blank one; filesDropped() then ignores the blank tile. Everyone else needs the import
    // feature enabled and a bound collection.
    const auto user = VTUser::getSignedInUser();
    if (user != nullptr && user->permissions == 2)
        return true;

    return getFeatureState (Feature::importDnd) == FeatureState::enabled && m_pack != nullptr
        && m_pack->type == PackType::Collection;
}

void VTSoundPackComponent::filesDropped (const juce::StringArray& files, int, int)
{
    if (m_pack == nullptr)
        return;

    // The list is filtered again, since a drop can mix usable files with others; if nothing
    // remains, no import is started.
    const auto kept = MediaLibHelper::filesForDrop (files);
    if (!kept.isEmpty())
        MediaLibHelper::importFilesToPack (kept, m_pack);
}
