#pragma once

// The windows that show a VTPopupMenu: their layout as plain functions of item sizes, options and areas, and
// the window, item and mouse-tracking classes. Included by the menu's source and by its tests.
#include "app/VTUIModel.h"
#include "ui/collections/VTPopupMenu.h"

/** Where a menu window goes and how its items are split into columns. */
namespace VTPopupMenuLayout
{
constexpr int scrollZone = 24; ///< scroll-arrow zones; margin of placement and of bringing an item into view
constexpr int inset = 7; ///< the content's inset in a window that draws its own shadow
constexpr int minItemHeight = 2;
constexpr int maxItemHeight = 600;

/** Columns of items of the given sizes (x = width, y = height). */
struct Columns
{
    int numColumns = 1;
    juce::Array<int> widths;
    int contentHeight = 0; ///< the tallest column
    int visibleHeight = 0; ///< height of the item area shown
    int width = 0; ///< sum of the column widths
    int height = 0; ///< window height (with the shadow inset), at least the minimum height
    bool needsToScroll = false;
};

/** The column widths and the tallest column for a number of columns; returns the total width. */
int workOutBestSize (const juce::Array<juce::Point<int>>& sizes, int numColumns, int maxMenuWidth,
                     const VTPopupMenu::Options& options, Columns& columns);

/** The most columns (up to the limit) that the width allows while the items do not fit the height. */
Columns layoutMenuItems (const juce::Array<juce::Point<int>>& sizes, const VTPopupMenu::Options& options, int maxMenuWidth,
                         int maxMenuHeight);

/** What placement needs to know of the window that opened this one. */
struct Chain
{
    bool isSubMenu = false;
    bool parentHasParent = false; ///< the opening window is itself a sub-menu window
    bool parentGoesRight = false; ///< its centre lies right of its own opener's centre
    juce::Rectangle<int> parentWindowPos;
};

struct Placement
{
    juce::Rectangle<int> windowPos;
    Columns columns;
    bool hideOnExit = false;
};

/** The window's rectangle against the target T within the placement area P (both in the same coordinates;
    target is T before it was limited to P, for placedAtTarget). */
Placement place (const juce::Array<juce::Point<int>>& sizes, const VTPopupMenu::Options& options, juce::Rectangle<int> T,
                 juce::Rectangle<int> P, juce::Rectangle<int> target, bool alignToRectangle, const Chain& chain);

/** The window's rectangle and scroll offset after bringing an item (its top and height in window coordinates)
    into view, at wantedY (or anywhere inside when -1), within the usable area U. */
struct Scrolled
{
    juce::Rectangle<int> windowPos;
    int childYOffset = 0;
};
Scrolled bringIntoView (juce::Rectangle<int> windowPos, int childYOffset, int itemY, int itemHeight, int wantedY,
                        juce::Rectangle<int> U);

/** The usable area of the display whose area holds the point (else the nearest display). */
juce::Rectangle<int> usableAreaAt (juce::Point<int> screenPoint);
} // namespace VTPopupMenuLayout

struct VTPopupMenu::HelperClasses
{
    class MouseSourceState;
    struct MenuWindow;

    /** The title row of addSectionHeader: drawn by the look-and-feel, never chosen. */
    struct HeaderItemComponent : public VTPopupMenu::CustomComponent
    {
        explicit HeaderItemComponent (const juce::String& title);
        void paint (juce::Graphics&) override;
        void getIdealSize (int& idealWidth, int& idealHeight) override;
    };

    /** One shown item: paints a plain item through the look-and-feel, or holds the item's custom component. */
    struct ItemComponent : public juce::Component
    {
        explicit ItemComponent (const VTPopupMenu::Item& item);
        ~ItemComponent() override;

        /** Takes the item's ideal size (its custom component's, else the look-and-feel's), height 2 to 600. */
        void setIdealSize (const VTPopupMenu::Options& options);

        void paint (juce::Graphics&) override;
        void resized() override;
        void setHighlighted (bool shouldBeHighlighted);
        /** Can be chosen: enabled, a real id, and no custom component or one that triggers. */
        bool canBeTriggered() const;
        /** Has a sub-menu with at least one item that is not a separator. */
        bool hasActiveSubMenu() const;

        VTPopupMenu::Item item;
        bool isHighlighted = false;
    };

    /** A window of the menu: the top-level one, or one per open sub-menu. */
    struct MenuWindow : public juce::Component, public UIModel::VTUIModelDefaultListener
    {
        MenuWindow (const VTPopupMenu& menu, MenuWindow* parentWindow, const VTPopupMenu::Options& options, bool alignToRectangle,
                    bool dismissOnMouseUp);
        ~MenuWindow() override;

