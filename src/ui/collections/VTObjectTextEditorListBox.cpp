/*
 * Shows a searchable list of texts, fits its height to the rows and reports a chosen text to its
 * listeners. The object is its own list model: updateData turns the search text into matching
 * indices, which the row methods read until the next update. Rows from addItem follow unfiltered
 * at the end until updateData takes them into the search. Two timers work apart:
 * ListBoxScrollerChecker shows or hides the arrow buttons by scroll position, and the list's own
 * timer scrolls while the mouse is over an arrow. Set the maximum height before
 * startScrollerChecker, since the checker copies it.
 */
#include "ui/collections/VTObjectTextEditorListBox.h"

#include "ui/lookandfeel/VTFonts.h"
#include "ui/widgets/VTModalWindowsTextEditor.h"

#include <cstring>

const juce::Colour VTObjectTextEditorListBox::highlightColour { 0xFF3B9BC8 };

namespace
{
std::unique_ptr<VTIconWithTextButton> createIconButtonWithBackground (const juce::String& name, int glyph, float glyphHeight,
                                                                      juce::Colour textOn, juce::Colour textOff,
                                                                      juce::Colour button)
{
    auto result = std::make_unique<VTIconWithTextButton> (name, static_cast<VTIcomoonIcons::ICON> (glyph), glyphHeight,
                                                          juce::String(), VTIconWithTextLookAndFeel::ICON_ONLY);
    result->setColour (juce::TextButton::textColourOnId, textOn);
    result->setColour (juce::TextButton::textColourOffId, textOff);
    result->setColour (juce::TextButton::buttonColourId, button);
    result->getIconWithTextLookAndFeel().m_drawBackground = true;
    return result;
}
} // namespace

/** Every half second: shows the arrows the list's scroll position allows, none below the full height. */
class ListBoxScrollerChecker : public juce::Timer
{
public:
    ListBoxScrollerChecker (VTObjectTextEditorListBox& list, juce::Button& up, juce::Button& down)
        : m_list (list), m_maxHeight (list.getMaxHeight()), m_up (up), m_down (down)
    {
    }

    ~ListBoxScrollerChecker() override { stopTimer(); }

    void timerCallback() override
    {
        const auto height = m_list.getHeight();
        if (height <= 0)
            return;

        if (height < m_maxHeight)
        {
            m_up.setVisible (false);
            m_down.setVisible (false);
            return;
        }

        auto* viewport = m_list.getViewport();
        const auto y = viewport->getViewPositionY();
        if (y <= 0)
        {
            m_up.setVisible (false);
            m_down.setVisible (true);
        }
        else
        {
            // The last scroll position is the content height less the list height. With 500 and
            // 200 that is 300, so the down arrow is visible at 299 and hidden at 300.
            const auto contentHeight
                = viewport->getViewedComponent() != nullptr ? viewport->getViewedComponent()->getHeight() : 0;
            m_up.setVisible (true);
            m_down.setVisible (y < contentHeight - height);
        }
    }

private:
    VTObjectTextEditorListBox& m_list;
    const int m_maxHeight;
    juce::Button& m_up;
    juce::Button& m_down;
};

VTObjectTextEditorListBox::VTObjectTextEditorListBox()
    : juce::ListBox ({}, nullptr), m_font (VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (16.5f))
{
    // The base is built without a model because this object is not yet complete at that point; it
    // can serve as the model only from here on.
    setModel (this);

    const auto white = juce::Colours::white;
    m_upButton = createIconButtonWithBackground ("m_upButton", 0xE98D, 14.0f, white, white.darker (0.4f), COLOUR_TEXT_EDITOR_BG);
    m_downButton
        = createIconButtonWithBackground ("m_downButton", 0xE98A, 14.0f, white, white.darker (0.4f), COLOUR_TEXT_EDITOR_BG);
    for (auto* arrow : { m_upButton.get(), m_downButton.get() })
    {
        arrow->addMouseListener (this, false);
        addChildComponent (*arrow);
    }

    setColour (juce::ListBox::backgroundColourId, COLOUR_TEXT_EDITOR_BG);
    // Must follow the creation of the arrows: it sets the size, 1 pixel high while there are no
    // rows, and resized then places both buttons.
    updateData ({});
}

