#pragma once

#include "app/VTUIModel.h"
#include "model/PackListModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A demo view of the in-window dialogs: buttons that open the read-more dialog for three
    packs of the catalogue (a long description, a heading line without subtitle, blank lines first), the share
    dialog for the signed-in user's first collection and the creator's profile card (the signed-in user, or no
    creator), through the same opening as every dialog of the application. */
class DialogsPage : public juce::Component, public UIModel::VTUIModelDefaultListener, private juce::Timer
{
public:
    DialogsPage();
    ~DialogsPage() override;

    enum class Choice
    {
        longDescription,
        noSubtitle,
        blankLinesFirst,
        shareCollection,
        profile,
        profileWithoutCreator
    };

    /** The button of a choice; disabled until its data has arrived. */
    juce::TextButton& getButton (Choice choice) { return *m_buttons[(int)choice]; }

    /** The pack a read-more or share button opens (null when none has arrived). */
    std::shared_ptr<VTSoundPack> getPackFor (Choice choice) const;

    /** Opens the dialog of the choice from this page; false when its data has not arrived. */
    bool open (Choice choice);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void appColourThemeChanged() override;

private:
    void timerCallback() override;
    void refreshButtons();

    juce::Label m_title;
    juce::OwnedArray<juce::TextButton> m_buttons;
    std::shared_ptr<PackListModel> m_packs;
    std::shared_ptr<PackListModel> m_collections;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DialogsPage)
};
