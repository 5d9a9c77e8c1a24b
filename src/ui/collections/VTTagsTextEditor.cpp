/*
 * Edits a separated list as plain text and shows it as a row of deletable chips. The text in
 * m_editor is the source: update() splits it into chips, and applyFromTagsComponent() joins the
 * chips back into text when the user starts editing. A deleted chip leaves the row at once and
 * reaches the text later, through an action message. Text set from outside needs an update() after
 * it; until then the chips hold the old entries, and a click on them would write those back over
 * the new text.
 */
#include "ui/collections/VTTagsTextEditor.h"

#include "ui/lookandfeel/VTFonts.h"

namespace
{
/** The width of the chip row in a field of that width (the row keeps clear of the field's right edge). */
int chipRowWidth (int fieldWidth)
{
    // A field narrower than 10 px gives a row of width 0, not a negative one.
    return juce::jmax (0, fieldWidth - 10);
}

// The editor recognises these messages by their text in actionListenerCallback(), so sender and
// receiver must share the constants.
const juce::String deleteTagMessage ("DeleteTag");
const juce::String deleteLastTagMessage ("DeleteLastTag");
const juce::String deleteButtonName ("deleteTagButton");
constexpr int deleteGlyph = 0xE90F;
} // namespace

//==============================================================================
VTTTETagComponent::VTTTETagComponent (const juce::String& text, juce::Button::Listener* buttonListener)
    : m_text (text)
    , m_deleteButton (std::make_unique<VTIconWithTextButton> (deleteButtonName, static_cast<VTIcomoonIcons::ICON> (deleteGlyph),
                                                              10.0f, juce::String(), VTIconWithTextLookAndFeel::ICON_ONLY))
    , m_buttonListener (buttonListener)
{
    m_deleteButton->setColour (juce::TextButton::textColourOffId, TEXT_COLOUR);
    m_deleteButton->setColour (juce::TextButton::textColourOnId, TEXT_COLOUR.brighter (0.4f));
    if (m_buttonListener != nullptr)
        m_deleteButton->addListener (m_buttonListener);
    addAndMakeVisible (*m_deleteButton);
    // setSize() calls resized(), which places the button, so the button must exist by now.
    setSize (getChipWidth (text), chipHeight);
}

// The listener must outlive the chip, since it is still used here.
VTTTETagComponent::~VTTTETagComponent()
{
    if (m_buttonListener != nullptr)
        m_deleteButton->removeListener (m_buttonListener);
}

juce::Font VTTTETagComponent::getChipFont()
{
    return VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (16.5f);
}

// The 27 px are 5 px before the text, 7 px between text and cross, 10 px for the cross and 5 px
// after it. A text 40 px wide gives a chip of 67 px, with the cross from 52 to 62. Changes here
// must match the offsets in paint() and resized().
int VTTTETagComponent::getChipWidth (const juce::String& text)
{
    const auto textWidth = std::ceil (getChipFont().getStringWidthFloat (text));
    // A text of thousands of characters still gives a width that the layout can add to.
    return (int)juce::jmin (1.0e7f, textWidth) + 27;
}

void VTTTETagComponent::paint (juce::Graphics& g)
{
    const auto font = getChipFont();
    const auto colour = COLOUR_TEXT_EDITOR_BG.darker (0.4f);
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (colour);
    g.fillRoundedRectangle (bounds, 4.0f);
    g.drawRoundedRectangle (bounds, 4.0f, 1.0f);

    g.setFont (font);
    g.setColour (TEXT_COLOUR);
    // Measured in the same way as in getChipWidth(), so the text gets the room the chip was sized
    // for.
    const auto textWidth = (int)juce::jmin (1.0e7f, std::ceil (font.getStringWidthFloat (m_text)));
    g.drawText (m_text, juce::Rectangle<int> (5, 0, textWidth, getHeight()), juce::Justification::centredLeft, true);
}

void VTTTETagComponent::resized()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    // With a chip height of 21 the cross starts at y = (21 - 8) / 2 = 6.
    m_deleteButton->setBounds (getWidth() - 15, (getHeight() - 8) / 2, 10, 10);
}

//==============================================================================
VTTagsComponent::VTTagsComponent() = default;

// The chips go while this object is still whole, because each chip's destructor unregisters it as
// a button listener.
VTTagsComponent::~VTTagsComponent()
{
    clear();
}

