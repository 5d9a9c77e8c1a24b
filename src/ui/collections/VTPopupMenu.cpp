/*
 * Builds menus as lists of items and shows them as chains of modal windows, each sub-menu window
 * owned by the one it opened from. showMenu opens the top window and hands it to a completion
 * callback; VTPopupMenuLayout turns item sizes and a target into columns and a position. While a
 * window is open, a polling state per mouse source highlights, scrolls, opens sub-menus and
 * triggers items. A choice or dismissal climbs to the top window, whose hide closes the sub-menus,
 * reports to the result receiver and ends the modal state. Copies of a menu share its custom
 * components, so prepareEntries must run on the menu about to be shown.
 */
#include "ui/collections/VTPopupMenu.h"

#include "ui/collections/VTPopupMenuWindow.h"

namespace
{
// Fetched anew at each call, so a paint uses the theme set at that moment. Both pointers are
// dereferenced unchecked: the model and its theme must exist before a menu paints.
const UIModel::VTAppColourTheme& theme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}

// Milliseconds an item must have been highlighted before its sub-menu opens by itself.
constexpr int subMenuHoverDelay = 100;
// Milliseconds after a window's creation in which a button release is ignored, so that the click
// that opened the menu does not also choose from it.
constexpr int mouseUpGrace = 250;
// Milliseconds without focus that are put up with before the whole menu closes.
constexpr int focusLossGrace = 10;
// Milliseconds after the last real move from which a resting pointer is looked at again, since
// scrolling can bring another item under it.
constexpr int idleRecheck = 350;
// Milliseconds that must pass between two scroll steps; a time, not a distance.
constexpr int scrollStep = 20;
constexpr int fadeInMs = 100;
/** The gap left and right of an item's custom component. */
constexpr int customInset = 2;
// The blur radius equals the 7 px margin that the panels leave inside their window, so the shadow
// has room to fade out before the window's edge.
const juce::DropShadow menuShadow (juce::Colours::black.withAlpha ((juce::uint8)0x66), 7, {});

/** The shadow of a rounded rectangle 7 px inside a window of the size, drawn from nine slices of one small
    blurred rectangle (made once): blurring the shadow of a tall window at every paint is far too dear. The
    middle slice is left out: the panel is filled over it. */
void drawPanelShadow (juce::Graphics& g, int width, int height)
{
    constexpr int edge = 20; // the margin, the blur and the corner lie within it
    // Two edges of 20 px and a middle of 4 px, 44 px in all: the middle is the part that gets
    // stretched.
    constexpr int size = 2 * edge + 4;
    static const juce::Image slices = []
    {
        juce::Image image (juce::Image::ARGB, size, size, true);
        juce::Graphics sg (image);
        juce::Path path;
        path.addRoundedRectangle (7.0f, 7.0f, (float)(size - 14), (float)(size - 14), 5.0f);
        menuShadow.drawForPath (sg, path);
        return image;
    }();

    // Below 40 px in either direction the corner slices would overlap and the stretched ones would
    // get a negative length, so the shadow is blurred directly. At such a size that costs little.
    if (width < 2 * edge || height < 2 * edge)
    {
        juce::Path path;
        path.addRoundedRectangle (7.0f, 7.0f, (float)juce::jmax (0, width - 14), (float)juce::jmax (0, height - 14), 5.0f);
        menuShadow.drawForPath (g, path);
        return;
    }

    // For a window of 200 x 300 the middle is 160 x 260, filled from the 4 px strips of the small
    // image.
    const int midW = width - 2 * edge, midH = height - 2 * edge, mid = size - 2 * edge;
    juce::Graphics::ScopedSaveState state (g);
    // The edge strips do not change along the direction they are stretched in, so the cheapest
    // resampling gives the same picture as a better one.
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImage (slices, 0, 0, edge, edge, 0, 0, edge, edge);
    g.drawImage (slices, width - edge, 0, edge, edge, size - edge, 0, edge, edge);
    g.drawImage (slices, 0, height - edge, edge, edge, 0, size - edge, edge, edge);
    g.drawImage (slices, width - edge, height - edge, edge, edge, size - edge, size - edge, edge, edge);
    g.drawImage (slices, edge, 0, midW, edge, edge, 0, mid, edge);
    g.drawImage (slices, edge, height - edge, midW, edge, edge, size - edge, mid, edge);
    g.drawImage (slices, 0, edge, edge, midH, 0, edge, edge, mid);
    g.drawImage (slices, width - edge, edge, edge, midH, size - edge, edge, edge, mid);
}
} // namespace

//==============================================================================
VTPopupMenu::CustomComponent::CustomComponent (bool triggeredAutomatically) : isTriggeredAutomatically (triggeredAutomatically)
{
}

VTPopupMenu::CustomComponent::~CustomComponent() = default;

// Compares by address within the menu that prepareEntries last recorded. Before that call there is
// no menu and the answer is false.
bool VTPopupMenu::CustomComponent::isFirstItem() const
{
    return m_menu != nullptr && !m_menu->getItems().isEmpty() && m_menu->getItems().getFirst()->customComponent.get() == this;
}

bool VTPopupMenu::CustomComponent::isLastItem() const
{
    return m_menu != nullptr && !m_menu->getItems().isEmpty() && m_menu->getItems().getLast()->customComponent.get() == this;
}

// The sub-menu is copied in depth, while the custom component is shared with the original. A
// shared component has one menu pointer only, which is why the menu being shown has to claim it
// through prepareEntries.
VTPopupMenu::Item::Item (const Item& other)
    : itemId (other.itemId)
    , groupId (other.groupId)
    , text (other.text)
    , isEnabled (other.isEnabled)
    , isSeparator (other.isSeparator)
    , isTicked (other.isTicked)
    , customComponent (other.customComponent)
    , subMenu (other.subMenu != nullptr ? std::make_unique<VTPopupMenu> (*other.subMenu) : nullptr)
{
}

// Items are cloned one by one, so changing either menu's list leaves the other alone. The
// look-and-feel is taken over as a pointer, and the result base starts fresh.
VTPopupMenu::VTPopupMenu (const VTPopupMenu& other) : VTPopupResult(), m_lookAndFeel (other.m_lookAndFeel)
{
    for (const auto* item : other.m_items)
        m_items.add (new Item (*item));
}

VTPopupMenu::~VTPopupMenu() = default;

void VTPopupMenu::addItem (int itemId, const juce::String& text, bool isEnabled, bool isTicked, int)
{
    auto* item = m_items.add (new Item());
    item->itemId = itemId;
    item->text = text;
    item->isEnabled = isEnabled;
    item->isTicked = isTicked;
}

// The sub-menu is copied here, so what the caller adds to its own afterwards does not show up in
// this item.
void VTPopupMenu::addCustomItem (int itemId, CustomComponent* component, const VTPopupMenu* subMenu, int groupId)
{
    auto* item = m_items.add (new Item());
    item->itemId = itemId;
    item->groupId = groupId;
    item->customComponent = component;
    if (subMenu != nullptr)
        item->subMenu = std::make_unique<VTPopupMenu> (*subMenu);
}

// Refuses a separator at the start or straight after another one: adding separator, A, separator,
// separator, B gives A, separator, B. A separator left at the end stays in the list, and the
// window skips it when it builds its items.
void VTPopupMenu::addSeparator()
{
    if (m_items.isEmpty() || m_items.getLast()->isSeparator)
        return;

    m_items.add (new Item())->isSeparator = true;
}

// The reserved id marks the entry as a title: canBeTriggered and selectNextItem both pass over it.
void VTPopupMenu::addSectionHeader (const juce::String& title)
{
    addCustomItem (sectionHeaderId, new HelperClasses::HeaderItemComponent (title), nullptr, 0);
}

// Points every custom component, down through the sub-menus, at the menu that holds it, which
// isFirstItem and isLastItem rely on. The pointer is a plain one and the last menu prepared wins,
// so it has to run again for each copy that gets shown.
void VTPopupMenu::prepareEntries() const
{
    for (const auto* item : m_items)
    {
        if (item->customComponent != nullptr)
            item->customComponent->m_menu = this;
        if (item->subMenu != nullptr)
            item->subMenu->prepareEntries();
    }
}

