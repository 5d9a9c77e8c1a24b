/*
 * Shows the chosen text with a toggle button, and a list that floats below it in a desktop window
 * of its own. The toggle's state decides whether the list is open, and buttonClicked shows or
 * hides the list to match. A row chosen by click or from code reaches valueChosen, which shows the
 * formatted text, closes the list and then passes the raw item to the listeners. While the list is
 * open, one timer updates its arrow strips and another scrolls during hovering. After items are
 * added or cleared, updateListBoxHeight must run so that the list takes up the rows.
 */
#include "ui/widgets/VTGenericDropdownList.h"

#include "ui/lookandfeel/VTFonts.h"

namespace
{
constexpr auto chevronDown = (VTIcomoonIcons::ICON) 0xE98A;
constexpr auto chevronUp = (VTIcomoonIcons::ICON) 0xE98D;
constexpr int arrowStrip = 15;

const UIModel::VTAppColourTheme& appTheme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}

juce::Font itemFont()
{
    return VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (16.5f);
}

std::unique_ptr<VTIconWithTextButton> createIconButtonWithBackground (const juce::String& name, VTIcomoonIcons::ICON glyph,
                                                                      juce::Colour on, juce::Colour off, juce::Colour background)
{
    auto button = std::make_unique<VTIconWithTextButton> (name, glyph, 14.0f, juce::String(), VTIconWithTextLookAndFeel::ICON_ONLY);
    button->setColour (juce::TextButton::textColourOffId, off);
    button->setColour (juce::TextButton::textColourOnId, on);
    button->setColour (juce::TextButton::buttonColourId, background);
    auto& look = button->getIconWithTextLookAndFeel();
    look.m_drawBackground = true;
    // The chevrons sit high or low in their glyph's box, which the strip (13 pixels) centres: the down arrow came
    // within a pixel of the strip's bottom. The glyph's ink is centred instead.
    const auto font = VTIcomoonIcons::getFont().withHeight (look.m_iconHeight);
    juce::GlyphArrangement arrangement;
    // The baseline is placed at the ascent, so the outline's y counts from the top of the glyph's
    // box.
    arrangement.addLineOfText (font, juce::String::charToString ((juce::juce_wchar) glyph), 0.0f, font.getAscent());
    juce::Path outline;
    arrangement.createPath (outline);
    const auto ink = outline.getBounds();
    // With a font height of 14 and ink centred at 9, the offset is 7 - 9 = -2. A glyph without ink
    // keeps the offset it had.
    if (!ink.isEmpty())
        look.m_iconYOffset = juce::roundToInt (font.getHeight() / 2.0f - ink.getCentreY());
    return button;
}

const juce::Colour gridColour = juce::Colours::grey.withAlpha ((juce::uint8) 0x1A);
} // namespace

//==============================================================================
/** Shows and hides the list's arrow strips by its height and scroll position. */
class ListBoxScrollerChecker : public juce::Timer
{
public:
    // Holds references only, so the list and both buttons must outlive the checker.
    ListBoxScrollerChecker (juce::ListBox& l, int maxHeight, juce::Button& up, juce::Button& down)
        : list (l), maxListHeight (maxHeight), upButton (up), downButton (down)
    {
    }

    void timerCallback() override { check(); }

    void check()
    {
        const auto h = list.getHeight();
        if (h <= 0)
            return;

        const auto content = (list.getModel() != nullptr ? list.getModel()->getNumRows() : 0) * list.getRowHeight();
        // A list below the maximum height, or exactly as high as its rows, has nothing to scroll.
        if (h < maxListHeight || h == content)
        {
            upButton.setVisible (false);
            downButton.setVisible (false);
            return;
        }

        const auto y = list.getViewport()->getViewPositionY();
        // For example, with rows 600 high in a list of 200, position 0 shows only the down strip,
        // 150 shows both and 400 only the up strip.
        upButton.setVisible (y > 0);
        downButton.setVisible (y <= 0 || y < content - h);
    }

private:
    juce::ListBox& list;
    int maxListHeight;
    juce::Button& upButton;
    juce::Button& downButton;
};

