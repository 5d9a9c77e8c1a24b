/*
 * Keeps checkable items behind a single button face and offers them in a drop-down menu. The face
 * covers the box, so input arrives as button clicks or as mouse events forwarded from the face.
 * These and the Return key lead to showPopupIfNotActive, which admits one menu at a time.
 * showPopup blocks until the menu closes, then applies the chosen id to the checks according to
 * the item's group. A choice or a toggle ends in triggerAsyncUpdate, and handleAsyncUpdate later
 * calls the listeners.
 */
#include "ui/collections/VTMulticheckedComboBox.h"

#include "ui/lookandfeel/VTSoundLibLookAndFeel.h"

#include <utility>

namespace
{
const UIModel::VTAppColourTheme& theme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}

// A box inside a disabled parent counts as disabled too, so a press on it arms neither mouseDrag
// nor mouseUp.
bool isEnabledWithParents (const juce::Component& component)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (!c->isEnabled())
            return false;
    return true;
}
} // namespace

VTMulticheckedComboBox::VTMulticheckedComboBox (const juce::String& componentName)
    : juce::Component (componentName)
    , m_noChoicesMessage (TRANS ("(no choices)"))
    , m_arrowButton (std::make_unique<VTIconWithTextButton> ("arrowButton", VTIcomoonIcons::NONE, 0.0f, m_textWhenNothingSelected,
                                                             VTIconWithTextLookAndFeel::TEXT_AFTER_ICON))
{
    UIModel::VTUIModel::getInstance()->addListener (this);
    setRepaintsOnMouseActivity (true);

    auto& look = m_arrowButton->getIconWithTextLookAndFeel();
    look.m_trailingIcon = (VTIcomoonIcons::ICON)0xE98A;
    look.m_trailingIconHeight = 16.0f;
    look.m_trailingIconGap = 5;
    look.m_iconYOffset = 2;
    m_arrowButton->addListener (this);
    // Forwards the face's mouse events to the mouse methods below, with the face as
    // eventComponent. The click callback alone does not tell which mouse button was used.
    m_arrowButton->addMouseListener (this, false);
    addAndMakeVisible (*m_arrowButton);
    applyColours();
}

VTMulticheckedComboBox::~VTMulticheckedComboBox()
{
    // The drop-down's loop is still running in showPopup: close it; showPopup sees that the box is gone.
    if (m_menuActive)
        VTPopupMenu::dismissAllActiveMenus();
    m_arrowButton->removeListener (this);
    m_arrowButton->removeMouseListener (this);
}

void VTMulticheckedComboBox::applyColours()
{
    m_arrowButton->setColour (juce::TextButton::textColourOnId, theme().getFilterFontColourOn());
    m_arrowButton->setColour (juce::TextButton::textColourOffId, theme().getFilterFontColourOff());
}

void VTMulticheckedComboBox::refreshDropDownColours()
{
    // One look shared by every box. Its item colour follows the theme (also while a drop-down is open): kept
    // from the first drop-down, a checked item would be drawn in the other theme's colour after a switch.
    static_cast<VTSoftPopupMenuLookAndFeel&> (getDropDownLookAndFeel()).m_textColourOn = theme().getCallOutBoxFontColourOn();
}

void VTMulticheckedComboBox::appColourThemeChanged()
{
    refreshDropDownColours();
    applyColours();
    repaint();
}

// An empty text is refused because it marks a separator, and a present id because choices are
// matched by id alone. A refused call leaves a pending separator waiting for the next accepted
// item.
void VTMulticheckedComboBox::addItem (const juce::String& text, int itemId, int groupId, int index)
{
    if (text.isEmpty() || getItemForId (itemId) != nullptr)
        return;

    const bool append = index < 0 || index >= m_items.size();
    if (append)
        index = m_items.size();

    // A separator is an entry of m_items too, so index counts it. Appending to 3 entries puts the
    // separator at 3 and the item at 4.
    if (m_separatorPending)
    {
        m_separatorPending = false;
        auto* separator = new ItemInfo();
        separator->isEnabled = false;
        m_items.insert (index, separator);
        if (append)
            ++index; // after its separator; inside the list the item is inserted before it
    }

    auto* item = new ItemInfo();
    item->text = text;
    item->itemId = itemId;
    item->groupId = groupId;
    m_items.insert (index, item);
}

// The item is deleted, so pointers to it from getItemForId or getItemForIndex become invalid.
// Listeners are not told.
void VTMulticheckedComboBox::removeItemById (int itemId)
{
    for (int i = m_items.size(); --i >= 0;)
        if (m_items.getUnchecked (i)->itemId == itemId && !m_items.getUnchecked (i)->isSeparator())
        {
            m_items.remove (i);
            return;
        }
}