// Shows the menu modally. Where modal loops are permitted it blocks and returns the chosen item's
// id, 0 for a dismissal; elsewhere it returns 0 at once and the choice arrives through the
// options' result receiver. An empty menu opens nothing and returns 0.
int VTPopupMenu::showMenu (const Options& options)
{
    using MenuWindow = HelperClasses::MenuWindow;
    // Made before the window, because its constructor records the component that has the focus
    // now, for modalStateFinished to bring its window back to the front.
    auto callback = std::make_unique<HelperClasses::PopupMenuCompletionCallback>();
    // Cleared for this showing: a value left from an earlier menu would keep modalStateFinished
    // from restoring the front window.
    PopupMenuSettings::menuWasHiddenBecauseOfAppChange = false;

    // Only a target with an area and no arrow gets the menu below or above it. A point, or any
    // target with an arrow, gets it to the left or right.
    const bool aligned = options.targetArea.getWidth() > 0 && options.targetArea.getHeight() > 0 && !options.withArrow;
    if (m_items.isEmpty())
        return 0;

    // The entries read the menu they are shown in from now on, before any window paints.
    prepareEntries();
    // Asks both the modifiers of the last event and the real-time ones, since either may lag
    // behind the other. The answer becomes dismissOnMouseUp: a menu opened with a button held is
    // not closed by a release outside until the pointer has been over it.
    const bool anyButtonDown = juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown()
        || juce::ComponentPeer::getCurrentModifiersRealtime().isAnyMouseButtonDown();
    auto window = std::make_unique<MenuWindow> (*this, nullptr, options, aligned, anyButtonDown);

    // Transparent before it becomes visible, so that the fade starts from nothing instead of
    // flashing the full window first. The animation's target bounds are the present ones, so only
    // the alpha changes.
    window->setAlpha (0.0f);
    window->setVisible (true);
    juce::Desktop::getInstance().getAnimator().animateComponent (window.get(), window->getBounds(), 1.0f, fadeInMs, false, 1.0,
                                                                 1.0);

    // The callback takes over the window and the modal manager takes over the callback, so the
    // window lives until modalStateFinished resets it. From here on this plain pointer is the way
    // to reach it.
    auto* shown = window.get();
    callback->window = std::move (window);
    // The modal state comes before attachCallback, which looks the component up among the modal
    // ones. The false leaves the keyboard focus where it is.
    shown->enterModalState (false);
    juce::ModalComponentManager::getInstance()->attachCallback (shown, callback.release());
    shown->toFront (false);

#if JUCE_MODAL_LOOPS_PERMITTED
    return shown->runModalLoop();
#else
    return 0;
#endif
}

// Closes each chain from its top window. The loop runs backwards and checks each entry for null
// because a dismissal can take several windows off the list; juce::Array gives a null pointer for
// an index past its end.
void VTPopupMenu::dismissAllActiveMenus()
{
    auto& windows = HelperClasses::MenuWindow::getActiveWindows();
    for (int i = windows.size(); --i >= 0;)
    {
        if (auto* window = windows[i])
        {
            auto* top = window;
            while (top->parent != nullptr)
                top = top->parent;
            top->dismissMenu (nullptr);
        }
    }
}

//==============================================================================
VTPopupMenu::SubMenuLookAndFeel::SubMenuLookAndFeel() = default;
VTPopupMenu::SubMenuLookAndFeel::~SubMenuLookAndFeel() = default;

// The panel keeps the 7 px margin that drawPanelShadow assumes. The shadow goes first, since its
// middle is left blank for the panel to cover.
void VTPopupMenu::SubMenuLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    juce::Path path;
    path.addRoundedRectangle (7.0f, 7.0f, (float)juce::jmax (0, width - 14), (float)juce::jmax (0, height - 14), 5.0f);
    drawPanelShadow (g, width, height);
    g.setColour (theme().getPopupMenuBackgroundColour());
    g.fillPath (path);
}

// Draws the text or separator only: tick, sub-menu mark, shortcut and icon arrive in unnamed
// parameters and do not appear.
void VTPopupMenu::SubMenuLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                                         bool isActive, bool isHighlighted, bool, bool, const juce::String& text,
                                                         const juce::String&, const juce::Drawable*, const juce::Colour*)
{
    const auto& colours = theme();
    if (isSeparator)
    {
        // For an area of 100 px at x = 0 the end is 98 and the line covers the pixels 1 to 97. The
        // check below skips areas too narrow to hold a line.
        const int end = area.getX() + area.getWidth() - 2;
        if (end > 1)
        {
            g.setColour (colours.getLineSeparatorColour());
            g.fillRect (1, 0, end - 1, 1);
        }
        return;
    }

    // Being disabled comes before being highlighted: such an item keeps the normal colour at about
    // half alpha.
    auto colour = colours.getPopupMenuItemFontColourOff();
    if (!isActive)
        colour = colour.withAlpha ((juce::uint8)0x80);
    else if (isHighlighted)
        colour = colours.getPopupMenuItemFontColourOn();
    g.setColour (colour);
    // The indent shrinks with a narrow item, so the text width cannot go below zero: at 15 px the
    // margin is 15 and the text gets 0.
    const int margin = juce::jmin (area.getWidth(), 20);
    g.drawText (text, area.getX() + margin, area.getY(), area.getWidth() - margin, area.getHeight(),
                juce::Justification::centredLeft, true);
}

