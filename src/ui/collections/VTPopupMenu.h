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

/** Process-wide state of the popup menus (message thread only). */
struct PopupMenuSettings
{
    /** Set when a menu closed because the application lost the focus; cleared when a menu is shown. */
    static inline bool menuWasHiddenBecauseOfAppChange = false;
};

/** A popup menu whose items may be drawn by custom components. It is shown modally in windows of its own
    (the chosen id is returned and also given, with its group id, to the result receiver of the options).
    Each custom entry learns, when the menu is shown, which menu holds it and whether it is the menu's
    first or last item. */
class VTPopupMenu : public VTPopupResult
{
public:
    /** The id of section headers: never chosen, skipped by the keys. */
    static constexpr int sectionHeaderId = 0x4734a34f;
    /** The command message that closes a menu asynchronously. */
    static constexpr int dismissCommandId = 0x6287345f;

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

        bool isHighlighted = false; ///< set by the menu while the entry is highlighted
        const bool isTriggeredAutomatically; ///< a click on the entry (or Return) chooses its item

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

    /** Display options of one showing; every field left at its default is not used. */
    struct Options
    {
        juce::Rectangle<int> targetArea; ///< screen area (or point, when empty) the menu is placed against
        juce::Component* targetComponent = nullptr; ///< the menu closes when it goes; a click on it closes the menu
        juce::Component* parentComponent = nullptr; ///< the menu's windows become its children instead of desktop windows
        juce::Component* keyTarget = nullptr; ///< receives the keys the menu does not use
        juce::Component* overlayComponent = nullptr; ///< added last to each window (not owned)
        int visibleItemId = 0; ///< item scrolled into view at opening
        int minWidth = 0;
        int maxWidth = 0;
        int minHeight = 0;
        int maxHeight = 0; ///< of the item area; 0 = the placement area's height less 24
        int maxColumns = 0; ///< 0 = 7
        int standardItemHeight = 0;
        bool centredOnTarget = false;
        bool withArrow = false; ///< a bubble pointing at the target, placed beside it
        juce::Point<int> arrowTarget; ///< the arrow's tip (screen) when the target area is empty
        bool shadowInset = false; ///< items 7 px inside a window that draws its own shadow
        bool placedAtTarget = false;
        VTPopupResult* resultReceiver = nullptr;
    };

    /** The look of sub-menu windows: a rounded shadowed panel in the theme's colours, items as plain text. */
    class SubMenuLookAndFeel : public juce::LookAndFeel_V3
    {
    public:
        SubMenuLookAndFeel();
        ~SubMenuLookAndFeel() override;

        void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
        void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                const juce::Colour* textColour) override;
    };

    /** The menu's windows and their parts (VTPopupMenuWindow.h). */
    struct HelperClasses;

    VTPopupMenu() = default;
    VTPopupMenu (const VTPopupMenu& other);
    VTPopupMenu& operator= (const VTPopupMenu&) = delete;
    ~VTPopupMenu() override;

    /** Appends a plain item of group 0; the last argument is ignored. */
    void addItem (int itemId, const juce::String& text, bool isEnabled = true, bool isTicked = false, int = 0);
    /** Appends an item drawn by the component (the menu takes a reference) with a copy of the sub-menu. */
    void addCustomItem (int itemId, CustomComponent* component, const VTPopupMenu* subMenu = nullptr, int groupId = 0);
    /** Appends a separator unless the menu is empty or already ends with one. */
    void addSeparator();
    /** Appends a title row that is never chosen. */
    void addSectionHeader (const juce::String& title);

    /** The items in display order. */
    const juce::OwnedArray<Item>& getItems() const { return m_items; }

    void setLookAndFeel (juce::LookAndFeel* lookAndFeel) { m_lookAndFeel = lookAndFeel; }
    juce::LookAndFeel* getLookAndFeel() const { return m_lookAndFeel; }

    /** Tells every custom entry (of this menu and its sub-menus) which menu it is shown in. */
    void prepareEntries() const;

    /** Shows the menu modally; the chosen item's id (also given to the receiver with its group), or 0. */
    int showMenu (const Options& options);

    /** Closes every open menu without a choice, the most recently opened first. */
    static void dismissAllActiveMenus();

private:
    juce::OwnedArray<Item> m_items;
    juce::LookAndFeel* m_lookAndFeel = nullptr;
};
