/*
 * Shows the shared task panel's rows, and lays a message over them while there are none. The tab
 * only borrows the list as a child but owns the empty screen. Panel updates and visibility changes
 * both end in updateEmptyScreen, which compares the panel's row count with what is on show.
 */
#include "ui/mainwindow/VTDownloadsTab.h"

#include "ui/collections/VTViewForEmptyScreenComponent.h"

#include <BinaryData.h>

const juce::String VTDownloadsTab::ALL_TASKS_COMPLETED_MESSAGE { "All tasks completed" };

VTDownloadsTab::VTDownloadsTab()
{
    UIModel::VTUIModel::getInstance()->addListener (this);
    m_image = juce::ImageCache::getFromMemory (BinaryData::NotificationBell_png, BinaryData::NotificationBell_pngSize);

    auto* taskPanel = TaskPanel::getInstance();
    taskPanel->addListener (this); // under the panel's listener lock, once
    m_tasksList = taskPanel->getTasksListComponent();
    if (m_tasksList != nullptr)
        addAndMakeVisible (*m_tasksList);

    m_emptyScreen = std::make_unique<VTViewForEmptyScreenComponent>();
    m_emptyScreen->setAlwaysOnTop (true);
    m_emptyScreen->m_button->setVisible (false);
    m_emptyScreen->m_mainTextOnly = true;
    // The texts are set once: the task panel ticks every 10 ms and a new text would lay the view out each time.
    m_emptyScreen->m_mainLabel->setText (ALL_TASKS_COMPLETED_MESSAGE, juce::dontSendNotification);
    m_emptyScreen->setCentredIcon ((VTIcomoonIcons::ICON)emptyGlyph, false);
    addAndMakeVisible (*m_emptyScreen);
    // The listener hears only later theme changes, so the first colour is fetched here, once the
    // empty screen it writes to exists.
    appColourThemeChanged();
    updateEmptyScreen();
}

VTDownloadsTab::~VTDownloadsTab()
{
    // At shutdown the panel may already be gone; getInstance would then create a new one just to
    // leave it.
    if (auto* taskPanel = TaskPanel::getInstanceWithoutCreating())
        taskPanel->removeListener (this);
    // The list belongs to the task panel.
    if (m_tasksList != nullptr && m_tasksList->getParentComponent() == this)
        removeChildComponent (m_tasksList.getComponent());
    m_emptyScreen.reset();
    UIModel::VTUIModel::getInstance()->removeListener (this);
}

void VTDownloadsTab::updateEmptyScreen()
{
    auto* taskPanel = TaskPanel::getInstanceWithoutCreating();
    const bool empty = taskPanel == nullptr || taskPanel->getNumTaskComponents() == 0;
    // Works only when the state flips: with the first row, empty is false while the screen is
    // still visible, so it gets hidden; further rows return here.
    if (empty == m_emptyScreen->isVisible())
        return;
    m_emptyScreen->setVisible (empty);
    if (empty)
        m_emptyScreen->toFront (false);
}

void VTDownloadsTab::paint (juce::Graphics& g)
{
    g.fillAll (UIModel::VTUIModel::getInstance()->getAppColourTheme()->getNotificationPanelBackgroundColour());
}

void VTDownloadsTab::resized()
{
    // A list that has moved to another parent is laid out there, not here.
    if (m_tasksList != nullptr && m_tasksList->getParentComponent() == this)
        m_tasksList->setBounds (getLocalBounds());
    m_emptyScreen->setBounds (getLocalBounds());
}

void VTDownloadsTab::appColourThemeChanged()
{
    m_emptyScreen->m_backgroundColour
        = UIModel::VTUIModel::getInstance()->getAppColourTheme()->getNotificationPanelBackgroundColour();
    m_emptyScreen->repaint();
    repaint();
}