// The new chip stays at the origin until flow() places it. The caller has to set the row's height
// and lay it out, as update() does.
void VTTagsComponent::addTag (const juce::String& text)
{
    auto* chip = m_tags.add (std::make_unique<VTTTETagComponent> (text, this));
    addAndMakeVisible (*chip);
}

void VTTagsComponent::clear()
{
    for (auto* chip : m_tags)
        chip->getDeleteButton().removeListener (this);
    removeAllChildren();
    m_tags.clear();
}

// Chip texts keep their double quotes, so with a comma as separator an entry such as "b,c" in
// quotes is still one entry when the text is split again.
juce::String VTTagsComponent::getText (const juce::String& separator) const
{
    juce::StringArray texts;
    for (auto* chip : m_tags)
        texts.add (chip->getText());
    return texts.joinIntoString (separator);
}

// Walks the chips from left to right and starts a new row when a chip would reach the right
// margin. At width 100, three chips of 40 px go to x = 5, x = 50 and, since 95 + 40 is not below
// 95, to x = 5 in row two at y = 31. Measuring and placing share this one loop, so the height
// always agrees with the layout.
int VTTagsComponent::flow (int width, bool place)
{
    if (m_tags.isEmpty())
        return 0;

    int x = margin, y = margin, rows = 1;
    for (int i = 0; i < m_tags.size(); ++i)
    {
        auto* chip = m_tags.getUnchecked (i);
        const auto w = chip->getWidth();
        if ((juce::int64)x + w >= width - margin)
        {
            // This is the row test solved for x = margin: a chip that passes fits on a fresh row.
            // The first chip starts there already, so it can only get here by being too wide, and
            // no empty row appears above it.
            if (w < width - 2 * margin)
            {
                x = margin;
                y += rowStep;
                ++rows;
            }
            else
            {
                // Wider than a row: on a row of its own, clipped at the right.
                x = juce::jmin (x, margin);
                // The first chip is already on an unused row, so only later ones move down.
                if (i != 0)
                {
                    y += rowStep;
                    ++rows;
                }
            }
        }
        if (place)
            chip->setTopLeftPosition (x, y);
        // Summed in 64 bits and capped at half the int range, so that very wide chips cannot
        // overflow x. After a chip wider than the row, x lies past the right margin and the next
        // chip wraps.
        x = (int)juce::jmin ((juce::int64)std::numeric_limits<int>::max() / 2, (juce::int64)x + w + margin);
    }
    return rows;
}

int VTTagsComponent::getFlowHeight (int width) const
{
    // The same height as one row, 5 + 26, so an empty field is as high as one with a single row of
    // chips.
    if (m_tags.isEmpty())
        return 31;
    // The const_cast changes nothing in the object: with place false, flow() only counts rows.
    return margin + rowStep * const_cast<VTTagsComponent*> (this)->flow (width, false);
}

void VTTagsComponent::resized()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    flow (getWidth(), true);
}

void VTTagsComponent::buttonClicked (juce::Button* button)
{
    if (button == nullptr || button->getName() != deleteButtonName)
        return;
    // The button's parent is its chip. The contains() check makes sure that the chip belongs to
    // this row before it is deleted.
    auto* chip = dynamic_cast<VTTTETagComponent*> (button->getParentComponent());
    if (chip == nullptr || !m_tags.contains (chip))
        return;

    button->removeListener (this);
    removeChildComponent (chip);
    // This deletes the chip together with the button that is calling, so neither pointer may be
    // used from here on.
    m_tags.removeObject (chip);

    // The framework hands the rest of this release on to the button's surviving parents (the chip row and
    // its mouse listener, the editor), which must not take it for a click on the chips.
    m_deletionClickPending = true;
    // Action messages are delivered later from the message loop, so the editor rebuilds the chips
    // only after this click has unwound.
    sendActionMessage (m_tags.isEmpty() ? deleteLastTagMessage : deleteTagMessage);
    setSize (getWidth(), getFlowHeight (getWidth()));
    // setSize() lays out only when the size changes. A deletion that leaves the number of rows as
    // it was still has to close the gap.
    resized();
}

