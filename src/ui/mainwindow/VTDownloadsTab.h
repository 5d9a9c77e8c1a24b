#pragma once

#include "app/VTUIModel.h"
#include "ui/mainwindow/VTLaunchWindowTabContentComponent.h"
#include "ui/widgets/TaskPanel.h"

#include <memory>

class VTViewForEmptyScreenComponent;

/** The side panel's downloads overlay: the background-task panel's rows, or "All tasks completed" when there
    is none. */
class VTDownloadsTab : public VTLaunchWindowTabContentComponent,
                       public UIModel::VTUIModelDefaultListener,
                       public TaskPanel::Listener
{
public:
    VTDownloadsTab();
    ~VTDownloadsTab() override;

    void visibilityChanged() override { updateEmptyScreen(); }
    void paint (juce::Graphics& g) override;
    void resized() override;
    /** The side panel places the tab. */
    void parentSizeChanged() override { }
    void taskPanelUpdated() override { updateEmptyScreen(); }
    void appColourThemeChanged() override;

    /** Shows the empty screen exactly while the task panel has no row. */
    void updateEmptyScreen();

    VTViewForEmptyScreenComponent& getEmptyScreen() const { return *m_emptyScreen; }
    TasksListComponent* getTasksList() const { return m_tasksList.getComponent(); }

    static const juce::String ALL_TASKS_COMPLETED_MESSAGE;
    static constexpr juce::juce_wchar emptyGlyph = 0xE984;

private:
    juce::Component::SafePointer<TasksListComponent> m_tasksList;
    std::unique_ptr<VTViewForEmptyScreenComponent> m_emptyScreen;

    JUCE_DECLARE_NON_COPYABLE (VTDownloadsTab)
};
