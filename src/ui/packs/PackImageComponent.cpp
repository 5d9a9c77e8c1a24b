/*
 * Draws a pack's thumbnail clipped to a rounded rectangle, with a shadow strip below and to the
 * right of it in the day theme. setSoundPack() picks the thumbnail, listens to it and takes its
 * image or a default one; loadingImageFinished() takes the image again when the load ends.
 * resized() works out the geometry and only marks the shadow stale, so that paint() makes it
 * through shadowForPainting() when it is really needed.
 */
#include "ui/packs/PackImageComponent.h"

#include "app/MediaLibHelper.h"
#include "app/ShadowCacher.h"
#include "app/VTUIModel.h"
#include "ui/widgets/ItemIndicators.h"

PackImageComponent::PackImageComponent (const juce::String& componentName)
    : juce::Component (componentName)
    , m_packImage (juce::Image::ARGB, 250, 250, true)
    , m_shadowCacher (std::make_shared<ShadowCacher> (cornerSize, juce::Point<int> (3, 6),
                                                      juce::Colours::black.withAlpha ((juce::uint8)0x33), 18))
    , m_statusLabel (std::make_unique<ItemStatusLabel>())
{
    // Unlike addAndMakeVisible(), this leaves the label's visibility as it is.
    addChildComponent (*m_statusLabel);
}

PackImageComponent::~PackImageComponent()
{
    // The thumbnail is shared and may outlive this component, so it must not keep a pointer to it.
    if (m_thumbnail != nullptr)
        m_thumbnail->removeListener (this);
    m_statusLabel = nullptr;
}

void PackImageComponent::setSoundPack (const std::shared_ptr<VTSoundPack>& pack, bool rectangular)
{
    // Has to come before m_thumbnail is replaced below: afterwards the old thumbnail could no
    // longer be reached, and its loads would still be reported here.
    if (m_thumbnail != nullptr)
        m_thumbnail->removeListener (this);

    m_pack = pack;
    m_statusLabel->setItemStatus (pack != nullptr ? pack->getPackStatus() : 0);

    if (pack == nullptr)
    {
        // m_packImage keeps the previous picture, but paint() draws nothing while m_pack is null,
        // so it does not show.
        m_thumbnail = nullptr;
        return;
    }

    m_thumbnail = rectangular ? pack->getRectangularThumbnail() : pack->getThumbnail();
    // Listening starts before the load, so that a load ending at once is not missed.
    m_thumbnail->addListener (this);
    m_thumbnail->load (false);
    m_packImage = m_thumbnail->getImage();

    if (m_packImage.isNull())
        m_packImage = rectangular ? MediaLibHelper::getDefaultRectangularThumbnail() : MediaLibHelper::getDefaultThumbnail();
}

void PackImageComponent::loadingImageFinished (std::shared_ptr<VTThumbnail>)
{
    // Without a pack there is no thumbnail to read. The image is taken from m_thumbnail and not
    // from the argument, so the picture shown is that of the current pack.
    if (m_thumbnail == nullptr)
        return;

    m_thumbnail->load (false);
    m_packImage = m_thumbnail->getImage();
    // A load that brought nothing shows the square artwork, whichever picture was asked for.
    if (m_packImage.isNull())
        m_packImage = MediaLibHelper::getDefaultThumbnail();
    repaint();
}

void PackImageComponent::resized()
{
    const auto w = (float)getWidth();
    const auto h = (float)getHeight();

    juce::Path full;
    full.addRoundedRectangle (0.0f, 0.0f, w, h, cornerSize);
    m_fullBounds = full.getBounds();

    m_clipPath.clear();
    // Six pixels stay free on the right and at the bottom for the shadow: a component of 250 by
    // 250 gets a picture of 244 by 244.
    m_clipPath.addRoundedRectangle (0.0f, 0.0f, w - 6.0f, h - 6.0f, cornerSize);
    m_clipBounds = m_clipPath.getBounds();

    m_statusLabel->setTopLeftPosition (juce::jmin (getWidth(), 13), juce::jmin (getHeight(), 12));

    // The shadow shows in the day theme only, and a header is laid out at several sizes before it is ever
    // seen (the main window is built at its smallest size first): it is blurred when a paint needs it.
    m_shadowImage = juce::Image();
    m_shadowStale = true;
}

const juce::Image& PackImageComponent::shadowForPainting()
{
    if (m_shadowStale)
    {
        // At 250 by 250 this asks for 250, 250, 241 and 243. The flag is cleared whatever comes
        // back, so an invalid image is not asked for again until the next resized().
        m_shadowImage = m_shadowCacher->getCustomShadowImage ((int)m_fullBounds.getWidth(), (int)m_fullBounds.getHeight(),
                                                              (int)m_clipBounds.getWidth() - 3, (int)m_clipBounds.getHeight() - 1);
        m_shadowStale = false;
    }
    return m_shadowImage;
}

void PackImageComponent::paint (juce::Graphics& g)
{
    if (m_pack == nullptr)
        return;

    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    // The order of the tests matters: shadowForPainting() comes last, so other themes never pay
    // for the blur. It also fills m_shadowImage, which the lines below read directly.
    if (theme != nullptr && theme->getKind() == UIModel::VTAppColourTheme::DefaultDay && shadowForPainting().isValid())
    {
        const auto sw = m_shadowImage.getWidth();
        const auto sh = m_shadowImage.getHeight();
        const auto& f = m_fullBounds;

        // Only the strips along the bottom and the right edge show; the picture covers the rest.
        const auto bottom = m_shadowImage.getClippedImage ({ 0, sh - juce::jmin (sh, 16), sw, juce::jmin (sh, 16) });
        if (bottom.isValid())
            g.drawImageWithin (bottom, (int)f.getX(), (int)(f.getBottom() - juce::jmin (f.getHeight(), 16.0f)), (int)f.getWidth(),
                               (int)juce::jmin (f.getHeight(), 16.0f),
                               juce::RectanglePlacement::centred | juce::RectanglePlacement::doNotResize);

        // Stops 16 pixels above the lower edge, where the bottom strip begins, so that the two do
        // not darken the corner twice. For a shadow image of 250 by 250 the bottom strip is 250 by
        // 16 from y 234, the right one 9 by 234 from x 241.
        const auto right
            = m_shadowImage.getClippedImage ({ sw - juce::jmin (sw, 9), 0, juce::jmin (sw, 9), sh - juce::jmin (sh, 16) });
        if (right.isValid())
            g.drawImageWithin (right, (int)(f.getRight() - juce::jmin (f.getWidth(), 9.0f)), (int)f.getY(),
                               (int)juce::jmin (f.getWidth(), 9.0f), (int)(f.getHeight() - juce::jmin (f.getHeight(), 16.0f)),
                               juce::RectanglePlacement::centred | juce::RectanglePlacement::doNotResize);
    }

    // Only after the shadow is drawn, as this clip would cut off the part of it that lies outside
    // the picture.
    g.reduceClipRegion (m_clipPath);

    if (m_packImage.isValid())
        g.drawImage (m_packImage, m_clipBounds, juce::RectanglePlacement::stretchToFit);
}
