#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A view that shows the items of a model as components; its item components tell it of clicks. */
class VTModelViewComponent
{
public:
    virtual ~VTModelViewComponent() = default;

    /** An item component was clicked; views notify their listeners only for juce::sendNotification. */
    virtual void itemClicked (int index, juce::NotificationType notification) = 0;
};

/** A component that a VTModelViewComponent shows for one model item at a time: the item's index (set by the
    view whenever it binds the component to another item), a selection flag and the owning view. */
class VTModelItemComponent : public juce::Component
{
public:
    explicit VTModelItemComponent (VTModelViewComponent* owner = nullptr) : m_owner (owner) { }
    ~VTModelItemComponent() override = default;

    virtual bool isSelected() const { return m_selected; }
    /** Stores the flag; no repaint. */
    virtual void setSelected (bool selected) { m_selected = selected; }
    /** A scaling hook; does nothing here. */
    virtual void setUISizeFactor (float) { }

    int getItemIndex() const noexcept { return m_itemIndex; }
    void setItemIndex (int index) noexcept { m_itemIndex = index; }

    VTModelViewComponent* getOwnerView() const noexcept { return m_owner; }

protected:
    VTModelViewComponent* m_owner = nullptr;
    bool m_selected = false;
    /** The model index of the item shown; -1 before the first binding. */
    int m_itemIndex = -1;

private:
    JUCE_DECLARE_NON_COPYABLE (VTModelItemComponent)
};