VTObjectTextEditorListBox::~VTObjectTextEditorListBox()
{
    stopTimer();
    // The checker holds references to the list and both arrows, so it goes before any of them.
    m_scrollerChecker.reset();
    for (auto* arrow : { m_upButton.get(), m_downButton.get() })
        arrow->removeMouseListener (this);
    m_listeners.clear();
    // The ListBox part is destroyed after this body and must not keep a pointer to a model that is
    // already gone.
    setModel (nullptr);
}

void VTObjectTextEditorListBox::startScrollerChecker()
{
    m_scrollerChecker = std::make_unique<ListBoxScrollerChecker> (*this, *m_upButton, *m_downButton);
    m_scrollerChecker->startTimer (checkerIntervalMs);
}

void VTObjectTextEditorListBox::updateData (const juce::String& searchText)
{
    m_searchText = searchText;
    // The lower-cased texts searched as bytes: the same matches as comparing characters (UTF-8 keeps a
    // character's bytes together), found by the C library's substring search.
    const auto word = searchText.toLowerCase().toStdString();

    const auto numGiven = m_vocabulary != nullptr ? m_vocabulary->texts.size() : 0;
    m_numListed = numGiven + m_addedTexts.size();
    m_numIdsListed = m_ids.size();
    m_listsAll = word.empty();
    m_matches.clear();
    m_addedRows.clearQuick();

    // Indices run through the given texts first and the added ones after them. With given texts
    // Kick, Snare, Kick 2 and an added Soft Kick, searching "kick" stores 0, 2 and 3; index 3 is
    // added text 0. An empty search stores nothing, and numRows uses m_numListed instead.
    if (!m_listsAll)
        for (int i = 0; i < m_numListed; ++i)
        {
            const auto& text = i < numGiven ? m_vocabulary->lowerTexts[(size_t)i] : m_addedLowerTexts[(size_t)(i - numGiven)];
            if (::memmem (text.data(), text.size(), word.data(), word.size()) != nullptr)
                m_matches.push_back (i);
        }

    // The row set must be final here, as the height and the content are both read from it. The
    // repaint is needed because an equal number of rows may now show other texts.
    fitHeightToRows();
    updateContent();
    repaint();
}

// A pair of id and group already present is ignored, even with another text. The new row counts in
// numRows at once, but the height and the shown content are not refreshed here.
void VTObjectTextEditorListBox::addItem (const juce::String& text, int id, int groupId)
{
    const std::pair<int, int> pair { id, groupId };
    if (m_ids.contains (pair))
        return;

    m_addedTexts.add (text);
    m_addedLowerTexts.push_back (text.toLowerCase().toStdString());
    m_ids.add (pair);
    m_addedRows.add ({ id, groupId, text });
}

// m_numListed stays as updateData left it, so a text added since then counts once, through
// m_addedRows, although m_addedTexts holds it too. Two matches and one added row give 3.
int VTObjectTextEditorListBox::numRows() const noexcept
{
    return (m_listsAll ? m_numListed : (int)m_matches.size()) + m_addedRows.size();
}

// Returns a reference into the stored texts, so it holds only until they are changed or replaced.
// A row out of range gives an empty text.
const juce::String& VTObjectTextEditorListBox::getRowText (int row) const
{
    static const juce::String none;
    if (!juce::isPositiveAndBelow (row, numRows()))
        return none;

    const auto listed = numRows() - m_addedRows.size();
    if (row >= listed)
        return m_addedRows.getReference (row - listed).text;

    const auto index = textIndexOf (row);
    const auto numGiven = m_vocabulary != nullptr ? m_vocabulary->texts.size() : 0;
    return index < numGiven ? m_vocabulary->texts.getReference (index) : m_addedTexts.getReference (index - numGiven);
}

