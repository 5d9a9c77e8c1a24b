#pragma once

#include "app/VTUIModel.h"
#include "ui/collections/VTTreeView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A notification in the list: its time and the height of its row. */
class VTNotificationsListItem : public VTTreeViewItem
{
public:
    VTNotificationsListItem (juce::Time time, int rowHeight) : m_time (time), m_rowHeight (rowHeight) { }

    bool mightContainSubItems() override;
    int getItemHeight() const override { return m_rowHeight; }
    std::unique_ptr<juce::Component> createItemComponent() override;
    void itemClicked (const juce::MouseEvent&) override { }

    juce::Time getTime() const { return m_time; }

private:
    juce::Time m_time;
    int m_rowHeight;
};

/** The notifications list of the side panel's notifications overlay: a flat tree of notification rows. The
    system has no source of notifications: the list holds five demonstration rows from the moment it is built. */
class VTNotificationsListComponent : public juce::Component, public UIModel::VTUIModelDefaultListener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The list's items changed. */
        virtual void listUpdated() = 0;
    };

    VTNotificationsListComponent();
    ~VTNotificationsListComponent() override;

    void addListener (Listener* listener) { m_listeners.add (listener); }
    void removeListener (Listener* listener) { m_listeners.remove (listener); }
    /** Tells the listeners, last registered first. */
    void notifyListUpdated();

    /** The tab that shows the list (not owned; may be null). */
    void setTab (juce::Component* tab) { m_tab = tab; }
    juce::Component* getTab() const { return m_tab; }

    VTTreeView& getTreeView() const { return *m_treeView; }
    VTTreeViewItem* getRootItem() const { return m_treeView->getRootItem(); }

    void paint (juce::Graphics&) override { }
    void resized() override;
    void appColourThemeChanged() override;

    static constexpr int numDemonstrationItems = 5, rowHeight = 128;

private:
    juce::ListenerList<Listener> m_listeners;
    std::unique_ptr<VTTreeView> m_treeView;
    juce::Component* m_tab = nullptr;

    JUCE_DECLARE_NON_COPYABLE (VTNotificationsListComponent)
};
