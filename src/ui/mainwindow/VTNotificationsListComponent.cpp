/*
 * Builds a flat tree of notification rows and keeps its colours in step with the app theme. The
 * constructor gives the tree view a hidden, opened root and hangs the rows under it; the tree view
 * then asks an item for its row component through createItemComponent. Listeners hear of a change
 * only when notifyListUpdated is called.
 */
#include "ui/mainwindow/VTNotificationsListComponent.h"

#include "ui/mainwindow/VTNotificationListItemComponent.h"

bool VTNotificationsListItem::mightContainSubItems()
{
    // Decided by position, not by a stored flag: the item its view holds as root may have
    // sub-items, another item is a leaf. An item outside a tree has no owner view and answers
    // false.
    auto* owner = getOwnerView();
    return owner != nullptr && owner->getRootItem() == this;
}

std::unique_ptr<juce::Component> VTNotificationsListItem::createItemComponent()
{
    auto row = std::make_unique<VTDummyNotificationListItemComponent> (this);
    row->setDateTime (m_time);
    return row;
}

VTNotificationsListComponent::VTNotificationsListComponent()
{
    UIModel::VTUIModel::getInstance()->addListener (this);

    m_treeView = std::make_unique<VTTreeView> ("notificationsTreeView");
    addAndMakeVisible (*m_treeView);

    m_treeView->setRootItem (new VTNotificationsListItem (juce::Time(), 0));
    m_treeView->setRootItemVisible (false);
    m_treeView->setIndentSize (0);
    m_treeView->setOpenCloseButtonsVisible (false);
    m_treeView->getRootItem()->setOpen (true);

    // No source of notifications exists yet: the list shows demonstration rows.
    for (int i = 0; i < numDemonstrationItems; ++i)
        m_treeView->getRootItem()->addSubItem (new VTNotificationsListItem (juce::Time::getCurrentTime(), rowHeight), -1);

    notifyListUpdated();
    appColourThemeChanged();
}

VTNotificationsListComponent::~VTNotificationsListComponent()
{
    // The tree view does not own its root item. The rows go first, then the root is detached
    // before it is deleted, so the view never points at a deleted item.
    if (auto* root = m_treeView->getRootItem())
    {
        root->clearSubItems();
        m_treeView->setRootItem (nullptr);
        delete root;
    }
    m_treeView.reset();
    UIModel::VTUIModel::getInstance()->removeListener (this);
}

void VTNotificationsListComponent::notifyListUpdated()
{
    m_listeners.call ([] (Listener& l) { l.listUpdated(); });
}

void VTNotificationsListComponent::resized()
{
    m_treeView->setBounds (getLocalBounds());
}

void VTNotificationsListComponent::appColourThemeChanged()
{
    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    m_treeView->setColour (juce::TreeView::backgroundColourId, theme->getNotificationPanelBackgroundColour());
    m_treeView->setColour (juce::TreeView::selectedItemBackgroundColourId,
                           theme->getNotificationPanelHighlightBackgroundColour());
    m_treeView->setColour (juce::TreeView::linesColourId, theme->getDefaultHeaderBarOrItemLineSeparatorColour());
    repaint();
}
