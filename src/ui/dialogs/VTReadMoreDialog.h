#pragma once

#include "app/VTDialogs.h"
#include "app/VTUIModel.h"
#include "model/VTSoundPack.h"

#include <memory>

/** The left strip of the read-more dialog: the pack's artwork blurred, turned a quarter and tinted, with a
    soft shadow over the content beside it. */
class SideImageComponent : public juce::Component
{
public:
    SideImageComponent();
    ~SideImageComponent() override;

    void setImage (const juce::Image& image);
    juce::Image getImage() const { return m_image; }
    void setUIScale (float scale);

    void paint (juce::Graphics& g) override;

private:
    float m_uiScale = 1.0f;
    juce::Image m_image;
    std::unique_ptr<juce::DropShadower> m_shadower;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SideImageComponent)
};

/** What the read-more dialog shows: the pack's round thumbnail and name, its subtitle (or the description's
    first line in its place) and the description in a read-only, scrolling text box. */
class VTReadMoreDialogContent : public juce::Component, public UIModel::VTUIModelDefaultListener
{
public:
    VTReadMoreDialogContent();
    ~VTReadMoreDialogContent() override;

    /** Takes the pack's texts and pictures as they are now (they are not followed later). */
    void setSoundPack (const std::shared_ptr<VTSoundPack>& pack);

    void updateColours();
    void appColourThemeChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Scales the layout and the fonts. */
    void setUIScale (float scale);

    /** The most lines the title takes; a name that needs more is cut on those. */
    static constexpr int titleLines = 3;

    juce::Label& getTitleLabel() { return *m_titleLabel; }
    juce::Label& getSubtitleLabel() { return *m_subtitleLabel; }
    juce::Label& getFirstLineLabel() { return *m_firstLineLabel; }
    juce::TextEditor& getDescriptionBox() { return *m_description; }
    SideImageComponent& getSideImage() { return *m_sideImage; }
    juce::Image getThumbnail() const { return m_thumbnail; }
    juce::Rectangle<int> getThumbnailArea() const { return m_thumbnailArea; }

private:
    float m_uiScale = 1.0f;
    std::unique_ptr<juce::Label> m_titleLabel;
    std::unique_ptr<juce::Label> m_subtitleLabel;
    std::unique_ptr<juce::Label> m_firstLineLabel;
    std::unique_ptr<juce::TextEditor> m_description;
    std::unique_ptr<SideImageComponent> m_sideImage;
    juce::Image m_thumbnail;
    juce::Rectangle<int> m_thumbnailArea;
    std::shared_ptr<VTSoundPack> m_pack;
    juce::String m_title; ///< the pack's name (the title label holds it wrapped into lines)

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTReadMoreDialogContent)
};

/** The whole text of a pack or collection whose header shows its description cut short (600 x 390). */
class VTReadMoreDialog : public IVTDialog
{
public:
    explicit VTReadMoreDialog (const std::shared_ptr<VTSoundPack>& pack);
    ~VTReadMoreDialog() override;

    void show() override;
    void applyUISizeFactor (float factor) override;

    VTReadMoreDialogContent& getContent() { return *m_content; }

private:
    std::unique_ptr<VTReadMoreDialogContent> m_content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTReadMoreDialog)
};
