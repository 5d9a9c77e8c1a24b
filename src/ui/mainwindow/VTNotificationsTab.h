#pragma once

#include "app/VTUIModel.h"
#include "ui/mainwindow/VTLaunchWindowTabContentComponent.h"
#include "ui/mainwindow/VTNotificationsListComponent.h"

#include <memory>

class VTViewForEmptyScreenComponent;

/** The side panel's notifications overlay: the notifications list under a 50-pixel header band, or "No
    notification received" when the list has no item. */
class VTNotificationsTab : public VTLaunchWindowTabContentComponent,
                           public UIModel::VTUIModelDefaultListener,
                           public VTNotificationsListComponent::Listener
{
public:
    VTNotificationsTab();
    ~VTNotificationsTab() override;

    void visibilityChanged() override { listUpdated(); }
    void paint (juce::Graphics& g) override;
    void resized() override;
    /** The side panel places the tab. */
    void parentSizeChanged() override { }
    void listUpdated() override;
    void appColourThemeChanged() override { repaint(); }

    VTNotificationsListComponent& getList() const { return *m_list; }
    VTViewForEmptyScreenComponent& getEmptyScreen() const { return *m_emptyScreen; }

    static constexpr int headerHeight = 50;
    static constexpr juce::juce_wchar emptyGlyph = 0xE944;

private:
    std::unique_ptr<VTNotificationsListComponent> m_list;
    std::unique_ptr<VTViewForEmptyScreenComponent> m_emptyScreen;

    JUCE_DECLARE_NON_COPYABLE (VTNotificationsTab)
};