//==============================================================================
namespace VTPopupMenuLayout
{
// Fills in the columns for a given column count and returns their total width. Items run down each
// column in order, and the tallest column sets the content height. It knows nothing of the screen
// height; layoutMenuItems decides whether the result will do.
int workOutBestSize (const juce::Array<juce::Point<int>>& sizes, int numColumns, int maxMenuWidth,
                     const VTPopupMenu::Options& options, Columns& columns)
{
    columns.numColumns = juce::jmax (1, numColumns);
    columns.contentHeight = 0;
    columns.widths.clearQuick();
    const int count = sizes.size();
    // Rounded up, so the last columns may be short or empty: 7 items in 3 columns give 3, 3 and 1,
    // while 5 items in 4 columns give 2, 2, 1 and 0.
    const int perColumn = (count + columns.numColumns - 1) / columns.numColumns;
    int child = 0;

    for (int c = 0; c < columns.numColumns; ++c)
    {
        const int inColumn = juce::jmin (count - child, perColumn);
        // The standard item height doubles as the least width of a column, which is also what an
        // empty column gets.
        int width = options.standardItemHeight, height = 0;
        for (int i = 0; i < inColumn; ++i)
        {
            width = juce::jmax (width, sizes.getReference (child + i).x);
            height += sizes.getReference (child + i).y;
        }
        // Up to three columns may each be as wide as the whole menu, four get half of it, five a
        // third. The sum can therefore exceed maxMenuWidth, which layoutMenuItems takes as the
        // sign to go back a column.
        width = juce::jmin (width, maxMenuWidth / juce::jmax (1, columns.numColumns - 2));
        columns.widths.add (width);
        columns.contentHeight = juce::jmax (columns.contentHeight, height);
        child += inColumn;
    }

    int total = 0;
    for (auto w : columns.widths)
        total += w;

    // Columns that are too narrow together all get an equal share, whatever their items asked for.
    // The division drops the rest: 200 over 3 columns gives 66 each, 198 in sum, though 200 is
    // returned.
    if (total < options.minWidth)
    {
        for (auto& w : columns.widths)
            w = options.minWidth / columns.numColumns;
        total = options.minWidth;
    }
    // Applied after the minimum, so the maximum wins if the two conflict. Zero means no maximum.
    if (options.maxWidth > 0 && total > options.maxWidth)
    {
        for (auto& w : columns.widths)
            w = options.maxWidth / columns.numColumns;
        total = options.maxWidth;
    }
    return total;
}

// Tries one column, then two and so on until the menu is low enough, and derives the window's size
// from the result. For 40 items of 100 x 20 in an area of 900 x 300 the heights are 800, 400 and
// 280, so it stops at three columns.
Columns layoutMenuItems (const juce::Array<juce::Point<int>>& sizes, const VTPopupMenu::Options& options, int maxMenuWidth,
                         int maxMenuHeight)
{
    Columns columns;
    const int limit = options.maxColumns > 0 ? options.maxColumns : 7;
    int numColumns = 1;
    for (;;)
    {
        const int total = workOutBestSize (sizes, numColumns, maxMenuWidth, options, columns);
        // One column too many: go back by one and compute again, because the trial has overwritten
        // the widths and the height. A single column stays even when it is too wide.
        if (total > maxMenuWidth)
        {
            numColumns = juce::jmax (1, numColumns - 1);
            workOutBestSize (sizes, numColumns, maxMenuWidth, options, columns);
            break;
        }
        // Past half the width another column is not tried, and the menu scrolls instead. A content
        // height exactly equal to the limit still asks for one more column.
        if (total > maxMenuWidth / 2 || columns.contentHeight < maxMenuHeight || numColumns >= limit)
            break;
        ++numColumns;
    }

    // What does not fit in height is reached by scrolling; needsToScroll records that there is
    // such a rest.
    columns.visibleHeight = juce::jmin (columns.contentHeight, maxMenuHeight);
    columns.needsToScroll = columns.contentHeight > columns.visibleHeight;
    columns.width = 0;
    for (auto w : columns.widths)
        columns.width += w;
    // The minimum height applies to the window with its shadow margin and leaves visibleHeight as
    // it is.
    const int height = columns.visibleHeight + (options.shadowInset ? 2 * inset : 0);
    columns.height = juce::jmax (height, options.minHeight);
    return columns;
}

// Finds the window's rectangle in the coordinates of P, the area it has to stay in. T is the
// target to sit beside, target the same one before clipping, which only placedAtTarget uses. An
// aligned menu goes below or above T, any other to its right or left.
Placement place (const juce::Array<juce::Point<int>>& sizes, const VTPopupMenu::Options& options, juce::Rectangle<int> T,
                 juce::Rectangle<int> P, juce::Rectangle<int> target, bool alignToRectangle, const Chain& chain)
{
    Placement placement;
    const int maxMenuHeight = options.maxHeight > 0 ? options.maxHeight : P.getHeight() - scrollZone;
    const int widthExtra = options.shadowInset ? 2 * inset : 0;
    placement.columns = layoutMenuItems (sizes, options, P.getWidth() - scrollZone, maxMenuHeight);
    int w = placement.columns.width + widthExtra;
    int h = placement.columns.height;
    int x = 0, y = 0;

    if (alignToRectangle)
    {
        // Centring example: a target at x = 100, 50 wide, and a menu of 90 give 100 - 20 = 80.
        x = options.centredOnTarget ? T.getX() - (w - T.getWidth()) / 2 : T.getX();
        const int below = P.getBottom() - T.getBottom();
        const int above = T.getY() - P.getY();
        // Below if the menu fits there or if below is the larger side, otherwise above. With 200
        // px below and 500 above, a height of 150 opens below and one of 300 above.
        y = (h < below || below >= above) ? T.getBottom() : T.getY() - h;
        if (options.shadowInset)
        {
            // Moved back by the shadow margin, so that for a menu opening below it is the painted
            // panel, not the transparent border, that meets the target's edge.
            if (!options.withArrow)
                x -= inset;
            y -= inset;
        }
    }
    else
    {
        // To the right if the whole window fits there. A deeper sub-menu whose parent opened to
        // the left stays on the left while there is room, so the chain does not turn back over its
        // own windows.
        bool right = T.getRight() + w < P.getRight();
        if (chain.isSubMenu && chain.parentHasParent)
        {
            if (chain.parentGoesRight)
            {
                if (T.getRight() + w < P.getRight() - 4)
                    right = true;
            }
            else if (T.getX() > w + 4)
            {
                right = false;
            }
        }

        // The wider side less 32 px. If the window does not fit even there, the items are laid out
        // again for that space and the window goes to the wider side.
        const int biggestSpace = juce::jmax (P.getRight() - T.getRight(), T.getX() - P.getX()) - 32;
        if (biggestSpace < w)
        {
            // The first try may reach over a third of the target's width. If it still needs
            // several columns, the layout is repeated for the free space alone. With 400 px on
            // each side of a 200 px target the limits are 368 + 66 = 434, then 364.
            placement.columns = layoutMenuItems (sizes, options, biggestSpace + T.getWidth() / 3, maxMenuHeight);
            if (placement.columns.numColumns > 1)
                placement.columns = layoutMenuItems (sizes, options, biggestSpace - 4, maxMenuHeight);
            w = placement.columns.width + widthExtra;
            h = placement.columns.height;
            right = (P.getRight() - T.getRight()) >= (T.getX() - P.getX());
        }

        x = right ? juce::jmin (P.getRight() - w - 4, T.getRight()) : juce::jmax (P.getX() + 4, T.getX() - w);
        if (options.withArrow && chain.isSubMenu)
        {
            // Draws a sub-menu of an arrow menu back towards the item it belongs to, to the left
            // when it opens right and to the right when it opens left.
            const int pull = options.shadowInset ? 12 : 5;
            x += right ? -pull : pull;
        }

        // Offsets the window so that a bubble's arrow lies within its side and not at its corner.
        // A target above the area's middle gets its top edge lined up, one below the middle its
        // bottom edge. A point at y = 100 with an arrow and no shadow inset gives y = 87.
        const int d = (options.withArrow && !chain.isSubMenu ? 13 : 0) + (options.shadowInset ? inset : 0);
        y = T.getCentreY() > P.getCentreY() ? juce::jmax (P.getY(), T.getBottom() - h) + d : T.getY() - d;
        if (options.shadowInset)
        {
            if (!options.withArrow)
                x -= inset;
            y -= inset;
        }
    }

    // Keeps 6 px free at the right and bottom. The lower bound is applied last, so a window larger
    // than the area keeps its top left corner visible and runs out at the other end.
    x = juce::jmax (P.getX() + 1, juce::jmin (P.getRight() - (w + 6), x));
    y = juce::jmax (P.getY() + 1, juce::jmin (P.getBottom() - (h + 6), y));
    placement.windowPos = { x, y, w, h };
    // A sub-menu that covers its parent by more than a 4 px rim hides once the pointer has been
    // over it and left, since the parent's items beneath could not be reached otherwise.
    placement.hideOnExit = chain.isSubMenu && chain.parentWindowPos.intersects (placement.windowPos.reduced (4));

    // Comes after the limits on purpose of order: the window sits at the unclipped target's bottom
    // left and is not pushed back into the area. Its size still comes from the layout above.
    if (options.placedAtTarget)
        placement.windowPos.setPosition (target.getX(), target.getBottom());
    return placement;
}

// Works out how to get an item to wantedY within the window, or merely into view when wantedY is
// negative. It moves the window as far as the area U allows and scrolls for the rest. Low windows,
// up to four scroll zones high, are returned unchanged.
Scrolled bringIntoView (juce::Rectangle<int> windowPos, int childYOffset, int itemY, int itemHeight, int wantedY,
                        juce::Rectangle<int> U)
{
    Scrolled result { windowPos, childYOffset };
    if (windowPos.getHeight() <= scrollZone * 4)
        return result;
    if (!(wantedY > 0 || itemY < 0 || itemY + itemHeight > windowPos.getHeight()))
        return result;

    // No particular place wanted: the item keeps its position, limited to the part between the two
    // scroll zones so that no arrow covers it.
    if (wantedY < 0)
        wantedY = juce::jlimit (scrollZone, juce::jmax (scrollZone, windowPos.getHeight() - (scrollZone + itemHeight)), itemY);

    auto pos = windowPos;
    pos.setSize (juce::jmin (pos.getWidth(), U.getWidth()), juce::jmin (pos.getHeight(), U.getHeight()));
    // The distance is split between window and content. With the window at 300, the item at 200
    // and 20 wanted, delta is -180. If U starts at 200, the window moves up 100 and the remaining
    // 80 are added to the scroll offset.
    int delta = wantedY - itemY;
    const int newY = juce::jlimit (U.getY(), juce::jmax (U.getY(), U.getBottom() - pos.getHeight()), pos.getY() + delta);
    delta -= newY - pos.getY();
    result.childYOffset = childYOffset - delta;
    pos.setY (newY);
    result.windowPos = pos;
    return result;
}

// The display's area without task bars and the like. The fixed rectangle stands in when no display
// is found, so the layout has a size to work with.
juce::Rectangle<int> usableAreaAt (juce::Point<int> screenPoint)
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (screenPoint))
        return display->userArea;
    return { 0, 0, 1024, 768 };
}
} // namespace VTPopupMenuLayout

//==============================================================================
using HelperClasses = VTPopupMenu::HelperClasses;

// The title is kept as the component's name, which paint and getIdealSize read. The false keeps a
// click on the header from choosing it.
HelperClasses::HeaderItemComponent::HeaderItemComponent (const juce::String& title) : VTPopupMenu::CustomComponent (false)
{
    setName (title);
}

void HelperClasses::HeaderItemComponent::paint (juce::Graphics& g)
{
    getLookAndFeel().drawPopupMenuSectionHeader (g, getLocalBounds(), getName());
}

// Half as high again and a quarter wider than a plain item of the same text: 100 x 20 becomes 125
// x 30.
void HelperClasses::HeaderItemComponent::getIdealSize (int& idealWidth, int& idealHeight)
{
    getLookAndFeel().getIdealPopupMenuItemSize (getName(), false, -1, idealWidth, idealHeight);
    idealHeight += idealHeight / 2;
    idealWidth += idealWidth / 4;
}

//==============================================================================
HelperClasses::ItemComponent::ItemComponent (const VTPopupMenu::Item& shownItem) : item (shownItem)
{
    if (auto* custom = item.customComponent.get())
        addAndMakeVisible (custom);
}