/** The drop-down's floating list: its own model, no scroll bars, arrow strips that scroll while hovered. */
class AutoScrollerListBox : public juce::ListBox,
                            public juce::ListBoxModel,
                            public juce::Timer,
                            public UIModel::VTUIModelDefaultListener
{
public:
    explicit AutoScrollerListBox (std::function<void (const juce::String&)> onChoose) : chooseCallback (std::move (onChoose))
    {
        setName ("m_listBox");
        UIModel::VTUIModel::getInstance()->addListener (this);
        setRowHeight (VTGenericDropdownList::rowHeight);

        const auto& theme = appTheme();
        upButton = createIconButtonWithBackground ("m_upButton", chevronUp, theme.getDropdownListFontColourOn(),
                                                   theme.getDropdownListFontColourOff(), theme.getPreferencesWindowBackgroundColour());
        downButton = createIconButtonWithBackground ("m_downButton", chevronDown, theme.getDropdownListFontColourOn(),
                                                     theme.getDropdownListFontColourOff(), theme.getPreferencesWindowBackgroundColour());
        for (auto* button : { upButton.get(), downButton.get() })
        {
            addChildComponent (button);
            // The list gets the buttons' mouse events too, which is how mouseEnter and mouseExit
            // learn of hovering over a strip.
            button->addMouseListener (this, false);
        }
        // The list is its own model, so ListBox asks this object for the number of rows and for
        // their painting.
        setModel (this);

        setOpaque (false);
        // The rows fill themselves; nothing shows between or after them.
        setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
        // From here on resized may use the two buttons, which now exist.
        scrollButtons = true;
        // Both bars stay hidden, but scrolling without them is allowed, so the wheel still works.
        getViewport()->setScrollBarsShown (false, false, true, true);
        upButton->setVisible (true);
        downButton->setVisible (true);
        // visibilityChanged uses the checker without a null test, so the list must not be shown or
        // hidden before this line.
        checker = std::make_unique<ListBoxScrollerChecker> (*this, VTGenericDropdownList::maxListHeight, *upButton, *downButton);
    }

    ~AutoScrollerListBox() override
    {
        checker->stopTimer();
        stopTimer();
        // The ListBox base is destroyed after the items and the model part of this object, so it
        // has to let go of the model first.
        setModel (nullptr);
        for (auto* button : { upButton.get(), downButton.get() })
            button->removeMouseListener (this);
    }

    /** The checker runs only while the list is open. */
    void visibilityChanged() override
    {
        juce::ListBox::visibilityChanged();
        if (isVisible())
        {
            // Checked at once so that the strips are right when the list opens, not half a second
            // later.
            checker->check();
            checker->startTimer (500);
        }
        else
        {
            checker->stopTimer();
            // Hiding also ends a hover scroll, in case no mouse exit arrives.
            stopTimer();
        }
    }

    int getNumRows() override { return (int) items.size(); }

    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override
    {
        // ListBox may ask for a row past the last item.
        if (row < 0 || row >= (int) items.size())
            return;

        const auto& theme = appTheme();
        g.fillAll (theme.getPreferencesWindowBackgroundColour());
        g.setColour (gridColour);
        if (height >= 2)
        {
            // The side lines stop at height - 1, where the bottom line takes over. Neighbouring
            // rows share one line, so only row 0 draws a top line of its own; the colour is
            // translucent and would look darker where drawn twice.
            g.drawVerticalLine (0, 0.0f, (float) (height - 1));
            g.drawVerticalLine (width - 1, 0.0f, (float) (height - 1));
        }
        if (width > 0)
        {
            g.drawHorizontalLine (height - 1, 0.0f, (float) width);
            if (row == 0)
                g.drawHorizontalLine (0, 0.0f, (float) width);
        }

        g.setColour (selected ? theme.getDropdownListFontColourOn() : theme.getDropdownListFontColourOff());
        g.setFont (itemFont());
        g.drawText (formatter (items[(size_t) row]), 20, 0, width - 10, height, juce::Justification::centredLeft, true);
    }

    void listBoxItemClicked (int row, const juce::MouseEvent&) override
    {
        // The callback gets the stored item, not the formatted text that the row shows.
        if (row >= 0 && row < (int) items.size())
            chooseCallback (items[(size_t) row]);
    }

    void resized() override
    {
        juce::ListBox::resized();
        if (!scrollButtons)
            return;

        const auto w = getWidth(), h = getHeight();
        const auto top = juce::jmin (arrowStrip, h);
        upButton->setBounds (juce::Rectangle<int> (0, 0, w, top).reduced (1));
        // The lower strip takes only what the upper one leaves, so they never overlap: a height of
        // 20 gives 15 and 5.
        const auto bottom = juce::jmin (arrowStrip, h - top);
        downButton->setBounds (juce::Rectangle<int> (0, h - bottom, w, bottom).reduced (1));
    }

    void mouseEnter (const juce::MouseEvent& event) override
    {
        if (event.eventComponent == upButton.get())
            scrollDown = false;
        else if (event.eventComponent == downButton.get())
            scrollDown = true;
        // The direction is kept in scrollDown for timerCallback, which then moves the view eight
        // times a second until the mouse leaves or the list is hidden.
        startTimer (125);
    }

    void mouseExit (const juce::MouseEvent&) override
    {
        if (isTimerRunning())
            stopTimer();
    }

    void timerCallback() override
    {
        auto* viewport = getViewport();
        const auto y = viewport->getViewPositionY();
        const auto content = getNumRows() * getRowHeight();
        // Steps of 20 stop at the ends. With rows 600 high in a list of 200, going down from 390
        // gives 400, and going up from 15 gives 0.
        const auto newY = scrollDown ? juce::jmin (y + 20, content - getHeight()) : (y <= 20 ? 0 : y - 20);
        viewport->setViewPosition (0, newY);
    }

    void appColourThemeChanged() override
    {
        const auto& theme = appTheme();
        for (auto* button : { upButton.get(), downButton.get() })
        {
            // The buttons store their colours and need them set again, while the rows read the
            // theme when they are painted.
            button->setColour (juce::TextButton::textColourOffId, theme.getDropdownListFontColourOff());
            button->setColour (juce::TextButton::textColourOnId, theme.getDropdownListFontColourOn());
            button->setColour (juce::TextButton::buttonColourId, theme.getPreferencesWindowBackgroundColour());
        }
        repaint();
    }

    std::vector<juce::String> items;
    std::function<void (const juce::String&)> chooseCallback;
    bool scrollButtons = false;
    std::unique_ptr<VTIconWithTextButton> upButton, downButton;
    bool scrollDown = true;
    // Declared after the buttons, so it is destroyed before them and its references stay valid.
    std::unique_ptr<ListBoxScrollerChecker> checker;
    // Must always be callable, because painting and valueChosen use it without a test; the default
    // returns the item unchanged.
    std::function<juce::String (const juce::String&)> formatter = [] (const juce::String& s) { return s; };
};