//==============================================================================
VTTagsTextEditor::VTTagsTextEditor (const juce::String& componentName, const juce::String& placeholderText,
                                    const juce::String& separator)
    : m_separator (separator)
    , m_tagsLookAndFeel (std::make_unique<VTTagsTextEditLookAndFeel>())
    , m_dropdownButtonLookAndFeel (std::make_unique<VTComboBoxWithAutocompletionLookAndFeel>())
    , m_editor ("tagsTextEditor", placeholderText)
{
    setLookAndFeel (m_tagsLookAndFeel.get());
    setName (componentName);

    m_tagsComponent = std::make_unique<VTTagsComponent>();
    m_tagsComponent->setName ("tagsComponent");
    // Listens to nested children too, so that a click on a chip counts as a click on the row.
    m_tagsComponent->addMouseListener (this, true);
    m_tagsComponent->addActionListener (this);
    addAndMakeVisible (*m_tagsComponent);

    m_editor.setOutlineHidden (true);
    m_editor.setMultiLine (true, true);
    m_editor.setReturnKeyStartsNewLine (false);
    m_editor.setPopupMenuEnabled (true);
    m_editor.addListener (this);
    m_editor.addKeyListener (this);
    m_editor.addMouseListener (this, false);
    addAndMakeVisible (m_editor);

    m_containerViewport = std::make_unique<juce::Viewport> ("containerViewport");
    // No vertical bar and no vertical scrolling without one: the owner makes the field high enough
    // with getHeightForChips().
    m_containerViewport->setScrollBarsShown (false, true, false, false);
    addAndMakeVisible (*m_containerViewport);

    m_dropdownButton = std::make_unique<juce::TextButton> ("tagsDropdownToggleButton");
    m_dropdownButton->setComponentID (VTComboBoxWithAutocompletionLookAndFeel::dropDownButtonName);
    m_dropdownButton->setOpaque (false);
    // The button flips its state before it calls its listeners, so buttonClicked() reads the new
    // state.
    m_dropdownButton->setClickingTogglesState (true);
    m_dropdownButton->addListener (this);
    m_dropdownButton->setLookAndFeel (m_dropdownButtonLookAndFeel.get());
    // Added last to lie above the text and the chips, and hidden until setDropdownButtonVisible()
    // shows it.
    addChildComponent (*m_dropdownButton);
    // Moves the chip row from the editor into the viewport. The false leaves ownership with
    // m_tagsComponent.
    m_containerViewport->setViewedComponent (m_tagsComponent.get(), false);

    m_listBox = std::make_unique<VTObjectTextEditorListBox>();
    m_listBox->setOpaque (false);
    // 190 px at 38 px a row makes room for five rows.
    m_listBox->setMaxHeight (listHeight);
    m_listBox->addListener (this);
    m_listBox->setRowHeight (listRowHeight);
    m_listBox->setMouseMoveSelectsRows (true);
    m_listBox->getViewport()->setScrollBarsShown (false, false, true, false);
    m_listBox->getUpButton().setVisible (true);
    m_listBox->getDownButton().setVisible (true);
    m_listBox->startScrollerChecker();
    // Clicks on a guess leave the keyboard focus in the text field: the list never takes it (the field hands
    // it the arrow keys).
    m_listBox->setWantsKeyboardFocus (false);
    m_listBox->setMouseClickGrabsKeyboardFocus (false);
    m_listBox->addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowHasDropShadow);
}

VTTagsTextEditor::~VTTagsTextEditor()
{
    m_tagsComponent->removeMouseListener (this);
    m_tagsComponent->removeActionListener (this);
    m_editor.removeListener (this);
    m_editor.removeKeyListener (this);
    m_editor.removeMouseListener (this);
    m_dropdownButton->removeListener (this);
    // A component must not keep a pointer to a look-and-feel that is being destroyed. The same
    // goes for the editor's own look further down, as members are destroyed before the Component
    // base.
    m_dropdownButton->setLookAndFeel (nullptr);
    m_listBox->removeListener (this);
    m_listBox->stopTimer();
    m_containerViewport->setViewedComponent (nullptr, false);
    m_listBox->removeFromDesktop();
    setLookAndFeel (nullptr);
    m_listBox.reset();
}

void VTTagsTextEditor::addListener (Listener* listener)
{
    if (listener != nullptr)
        m_listeners.add (listener);
}

void VTTagsTextEditor::removeListener (Listener* listener)
{
    m_listeners.remove (listener);
}