// Needs the item to be inside its window already, because the look that measures the text is
// inherited from the parents. Only the height is limited here; workOutBestSize limits the width.
void HelperClasses::ItemComponent::setIdealSize (const VTPopupMenu::Options& options)
{
    int w = 80, h = 16;
    if (auto* custom = item.customComponent.get())
    {
        custom->getIdealSize (w, h);
        // The item holds its custom component inset on both sides (resized): it is wider by as much, so that the
        // component gets the width it asked for.
        w += 2 * customInset;
    }
    else
        getLookAndFeel().getIdealPopupMenuItemSize (item.text, item.isSeparator, options.standardItemHeight, w, h);
    setSize (w, juce::jlimit (VTPopupMenuLayout::minItemHeight, VTPopupMenuLayout::maxItemHeight, h));
}

// The custom component is shared with the menu and can outlive this one, so it is taken out
// instead of being left with a parent that is going.
HelperClasses::ItemComponent::~ItemComponent()
{
    if (auto* custom = item.customComponent.get())
        removeChildComponent (custom);
}

void HelperClasses::ItemComponent::paint (juce::Graphics& g)
{
    if (item.customComponent != nullptr)
        return;

    auto text = item.text;
    juce::String shortcut;
    // Text after the mark is a shortcut: "Save<end>Ctrl+S" is passed to the look as "Save" and
    // "Ctrl+S".
    if (text.contains ("<end>"))
    {
        shortcut = text.fromFirstOccurrenceOf ("<end>", false, false).trim();
        text = text.upToFirstOccurrenceOf ("<end>", false, false);
    }
    // An item with id 0 counts as a sub-menu item even when its sub-menu has nothing to show.
    getLookAndFeel().drawPopupMenuItem (g, getLocalBounds(), item.isSeparator, item.isEnabled, isHighlighted, item.isTicked,
                                        hasActiveSubMenu() || (item.subMenu != nullptr && item.itemId == 0), text, shortcut,
                                        nullptr, nullptr);
}

void HelperClasses::ItemComponent::resized()
{
    if (auto* custom = item.customComponent.get())
        custom->setBounds (customInset, 0, juce::jmax (0, getWidth() - 2 * customInset), juce::jmax (0, getHeight()));
}

// A disabled item refuses the highlight, though the window may still hold it as its current child.
// Calls that change nothing return early and cause no repaint.
void HelperClasses::ItemComponent::setHighlighted (bool shouldBeHighlighted)
{
    shouldBeHighlighted = shouldBeHighlighted && item.isEnabled;
    if (isHighlighted == shouldBeHighlighted)
        return;

    isHighlighted = shouldBeHighlighted;
    if (auto* custom = item.customComponent.get())
    {
        custom->isHighlighted = shouldBeHighlighted;
        custom->repaint();
    }
    repaint();
}

// Decides whether a click or Return may choose the item. Custom components that are not triggered
// automatically are left out, yet selectNextItem can still highlight them.
bool HelperClasses::ItemComponent::canBeTriggered() const
{
    return item.isEnabled && item.itemId != 0 && item.itemId != VTPopupMenu::sectionHeaderId && !item.isSeparator
        && (item.customComponent == nullptr || item.customComponent->isTriggeredAutomatically);
}

// A sub-menu with nothing but separators counts as none, so it neither opens nor makes its item
// selectable.
bool HelperClasses::ItemComponent::hasActiveSubMenu() const
{
    if (item.subMenu == nullptr)
        return false;
    for (const auto* sub : item.subMenu->getItems())
        if (!sub->isSeparator)
            return true;
    return false;
}

//==============================================================================
HelperClasses::MenuWindow::MenuWindow (const VTPopupMenu& menu, MenuWindow* parentWindow, const VTPopupMenu::Options& opts,
                                       bool alignToRectangle, bool shouldDismissOnMouseUp)
    : juce::Component ("menu")
    , parent (parentWindow)
    , options (opts)
    , componentAttachedTo (opts.targetComponent)
    , dismissOnMouseUp (shouldDismissOnMouseUp)
    , windowCreationTime (juce::Time::getMillisecondCounter())
    , lastFocusedTime (windowCreationTime)
    , timeEnteredCurrentChild (windowCreationTime)
{
    UIModel::VTUIModel::getInstance()->addListener (this);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setAlwaysOnTop (true);

    if (parent != nullptr)
    {
        // A sub-menu has a look of its own with a transparent background, which makes the window
        // non-opaque below. It has to be set before the items are measured.
        subMenuLookAndFeel = std::make_unique<VTPopupMenu::SubMenuLookAndFeel>();
        subMenuLookAndFeel->setColour (juce::PopupMenu::backgroundColourId, juce::Colours::transparentBlack);
        setLookAndFeel (subMenuLookAndFeel.get());
    }
    else
    {
        setLookAndFeel (menu.getLookAndFeel() != nullptr ? menu.getLookAndFeel() : &juce::LookAndFeel::getDefaultLookAndFeel());
    }
    isBubble = parent == nullptr && options.withArrow;

    if (options.shadowInset)
    {
        // With a shadow the items sit in an inner pane. A component clips its children, so
        // scrolled items cannot paint over the margin. The pane takes no clicks itself but lets
        // its children have them.
        content = std::make_unique<juce::Component>();
        content->setInterceptsMouseClicks (false, true);
        addAndMakeVisible (*content);
    }
    itemHolder = std::make_unique<juce::Component>();
    itemHolder->setInterceptsMouseClicks (false, true);
    (content != nullptr ? *content : static_cast<juce::Component&> (*this)).addAndMakeVisible (*itemHolder);

    auto& lf = getLookAndFeel();
    setOpaque (lf.findColour (juce::PopupMenu::backgroundColourId).isOpaque() && !options.shadowInset);

    const auto& menuItems = menu.getItems();
    for (int i = 0; i < menuItems.size(); ++i)
    {
        const auto* item = menuItems.getUnchecked (i);
        if (item->isSeparator && i == menuItems.size() - 1)
            continue;
        // Added to the window first and measured second, since the measuring needs the window's
        // look.
        auto* child = items.add (new ItemComponent (*item));
        itemParent().addAndMakeVisible (child);
        child->setIdealSize (options); // measured with the window's look
        child->addMouseListener (this, false);
    }

    // The order matters: layOut sets windowPos, the next call may shift it and the scroll offset,
    // and only the last one gives the window its bounds.
    layOut (alignToRectangle);
    bringVisibleItemIntoView();
    resizeToBestWindowPos();

    if (options.overlayComponent != nullptr)
    {
        // Added after the items and therefore above them. The window does not own it and takes it
        // out again in its destructor.
        options.overlayComponent->setVisible (true);
        addChildComponent (options.overlayComponent);
    }

    if (auto* pc = options.parentComponent)
    {
        pc->addChildComponent (this);
    }
    else
    {
        // The look's own flags, which in JUCE's looks ask for a native drop shadow, are dropped
        // when the menu paints its shadow itself. The window ignores key presses, so keys stay
        // with the window that has the focus.
        addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses
                      | (options.shadowInset ? 0 : lf.getMenuWindowFlags()));
        juce::Desktop::getInstance().addGlobalMouseListener (this);
    }
    // Every open window is listed (not only desktop ones), so that closing all menus reaches in-window menus too.
    getActiveWindows().add (this);

    // Creates the state of the main mouse at once. Its timer then follows the pointer even if no
    // mouse event ever reaches the window.
    getMouseState (juce::Desktop::getInstance().getMainMouseSource());
}

// Takes things down from the inside out: the sub-menu before the items it opened from, the items
// before the holder, the holder before the pane. The look is detached first, while the one a
// sub-menu owns still exists.
HelperClasses::MenuWindow::~MenuWindow()
{
    if (options.overlayComponent != nullptr)
        removeChildComponent (options.overlayComponent);
    setLookAndFeel (nullptr);
    getActiveWindows().removeFirstMatchingValue (this);
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    activeSubMenu.reset();
    items.clear();
    mouseSourceStates.clear();
    itemHolder.reset();
    content.reset();
}

// Plain pointers in order of creation. Each window enters itself in its constructor and leaves in
// its destructor, so an entry is never left behind.
juce::Array<HelperClasses::MenuWindow*>& HelperClasses::MenuWindow::getActiveWindows()
{
    static juce::Array<MenuWindow*> windows;
    return windows;
}