// Stores the text as given and upper-cases only what the face shows, so setUpperCase (false) can
// bring the original spelling back.
void VTMulticheckedComboBox::setTextWhenNothingSelected (const juce::String& text)
{
    if (text == m_textWhenNothingSelected)
        return;

    m_textWhenNothingSelected = text;
    const auto shown = m_upperCase ? text.toUpperCase() : text;
    if (shown != m_arrowButton->getButtonText())
    {
        m_arrowButton->setButtonText (shown);
        m_arrowButton->repaint();
    }
    repaint();
}

void VTMulticheckedComboBox::setUpperCase (bool upperCase)
{
    m_upperCase = upperCase;
    m_arrowButton->setButtonText (m_upperCase ? m_textWhenNothingSelected.toUpperCase() : m_textWhenNothingSelected);
}

juce::Array<int> VTMulticheckedComboBox::getSelectedIds() const
{
    juce::Array<int> ids;
    for (const auto* item : m_items)
        if (item->isRealItem() && item->isChecked)
            ids.add (item->itemId);
    return ids;
}

void VTMulticheckedComboBox::addListener (Listener* listener)
{
    if (listener != nullptr)
        m_listeners.add (listener); // the list ignores one already present
}

void VTMulticheckedComboBox::removeListener (Listener* listener)
{
    m_listeners.remove (listener);
}

int VTMulticheckedComboBox::getNumItems() const
{
    int count = 0;
    for (const auto* item : m_items)
        if (item->isRealItem())
            ++count;
    return count;
}

// Only real items count the index down. For A, separator, B and index 1, A lowers it to 0, the
// separator is passed over and B is returned. A negative index finds nothing.
VTMulticheckedComboBox::ItemInfo* VTMulticheckedComboBox::getItemForIndex (int index) const
{
    for (auto* item : m_items)
        if (item->isRealItem() && index-- == 0)
            return item;
    return nullptr;
}

VTMulticheckedComboBox::ItemInfo* VTMulticheckedComboBox::getItemForId (int itemId) const
{
    for (int i = m_items.size(); --i >= 0;)
        if (auto* item = m_items.getUnchecked (i); item->itemId == itemId && !item->isSeparator())
            return item;
    return nullptr;
}

// Flips this one item; unlike a choice in showPopup, it leaves the other checks of the group
// alone. An unknown id or a disabled item sends no notification.
void VTMulticheckedComboBox::toggleItemById (int itemId)
{
    auto* item = getItemForId (itemId);
    if (item == nullptr || !item->isEnabled)
        return;

    item->isChecked = !item->isChecked;
    if (item->groupId == -1)
        setTextWhenNothingSelected (item->text);
    triggerAsyncUpdate();
}

juce::LookAndFeel& VTMulticheckedComboBox::getDropDownLookAndFeel()
{
    static VTSoftPopupMenuLookAndFeel look;
    return look;
}

void VTMulticheckedComboBox::addItemsToMenu (VTPopupMenu& menu) const
{
    for (const auto* item : m_items)
    {
        if (item->isSeparator())
            menu.addSeparator();
        else if (item->isHeading)
            menu.addSectionHeader (item->text);
        else
            menu.addItem (item->itemId, item->text, item->isEnabled, item->isChecked);
    }

    if (m_items.isEmpty())
        menu.addItem (1, m_noChoicesMessage, false, false);
}

