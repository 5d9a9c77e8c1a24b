#pragma once

#include "app/VTDialogs.h"
#include "app/VTUIModel.h"
#include "model/VTSoundPack.h"
#include "ui/widgets/RobotoLabels.h"
#include "ui/widgets/VTIconWithTextButton.h"
#include "ui/widgets/VTModalWindowsTextButton.h"

#include <memory>

/** The summary card of the shared collection: its round thumbnail on a blurred copy of it, its name, a
    one-line subtitle and the "Edit collection details" button. */
class VTShareCollectionInfoComponent : public juce::Component,
                                       public juce::Button::Listener,
                                       public UIModel::VTUIModelDefaultListener
{
public:
    VTShareCollectionInfoComponent();
    ~VTShareCollectionInfoComponent() override;

    /** Takes the collection's name and its pictures as they are now (they are not followed later). */
    void setSoundPack (std::shared_ptr<VTSoundPack> pack);

    void buttonClicked (juce::Button* button) override;
    void appColourThemeChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Label& getTitleLabel() { return m_titleLabel; }
    juce::Label& getSubTitleLabel() { return m_subTitleInfoLabel; }
    VTIconWithTextButton& getEditButton() { return m_editButton; }
    juce::Image getThumbnail() const { return m_thumbnail; }
    juce::Image getBackground() const { return m_background; }
    juce::Rectangle<int> getThumbnailArea() const { return m_thumbnailArea; }
    juce::Rectangle<int> getCardArea() const { return m_cardArea; }
    std::shared_ptr<VTSoundPack> getSoundPack() const { return m_pack; }

private:
    juce::BorderSize<int> m_inset { 12 };
    juce::Label m_titleLabel { "titleLabel" };
    juce::Label m_subTitleInfoLabel { "subTitleInfoLabel" };
    VTIconWithTextButton m_editButton;
    juce::Image m_thumbnail;
    juce::Image m_background;
    juce::Rectangle<int> m_thumbnailArea;
    juce::Rectangle<int> m_cardArea;
    std::shared_ptr<VTSoundPack> m_pack;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTShareCollectionInfoComponent)
};

/** What the share dialog shows: the title, the collection's card, the two ways of sharing and "SHARE". */
class VTShareCollectionDialogContent : public juce::Component,
                                       public juce::Button::Listener,
                                       public UIModel::VTUIModelDefaultListener
{
public:
    VTShareCollectionDialogContent();
    ~VTShareCollectionDialogContent() override;

    void buttonClicked (juce::Button* button) override;
    void appColourThemeChanged() override;
    void updateColours();
    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Label& getTitleLabel() { return m_titleLabel; }
    VTModalWindowsTextButton& getShareButton() { return m_shareButton; }
    VTShareCollectionInfoComponent& getInfo() { return m_info; }
    /** The collaborative choice (0) and the read-only one (1). */
    juce::ToggleButton* getCheckBox (int index) const { return m_checkBoxes[index]; }

private:
    juce::BorderSize<int> m_margins { 25, 13, 25, 13 };
    juce::OwnedArray<juce::ToggleButton> m_checkBoxes;
    RobotoBoldLabel m_titleLabel { "titleLabel", "Share Collection" };
    VTModalWindowsTextButton m_shareButton { "shareButton", "SHARE" };
    VTShareCollectionInfoComponent m_info;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTShareCollectionDialogContent)
};

/** The share dialog of a collection (354 x 398). A presentation: it sends nothing and changes nothing. */
class VTShareCollectionDialog : public IVTDialog
{
public:
    explicit VTShareCollectionDialog (std::shared_ptr<VTSoundPack> pack);
    ~VTShareCollectionDialog() override;

    void show() override;

    VTShareCollectionDialogContent& getContent() { return *m_content; }

private:
    std::unique_ptr<VTShareCollectionDialogContent> m_content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTShareCollectionDialog)
};
