#pragma once

#include "app/VTUIModel.h"
#include "ui/widgets/VTGenericDropdownList.h"
#include "ui/widgets/VTRoundedButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The scrolling area of the preferences dialog that shows the selected tab. While any dropdown list of a
    tab is open it cannot be scrolled and shows no scroll bar. */
class VTAutoLockViewport : public juce::Viewport, public VTGenericDropdownList::Listener, public UIModel::VTUIModelDefaultListener
{
public:
    VTAutoLockViewport();
    ~VTAutoLockViewport() override;

    void paint (juce::Graphics& g) override;
    /** Counts the open lists; scrolling comes back when none is open. */
    void listBoxVisibilityChanged (bool visible) override;
    void appColourThemeChanged() override;

    /** How many dropdown lists are open now. */
    int getOpenListCount() const { return m_openListCount; }

private:
    void applyScrollbarColours();

    int m_openListCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTAutoLockViewport)
};

/** One tab of the preferences dialog: it loads the current values when the dialog is shown and stores them
    when the user confirms. */
class VTPreferencesTab : public juce::Component
{
public:
    explicit VTPreferencesTab (VTAutoLockViewport* viewport) : m_parentViewport (viewport) { }
    ~VTPreferencesTab() override = default;

    /** Loads the current values into the tab's widgets. */
    virtual void refreshContents() = 0;
    /** Stores the values of the tab's widgets. */
    virtual void commitConfigurations() = 0;
    /** Closes the list of every dropdown of the tab other than `except`. */
    virtual void hideDropdownListBox (const juce::Component* except) { juce::ignoreUnused (except); }

protected:
    /** The dialog's viewport (not owned); the tabs with dropdowns register it with each of them. */
    VTAutoLockViewport* m_parentViewport;
};

/** The switches and labels of the preferences tabs; the caller owns what they return. */
namespace PreferencesUtils
{
/** A switch named `name` that toggles on each click, in the theme's switch colours. */
VTSwitchButton* createSwitchButton (const juce::String& name);
/** A section heading: semi-bold, 24 high, from the top-left corner, never squeezed, no border. */
juce::Label* createSectionLabel (const juce::String& name, const juce::String& text);
/** A property label: medium, 16.5 high, otherwise as the section label. */
juce::Label* createPropertyLabel (const juce::String& name, const juce::String& text);
} // namespace PreferencesUtils
