#pragma once

#include "library/UserInfoManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The signed-in user's strip at the foot of the side panel: the e-mail address (fading out to the right), the
    API environment's file name below it when a non-default environment is selected, and a chevron. Reduced,
    only the chevron. A click opens a small call-out menu with the address, "Logout" and "Quit". */
class VTUserInfoPanel : public juce::Component, public UserInfoManager::Listener
{
public:
    VTUserInfoPanel();
    ~VTUserInfoPanel() override;

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void currentUserChanged() override;

    /** Opens the menu in a call-out box over the main window's content (nothing without a current user). */
    void displayUserPopupMenu();

    /** Set by the side panel's layout: only the chevron is drawn. */
    bool m_reduced = false;

    /** Runs an application command posted from the menu's buttons; null hands it to the running application. */
    static std::function<void (juce::CommandID)> performCommand;

    /** The chevron's glyph. */
    static constexpr juce::juce_wchar chevronGlyph = 0xE98B;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTUserInfoPanel)
};
