/*
 * Fills, lays out and draws one pack tile. updateSoundPack() moves the listener registrations to
 * the new pack and its thumbnail, copies the texts into labels and picks a picture; resized() then
 * places everything and paint() draws it. A changed pack runs that whole path again, while a
 * finished thumbnail or a new player state only leads to a repaint. setImageSize() has to come
 * first, because the choice of picture and the layout both read the size.
 */
#include "ui/home/HomePageSoundPackItem.h"

#include "app/MediaLibHelper.h"
#include "app/VTUIModel.h"
#include "audio/AudioPlayManager.h"
#include "audio/PlayerManagerHolder.h"
#include "ui/home/HomePageSoundLibraryOpener.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/lookandfeel/VTUnderlinedLabelLookAndFeel.h"
#include "ui/packs/VTSoundPacksComponentView.h"

#include <utility>

namespace
{
std::unique_ptr<juce::Label> makeLabel (const juce::String& name, VTFonts::Names font, float height)
{
    auto label = std::make_unique<juce::Label> (name, juce::String());
    label->setFont (VTFonts::getInstance()->getFont (font).withHeight (height));
    label->setJustificationType (juce::Justification::centredLeft);
    label->setMinimumHorizontalScale (1.0f);
    return label;
}

/** The soft shadow under every tile's picture, made once and only scaled afterwards. */
const juce::Image& tileShadow()
{
    static const juce::Image shadow = []
    {
        juce::Image image (juce::Image::ARGB, 250, 250, true);
        juce::Graphics g (image);
        juce::Path outline;
        outline.addRoundedRectangle (2.0f, 2.0f, 243.0f, 243.0f, 7.0f);
        juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8)0x1A), 20, {}).drawForPath (g, outline);
        return image;
    }();
    return shadow;
}
} // namespace

HomePageSoundPackItem::HomePageSoundPackItem (HomePageSoundLibraryOpener* opener, VTSoundPacksComponentView* soundPacksView)
    : m_opener (opener), m_soundPacksView (soundPacksView)
{
    m_imagePath.setUsingNonZeroWinding (true);
    // The painted tile is kept as an image, so a change of m_image or m_highlighted shows only
    // after repaint().
    setBufferedToImage (true);

    m_player = std::make_unique<VTSoundItemPlayerComponent> ("playerComponent", 38.0f);
    m_player->setUseThemeAccent (false);
    m_player->addListener (this);
    addChildComponent (*m_player);

    m_title = makeLabel ("m_title", VTFonts::SofiaProMedium, 18.5f);
    m_title->addMouseListener (this, true);
    m_title->setLookAndFeel (&m_titleLookAndFeel.get());
    addAndMakeVisible (*m_title);

    // The two lines below the name are drawn by the tile itself; their labels only hold text, place and font.
    m_files = makeLabel ("m_files", VTFonts::SofiaProMedium, 18.0f);
    addChildComponent (*m_files);
    m_subtitle = makeLabel ("m_subtitle", VTFonts::SofiaProRegularItalic, 18.0f);
    addChildComponent (*m_subtitle);

    const auto& colours = *UIModel::VTUIModel::getInstance()->getAppColourTheme();
    m_title->setColour (juce::Label::textColourId, colours.getMainTitleFontColour());
    m_files->setColour (juce::Label::textColourId, colours.getTagsFontColour());
    m_subtitle->setColour (juce::Label::textColourId, colours.getTagsFontColour());
    m_player->setBaseColour (juce::Colours::white);
    m_player->updateColours();
}

// The tile leaves the pack and the thumbnail first, since both are shared and may outlive it. The
// title drops its look-and-feel before that shared object can be released with the members.
HomePageSoundPackItem::~HomePageSoundPackItem()
{
    stopListening();
    m_player->updatePack (nullptr);
    m_player.reset();
    m_subtitle.reset();
    m_files.reset();
    if (m_title != nullptr)
        m_title->setLookAndFeel (nullptr);
    m_title.reset();
}

void HomePageSoundPackItem::stopListening()
{
    if (m_thumbnail != nullptr)
        m_thumbnail->removeListener (this);
    if (m_pack != nullptr)
        m_pack->removeListener (this);
}