//==============================================================================
std::vector<juce::String> VTTagsTextEditor::getTagsTexts() const
{
    // This copy must live as long as the loop, because the character pointers point into it.
    const auto text = m_editor.getText();
    std::vector<juce::String> tokens;
    auto p = text.getCharPointer();
    auto tokenStart = p;
    bool inQuotes = false;

    const auto addToken = [&tokens] (juce::String::CharPointerType start, juce::String::CharPointerType end)
    {
        // Two separators in a row, or one at either end, give no entry. An entry of spaces does
        // pass here, and update() drops it after trimming.
        if (start != end)
            tokens.emplace_back (start, end);
    };

    for (;;)
    {
        const auto c = *p;
        if (c == 0)
            break;
        // A quote switches grouping on or off and stays in the entry: a,"b,c",,d gives a, "b,c"
        // with its quotes, and d. After an unclosed quote the rest of the text is one entry.
        if (c == '"')
            inQuotes = !inQuotes;
        else if (!inQuotes && m_separator.containsChar (c))
        {
            addToken (tokenStart, p);
            ++p;
            tokenStart = p;
            continue;
        }
        ++p;
    }
    addToken (tokenStart, p);
    return tokens;
}

juce::String VTTagsTextEditor::getValueInCaretArea (int& start, int& end) const
{
    const auto text = m_editor.getText();
    const auto caret = juce::jlimit (0, text.length(), m_editor.getCaretPosition());
    // Without a separator the whole text is one word.
    if (m_separator.isEmpty())
    {
        start = 0;
        end = text.length();
        return text;
    }

    // Searches back from the caret for the start and forward for the end. In red,gr,blue with the
    // caret at 6, the separator at 3 gives start 4, the one at 6 gives end 6, and the word is gr.
    const auto before = text.substring (0, caret).lastIndexOf (m_separator);
    start = before < 0 ? 0 : before + m_separator.length();
    const auto after = text.indexOf (caret, m_separator);
    end = after < 0 ? text.length() : after;
    return text.substring (start, end);
}

void VTTagsTextEditor::changed (const juce::String& value)
{
    int start = 0, end = 0;
    getValueInCaretArea (start, end);
    const auto text = m_editor.getText();
    // With the range from 4 to 6 and the value green, red,gr,blue becomes red,green,blue and the
    // caret goes to 4 + 5 = 9.
    m_editor.setText (text.substring (0, start) + value + text.substring (end), false);
    m_editor.setCaretPosition (start + value.length());
    m_editor.setVisible (true);
}

void VTTagsTextEditor::refreshListForCaret()
{
    int start = 0, end = 0;
    m_listBox->updateData (getValueInCaretArea (start, end));
}

juce::String VTTagsTextEditor::firstSelectedGuess() const
{
    // Callers check first that a row is selected, since getSelectedRow() gives -1 when none is.
    return m_listBox->getRowText (m_listBox->getSelectedRow (0));
}

void VTTagsTextEditor::update()
{
    const auto tokens = getTagsTexts();
    m_tagsComponent->clear();
    for (const auto& token : tokens)
    {
        const auto trimmed = token.trim();
        if (trimmed.isNotEmpty())
            m_tagsComponent->addTag (trimmed);
    }

    const auto rowWidth = m_tagsComponent->getWidth();
    m_tagsComponent->setSize (rowWidth, m_tagsComponent->getFlowHeight (rowWidth));
    // Called directly because new chips need placing even when the row's size has not changed.
    m_tagsComponent->resized();

    // An empty text has no chips to click, so the text field stays visible for typing.
    m_editor.setVisible (m_editor.getText().isEmpty());
    setListBoxVisible (false);
    m_containerViewport->setVisible (true);
    resized();
    // Comes last, so that listeners find the new chips laid out and can ask for
    // getHeightForChips().
    m_listeners.call ([this] (Listener& l) { l.chipsChanged (this); });
}

int VTTagsTextEditor::getHeightForChips (int width, int oneRowHeight) const
{
    const auto flow = m_tagsComponent->getFlowHeight (chipRowWidth (width));
    // Turns the height back into rows: 57 gives (57 - 5) / 26 = 2, so one rowStep is added.
    // Without chips, 31 gives one row and nothing is added.
    const auto rows = (flow - VTTagsComponent::margin) / VTTagsComponent::rowStep;
    return oneRowHeight + VTTagsComponent::rowStep * juce::jmax (0, rows - 1);
}