        void mouseMove (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        void paint (juce::Graphics&) override;
        void paintOverChildren (juce::Graphics&) override;
        bool keyPressed (const juce::KeyPress&) override;
        void handleCommandMessage (int commandId) override;
        void inputAttemptWhenModal() override;
        void appColourThemeChanged() override { repaint(); }

        void hide (const VTPopupMenu::Item* item, bool makeInvisible);
        void dismissMenu (const VTPopupMenu::Item* item);
        void triggerCurrentlyHighlightedItem();
        void setCurrentlyHighlightedChild (ItemComponent* child);
        void selectNextItem (int delta);
        bool showSubMenuFor (ItemComponent* child);
        void alterChildYPos (int delta);
        void disableMouseMoves();

        bool canScroll() const { return childYOffset != 0 || needsToScroll; }
        bool isTopScrollZoneActive() const { return canScroll() && childYOffset > 0; }
        bool isBottomScrollZoneActive() const { return canScroll() && childYOffset < contentHeight - visibleItemHeight(); }
        /** The height of the item area (the content component's with the shadow inset). */
        int visibleItemHeight() const;
        /** The item area in window coordinates. */
        juce::Rectangle<int> itemArea() const;
        bool isSubMenuVisible() const { return activeSubMenu != nullptr && activeSubMenu->isVisible(); }
        bool isOverAnyMenu() const;
        bool isOverChildren() const;
        bool isAnyMouseOver() const;
        bool treeContains (const MenuWindow* window) const;
        bool windowIsStillValid();
        bool doesAnyComponentHaveFocus();
        MouseSourceState& getMouseState (juce::MouseInputSource source);
        juce::Component& itemParent() { return *itemHolder; }

        /** The desktop and in-parent windows that are open, in opening order. */
        static juce::Array<MenuWindow*>& getActiveWindows();

        MenuWindow* parent;
        std::unique_ptr<juce::Component> content;
        std::unique_ptr<juce::Component> itemHolder; ///< holds the items; moved to scroll them
        const VTPopupMenu::Options options;
        juce::OwnedArray<ItemComponent> items;
        juce::WeakReference<juce::Component> componentAttachedTo;
        juce::Rectangle<int> windowPos;
        bool hasBeenOver = false, needsToScroll = false;
        bool dismissOnMouseUp, hideOnExit = false, mouseMovesDisabled = false, someComponentHadFocus = false;
        bool isBubble = false, exitingModalState = false;
        int numColumns = 0, contentHeight = 0, childYOffset = 0;
        juce::Component::SafePointer<ItemComponent> currentChild;
        std::unique_ptr<MenuWindow> activeSubMenu;
        juce::Array<int> columnWidths;
        juce::uint32 windowCreationTime, lastFocusedTime, timeEnteredCurrentChild;
        juce::OwnedArray<MouseSourceState> mouseSourceStates;
        std::unique_ptr<VTPopupMenu::SubMenuLookAndFeel> subMenuLookAndFeel;

    private:
        juce::Image shadowImage;
        int itemHolderWidth = 0;
        juce::Point<int> shadowTip;

        void layOut (bool alignToRectangle);
        void bringVisibleItemIntoView();
        void resizeToBestWindowPos();
        void updateYPositions();
        void layOutItems();
        void drawShadow (juce::Graphics& g, const juce::Path& path, juce::Point<int> tip);
        juce::Rectangle<int> placementArea (juce::Point<int> screenPoint) const;

        JUCE_DECLARE_NON_COPYABLE (MenuWindow)
    };

    /** Follows one mouse input source over a window: highlighting, sub-menus, hover scrolling, choosing. */
    class MouseSourceState : public juce::Timer
    {
    public:
        MouseSourceState (MenuWindow& window, juce::MouseInputSource source);

        void handleMouseEvent (const juce::MouseEvent&);
        void timerCallback() override;
        bool isOver() const;
        void handleMousePosition (juce::Point<int> screenPosition);

        MenuWindow& window;
        juce::MouseInputSource source;
        double scrollAcceleration = 1.0;

    private:
        void highlightItemUnderMouse (juce::Point<int> screenPosition, juce::Point<int> local, juce::uint32 now);
        bool isMovingTowardsSubmenu (juce::Point<int> newPosition) const;
        bool scrollIfNecessary (juce::Point<int> local, juce::uint32 now);
        void checkButtonState (juce::Point<int> local, juce::uint32 now, bool wasDown, bool overScrollArea, bool isOverAny);

        juce::Point<int> lastMousePos;
        juce::uint32 lastScrollTime, lastMouseMoveTime = 0;
        bool isDown = false;
    };

    /** Owns the top-level window while the menu is modal; deletes it at the end and gives the focus back. */
    struct PopupMenuCompletionCallback : public juce::ModalComponentManager::Callback
    {
        PopupMenuCompletionCallback();
        void modalStateFinished (int result) override;

        std::unique_ptr<MenuWindow> window;
        juce::WeakReference<juce::Component> focusedComponent;
        juce::WeakReference<juce::Component> focusedTopLevel;
    };
};