void HomePageSoundPackItem::setImageSize (int width, int height)
{
    m_imageWidth = width;
    m_imageHeight = height;
}

void HomePageSoundPackItem::updateSoundPack (const std::shared_ptr<VTSoundPack>& pack, int index)
{
    // The old registrations go while the members still name the old objects; after the swap they
    // could no longer be removed. A null pack leaves the tile registered nowhere, and paint()
    // draws nothing for it.
    stopListening();
    auto keep = pack; // the argument may be m_pack itself
    m_pack = keep;
    m_index = index;
    m_thumbnail = nullptr;
    if (m_pack == nullptr)
        return;

    m_pack->addListener (this);
    m_player->updatePack (m_pack);
    m_hasPreview = m_pack->previewHash.isNotEmpty();

    m_title->setText (m_pack->name, juce::dontSendNotification);
    m_files->setText (juce::String (m_pack->items + m_pack->offlineItems) + " Sounds", juce::dontSendNotification);
    m_subtitle->setText (m_pack->subtitle, juce::dontSendNotification);

    // Collections take the vertical picture at any size, other packs only when the image is taller
    // than wide: 100 by 100 uses the plain one, 100 by 150 the vertical one.
    m_usesVertical = m_pack->type == PackType::FactoryCollection || m_imageWidth < m_imageHeight;
    m_thumbnail = m_usesVertical ? m_pack->getVerticalThumbnail() : m_pack->getThumbnail();
    if (m_thumbnail != nullptr)
    {
        m_thumbnail->addListener (this);
        m_thumbnail->load (false);
        m_image = m_thumbnail->getImage();
    }
    else
    {
        m_image = {};
    }
    // A thumbnail that is still loading gives no valid image yet; the default stands in until
    // loadingImageFinished() replaces it.
    if (!m_image.isValid())
        m_image = m_usesVertical ? MediaLibHelper::getDefaultVerticalThumbnail() : MediaLibHelper::getDefaultThumbnail();

    // Called directly because setImageSize() may have changed the picture while the tile's own
    // bounds stayed the same.
    resized();
    repaint();
}

// In a tile of 110 by 180 with a 100 by 100 picture, the player sits at (8, 54), the name at y
// 115, the sound count at 140 and the subtitle at 157. The jmin() calls give the lower lines only
// the height that is left: in a tile 150 high the count gets 10 and the subtitle 0, not a negative
// height.
void HomePageSoundPackItem::resized()
{
    const int w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
        return;

    m_imagePath.clear();
    m_imagePath.addRoundedRectangle (0.0f, 0.0f, (float)m_imageWidth, (float)m_imageHeight, 7.0f);
    m_imageBounds = m_imagePath.getBounds();

    const int playerWidth = juce::jmin ((int)m_imageBounds.getWidth(), 38);
    const int playerHeight = juce::jmin ((int)m_imageBounds.getHeight(), 38);
    m_player->setBounds (juce::roundToInt (m_imageBounds.getX() + 8.0f),
                         juce::roundToInt (m_imageBounds.getBottom() - (float)playerHeight - 8.0f), playerWidth, playerHeight);

    const int top = juce::jmin (m_imageHeight + 8, h);
    const int band = juce::jmin (h - top, 30);
    m_title->setBounds (0, top + (band - 16) / 2, w, 16);

    int y = top + band;
    y += juce::jmin (2, h - y);
    const int textWidth = w < 11 ? 0 : w - 10;
    const int filesHeight = juce::jmin (14, h - y);
    m_files->setBounds (5, y, textWidth, filesHeight);
    y += filesHeight;
    y += juce::jmin (3, h - y);
    m_subtitle->setBounds (5, y, textWidth, juce::jmin (14, h - y));
}

