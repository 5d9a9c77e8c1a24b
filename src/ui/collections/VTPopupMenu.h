#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Receives the ids of the item chosen in a menu. */
class VTPopupResult
{
public:
    virtual ~VTPopupResult() = default;
    virtual void callBack (int chosenItemId, int chosenGroupId)
    {
        itemId = chosenItemId;
        groupId = chosenGroupId;
    }

    int itemId = 0;
    int groupId = 0;
};

/** A popup menu whose items may be drawn by custom components. Each custom entry learns, when the menu is
    shown, which menu holds it and whether it is the menu's first or last item. */
class VTPopupMenu : public VTPopupResult
{
public:
    /** The base of custom menu entries; held by reference count by the items that show it. */
    class CustomComponent : public juce::Component, public juce::SingleThreadedReferenceCountedObject
    {
    public:
        explicit CustomComponent (bool isTriggeredAutomatically);
        ~CustomComponent() override;

        /** The size the entry wants; the menu starts both values at 80 and 16. */
        virtual void getIdealSize (int& idealWidth, int& idealHeight) = 0;

        /** The menu being shown with this entry (null before it is shown), and the entry's place in it. */
        const VTPopupMenu* getMenu() const { return m_menu; }
        bool isFirstItem() const;
        bool isLastItem() const;

        bool isHighlighted = false;          ///< set by the menu while the pointer is over the entry
        const bool isTriggeredAutomatically; ///< a click on the entry chooses its item

    private:
        friend class VTPopupMenu;
        const VTPopupMenu* m_menu = nullptr;
    };

    struct Item
    {
        Item() = default;
        Item (const Item& other);

        int itemId = 0;
        int groupId = 0;
        juce::String text;
        bool isEnabled = true;
        bool isSeparator = false;
        bool isTicked = false;
        juce::ReferenceCountedObjectPtr<CustomComponent> customComponent;
        std::unique_ptr<VTPopupMenu> subMenu;
    };

    /** Display options of one showing. */
    struct Options
    {
        juce::Component* targetComponent = nullptr;
        VTPopupResult* resultReceiver = nullptr;
    };

    VTPopupMenu() = default;
    VTPopupMenu (const VTPopupMenu& other);
    VTPopupMenu& operator= (const VTPopupMenu&) = delete;
    ~VTPopupMenu() override;

    void addItem (int itemId, const juce::String& text, bool isEnabled = true, bool isTicked = false, int = 0);
    /** Appends an item drawn by the component (the menu takes a reference) with a copy of the sub-menu. */
    void addCustomItem (int itemId, CustomComponent* component, const VTPopupMenu* subMenu = nullptr, int groupId = 0);
    void addSeparator();

    /** The items in display order. */
    const juce::OwnedArray<Item>& getItems() const { return m_items; }

    void setLookAndFeel (juce::LookAndFeel* lookAndFeel) { m_lookAndFeel = lookAndFeel; }

    /** Tells every custom entry (of this menu and its sub-menus) which menu it is shown in. */
    void prepareEntries() const;

    /** Shows the menu modally; the chosen item's id (also given to the receiver with its group), or 0. */
    int showMenu (const Options& options);

private:
    juce::PopupMenu toJucePopupMenu() const;
    const Item* findItem (int itemId) const;

    juce::OwnedArray<Item> m_items;
    juce::LookAndFeel* m_lookAndFeel = nullptr;
};
