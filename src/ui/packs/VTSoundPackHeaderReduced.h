#pragma once

#include "app/VTUIModel.h"
#include "ui/packs/IVTSoundPackHeader.h"
#include "ui/packs/PackImageComponent.h"

/** The compact header of an opened pack or collection, shown while the page is scrolled or narrow: the
    blurred background, a smaller picture, the name and the option buttons. Message thread. */
class VTSoundPackHeaderReduced : public IVTSoundPackHeader, public UIModel::VTUIModelDefaultListener, public VTSoundPack::Listener
{
public:
    VTSoundPackHeaderReduced (const juce::String& componentName, const MediaLibPanelInfo* panelInfo,
                              VTSoundPackViewHeader* viewHeader);
    ~VTSoundPackHeaderReduced() override;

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
    const juce::DropShadow& getShadow() const { return m_shadow; }

private:
    void applyTitleColour();

    std::unique_ptr<PackImageComponent> m_imageComponent;
    std::unique_ptr<juce::Label> m_titleLabel;
    juce::BorderSize<int> m_border { 2, 25, 25, 0 };
    std::unique_ptr<juce::DropShadower> m_shadower;
    juce::DropShadow m_shadow { juce::Colours::transparentBlack, 20, { 0, 0 } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTSoundPackHeaderReduced)
};
