#pragma once

#include "app/VTUIModel.h"
#include "ui/packs/IVTSoundPackHeader.h"
#include "ui/packs/PackImageComponent.h"
#include "ui/packs/PackPreviewComponent.h"
#include "ui/packs/VTSoundPackHeaderInfoComponent.h"

/** The full header of an opened pack or collection: the blurred background, the pack's picture, its name,
    the "Preview" button, the information block and the option buttons. The page gives it its scroll offset
    before laying it out: the picture shrinks and the information block fades out as the page scrolls.
    Message thread. */
class VTSoundPackHeader : public IVTSoundPackHeader, public UIModel::VTUIModelDefaultListener, public VTSoundPack::Listener
{
public:
    VTSoundPackHeader (const juce::String& componentName, const MediaLibPanelInfo* panelInfo, VTSoundPackViewHeader* viewHeader);
    ~VTSoundPackHeader() override;

    /** Shows the pack; an empty pointer only lets the shown one go. */
    void setSoundPack (const std::shared_ptr<VTSoundPack>& pack);

    void appColourThemeChanged() override;
    void soundPackChanged (VTSoundPack*) override;
    /** A shadow of the theme: half-black at night, none by day. */
    void updateShadow();

    void paint (juce::Graphics& g) override;
    void resized() override;

    PackImageComponent& getImageComponent() const { return *m_imageComponent; }
    juce::Label& getTitleLabel() const { return *m_titleLabel; }
    VTSoundPackHeaderInfoComponent& getInfoComponent() const { return *m_infoComponent; }
    PackPreviewComponent& getPreviewComponent() const { return *m_packPreviewComponent; }
    const juce::DropShadow& getShadow() const { return m_shadow; }

    /** How far the page has scrolled (set before resized()). */
    int m_scrollOffset = 0;

private:
    void applyTitleColour();
    /** Fades the child in (alpha 0 to 1, 100 ms) unless it already shows fully, or out through a proxy. */
    static void fade (juce::Component& component, bool in);

    std::unique_ptr<PackImageComponent> m_imageComponent;
    std::unique_ptr<juce::Label> m_titleLabel;
    std::unique_ptr<VTSoundPackHeaderInfoComponent> m_infoComponent;
    std::unique_ptr<PackPreviewComponent> m_packPreviewComponent;
    juce::BorderSize<int> m_border { 17, 25, 25, 0 };
    std::unique_ptr<juce::DropShadower> m_shadower;
    juce::DropShadow m_shadow { juce::Colours::transparentBlack, 20, { 0, 0 } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTSoundPackHeader)
};