// Screen coordinates for a desktop window. With a parent component it is the part of that
// component on the display, converted to the component's own coordinates, as every position of
// such a menu is.
juce::Rectangle<int> HelperClasses::MenuWindow::placementArea (juce::Point<int> screenPoint) const
{
    auto area = VTPopupMenuLayout::usableAreaAt (screenPoint);
    if (auto* pc = options.parentComponent)
        area = pc->getLocalArea (nullptr, pc->getScreenBounds().getIntersection (area));
    return area;
}

// Gathers what place needs, namely item sizes, target and area in the same coordinates and the
// parent windows, and stores the answer in the window's fields.
void HelperClasses::MenuWindow::layOut (bool alignToRectangle)
{
    juce::Array<juce::Point<int>> sizes;
    for (auto* item : items)
        sizes.add ({ item->getWidth(), item->getHeight() });

    auto T = options.targetArea;
    auto P = placementArea (T.getCentre());
    auto target = T;
    if (auto* pc = options.parentComponent)
    {
        target = pc->getLocalArea (nullptr, T);
        // Clipped to the area, so a target partly out of view is judged by its visible part. The
        // unclipped one is kept for placedAtTarget.
        T = target.getIntersection (P);
        if (target.getWidth() == 0 || target.getHeight() == 0)
            T = target; // a point target keeps its place (the window is kept on the area below)
    }

    VTPopupMenuLayout::Chain chain;
    if (parent != nullptr)
    {
        chain.isSubMenu = true;
        chain.parentWindowPos = parent->windowPos;
        if (parent->parent != nullptr)
        {
            chain.parentHasParent = true;
            // Judged by the centres: a parent lying to the right of its own parent opened
            // rightwards.
            chain.parentGoesRight = parent->getBounds().getCentreX() > parent->parent->getBounds().getCentreX();
        }
    }

    const auto placement = VTPopupMenuLayout::place (sizes, options, T, P, target, alignToRectangle, chain);
    windowPos = placement.windowPos;
    hideOnExit = placement.hideOnExit;
    numColumns = placement.columns.numColumns;
    columnWidths = placement.columns.widths;
    contentHeight = placement.columns.contentHeight;
    needsToScroll = placement.columns.needsToScroll;
    if (content != nullptr)
        content->setBounds (VTPopupMenuLayout::inset, VTPopupMenuLayout::inset, placement.columns.width,
                            placement.columns.visibleHeight);

    // The position is set before the items are placed, because updateYPositions reckons with
    // getY().
    setTopLeftPosition (windowPos.getPosition());
    layOutItems();
    updateYPositions();
}

// Brings the item with visibleItemId into view before the window first shows; id 0 asks for
// nothing. For a menu placed at its target only the items scroll, otherwise the window may move
// too.
void HelperClasses::MenuWindow::bringVisibleItemIntoView()
{
    if (options.visibleItemId == 0)
        return;

    if (options.placedAtTarget && options.maxHeight > 0)
    {
        for (int i = 0; i < items.size(); ++i)
        {
            if (items.getUnchecked (i)->item.itemId != options.visibleItemId)
                continue;
            // Counts as if every item above had this one's height. The tenth item at 22 px ends at
            // 220; with a maximum height of 190 the list scrolls by 30.
            const int bottom = (i + 1) * items.getUnchecked (i)->getHeight();
            if (bottom > options.maxHeight)
                alterChildYPos (bottom - options.maxHeight);
            return;
        }
        return;
    }

    ItemComponent* found = nullptr;
    for (auto* item : items)
        if (item->item.itemId == options.visibleItemId)
            found = item;
    if (found == nullptr)
        return;

    auto targetTop = options.targetArea.getPosition();
    if (auto* pc = options.parentComponent)
        targetTop = pc->getLocalPoint (nullptr, targetTop);
    // If the target's top lies within the window's height, the item is to land exactly there, over
    // the target. Otherwise -1 asks only for it to be visible.
    const int wanted
        = juce::isPositiveAndBelow (targetTop.y - windowPos.getY(), windowPos.getHeight()) ? targetTop.y - windowPos.getY() : -1;

    auto U = VTPopupMenuLayout::usableAreaAt (options.parentComponent != nullptr
                                                  ? options.parentComponent->localPointToGlobal (windowPos.getPosition())
                                                  : windowPos.getPosition());
    if (auto* pc = options.parentComponent)
        U = pc->getLocalArea (nullptr, U);

    const auto scrolled = VTPopupMenuLayout::bringIntoView (windowPos, childYOffset, itemHolder->getY() + found->getY(),
                                                            found->getHeight(), wanted, U);
    // Only the fields and the holder change here; the window gets its new bounds from
    // resizeToBestWindowPos, which the constructor calls next.
    if (scrolled.windowPos != windowPos || scrolled.childYOffset != childYOffset)
    {
        windowPos = scrolled.windowPos;
        childYOffset = scrolled.childYOffset;
        updateYPositions();
    }
}

int HelperClasses::MenuWindow::visibleItemHeight() const
{
    return content != nullptr ? content->getHeight() : windowPos.getHeight();
}

juce::Rectangle<int> HelperClasses::MenuWindow::itemArea() const
{
    return content != nullptr ? content->getBounds() : getLocalBounds();
}

void HelperClasses::MenuWindow::layOutItems()
{
    // The items stand still in their holder: scrolling moves the holder alone, whatever the number of items.
    int column = 0, x = 0, y = 0;
    const int count = items.size();
    // The same rounding up as in workOutBestSize; if the two differed, items would land in columns
    // measured for others.
    const int perColumn = juce::jmax (1, (count + juce::jmax (1, numColumns) - 1) / juce::jmax (1, numColumns));
    for (int i = 0; i < count; ++i)
    {
        // A new column starts after every perColumn items, but not beyond the last known width, so
        // a rest would go on down the last column.
        if (i > 0 && i % perColumn == 0 && column + 1 < columnWidths.size())
        {
            x += columnWidths[column];
            ++column;
            y = 0;
        }
        auto* item = items.getUnchecked (i);
        item->setBounds (x, y, columnWidths[column], item->getHeight());
        y += item->getHeight();
    }
    itemHolderWidth = x + (columnWidths.isEmpty() ? 0 : columnWidths[column]);
}

// The difference between windowPos and getY() makes up for a top edge that resizeToBestWindowPos
// has cut off. An offset of -30 puts the window 30 px lower and the holder at -30 + 30 = 0; an
// offset of 40 puts it at -40.
void HelperClasses::MenuWindow::updateYPositions()
{
    itemHolder->setBounds (0, windowPos.getY() - getY() - childYOffset, itemHolderWidth, juce::jmax (1, contentHeight));
}

// Fits the window to the items that the scroll offset leaves to show, without touching windowPos.
// A negative offset cuts the empty strip at the top, a positive one the empty strip below the last
// item; arrow menus keep their bottom edge.
void HelperClasses::MenuWindow::resizeToBestWindowPos()
{
    auto r = windowPos;
    if (childYOffset < 0)
    {
        r = r.withTop (juce::jmin (r.getBottom(), r.getY() - childYOffset));
    }
    else if (childYOffset > 0 && !options.withArrow)
    {
        // With the shadow inset the window is 14 px taller than its items.
        const int extra = content != nullptr ? 2 * VTPopupMenuLayout::inset : 0;
        // With 500 px of items, an offset of 350 and the shadow inset, 150 + 14 = 164 px are
        // needed, so a window of 200 shrinks to 164.
        const int wanted = contentHeight - childYOffset + extra;
        if (r.getHeight() > wanted)
            r.setHeight (juce::jmax (0, wanted));
    }

    setBounds (r);
    if (content != nullptr)
        content->setSize (content->getWidth(), juce::jmax (0, r.getHeight() - 2 * VTPopupMenuLayout::inset));
    updateYPositions();
}

// Scrolls by delta, down for positive values. The limit is applied only at the end being
// approached: 0 going up, the last full page going down. A menu that cannot scroll goes back to 0.
void HelperClasses::MenuWindow::alterChildYPos (int delta)
{
    if (canScroll())
    {
        childYOffset += delta;
        if (delta < 0)
            childYOffset = juce::jmax (childYOffset, 0);
        else if (delta > 0)
            childYOffset = juce::jmin (childYOffset, juce::jmax (0, contentHeight - visibleItemHeight()));
    }
    else
    {
        childYOffset = 0;
    }
    resizeToBestWindowPos();
    repaint();
}