void VTTagsTextEditor::applyFromTagsComponent()
{
    auto text = m_tagsComponent->getText (m_separator);
    // Kept without the trailing separator, as the text that Escape restores.
    m_savedText = text;
    // Chips red and green become red,green, with the caret after the last comma, ready for a new
    // entry.
    if (text.isNotEmpty())
        text += m_separator;

    m_editor.setText (text, true);
    m_editor.setCaretPosition (text.length());

    // Must follow the caret change, since the guesses depend on the word at the caret.
    refreshListForCaret();
    m_containerViewport->setVisible (false);
    m_editor.setVisible (true);
    setListBoxVisible (true);
}

void VTTagsTextEditor::placeListBox()
{
    // The list is a desktop window, so it needs screen coordinates. They are read again at each
    // opening, because the field may have moved.
    const auto position = getScreenPosition().translated (0, getHeight());
    m_listBox->setBounds (position.x, position.y, getWidth(), listHeight);
}

void VTTagsTextEditor::setListBoxVisible (bool show)
{
    // Silent, so that setting the toggle from here does not come back through buttonClicked().
    m_dropdownButton->setToggleState (show, juce::dontSendNotification);
    if (show)
    {
        const auto state = m_dropdownButton->getToggleState();
        // Listeners run before the list is placed, so a field they move or resize is taken into
        // account below.
        m_listeners.call ([this, state] (Listener& l) { l.dropdownButtonClicked (this, state); });
    }

    placeListBox();
    m_listBox->setVisible (show);
    // Above the window that holds the field, which X may have raised over the list since it was last shown.
    if (show)
        m_listBox->toFront (false);
    m_tagsLookAndFeel->m_listBoxVisible = m_listBox->isVisible();
}

//==============================================================================
void VTTagsTextEditor::setTagsLookAndFeel (std::unique_ptr<VTTagsTextEditLookAndFeel> lookAndFeel)
{
    jassert (lookAndFeel != nullptr);
    if (lookAndFeel == nullptr)
        return;
    lookAndFeel->m_listBoxVisible = m_tagsLookAndFeel->m_listBoxVisible;
    // The new look is installed before the assignment below frees the old one, so the component
    // never points at a deleted look.
    setLookAndFeel (lookAndFeel.get());
    m_tagsLookAndFeel = std::move (lookAndFeel);
    repaint();
}

void VTTagsTextEditor::setDropdownButtonLookAndFeel (std::unique_ptr<juce::LookAndFeel> lookAndFeel)
{
    // Same order as in setTagsLookAndFeel(). A null look makes the button use the one it inherits.
    m_dropdownButton->setLookAndFeel (lookAndFeel.get());
    m_dropdownButtonLookAndFeel = std::move (lookAndFeel);
}

void VTTagsTextEditor::setDropdownButtonVisible (bool visible)
{
    m_dropdownButton->setVisible (visible);
}

void VTTagsTextEditor::setSquareRightCorners (bool square)
{
    m_squareRightCorners = square;
    repaint();
}

void VTTagsTextEditor::setAutocompletionListVisible (bool visible)
{
    m_tagsLookAndFeel->m_listBoxVisible = visible;
}

void VTTagsTextEditor::paint (juce::Graphics& g)
{
    // The flag is kept in the editor and copied at each paint, so a look handed over later picks
    // it up.
    m_tagsLookAndFeel->m_squareRightCorners = m_squareRightCorners;
    m_tagsLookAndFeel->drawTagsTextEditorBackground (g, getWidth(), getHeight(), *this);
}

void VTTagsTextEditor::paintOverChildren (juce::Graphics& g)
{
    m_tagsLookAndFeel->m_squareRightCorners = m_squareRightCorners;
    m_tagsLookAndFeel->drawTagsTextEditorOutline (g, getWidth(), getHeight(), *this);
}

void VTTagsTextEditor::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    if (w <= 0 || h <= 0)
        return;

    m_containerViewport->setBounds (0, 0, w, h);
    m_editor.setBounds (0, 0, w, h);
    // The chips flow within the row's own width, so that the row is as high as its chips need.
    const auto rowWidth = chipRowWidth (w);
    m_tagsComponent->setBounds (0, 0, rowWidth, m_tagsComponent->getFlowHeight (rowWidth));
    // Leaves 9 px between the toggle and the field's right edge: 32 - 23.
    m_dropdownButton->setBounds (w - 32, 1, 23, h - 2);
    placeListBox();
}

