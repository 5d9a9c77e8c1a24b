/*
 * Keeps the listeners of a side-menu entry and passes tab changes on to them, and recolours the
 * entry's breadcrumb when the theme changes; tabs and contents are left to the derived items.
 */
#include "ui/mainwindow/VTLaunchWindowTabbedPanelItem.h"

#include "ui/widgets/VTDetailNavigationPanel.h"

VTLaunchWindowTabbedPanelItem::VTLaunchWindowTabbedPanelItem (VTLaunchWindowTabbedPanel* tabbedPanel)
    : m_tabbedPanel (tabbedPanel)
{
    UIModel::VTUIModel::getInstance()->addListener (this);
}

VTLaunchWindowTabbedPanelItem::~VTLaunchWindowTabbedPanelItem()
{
    // Weak references turn null before any member goes, so nobody reaches a half-destroyed item
    // through them.
    masterReference.clear();
    m_listeners.clear();
    m_additionalPanel.reset();
    m_rootCategory.reset();
    UIModel::VTUIModel::getInstance()->removeListener (this);
}

void VTLaunchWindowTabbedPanelItem::appColourThemeChanged()
{
    if (m_rootCategory != nullptr)
        m_rootCategory->updateColours();
}

void VTLaunchWindowTabbedPanelItem::addListener (Listener* listener)
{
    if (listener != nullptr)
        m_listeners.addIfNotAlreadyThere (listener);
}

void VTLaunchWindowTabbedPanelItem::removeListener (Listener* listener)
{
    m_listeners.removeFirstMatchingValue (listener);
}

int VTLaunchWindowTabbedPanelItem::getNumListeners() const
{
    return m_listeners.size();
}

void VTLaunchWindowTabbedPanelItem::notifyActiveTabChanged (int tab)
{
    // The size is read again before each call: a listener may remove itself or another.
    for (int i = m_listeners.size(); --i >= 0;)
    {
        // If the call at index 2 of three listeners removes two of them, index 1 no longer exists
        // and is skipped, and index 0 is still told.
        if (i >= m_listeners.size())
            continue;
        if (auto* listener = m_listeners[i])
            listener->activeTabChanged (this, tab);
    }
}