void HelperClasses::MenuWindow::paint (juce::Graphics& g)
{
    if (isOpaque())
        g.fillAll (juce::Colours::white);

    if (!isBubble)
    {
        if (options.shadowInset)
        {
            juce::Path path;
            path.addRoundedRectangle (7.0f, 7.0f, (float)juce::jmax (0, getWidth() - 14), (float)juce::jmax (0, getHeight() - 14),
                                      5.0f);
            drawPanelShadow (g, getWidth(), getHeight());
            g.setColour (theme().getPopupMenuBackgroundColour());
            g.fillPath (path);
        }
        else
        {
            getLookAndFeel().drawPopupMenuBackground (g, getWidth(), getHeight());
        }
        return;
    }

    // The bubble: the arrow points at the target's nearer side, or at the arrow target for a point.
    juce::Point<int> tip;
    // In screen coordinates: a window whose centre is right of the target points at the target's
    // right edge, any other at its left edge. The tip is converted to the window's coordinates
    // afterwards.
    const auto T = options.targetArea;
    if (T.getWidth() > 0 && T.getHeight() > 0)
        tip = getScreenBounds().getCentreX() > T.getRight() ? juce::Point<int> (T.getRight(), T.getCentreY())
                                                            : juce::Point<int> (T.getX(), T.getCentreY());
    else
        tip = options.arrowTarget;
    tip = getLocalPoint (nullptr, tip);

    // The shadow needs its margin on all four sides. Without it only the side of the arrow gives
    // up 7 px, to make room for the arrow.
    auto body = getLocalBounds().toFloat();
    if (options.shadowInset)
        body = body.reduced (7.0f);
    else if (tip.x < getWidth() / 2)
        body = body.withTrimmedLeft (7.0f);
    else
        body = body.withTrimmedRight (7.0f);

    // The space the bubble may use: the body extended sideways as far as the tip, so the arrow can
    // only leave on the left or right. The extra pixel on the right is there because a rectangle
    // does not contain its right edge. A tip within the body's width leaves it empty, and no arrow
    // is drawn.
    juce::Rectangle<float> allowed;
    if ((float)tip.x <= body.getX())
        allowed = { (float)tip.x, body.getY(), body.getRight() - (float)tip.x, body.getHeight() };
    else if ((float)tip.x >= body.getRight())
        allowed = { body.getX(), body.getY(), (float)tip.x + 1.0f - body.getX(), body.getHeight() };

    juce::Path path;
    if (allowed.isEmpty())
        path.addRoundedRectangle (body, 5.0f);
    else
        path.addBubble (body, allowed, tip.toFloat(), 5.0f, 7.0f);
    if (options.shadowInset)
        drawShadow (g, path, tip);
    g.setColour (theme().getPopupMenuBackgroundColour());
    g.fillPath (path);
}

void HelperClasses::MenuWindow::drawShadow (juce::Graphics& g, const juce::Path& path, juce::Point<int> tip)
{
    // Blurring the shadow of a tall window is the dearest part of a paint: it is made once per size and tip
    // and kept while they stay (scrolling repaints the window at every step).
    if (!shadowImage.isValid() || shadowImage.getWidth() != getWidth() || shadowImage.getHeight() != getHeight()
        || shadowTip != tip)
    {
        // The path is not compared, because paint derives it from the window's size and the tip
        // alone. A new way for the path to vary would need its own check here.
        shadowImage = juce::Image (juce::Image::ARGB, juce::jmax (1, getWidth()), juce::jmax (1, getHeight()), true);
        juce::Graphics shadowGraphics (shadowImage);
        menuShadow.drawForPath (shadowGraphics, path);
        shadowTip = tip;
    }
    g.drawImageAt (shadowImage, 0, 0);
}

// Draws the scroll arrows over the items, which pass beneath them. Each arrow appears only while
// its zone is active.
void HelperClasses::MenuWindow::paintOverChildren (juce::Graphics& g)
{
    if (!canScroll())
        return;

    auto& lf = getLookAndFeel();
    lf.setColour (juce::PopupMenu::backgroundColourId, juce::Colours::transparentWhite);
    lf.setColour (juce::PopupMenu::textColourId, theme().getPopupMenuItemFontColourOff());
    const auto area = itemArea();
    if (isTopScrollZoneActive())
    {
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (content != nullptr ? area.getPosition().translated (0, -1) : juce::Point<int>());
        lf.drawPopupMenuUpDownArrow (g, area.getWidth(), VTPopupMenuLayout::scrollZone, true);
    }
    if (isBottomScrollZoneActive())
    {
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (content != nullptr ? juce::Point<int> (area.getX(), area.getBottom() - 23)
                                        : juce::Point<int> (0, getHeight() - VTPopupMenuLayout::scrollZone));
        lf.drawPopupMenuUpDownArrow (g, area.getWidth(), VTPopupMenuLayout::scrollZone, false);
    }
}

// Closes this window: first its sub-menu, then the report to the receiver, then the end of the
// modal state. Either of the last two can delete the window, so the weak reference is checked
// after each before any field is touched.
void HelperClasses::MenuWindow::hide (const VTPopupMenu::Item* item, bool makeInvisible)
{
    // A window that already left its modal state (closing) reports nothing more.
    if (!isVisible() || exitingModalState)
        return;

    juce::WeakReference<juce::Component> deletionChecker (this);
    activeSubMenu.reset();
    currentChild = nullptr;

    int result = 0;
    if (item != nullptr)
    {
        // Becomes the value of the modal loop; without an item it stays 0 and the receiver hears
        // nothing.
        result = item->itemId;
        if (options.resultReceiver != nullptr)
            options.resultReceiver->callBack (item->itemId, item->groupId);
    }
    if (deletionChecker == nullptr)
        return;

    exitModalState (result);
    if (deletionChecker != nullptr)
    {
        // Makes a second hide return early and windowIsStillValid answer false while the window
        // waits to be destroyed. A hidden sub-menu stays with its parent, invisible, until the
        // parent resets it.
        exitingModalState = true;
        if (makeInvisible)
            setVisible (false);
    }
}

// Whichever window it is called on, the request climbs to the top one. That window's hide takes
// all sub-menus with it and reports the item once.
void HelperClasses::MenuWindow::dismissMenu (const VTPopupMenu::Item* item)
{
    if (parent != nullptr)
    {
        parent->dismissMenu (item);
        return;
    }
    if (item != nullptr)
    {
        const VTPopupMenu::Item copy (*item); // the item's component may go while the menu closes
        hide (&copy, false);
    }
    else
    {
        hide (nullptr, false);
    }
}

void HelperClasses::MenuWindow::triggerCurrentlyHighlightedItem()
{
    if (currentChild != nullptr && currentChild->canBeTriggered())
        dismissMenu (&currentChild->item);
}

// Restarts the delay after which the item's sub-menu opens. Null just clears the highlight.
void HelperClasses::MenuWindow::setCurrentlyHighlightedChild (ItemComponent* child)
{
    if (currentChild != nullptr)
        currentChild->setHighlighted (false);
    currentChild = child;
    if (currentChild != nullptr)
    {
        currentChild->setHighlighted (true);
        timeEnteredCurrentChild = juce::Time::getMillisecondCounter();
    }
}

// Keeps a resting pointer from taking the highlight back after a key press, in this window and all
// its parents. highlightItemUnderMouse lifts it once the pointer really moves over the window.
void HelperClasses::MenuWindow::disableMouseMoves()
{
    for (auto* w = this; w != nullptr; w = w->parent)
        w->mouseMovesDisabled = true;
}

// Steps by 1 or -1 with wrap-around to the next item that can be chosen or has a sub-menu. After
// one full round without such an item the highlight stays as it was.
void HelperClasses::MenuWindow::selectNextItem (int delta)
{
    disableMouseMoves();
    if (items.isEmpty())
        return;

    int index = currentChild != nullptr ? items.indexOf (currentChild.getComponent()) : -1;
    if (index < 0)
        index = delta < 0 ? items.size() : -1; // the first step lands on the first (or last) item
    for (int i = 0; i < items.size(); ++i)
    {
        // Adding the size keeps the remainder from going negative. With three items and no
        // highlight, down starts at -1 and gives 0, up starts at 3 and gives 2.
        index = (index + delta + items.size()) % items.size();
        auto* candidate = items.getUnchecked (index);
        const auto& item = candidate->item;
        if ((item.isEnabled && item.itemId != 0 && item.itemId != VTPopupMenu::sectionHeaderId) || candidate->hasActiveSubMenu())
        {
            setCurrentlyHighlightedChild (candidate);
            return;
        }
    }
}