//==============================================================================
void VTTagsTextEditor::mouseDown (const juce::MouseEvent&)
{
    // A new press drops a mark left by a deletion that had no mouse release after it, which would
    // otherwise swallow this click.
    m_tagsComponent->takeDeletionClick();
}

void VTTagsTextEditor::mouseUp (const juce::MouseEvent& e)
{
    if (m_tagsComponent->takeDeletionClick())
        return;
    if (m_editor.isReadOnly() || !m_editor.isEnabled())
        return;
    // A click in the text must not rebuild it from the chips, as that would discard what was typed
    // since the last update().
    if (e.eventComponent == &m_editor)
        return;

    applyFromTagsComponent();
    m_editor.grabKeyboardFocus();
}

void VTTagsTextEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.eventComponent == &m_editor)
        refreshListForCaret();
}

void VTTagsTextEditor::focusLost (FocusChangeType)
{
    setListBoxVisible (false);
}

void VTTagsTextEditor::buttonClicked (juce::Button* button)
{
    if (button != m_dropdownButton.get())
        return;

    const auto state = m_dropdownButton->getToggleState();
    // Opening also runs setListBoxVisible(true), which makes the same call, so listeners must cope
    // with hearing true twice for one click.
    m_listeners.call ([this, state] (Listener& l) { l.dropdownButtonClicked (this, state); });
    if (state)
        applyFromTagsComponent();
    else
    {
        setListBoxVisible (false);
        update();
    }
}

// Sees the text field's keys before the field does. Returning true keeps a key from it, and
// returning false lets it act on the key as usual.
bool VTTagsTextEditor::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto code = key.getKeyCode();
    if (code == juce::KeyPress::escapeKey)
    {
        m_editor.setText (m_savedText, true);
        update();
        return true;
    }
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
        return m_listBox->keyPressed (key);
    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
    {
        refreshListForCaret();
        return false;
    }
    if (code == juce::KeyPress::tabKey)
    {
        // Without a selected guess, Tab keeps its usual effect.
        if (m_listBox->getNumSelectedRows() == 0)
            return false;
        // Completes only the word at the caret and leaves the text open for editing, unlike
        // valueChosen(), which goes on to make chips.
        changed (firstSelectedGuess());
        return true;
    }
    return false;
}

void VTTagsTextEditor::actionListenerCallback (const juce::String& message)
{
    const auto last = message == deleteLastTagMessage;
    if (!last && message != deleteTagMessage)
        return;

    const auto text = m_tagsComponent->getText (m_separator);
    // Acts only if the message still fits the chips. When two chips are deleted before the first
    // message arrives, the row is already empty, so that DeleteTag is skipped and the
    // DeleteLastTag after it does the work.
    if (text.isEmpty() == last)
    {
        m_editor.setText (text, true);
        update();
        // Escape after a deletion must not bring the deleted chip back.
        m_savedText = text;
    }
    if (last)
        m_listeners.call ([this] (Listener& l) { l.lastTagDeleted (this); });
}

void VTTagsTextEditor::textEditorReturnKeyPressed (juce::TextEditor&)
{
    if (m_listBox->getNumSelectedRows() > 0)
        valueChosen (firstSelectedGuess());
    else
        update();
}

void VTTagsTextEditor::textEditorFocusLost (juce::TextEditor&)
{
    // With the toggle in use, losing focus leaves the text open. update() would switch the toggle
    // off, and the click meant to close the list would then switch it on again.
    if (!m_dropdownButton->isVisible())
        update();
}

void VTTagsTextEditor::textEditorTextChanged (juce::TextEditor&)
{
    // A field that is not on screen (an owner filling it before showing it) opens no list window.
    if (!m_listBox->isVisible() && m_editor.isVisible() && isShowing())
        setListBoxVisible (true);
    refreshListForCaret();
}

void VTTagsTextEditor::valueChosen (const juce::String& value)
{
    changed (value);
    // Listeners already read the chosen value in the text, but the chips are still the old ones.
    // chipsChanged() follows from update().
    m_listeners.call ([this] (Listener& l) { l.selectedItemChanged (this); });
    update();
}