void VTMulticheckedComboBox::showPopup (juce::Component* target, bool useThisAsTarget)
{
    auto& dropDownLook = static_cast<VTSoftPopupMenuLookAndFeel&> (getDropDownLookAndFeel());
    dropDownLook.m_scale = 1.0f;
    refreshDropDownColours();

    VTPopupMenu menu;
    menu.setLookAndFeel (&dropDownLook);
    addItemsToMenu (menu);

    auto* against = useThisAsTarget || target == nullptr ? this : target;
    VTPopupMenu::Options options;
    options.targetArea = against->getScreenBounds().translated (7, 7);
    options.parentComponent = getTopLevelComponent();
    options.minWidth = getWidth();
    options.maxColumns = 1;
    options.standardItemHeight = m_arrowButton->getHeight();
    options.centredOnTarget = true;
    options.arrowTarget = juce::Desktop::getMousePosition();
    options.shadowInset = true;

    // showMenu returns only after the menu has closed, and the box may be deleted meanwhile. The
    // pointer is then null, so no member may be touched before the check.
    juce::Component::SafePointer<VTMulticheckedComboBox> self (this);
    const int result = menu.showMenu (options);
    if (self == nullptr)
        return; // deleted while the drop-down was open

    m_menuActive = false;
    // 0 means that nothing was chosen: no check changes and no listener is told. An item therefore
    // needs a non-zero id to be choosable.
    if (result == 0)
        return;

    ItemInfo* chosen = nullptr;
    for (int i = m_items.size(); --i >= 0 && chosen == nullptr;)
        if (m_items.getUnchecked (i)->itemId == result && !m_items.getUnchecked (i)->isSeparator())
            chosen = m_items.getUnchecked (i);

    if (chosen != nullptr && chosen->isEnabled)
    {
        const int group = chosen->groupId;
        if (group == 0)
        {
            chosen->isChecked = !chosen->isChecked;
        }
        else if (group > 0)
        {
            // Read before the loop, which clears the chosen item as well. With A checked, choosing
            // B leaves only B checked; choosing B again finds was true and leaves the group
            // without a check.
            const bool was = chosen->isChecked;
            for (auto* item : m_items)
                if (item->groupId == group)
                    item->isChecked = false;
            chosen->isChecked = !was;
        }
        else
        {
            // Nothing is inverted here: choosing the item already checked clears it and sets it
            // again, so the group keeps its check.
            for (auto* item : m_items)
                if (item->groupId == group)
                    item->isChecked = false;
            chosen->isChecked = true;
            setTextWhenNothingSelected (chosen->text);
        }
    }
    triggerAsyncUpdate();
}

// A listener may delete the box from its callback; the checker notices and ends the round before
// another listener is called.
void VTMulticheckedComboBox::handleAsyncUpdate()
{
    juce::Component::BailOutChecker checker (this);
    m_listeners.callChecked (checker, [this] (Listener& l) { l.comboBoxChanged (this); });
}

// The flag goes up before the blocking call, because clicks, drags and Return presses handled
// while the menu is open would otherwise open a second one. showPopup lowers it again.
void VTMulticheckedComboBox::showPopupIfNotActive()
{
    if (m_menuActive)
        return;
    m_menuActive = true;
    showPopup (nullptr, true);
}

// Each press on the face overwrites m_facePressWasPopupClick, so a right press released elsewhere,
// which makes no click, does not swallow the next left click. A left press on the face opens
// nothing yet; that is left to buttonClicked or a drag.
void VTMulticheckedComboBox::mouseDown (const juce::MouseEvent& e)
{
    juce::Desktop::getInstance().beginDragAutoRepeat (300);
    const bool popupClick = e.mods.isRightButtonDown() || e.mods.isCtrlDown();
    if (e.eventComponent == m_arrowButton.get())
        m_facePressWasPopupClick = popupClick;
    m_isButtonDown = isEnabledWithParents (*this) && !popupClick;
    if (m_isButtonDown && e.eventComponent == this)
        showPopupIfNotActive();
}

void VTMulticheckedComboBox::mouseDrag (const juce::MouseEvent& e)
{
    if (!e.mouseWasDraggedSinceMouseDown())
        return;
    juce::Desktop::getInstance().beginDragAutoRepeat (50);
    if (m_isButtonDown)
        showPopupIfNotActive();
}

// m_isButtonDown is cleared before the menu may open, since that call blocks. A release over the
// face is left to buttonClicked.
void VTMulticheckedComboBox::mouseUp (const juce::MouseEvent& e)
{
    if (!m_isButtonDown)
        return;
    m_isButtonDown = false;
    repaint();
    if (e.eventComponent == this && reallyContains (e.getEventRelativeTo (this).getPosition(), false))
        showPopupIfNotActive();
}

bool VTMulticheckedComboBox::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::returnKey
        && !(mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown()))
    {
        showPopupIfNotActive();
        return true;
    }
    return false;
}

// Opens nothing: returning true while an arrow key is held claims the key change, so it is not
// passed on to the parents.
bool VTMulticheckedComboBox::keyStateChanged (bool isKeyDown)
{
    return isKeyDown
        && (juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::upKey)
            || juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::downKey)
            || juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::leftKey)
            || juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::rightKey));
}

void VTMulticheckedComboBox::resized()
{
    if (getWidth() > 0 && getHeight() > 0)
        m_arrowButton->setBounds (getLocalBounds());
}

// The flag is reset as it is read, so a right click suppresses only its own click.
void VTMulticheckedComboBox::buttonClicked (juce::Button*)
{
    // The face answers every mouse button: a right or control click on it opens nothing.
    if (std::exchange (m_facePressWasPopupClick, false))
        return;
    showPopupIfNotActive();
}