//==============================================================================
VTGenericDropdownList::VTGenericDropdownList (const juce::String& text) : initialText (text)
{
    UIModel::VTUIModel::getInstance()->addListener (this);
    const auto& theme = appTheme();

    label = std::make_unique<juce::Label> ("m_selectedLabel", initialText);
    label->setFont (itemFont());
    label->setColour (juce::Label::textColourId, theme.getFilterFontColourOff());
    label->setJustificationType (juce::Justification::left);
    label->setMinimumHorizontalScale (1.0f);
    label->setBorderSize (juce::BorderSize<int> (1, 20, 1, 5));
    // The label would otherwise keep its clicks to itself; mouseDown turns them into clicks on the
    // toggle.
    label->addMouseListener (this, true);
    addAndMakeVisible (*label);

    toggle = std::make_unique<VTIconWithTextToggleButton> ("m_toggleButon", chevronDown, 18.0f, juce::String(),
                                                           VTIconWithTextLookAndFeel::ICON_ONLY);
    toggle->getIconWithTextLookAndFeel().m_toggledIcon = chevronUp;
    toggle->setColour (juce::TextButton::textColourOffId, theme.getDropdownListFontColourOff());
    toggle->setColour (juce::TextButton::textColourOnId, theme.getDropdownListFontColourOn());
    toggle->addListener (this);
    addAndMakeVisible (*toggle);

    // The callback captures this object, so the list must not outlive it.
    list = std::make_unique<AutoScrollerListBox> ([this] (const juce::String& value) { valueChosen (value); });
    // The list goes on the desktop when first opened (an X11 temporary window), hidden until then.
    list->setAlwaysOnTop (true);
}

VTGenericDropdownList::~VTGenericDropdownList()
{
    // The list goes first, with its window, while the label and toggle that its callback uses
    // still exist.
    if (list->isOnDesktop())
        list->removeFromDesktop();
    list.reset();
    toggle->removeListener (this);
    toggle.reset();
    label->removeMouseListener (this);
    label.reset();
}

juce::ListBox& VTGenericDropdownList::getListBox() const { return *list; }
juce::Button& VTGenericDropdownList::getUpButton() const { return *list->upButton; }
juce::Button& VTGenericDropdownList::getDownButton() const { return *list->downButton; }

// Changes only the stored items; the list box learns of them in updateListBoxHeight.
void VTGenericDropdownList::addItem (const juce::String& item) { list->items.push_back (item); }
void VTGenericDropdownList::clearItems() { list->items.clear(); }

void VTGenericDropdownList::updateListBoxHeight()
{
    // The list grows with its items up to the maximum, from where on it scrolls. The width is left
    // to placeListBox.
    const auto height = juce::jmin ((int) list->items.size() * rowHeight, maxListHeight);
    list->setSize (list->getWidth(), height);
    // Needed as well as setSize, since the number of rows can change while the height stays at the
    // maximum.
    list->updateContent();
}

int VTGenericDropdownList::findItem (const juce::String& text, bool orContaining) const
{
    const auto& items = list->items;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == text)
            return (int) i;
    // The second pass runs only when no item matches exactly, so a later exact match beats an
    // earlier partial one: in "A10", "A1" the text "A1" gives 1, not 0.
    if (orContaining)
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].contains (text))
                return (int) i;
    return -1;
}

