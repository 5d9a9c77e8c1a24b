/*
 * Shows a notifications list below a header band, with a message over it while the list is empty.
 * Both children get the same bounds, and listUpdated switches the message by counting the root's
 * sub-items. That check runs at the end of construction, when the list reports a change and when
 * the tab's visibility changes.
 */
#include "ui/mainwindow/VTNotificationsTab.h"

#include "ui/collections/VTViewForEmptyScreenComponent.h"

#include <BinaryData.h>

namespace
{
const juce::String NO_NOTIFICATIONS_MESSAGE { "No notification received" };
}

VTNotificationsTab::VTNotificationsTab()
{
    UIModel::VTUIModel::getInstance()->addListener (this);
    m_image = juce::ImageCache::getFromMemory (BinaryData::NotificationBell_png, BinaryData::NotificationBell_pngSize);

    m_list = std::make_unique<VTNotificationsListComponent>();
    m_list->addListener (this);
    m_list->setTab (this);
    addAndMakeVisible (*m_list);

    m_emptyScreen = std::make_unique<VTViewForEmptyScreenComponent>();
    m_emptyScreen->setAlwaysOnTop (true);
    m_emptyScreen->m_button->setVisible (false);
    m_emptyScreen->m_mainTextOnly = true;
    m_emptyScreen->m_mainLabel->setText (NO_NOTIFICATIONS_MESSAGE, juce::dontSendNotification);
    m_emptyScreen->setCentredIcon ((VTIcomoonIcons::ICON)emptyGlyph, false);
    addAndMakeVisible (*m_emptyScreen);
    // The list filled itself in its own constructor, before this tab was registered with it, so
    // the first check is made by hand.
    listUpdated();
}

VTNotificationsTab::~VTNotificationsTab()
{
    m_emptyScreen.reset();
    m_list->removeListener (this);
    m_list.reset();
    UIModel::VTUIModel::getInstance()->removeListener (this);
}

void VTNotificationsTab::listUpdated()
{
    // visibilityChanged leads here too, and each child exists for only part of the tab's
    // construction and destruction.
    if (m_emptyScreen == nullptr || m_list == nullptr)
        return;
    auto* root = m_list->getRootItem();
    const bool empty = root == nullptr || root->getNumSubItems() == 0;
    m_emptyScreen->setVisible (empty);
    if (empty)
        m_emptyScreen->toFront (false);
}

void VTNotificationsTab::paint (juce::Graphics& g)
{
    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    // In a tab 200 high the band covers rows 0 to 49 and the line row 50, so resized starts the
    // children at 51.
    const int w = getWidth(), hb = juce::jmin (getHeight(), headerHeight);
    g.fillAll (theme->getNotificationPanelBackgroundColour());
    g.setColour (theme->getDefaultHeaderBarBackground());
    g.fillRect (0, 0, w, hb);
    if (w > 0)
    {
        g.setColour (theme->getDefaultHeaderBarOrItemLineSeparatorColour());
        g.fillRect (juce::Rectangle<float> (0.0f, (float)hb, (float)w, 1.0f));
    }
}

void VTNotificationsTab::resized()
{
    // Below the header band and its line, so that the band shows over the list and the empty screen.
    const auto below = getLocalBounds().withTrimmedTop (juce::jmin (getHeight(), headerHeight + 1));
    m_list->setBounds (below);
    m_emptyScreen->setBounds (below);
}