std::pair<int, int> VTObjectTextEditorListBox::idsOf (int row) const
{
    if (!juce::isPositiveAndBelow (row, numRows()))
        return { 0, 0 };

    const auto listed = numRows() - m_addedRows.size();
    if (row >= listed)
    {
        const auto& added = m_addedRows.getReference (row - listed);
        return { added.id, added.groupId };
    }

    const auto index = textIndexOf (row);
    return index < m_numIdsListed ? m_ids.getReference (index) : std::pair<int, int> { 0, 0 };
}

// Both lists keep the same order, so an index found in lowerTexts also selects the original
// spelling in texts.
std::shared_ptr<const VTObjectTextEditorListBox::Vocabulary>
VTObjectTextEditorListBox::Vocabulary::of (const juce::Array<juce::String>& texts)
{
    auto vocabulary = std::make_shared<Vocabulary>();
    vocabulary->texts = texts;
    vocabulary->lowerTexts.reserve ((size_t)texts.size());
    for (const auto& text : texts)
        vocabulary->lowerTexts.push_back (text.toLowerCase().toStdString());
    return vocabulary;
}

void VTObjectTextEditorListBox::setTotalStrings (const juce::Array<juce::String>& texts)
{
    setTotalStrings (Vocabulary::of (texts));
}

// The vocabulary is shared and read-only, so several lists can use one without lower-casing its
// texts again. Texts from addItem are dropped, and the current search is applied to the new ones.
void VTObjectTextEditorListBox::setTotalStrings (std::shared_ptr<const Vocabulary> vocabulary)
{
    m_vocabulary = std::move (vocabulary);
    m_addedTexts.clear();
    m_addedLowerTexts.clear();
    updateData (m_searchText);
}

// Without a selection the row is -1, which idsOf answers with { 0, 0 }.
std::pair<int, int> VTObjectTextEditorListBox::getSelectedId() const
{
    return idsOf (getSelectedRow (0));
}

void VTObjectTextEditorListBox::setMaxHeight (int height)
{
    m_maxHeight = juce::jmax (getRowHeight(), height);
    fitHeightToRows();
}

// With rows of 22 pixels and a maximum of 200, 5 rows give 110, 20 rows give 200 and none gives 1.
// The product is formed in 64 bits so that a huge row count cannot overflow before it is limited.
int VTObjectTextEditorListBox::getWantedHeight() const
{
    // At least one pixel, as high as the window that shows it can be: the framework paints a window whose
    // component is lower than the window scaled by their ratio, infinite for a component of no height.
    return (int)juce::jlimit ((juce::int64)1, (juce::int64)m_maxHeight, (juce::int64)numRows() * getRowHeight());
}

void VTObjectTextEditorListBox::fitHeightToRows()
{
    setSize (getWidth(), getWantedHeight());
}

void VTObjectTextEditorListBox::mouseEnter (const juce::MouseEvent& e)
{
    if (e.eventComponent == m_upButton.get())
        m_scrollDown = false;
    else if (e.eventComponent == m_downButton.get())
        m_scrollDown = true;
    else
        return;

    startTimer (hoverScrollIntervalMs);
}

void VTObjectTextEditorListBox::mouseExit (const juce::MouseEvent&)
{
    if (isTimerRunning())
        stopTimer();
}

void VTObjectTextEditorListBox::resized()
{
    juce::ListBox::resized();

    // A height set from outside is kept only if it is the maximum or the wanted one. With 80
    // wanted and 200 as maximum, 120 is turned back to 80; the nested resized call then passes
    // this test and places the arrows.
    if (getHeight() != m_maxHeight && getHeight() != getWantedHeight())
    {
        fitHeightToRows(); // lays out again
        return;
    }

    // The lower arrow gets only what the upper one leaves, so they never overlap: a height of 20
    // gives 15 and 5, a height of 1 gives 1 and 0.
    const auto a = juce::jmin (getHeight(), 15);
    const auto b = juce::jmin (getHeight() - a, 15);
    m_upButton->setBounds (0, 0, getWidth(), a);
    m_downButton->setBounds (0, getHeight() - b, getWidth(), b);
}

