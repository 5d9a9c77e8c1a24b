#pragma once

#include "app/VTUIModel.h"
#include "model/VTSoundPack.h"
#include "ui/widgets/VTModalWindowsLinkButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MediaLibPanelInfo;

/** The text block of the full header of an opened pack or collection: an optional creator row ("By", the
    creator's name and a "Creator website" button), the number of sounds, the subtitle, and the first line of
    the description with "See more", which opens the pack's read-more dialog. Which rows show depends on the
    library category of the page and on whether the pack names a creator's web address that may be opened.
    Message thread. */
class VTSoundPackHeaderInfoComponent : public juce::Component,
                                       public juce::Button::Listener,
                                       public UIModel::VTUIModelDefaultListener
{
public:
    /** The panel information must outlive the block and not be null. */
    VTSoundPackHeaderInfoComponent (const juce::String& componentName, const MediaLibPanelInfo* panelInfo);
    ~VTSoundPackHeaderInfoComponent() override;

    /** Shows the pack; an empty pointer is ignored (the previous pack stays). */
    void setSoundPack (const std::shared_ptr<VTSoundPack>& pack);
    std::shared_ptr<VTSoundPack> getSoundPack() const { return m_pack; }

    /** Rebuilds the sound-count text ("15 sounds included"). */
    void updateNumSoundsDisplay();

    void buttonClicked (juce::Button* button) override;
    void appColourThemeChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The first line of a description as the block shows it in a label of the font and width: the first line
        that is not blank, cut at a space to about the characters that fit, followed by " ..." when it is
        shorter than the whole description. */
    static juce::String firstDescriptionLine (const juce::String& description, const juce::Font& font, int width);

    juce::Label& getByLabel() const { return *m_byLabel; }
    VTModalWindowsLinkButton& getUsernameButton() const { return *m_usernameButton; }
    juce::TextButton& getActionButton() const { return *m_actionButton; }
    const juce::AttributedString& getNumSoundsText() const { return m_numSoundsText; }
    juce::Label& getSubtitleLabel() const { return *m_subtitleLabel; }
    juce::Label& getDescriptionLabel() const { return *m_descriptionLabel; }
    VTModalWindowsLinkButton& getSeeMoreButton() const { return *m_seeMoreButton; }
    /** The width the sound-count text takes on one line. */
    int getNumSoundsTextWidth() const;
    /** Where the sound-count text is drawn. */
    juce::Rectangle<int> getNumSoundsArea() const;

private:
    void applyColours();

    const MediaLibPanelInfo* m_panelInfo;
    std::shared_ptr<VTSoundPack> m_pack;
    std::unique_ptr<juce::Label> m_byLabel;
    std::unique_ptr<VTModalWindowsLinkButton> m_usernameButton;
    std::unique_ptr<juce::TextButton> m_actionButton;
    juce::AttributedString m_numSoundsText;
    std::unique_ptr<juce::Label> m_subtitleLabel;
    std::unique_ptr<juce::Label> m_descriptionLabel;
    std::unique_ptr<VTModalWindowsLinkButton> m_seeMoreButton;

    // The first line depends only on the description, the font and the width: it is worked out again only
    // when one of them changes (a long description is measured once, not at every scroll step).
    juce::String m_lineDescription;
    int m_lineWidth = -1;
    juce::String m_line;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTSoundPackHeaderInfoComponent)
};