// Closes the open sub-menu in any case, then opens the child's and returns true, or returns false
// if it has none to show. The new window belongs to this one and not to a completion callback.
bool HelperClasses::MenuWindow::showSubMenuFor (ItemComponent* child)
{
    activeSubMenu.reset();
    if (child == nullptr || !child->item.isEnabled || !child->hasActiveSubMenu())
        return false;

    // Starts from this window's options and changes what concerns the place: the item's screen
    // area becomes the target, and 400 px the greatest height. The target component is cleared so
    // that only the top window watches it.
    auto subOptions = options;
    subOptions.targetArea = child->getScreenBounds();
    subOptions.targetComponent = nullptr;
    subOptions.minWidth = 0;
    subOptions.maxHeight = 400;

    // The sub-menu's entries read the copy they are shown in.
    child->item.subMenu->prepareEntries();
    activeSubMenu = std::make_unique<MenuWindow> (*child->item.subMenu, this, subOptions, false, dismissOnMouseUp);
    activeSubMenu->setAlpha (0.0f);
    activeSubMenu->setVisible (true);
    juce::Desktop::getInstance().getAnimator().animateComponent (activeSubMenu.get(), activeSubMenu->getBounds(), 1.0f, fadeInMs,
                                                                 false, 1.0, 1.0);
    // The sub-menu becomes the modal component; its parents stay active because windowIsStillValid
    // accepts a modal window of the same tree.
    activeSubMenu->enterModalState (false);
    activeSubMenu->toFront (false);
    return true;
}

// Handles the navigation keys and returns true for them, even if nothing changed. Other keys go to
// the options' key target, whose answer is returned.
bool HelperClasses::MenuWindow::keyPressed (const juce::KeyPress& key)
{
    if (key.isKeyCode (juce::KeyPress::downKey))
    {
        selectNextItem (1);
    }
    else if (key.isKeyCode (juce::KeyPress::upKey))
    {
        selectNextItem (-1);
    }
    else if (key.isKeyCode (juce::KeyPress::leftKey))
    {
        if (parent != nullptr)
        {
            // Taken before hiding, because this window may be gone afterwards. The parent's
            // highlighted item is noted too and set again, so the keyboard goes on from there.
            juce::Component::SafePointer<MenuWindow> parentWindow (parent);
            ItemComponent* parentChild = parentWindow->currentChild;
            hide (nullptr, true);
            if (parentWindow != nullptr)
            {
                parentWindow->setCurrentlyHighlightedChild (parentChild);
                parentWindow->disableMouseMoves();
            }
        }
        else if (componentAttachedTo != nullptr)
        {
            // In the top window there is no menu to go back to, so the key goes to the component
            // the menu hangs on.
            componentAttachedTo->keyPressed (key);
        }
    }
    else if (key.isKeyCode (juce::KeyPress::rightKey))
    {
        disableMouseMoves();
        if (showSubMenuFor (currentChild))
        {
            // Coming in by key highlights the first usable item of the new sub-menu at once; by
            // mouse nothing is highlighted.
            if (isSubMenuVisible())
                activeSubMenu->selectNextItem (1);
        }
        else if (componentAttachedTo != nullptr)
        {
            componentAttachedTo->keyPressed (key);
        }
    }
    else if (key.isKeyCode (juce::KeyPress::returnKey))
    {
        triggerCurrentlyHighlightedItem();
    }
    else if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        dismissMenu (nullptr);
    }
    else
    {
        return options.keyTarget != nullptr && options.keyTarget->keyPressed (key);
    }
    return true;
}

void HelperClasses::MenuWindow::handleCommandMessage (int commandId)
{
    juce::Component::handleCommandMessage (commandId);
    if (commandId == VTPopupMenu::dismissCommandId)
        dismissMenu (nullptr);
}

// JUCE calls this when input goes to a component blocked by the modal menu. Input away from all
// its windows closes the menu.
void HelperClasses::MenuWindow::inputAttemptWhenModal()
{
    juce::WeakReference<juce::Component> deletionChecker (this);
    for (int i = mouseSourceStates.size(); --i >= 0;)
    {
        // Brings the pointer's state up to date before it is asked for. This can close the menu
        // and delete the window, hence the check after each step.
        mouseSourceStates.getUnchecked (i)->timerCallback();
        if (deletionChecker == nullptr)
            return;
    }

    if (isOverAnyMenu())
        return;

    if (componentAttachedTo != nullptr)
    {
        const auto position = componentAttachedTo->getMouseXYRelative();
        if (componentAttachedTo->reallyContains (position, true))
        {
            // Input on the component the menu hangs on: the dismissal is posted and takes place
            // after this call has returned, not within it.
            postCommandMessage (VTPopupMenu::dismissCommandId);
            return;
        }
    }
    dismissMenu (nullptr);
}

void HelperClasses::MenuWindow::mouseMove (const juce::MouseEvent& e)
{
    getMouseState (e.source).handleMouseEvent (e);
}
void HelperClasses::MenuWindow::mouseDown (const juce::MouseEvent& e)
{
    getMouseState (e.source).handleMouseEvent (e);
}
void HelperClasses::MenuWindow::mouseDrag (const juce::MouseEvent& e)
{
    getMouseState (e.source).handleMouseEvent (e);
}
void HelperClasses::MenuWindow::mouseUp (const juce::MouseEvent& e)
{
    getMouseState (e.source).handleMouseEvent (e);
}

void HelperClasses::MenuWindow::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Turning the wheel up moves towards the first item: a deltaY of 0.1 scrolls by -24 px.
    alterChildYPos (juce::roundToInt (-240.0f * wheel.deltaY));
}

// Asked before any mouse handling, and not a mere query: if the target component has been deleted,
// its pointer no longer equals the one in the options, and the menu is dismissed. A modal menu
// window of another tree also makes this one inactive.
bool HelperClasses::MenuWindow::windowIsStillValid()
{
    if (!isVisible())
        return false;
    if (componentAttachedTo.get() != options.targetComponent)
    {
        dismissMenu (nullptr);
        return false;
    }
    if (auto* modal = dynamic_cast<MenuWindow*> (juce::Component::getCurrentlyModalComponent()))
        if (!treeContains (modal))
            return false;
    return !exitingModalState;
}

// One state per mouse or touch source, made at its first use, so each keeps its own position,
// button and scroll speed.
HelperClasses::MouseSourceState& HelperClasses::MenuWindow::getMouseState (juce::MouseInputSource source)
{
    for (auto* state : mouseSourceStates)
        if (state->source == source)
            return *state;
    return *mouseSourceStates.add (new MouseSourceState (*this, source));
}

// Asks from the top window downwards, so the answer is the same in every window of the chain.
bool HelperClasses::MenuWindow::isOverAnyMenu() const
{
    return parent != nullptr ? parent->isOverAnyMenu() : isOverChildren();
}

bool HelperClasses::MenuWindow::isOverChildren() const
{
    return isVisible() && (isAnyMouseOver() || (activeSubMenu != nullptr && activeSubMenu->isOverChildren()));
}

bool HelperClasses::MenuWindow::isAnyMouseOver() const
{
    for (auto* state : mouseSourceStates)
        if (state->isOver())
            return true;
    return false;
}

// Climbs to the top and walks down the open sub-menus, which form a single line, as a window has
// at most one open.
bool HelperClasses::MenuWindow::treeContains (const MenuWindow* window) const
{
    auto* w = this;
    while (w->parent != nullptr)
        w = w->parent;
    for (; w != nullptr; w = w->activeSubMenu.get())
        if (w == window)
            return true;
    return false;
}

// False once the application is in the background or its windows have lost the focus. As long as
// no window has been seen with focus the answer is true, so a menu opened in that state is not
// closed at once.
bool HelperClasses::MenuWindow::doesAnyComponentHaveFocus()
{
    if (!juce::Process::isForegroundProcess())
        return false;
    if (juce::Component::getCurrentlyFocusedComponent() != nullptr)
        return true;
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
    {
        if (juce::ComponentPeer::getPeer (i)->isFocused())
        {
            someComponentHadFocus = true;
            return true;
        }
    }
    return !someComponentHadFocus;
}

//==============================================================================
HelperClasses::MouseSourceState::MouseSourceState (MenuWindow& w, juce::MouseInputSource s)
    : window (w), source (s), lastScrollTime (juce::Time::getMillisecondCounter())
{
    // Polls 20 times a second, because opening sub-menus, scrolling and noticing a release outside
    // must go on while the pointer rests and sends no events.
    startTimer (50);
}

void HelperClasses::MouseSourceState::handleMouseEvent (const juce::MouseEvent& e)
{
    if (!window.windowIsStillValid())
        return;
    // Starts the interval afresh, so the next poll comes 50 ms after the last event and does not
    // repeat its work.
    startTimer (50);
    handleMousePosition (e.getScreenPosition());
}

void HelperClasses::MouseSourceState::timerCallback()
{
    if (window.windowIsStillValid())
        handleMousePosition (source.getScreenPosition().roundToInt());
}

bool HelperClasses::MouseSourceState::isOver() const
{
    return window.reallyContains (window.getLocalPoint (nullptr, source.getScreenPosition()).roundToInt(), true);
}