void VTGenericDropdownList::selectItem (const juce::String& text)
{
    if (const auto row = findItem (text, false); row >= 0)
    {
        // selectRow accepts only rows the list box already knows, so updateListBoxHeight must have
        // run since the items were added.
        list->selectRow (row);
        // Takes the same path as a click on the row, so the listeners are told and an open list
        // closes. Without a match nothing changes.
        list->chooseCallback (list->items[(size_t) row]);
    }
}

void VTGenericDropdownList::selectItemContains (const juce::String& text)
{
    if (const auto row = findItem (text, true); row >= 0)
    {
        list->selectRow (row);
        list->chooseCallback (list->items[(size_t) row]);
    }
}

juce::String VTGenericDropdownList::getSelectedItem() const
{
    const auto row = list->getSelectedRow (0);
    // The selected row can be out of range after the items were cleared, so it is checked before
    // use.
    return row >= 0 && row < (int) list->items.size() ? list->items[(size_t) row] : juce::String();
}

void VTGenericDropdownList::setTextFormatter (std::function<juce::String (const juce::String&)> formatter)
{
    // An empty function is ignored and the current formatter stays. The label keeps its text until
    // the next choice.
    if (formatter)
        list->formatter = std::move (formatter);
}

bool VTGenericDropdownList::isListBoxOpen() const { return toggle->getToggleState(); }
// triggerClick posts a message, so the state has not changed yet when this returns.
void VTGenericDropdownList::clickToggle() { toggle->triggerClick(); }

void VTGenericDropdownList::placeListBox()
{
    const auto screen = localPointToGlobal (juce::Point<int>());
    // The list is a desktop window and needs screen coordinates. A control at (100, 200) of 180 x
    // 30 puts it at (101, 229), one pixel up into the control's lower edge so that the two join.
    list->setBounds (screen.x + 1, screen.y + getHeight() - 1, getWidth(), list->getHeight());
}

void VTGenericDropdownList::setListBoxVisible (bool visible)
{
    // Done before the list is shown, so that it opens in the right place even if the control has
    // moved since.
    placeListBox();
    // Without a change of visibility the listeners are not called.
    if (list->isVisible() == visible)
        return;

    if (visible && !list->isOnDesktop())
        list->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    list->setVisible (visible);
    // Raised without taking the keyboard focus.
    if (visible)
        list->toFront (false);
    // The outline's lower corners depend on whether the list is open.
    repaint();
    listeners.call (&Listener::listBoxVisibilityChanged, visible);
}

void VTGenericDropdownList::hideListBox()
{
    if (toggle->getToggleState())
        toggle->triggerClick();
}

void VTGenericDropdownList::valueChosen (const juce::String& value)
{
    label->setText (list->formatter (value), juce::dontSendNotification);
    // The synchronous notification reaches buttonClicked at once, so an open list is hidden before
    // the listeners hear of the value. If the toggle is already off, nothing is sent.
    toggle->setToggleState (false, juce::sendNotificationSync);
    listeners.call (&Listener::valueChosen, value);
}

void VTGenericDropdownList::mouseDown (const juce::MouseEvent& event)
{
    if (event.eventComponent == label.get())
        toggle->triggerClick();
}

void VTGenericDropdownList::paint (juce::Graphics& g)
{
    const bool open = toggle->getToggleState();
    juce::Path outline;
    // The lower corners are square while the list is open, so that the outline runs on into it.
    outline.addRoundedRectangle (1.0f, 1.0f, (float) getWidth() - 1.0f, (float) getHeight() - 1.0f, 7.0f, 7.0f, true, true,
                                 !open, !open);
    g.setColour (gridColour);
    g.strokePath (outline, juce::PathStrokeType (1.0f));
}

void VTGenericDropdownList::resized()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    auto area = getLocalBounds().reduced (1);
    // At 180 x 30 the inner area is 178 x 28; the toggle takes 30 on the right and the label the
    // other 148.
    toggle->setBounds (area.removeFromRight (juce::jmin (getHeight(), area.getWidth())));
    label->setBounds (area);
    // The list is no child of this component, so it has to be given the new width and place here.
    placeListBox();
}

void VTGenericDropdownList::buttonClicked (juce::Button* button)
{
    if (button == toggle.get())
        setListBoxVisible (toggle->getToggleState());
}

void VTGenericDropdownList::appColourThemeChanged()
{
    // The list listens for theme changes itself, so only the label and toggle are recoloured here.
    const auto& theme = appTheme();
    label->setColour (juce::Label::textColourId, theme.getFilterFontColourOff());
    toggle->setColour (juce::TextButton::textColourOffId, theme.getDropdownListFontColourOff());
    toggle->setColour (juce::TextButton::textColourOnId, theme.getDropdownListFontColourOn());
    repaint();
}