void HomePageSoundPackItem::paint (juce::Graphics& g)
{
    if (m_pack == nullptr)
        return;

    if (m_title->isVisible())
    {
        g.setColour (m_subtitle->findColour (juce::Label::textColourId));
        g.setFont (m_subtitle->getFont());
        g.drawText (m_subtitle->getText(), m_subtitle->getBounds(), m_subtitle->getJustificationType(), true);
        g.drawText (m_files->getText(), m_files->getBounds(), m_files->getJustificationType(), true);
    }

    // Drawn before the picture and 3 pixels right and down, so it shows only past the right and
    // lower edges: at 100 by 100 it ends at 103.
    g.drawImage (tileShadow(), juce::Rectangle<float> (3.0f, 3.0f, (float)m_imageWidth, (float)m_imageHeight));

    // A preview that was asked for keeps the button and the dark picture until it stops or pauses.
    if (m_player->m_keepShown || m_player->m_isPlaying)
    {
        // Settled here because playerStateChanged() only repaints: during playback all three are
        // true; once it has stopped, all three turn false and hoverChanged() controls the button
        // again.
        m_player->m_keepShown = m_player->m_isPlaying;
        m_player->setVisible (m_player->m_isPlaying);
        m_highlighted = m_player->m_isPlaying;
    }

    // The clip applies to all drawing after it, so it has to follow the texts and the shadow,
    // which reach outside the rounded picture.
    g.reduceClipRegion (m_imagePath);
    g.drawImage (m_image, m_imageBounds);

    if (m_highlighted)
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8)0x66));
        g.fillPath (m_imagePath);
    }
}

void HomePageSoundPackItem::hoverChanged()
{
    // Children count as well, so moving from the picture onto the play button, which sends the
    // tile a mouseExit, is still hovering.
    const bool over = isMouseOver (true);
    if (m_hasPreview && !m_player->m_keepShown)
        m_player->setVisible (over);
    // During a preview paint() sets this true again, so leaving the tile keeps the picture dark.
    m_highlighted = over && m_hasPreview;
    repaint();
}

void HomePageSoundPackItem::mouseEnter (const juce::MouseEvent&)
{
    hoverChanged();
}

void HomePageSoundPackItem::mouseExit (const juce::MouseEvent&)
{
    hoverChanged();
}

void HomePageSoundPackItem::mouseDown (const juce::MouseEvent& e)
{
    // Only a gesture that starts on the tile (its picture or its name) may open it; the player's buttons are
    // their own business.
    m_pressedHere = e.eventComponent == this || e.eventComponent == m_title.get();
}

// The flag is cleared on every release, so a press opens the pack once at most. On the picture
// only the left button counts, on the name any button does. The position is converted first, as an
// event from the label carries the label's own coordinates.
void HomePageSoundPackItem::mouseUp (const juce::MouseEvent& e)
{
    const bool pressedHere = std::exchange (m_pressedHere, false);
    if (!pressedHere || !(e.mods.isLeftButtonDown() || e.eventComponent == m_title.get()))
        return;
    // The release has to be over the tile too: pressing and moving off it is no click.
    if (!getLocalBounds().toFloat().contains (e.getEventRelativeTo (this).position))
        return;
    if (m_opener != nullptr && m_pack != nullptr)
        m_opener->openSoundPack (m_pack);
}

void HomePageSoundPackItem::playButtonClicked()
{
    if (m_soundPacksView != nullptr)
        m_soundPacksView->prelisten (m_index, m_pack);
}

void HomePageSoundPackItem::pauseButtonClicked()
{
    if (auto* holder = m_player->findParentComponentOfClass<PlayerManagerHolder>())
        if (auto* manager = holder->getManager())
            manager->pause();
}

void HomePageSoundPackItem::playerStateChanged()
{
    repaint();
}

// An invalid image leaves the current picture in place. Only the thumbnail in use reports here,
// because updateSoundPack() takes the tile off the old one.
void HomePageSoundPackItem::loadingImageFinished (std::shared_ptr<VTThumbnail> thumbnail)
{
    if (thumbnail == nullptr)
        return;
    thumbnail->load (false);
    const auto image = thumbnail->getImage();
    if (image.isValid() && image != m_image)
        m_image = image;
    repaint();
}

void HomePageSoundPackItem::soundPackChanged (VTSoundPack*)
{
    updateSoundPack (m_pack, m_index);
}