// One round for a pointer position: open a sub-menu that is due, move the highlight, scroll, then
// look at the buttons. The buttons come last because acting on them can delete this object.
void HelperClasses::MouseSourceState::handleMousePosition (juce::Point<int> screenPosition)
{
    const auto local = window.getLocalPoint (nullptr, screenPosition);
    const auto now = juce::Time::getMillisecondCounter();

    // The pointer must be over this window, the highlight old enough and the mouse in charge. An
    // already visible sub-menu is not opened again.
    if (now > window.timeEnteredCurrentChild + (juce::uint32)subMenuHoverDelay && window.reallyContains (local, true)
        && window.currentChild != nullptr && !window.mouseMovesDisabled && !window.isSubMenuVisible())
        window.showSubMenuFor (window.currentChild);

    highlightItemUnderMouse (screenPosition, local, now);

    const bool overScrollArea = scrollIfNecessary (local, now);
    const bool isOverAny = window.isOverAnyMenu();

    if (window.hideOnExit && window.hasBeenOver && !isOverAny)
        window.hide (nullptr, true);
    else
        checkButtonState (local, now, isDown, overScrollArea, isOverAny);
}

// Acts on the change from pressed to released: wasDown is the state of the previous round, isDown
// is renewed here. A release over an item triggers it, one outside all menus closes them, and one
// in a scroll zone does nothing.
void HelperClasses::MouseSourceState::checkButtonState (juce::Point<int> local, juce::uint32 now, bool wasDown,
                                                        bool overScrollArea, bool isOverAny)
{
    // A press counts only after the pointer has been over the window.
    isDown = window.hasBeenOver
        && (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown()
            || juce::ComponentPeer::getCurrentModifiersRealtime().isAnyMouseButtonDown());

    if (!window.doesAnyComponentHaveFocus())
    {
        // lastFocusedTime is renewed in rounds where nothing else happens, so a short gap in the
        // focus is forgiven. The flag set below stops modalStateFinished from pulling this
        // application's window in front of the other one.
        if (now > window.lastFocusedTime + (juce::uint32)focusLossGrace)
        {
            PopupMenuSettings::menuWasHiddenBecauseOfAppChange = true;
            window.dismissMenu (nullptr); // may delete this
        }
    }
    else if (wasDown && now > window.windowCreationTime + (juce::uint32)mouseUpGrace && !(isDown || overScrollArea))
    {
        if (window.reallyContains (local, true))
            window.triggerCurrentlyHighlightedItem();
        else if ((window.hasBeenOver || !window.dismissOnMouseUp) && !isOverAny)
            window.dismissMenu (nullptr);
        // this may be deleted now
    }
    else
    {
        window.lastFocusedTime = now;
    }
}

void HelperClasses::MouseSourceState::highlightItemUnderMouse (juce::Point<int> screenPosition, juce::Point<int> local,
                                                               juce::uint32 now)
{
    // An unmoved pointer needs no new look until the recheck time is over; after that each poll
    // looks again.
    if (screenPosition == lastMousePos && now <= lastMouseMoveTime + (juce::uint32)idleRecheck)
        return;

    const bool isMouseOver = window.reallyContains (local, true);
    if (isMouseOver)
        window.hasBeenOver = true;

    // The distance is cut to a whole number, so it takes at least 3 px to count as a move. Smaller
    // jitter neither ends keyboard control nor delays the recheck.
    if ((int)lastMousePos.getDistanceFrom (screenPosition) > 2)
    {
        lastMouseMoveTime = now;
        if (isMouseOver)
            window.mouseMovesDisabled = false;
    }

    if (window.mouseMovesDisabled || (window.activeSubMenu != nullptr && window.activeSubMenu->isOverChildren()))
        return;

    // Tested before lastMousePos is overwritten, since the direction is judged from the old
    // position. While the pointer heads for the sub-menu, the items it crosses are not highlighted
    // and the sub-menu stays open.
    const bool movingTowardsMenu = isMouseOver && screenPosition != lastMousePos && isMovingTowardsSubmenu (screenPosition);
    lastMousePos = screenPosition;
    if (movingTowardsMenu)
        return;

    auto* c = window.getComponentAt (local);
    // The window, its pane and the item holder are background, not items.
    if (c == &window || c == window.content.get() || c == window.itemHolder.get())
        c = nullptr;
    auto* itemUnderMouse = dynamic_cast<ItemComponent*> (c);
    // The pointer may be over a custom component inside an item; the item is then found among its
    // parents.
    if (itemUnderMouse == nullptr && c != nullptr)
        itemUnderMouse = c->findParentComponentOfClass<ItemComponent>();

    if (itemUnderMouse == window.currentChild)
        return;
    // The pointer has left for elsewhere while a sub-menu is open: the item it belongs to keeps
    // its highlight.
    if (!isMouseOver && window.activeSubMenu != nullptr && window.activeSubMenu->isVisible())
        return;
    if (isMouseOver && c != nullptr && window.activeSubMenu != nullptr)
        window.activeSubMenu->hide (nullptr, true);
    if (!isMouseOver)
        itemUnderMouse = nullptr;
    window.setCurrentlyHighlightedChild (itemUnderMouse);
}

// True if the new position lies in the triangle between the old one and the sub-menu's nearer
// edge, so a slanting move to a lower or higher entry counts as heading there.
bool HelperClasses::MouseSourceState::isMovingTowardsSubmenu (juce::Point<int> newPosition) const
{
    if (window.activeSubMenu == nullptr)
        return false;

    const auto S = window.activeSubMenu->getScreenBounds();
    auto from = lastMousePos;
    float subX = (float)S.getX();
    if (S.getX() > window.getScreenX())
    {
        // The corner is set back 2 px away from the sub-menu, so that the triangle has some width
        // at the pointer and a tiny move still falls inside.
        from -= juce::Point<int> (2, 0);
    }
    else
    {
        from += juce::Point<int> (2, 0);
        subX = (float)S.getRight();
    }
    juce::Path triangle;
    triangle.addTriangle ((float)from.x, (float)from.y, subX, (float)S.getY(), subX, (float)S.getBottom());
    return triangle.contains (newPosition.toFloat());
}

// Scrolls while the pointer is in an active arrow zone and returns true there even when no step
// was due, which keeps a release over an arrow from choosing the item beneath. A drag may go on
// above or below the window.
bool HelperClasses::MouseSourceState::scrollIfNecessary (juce::Point<int> local, juce::uint32 now)
{
    const auto area = window.itemArea();
    const auto inArea = local - area.getPosition();
    if (window.canScroll() && juce::isPositiveAndBelow (local.x, window.getWidth())
        && (juce::isPositiveAndBelow (local.y, window.getHeight()) || source.isDragging()))
    {
        int direction = 0;
        if (window.isTopScrollZoneActive() && inArea.y < VTPopupMenuLayout::scrollZone)
            direction = -1;
        else if (window.isBottomScrollZoneActive() && inArea.y > area.getHeight() - VTPopupMenuLayout::scrollZone)
            direction = 1;

        if (direction != 0)
        {
            // Mouse events can arrive faster than the timer; the least interval keeps them from
            // speeding up the scrolling.
            if (now > lastScrollTime + (juce::uint32)scrollStep)
            {
                // Each step grows the speed by 4 percent from 1.0 up to 4, and the whole part is
                // the number of rows: one at first, two from the 18th step on. Leaving the zone
                // starts again at 1.0.
                scrollAcceleration = juce::jmin (4.0, scrollAcceleration * 1.04);
                int amount = 0;
                // The first item with a height gives the size of a row.
                for (int i = 0; i < window.items.size() && amount == 0; ++i)
                    amount = ((int)scrollAcceleration) * window.items.getUnchecked (i)->getHeight();
                window.alterChildYPos (amount * direction);
                lastScrollTime = now;
            }
            return true;
        }
    }
    scrollAcceleration = 1.0;
    return false;
}

//==============================================================================
HelperClasses::PopupMenuCompletionCallback::PopupMenuCompletionCallback()
    : focusedComponent (juce::Component::getCurrentlyFocusedComponent())
    , focusedTopLevel (focusedComponent != nullptr ? focusedComponent->getTopLevelComponent() : nullptr)
{
}

// Runs when the modal state has ended and destroys the window, and with it any sub-menus. After
// that the window that had the focus before the menu comes to the front again, provided it still
// exists and is on the desktop.
void HelperClasses::PopupMenuCompletionCallback::modalStateFinished (int)
{
    window.reset();
    if (PopupMenuSettings::menuWasHiddenBecauseOfAppChange)
        return;
    if (auto* top = focusedTopLevel.get())
        if (top->isOnDesktop())
            top->toFront (true);
}