int VTObjectTextEditorListBox::getNumRows()
{
    return numRows();
}

void VTObjectTextEditorListBox::paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (!juce::isPositiveAndBelow (rowNumber, numRows()))
        return;

    g.fillAll (COLOUR_TEXT_EDITOR_BG);
    if (width > 0)
    {
        g.setColour (COLOUR_TEXT_EDITOR_BG.darker (0.4f));
        g.fillRect (0, height - 1, width, 1);
    }

    g.setFont (m_font);
    // This colour serves the plain text only; paintGuessWord sets its own colours, whether or not
    // the row is selected.
    g.setColour (rowIsSelected ? juce::Colours::white : TEXT_COLOUR);

    if (m_searchText.isNotEmpty())
        paintGuessWord (rowNumber, g, width, height);
    else
        g.drawText (getRowText (rowNumber), juce::Rectangle<int> (20, 0, width - 10, height), juce::Justification::centredLeft,
                    true);
}

void VTObjectTextEditorListBox::paintGuessWord (int row, juce::Graphics& g, int width, int height)
{
    if (!juce::isPositiveAndBelow (row, numRows()))
        return;

    const auto& text = getRowText (row);
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::centredLeft);
    // One line: a long entry runs out of its row to the right instead of wrapping over the next rows.
    attributed.setWordWrap (juce::AttributedString::none);
    attributed.append (text, m_font, juce::Colours::darkgrey);

    const auto length = text.length();
    const auto searchLength = m_searchText.length();
    int pos = 0;
    // Colours each match and the plain text before it. For "Bass Subbass" and "bass", 0 to 4 is
    // highlighted, 4 to 8 is grey and 8 to 12 is highlighted. paintListBoxItem comes here only
    // with a search text, so each match moves pos forward.
    while (pos < length)
    {
        const auto idx = text.indexOfIgnoreCase (pos, m_searchText);
        const auto plainEnd = idx < 0 ? length : idx;
        if (plainEnd > pos)
            attributed.setColour ({ pos, plainEnd }, juce::Colours::darkgrey);
        if (idx < 0)
            break;
        attributed.setColour ({ idx, idx + searchLength }, highlightColour);
        pos = idx + searchLength;
    }

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (0, 0, width, height);
    attributed.draw (g, juce::Rectangle<int> (20, 0, width - 10, height).toFloat());
}

void VTObjectTextEditorListBox::tellValueChosen (int row)
{
    if (!juce::isPositiveAndBelow (row, numRows()))
        return;

    // A copy, because a listener may change the search or the texts, which would invalidate the
    // reference from getRowText.
    const auto text = getRowText (row);
    for (int i = m_listeners.size(); --i >= 0;)
    {
        // A callback may remove listeners. If the call for index 2 leaves only one, i comes back
        // as 1 and is lowered to 0; if none is left it becomes -1 and the loop ends.
        i = juce::jmin (i, m_listeners.size() - 1);
        if (i < 0)
            break;
        m_listeners.getUnchecked (i)->valueChosen (text);
    }
}

void VTObjectTextEditorListBox::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    tellValueChosen (row);
}

void VTObjectTextEditorListBox::returnKeyPressed (int lastRowSelected)
{
    tellValueChosen (lastRowSelected);
}

void VTObjectTextEditorListBox::timerCallback()
{
    auto* viewport = getViewport();
    const auto y = viewport->getViewPositionY();
    const auto contentHeight = viewport->getViewedComponent() != nullptr ? viewport->getViewedComponent()->getHeight() : 0;

    // Downwards, the step stops at the last scroll position, which is negative when the content is
    // lower than the list; the final jmax turns that into 0. Upwards, a distance no larger than
    // one step goes straight to the top.
    int next;
    if (m_scrollDown)
        next = juce::jmin (y + hoverScrollStep, contentHeight - getHeight());
    else
        next = y >= hoverScrollStep + 1 ? y - hoverScrollStep : 0;

    viewport->setViewPosition (0, juce::jmax (0, next));
}
