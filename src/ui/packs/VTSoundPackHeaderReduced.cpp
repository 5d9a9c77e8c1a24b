/*
 * Lays out and paints the compact header: the picture at the left, the title above the option
 * buttons beside it, and a prepared background behind them at night. setSoundPack() is the way in
 * for a new pack as well as for a change in the shown one: it moves the listener registration,
 * refreshes the child components and then lays them out. A theme change only recolours the title,
 * rebuilds the shadow and repaints.
 */
#include "ui/packs/VTSoundPackHeaderReduced.h"

#include "ui/mainwindow/MediaLibPanelInfo.h"

VTSoundPackHeaderReduced::VTSoundPackHeaderReduced (const juce::String& componentName, const MediaLibPanelInfo* panelInfo,
                                                    VTSoundPackViewHeader* viewHeader)
    : IVTSoundPackHeader (componentName, panelInfo, viewHeader)
{
    m_imageComponent = std::make_unique<PackImageComponent> ("packImageComponent");
    m_titleLabel = createTitleLabel ("titleLabel", 32.0f);

    addAndMakeVisible (*m_imageComponent);
    addAndMakeVisible (*m_titleLabel);
    addAndMakeVisible (*m_options);
    // Every pixel is painted, by day and at night: the page paints nothing under it.
    setOpaque (true);

    UIModel::VTUIModel::getInstance()->addListener (this);
    applyTitleColour();
    updateShadow();
}

VTSoundPackHeaderReduced::~VTSoundPackHeaderReduced()
{
    // The pack is shared and may outlive the header, so it must not keep a pointer to it.
    if (m_pack != nullptr)
        m_pack->removeListener (this);
    m_shadower = nullptr;
    // The options are inherited and are destroyed only after this body has run, so they are
    // detached here.
    removeChildComponent (m_options.get());
    m_titleLabel = nullptr;
    m_imageComponent = nullptr;
}

void VTSoundPackHeaderReduced::setSoundPack (const std::shared_ptr<VTSoundPack>& pack)
{
    // Only a different pack moves the registration, so a repeated call does not add the listener
    // twice. The refresh below still runs for the same pack, which soundPackChanged() depends on.
    if (pack != m_pack)
    {
        if (m_pack != nullptr)
            m_pack->removeListener (this);
        m_pack = pack;
        if (m_pack != nullptr)
            m_pack->addListener (this);
    }

    // With no pack the old title and picture stay on show; only the registration is gone.
    if (m_pack == nullptr)
        return;

    bindOptions();
    updateBackgroundThumbnail();
    m_imageComponent->setSoundPack (m_pack, isWidePicture());
    m_titleLabel->setText (m_pack->name, juce::dontSendNotification);
    // Called directly because the picture's width may differ between packs while the header's own
    // size, which would trigger a layout, stays the same.
    resized();
    repaint();
}

void VTSoundPackHeaderReduced::soundPackChanged (VTSoundPack*)
{
    // The copy keeps the pack alive during the refresh and avoids passing a reference to m_pack
    // into the method that assigns it.
    const auto pack = m_pack;
    setSoundPack (pack);
}

void VTSoundPackHeaderReduced::appColourThemeChanged()
{
    applyTitleColour();
    updateShadow();
    repaint();
}

void VTSoundPackHeaderReduced::applyTitleColour()
{
    if (const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme())
        m_titleLabel->setColour (juce::Label::textColourId, theme->getSoundPackHeaderTitleFontColour());
}

void VTSoundPackHeaderReduced::updateShadow()
{
    rebuildShadow (m_shadower, m_shadow);
}

void VTSoundPackHeaderReduced::resized()
{
    const auto h = getHeight();
    const auto& b = m_border;
    auto area = b.subtractedFrom (getLocalBounds());

    // After the left border of 25 and the gap of 23, the title starts at 25 + 256 + 23 = 304
    // beside a wide picture and at 158 beside a square one.
    const auto pictureWidth = isWidePicture() ? 256 : 110;
    m_imageComponent->setBounds (b.getLeft(), (h - b.getTop() - b.getBottom() - 110) / 2, pictureWidth, 110);
    area.removeFromLeft (juce::jmin (area.getWidth(), pictureWidth));
    area.removeFromLeft (23);

    const auto titleHeight = (int)m_titleLabel->getFont().getHeight();
    m_titleLabel->setBounds (area.getX(), b.getTop(), area.getWidth(), titleHeight);
    area.removeFromTop (titleHeight);
    area.removeFromTop (6);
    // With a title font 32 high the options begin at 2 + 32 + 6 = 40 and take at most 45 pixels.
    m_options->setBounds (area.getX(), area.getY(), area.getWidth(), juce::jmin (area.getHeight(), 45));

    fetchBackground();
}

void VTSoundPackHeaderReduced::paint (juce::Graphics& g)
{
    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    if (theme == nullptr)
        return;

    if (!isNightTheme())
    {
        g.fillAll (theme->getMainAreaBackgroundColour());
        return;
    }

    // Below the gradient's end everything takes its last colour; without a background the gradient has no length.
    const auto below = theme->getSoundPackViewFilterBarBackgroundColour().overlaidWith (
        theme->getDetailPageHeaderBackgroundGradient().second);

    if (m_background.isValid())
    {
        // The background from 50 pixels above the top, under the gradient over its height: one composed picture.
        const auto& backdrop = getBackdrop (getWidth(), m_background.getHeight());
        g.drawImageAt (backdrop, 0, -50);
        g.setColour (below);
        // Fills what the picture does not reach: a backdrop 200 high drawn from -50 ends at 150,
        // so a header 180 high gets a strip of 30. When the backdrop reaches the bottom, the
        // rectangle is empty.
        g.fillRect (getLocalBounds().withTrimmedTop (backdrop.getHeight() - 50));
        return;
    }

    g.fillAll (below);
}
