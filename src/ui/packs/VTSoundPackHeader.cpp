#include "ui/packs/VTSoundPackHeader.h"

#include "ui/mainwindow/MediaLibPanelInfo.h"

VTSoundPackHeader::VTSoundPackHeader (const juce::String& componentName, const MediaLibPanelInfo* panelInfo,
                                      VTSoundPackViewHeader* viewHeader)
    : IVTSoundPackHeader (componentName, panelInfo, viewHeader)
{
    m_imageComponent = std::make_unique<PackImageComponent> ("packImageComponent");
    m_titleLabel = createTitleLabel ("titleLabel", 32.0f);
    m_infoComponent = std::make_unique<VTSoundPackHeaderInfoComponent> ("infoComponent", panelInfo);
    m_packPreviewComponent = std::make_unique<PackPreviewComponent> ("m_packPreviewComponent");

    addAndMakeVisible (*m_imageComponent);
    addAndMakeVisible (*m_titleLabel);
    addAndMakeVisible (*m_infoComponent);
    addAndMakeVisible (*m_packPreviewComponent);
    addAndMakeVisible (*m_options);
    // Every pixel is painted, by day and at night: the page paints nothing under it.
    setOpaque (true);

    UIModel::VTUIModel::getInstance()->addListener (this);
    applyTitleColour();
    updateShadow();
}

VTSoundPackHeader::~VTSoundPackHeader()
{
    if (m_pack != nullptr)
        m_pack->removeListener (this);
    m_shadower = nullptr;
    removeChildComponent (m_options.get());
    m_packPreviewComponent = nullptr;
    m_infoComponent = nullptr;
    m_titleLabel = nullptr;
    m_imageComponent = nullptr;
}

void VTSoundPackHeader::setSoundPack (const std::shared_ptr<VTSoundPack>& pack)
{
    if (pack != m_pack)
    {
        if (m_pack != nullptr)
            m_pack->removeListener (this);
        m_pack = pack;
        if (m_pack != nullptr)
            m_pack->addListener (this);
    }

    if (m_pack == nullptr)
        return;

    m_infoComponent->setSoundPack (m_pack);
    bindOptions();
    updateBackgroundThumbnail();
    m_imageComponent->setSoundPack (m_pack, isWidePicture());

    if (m_packPreviewComponent->getSoundPack() != m_pack)
        m_packPreviewComponent->setSoundPack (m_pack);
    if (m_pack->previewHash.isEmpty())
        m_packPreviewComponent->setVisible (false);

    m_titleLabel->setText (m_pack->name, juce::dontSendNotification);
    resized();
    repaint();
}

void VTSoundPackHeader::soundPackChanged (VTSoundPack*)
{
    // Every part follows the pack again, the like button included (a refused like shows the true state).
    const auto pack = m_pack;
    setSoundPack (pack);
}

void VTSoundPackHeader::appColourThemeChanged()
{
    applyTitleColour();
    updateShadow();
    repaint();
}

void VTSoundPackHeader::applyTitleColour()
{
    if (const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme())
        m_titleLabel->setColour (juce::Label::textColourId, theme->getSoundPackHeaderTitleFontColour());
}

void VTSoundPackHeader::updateShadow()
{
    rebuildShadow (m_shadower, m_shadow);
}

void VTSoundPackHeader::resized()
{
    const auto o = m_scrollOffset;
    const auto& b = m_border;
    auto area = b.subtractedFrom (getLocalBounds());

    const auto pictureHeight = 162 - o >= 111 ? 162 - o : 110;
    const auto factor = isWidePicture() ? 2.33 : 1.0;
    const auto pictureWidth = juce::jmin ((int)(pictureHeight * factor), area.getWidth());
    m_imageComponent->setBounds (b.getLeft(), b.getTop() + (area.getHeight() - pictureHeight + o) / 2, pictureWidth,
                                 pictureHeight);
    area.removeFromLeft (pictureWidth);
    area.removeFromLeft (28);

    const auto titleHeight = (int)m_titleLabel->getFont().getHeight();
    m_titleLabel->setBounds (area.getX(), b.getTop() + o, area.getWidth(), titleHeight);
    area.removeFromTop (titleHeight);
    area.removeFromTop (6);
    const auto r = area.getHeight();

    // The button sits right of the sound count, 132 pixels on at least, and further right when the count's text
    // needs it.
    const auto reach = juce::jmin (area.getWidth(), juce::jmax (132, m_infoComponent->getNumSoundsTextWidth() + 16));
    const auto rest = area.getWidth() - reach;
    const auto d = rest < 100 ? (100 - rest) / 2 : 0;
    m_packPreviewComponent->setBounds (area.getX() + reach - d, area.getY() - (30 - juce::jmin (r, 26)) / 2, 100, 30);

    const auto infoHeight = juce::jmin (r, 82);
    m_infoComponent->setBounds (area.getX(), area.getY() + o, area.getWidth(), infoHeight);
    area.removeFromTop (infoHeight);

    // The information block, and the preview button beside it (which the title would run into as the page
    // scrolls), fade out from an offset of 20 and back in below it.
    const bool hasPreview = m_pack != nullptr && m_pack->previewHash.isNotEmpty();
    fade (*m_infoComponent, o < 20);
    fade (*m_packPreviewComponent, o < 20 && hasPreview);

    area.removeFromTop (6);
    m_options->setBounds (area.getX(), area.getY(), area.getWidth(), juce::jmin (area.getHeight(), 60));

    fetchBackground();
}

void VTSoundPackHeader::fade (juce::Component& component, bool in)
{
    auto& animator = juce::Desktop::getInstance().getAnimator();
    if (in)
    {
        if (!(component.isVisible() && component.getAlpha() >= 1.0f))
        {
            component.setAlpha (0.0f);
            component.setVisible (true);
            animator.animateComponent (&component, component.getBounds(), 1.0f, 100, false, 1.0, 1.0);
        }
    }
    else if (component.isVisible())
    {
        animator.fadeOut (&component, 100);
    }
}

void VTSoundPackHeader::paint (juce::Graphics& g)
{
    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    if (theme == nullptr)
        return;

    if (!isNightTheme())
    {
        g.fillAll (theme->getMainAreaBackgroundColour());
        return;
    }

    // The background from 50 pixels above the offset, under the gradient from there to the offset below the
    // bottom; above it the gradient's first colour. Drawn as one composed picture.
    const auto top = m_scrollOffset - 50;
    if (top > 0)
    {
        g.setColour (aboveBackdropColour());
        g.fillRect (0, 0, getWidth(), top);
    }
    g.drawImageAt (getBackdrop (getWidth(), getHeight() + 50), 0, top);
}
