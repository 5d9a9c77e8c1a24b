#pragma once

#include "app/VTUIModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A demo view of the create dialogs, until the library's create menu has them: buttons
    that open the folder dialog (a new folder in the User folder, or the edit of the user's first folder), the
    pack and collection dialogs, and an import of chosen files into the User folder (which shows the import
    dialog), each through the same opening as in the application. */
class CreatePage : public juce::Component, public UIModel::VTUIModelDefaultListener
{
public:
    CreatePage();
    ~CreatePage() override;

    enum class Choice
    {
        newFolder,
        editFolder,
        newPack,
        newCollection,
        importFiles
    };

    juce::TextButton& getButton (Choice choice) { return *m_buttons[(int)choice]; }

    /** Opens the dialog of the choice from this page; false when what it needs is not there (no sign-in, no
        folder to edit, no holder above the page). */
    bool open (Choice choice);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void appColourThemeChanged() override;

private:
    juce::Label m_title;
    juce::OwnedArray<juce::TextButton> m_buttons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CreatePage)
};
