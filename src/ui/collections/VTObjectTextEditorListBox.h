#pragma once

#include "ui/widgets/VTIconWithTextButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class ListBoxScrollerChecker;

/** The drop-down of guesses under the tag-chip editor: the vocabulary entries whose text contains the word
    being typed (ignoring case), matches highlighted. A list box that is its own model; its owner shows it as
    a desktop window of its own, places it and sizes its width. At full height, arrows at its top and bottom
    edge scroll the rows while the pointer rests on them. Fixed colours, message thread only. */
class VTObjectTextEditorListBox : public juce::ListBox, public juce::ListBoxModel, public juce::Timer
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** A guess was chosen (clicked, or Return in the list). */
        virtual void valueChosen (const juce::String& text) = 0;
    };

    /** One guess: the entry's id and group (0, 0 for texts without ids) and its text. */
    struct Row
    {
        int id = 0;
        int groupId = 0;
        juce::String text;
    };

    /** A vocabulary's texts with their lower-cased UTF-8 forms, which the search at every keystroke compares:
        made once and shared, unchanged, by every list given it. */
    struct Vocabulary
    {
        juce::Array<juce::String> texts;
        std::vector<std::string> lowerTexts;

        static std::shared_ptr<const Vocabulary> of (const juce::Array<juce::String>& texts);
    };

    VTObjectTextEditorListBox();
    ~VTObjectTextEditorListBox() override;

    /** Rebuilds the guesses for the word; an empty word lists the whole vocabulary. Keeps the selection by row
        index (rows beyond the new count are dropped) and resizes the list to its rows, up to the full height. */
    void updateData (const juce::String& searchText);
    /** Adds an entry unless its (id, group) pair is already there. The rows follow at the next updateData. */
    void addItem (const juce::String& text, int id, int groupId);
    /** Replaces the vocabulary's texts (the ids of addItem stay) and refreshes the guesses. */
    void setTotalStrings (const juce::Array<juce::String>& texts);
    /** The same with texts lower-cased already, shared with whoever made them. */
    void setTotalStrings (std::shared_ptr<const Vocabulary> vocabulary);
    /** The vocabulary the texts came from (null when none was given); the entries added since follow it. */
    const std::shared_ptr<const Vocabulary>& getVocabulary() const noexcept { return m_vocabulary; }
    /** The (id, group) pair of the lowest selected row; (0, 0) when nothing is selected. */
    std::pair<int, int> getSelectedId() const;

    /** The row's text (the texts' own string, not a copy); an empty string for a row out of range. */
    const juce::String& getRowText (int row) const;
    const juce::String& getSearchText() const noexcept { return m_searchText; }

    void addListener (Listener* listener)
    {
        if (listener != nullptr)
            m_listeners.addIfNotAlreadyThere (listener);
    }
    void removeListener (Listener* listener) { m_listeners.removeAllInstancesOf (listener); }

    /** The full height (at least one row); the list shrinks to its rows when they need less. */
    void setMaxHeight (int height);
    int getMaxHeight() const noexcept { return m_maxHeight; }

    /** The height the current rows ask for: all of them, up to the full height; one pixel for no rows, the
        least a window on the desktop has. */
    int getWantedHeight() const;

    juce::Button& getUpButton() { return *m_upButton; }
    juce::Button& getDownButton() { return *m_downButton; }
    bool isScrollingDown() const noexcept { return m_scrollDown; }

    /** Starts the half-second check that shows the arrows the scroll position allows. */
    void startScrollerChecker();

    static constexpr int hoverScrollStep = 20;
    static constexpr int hoverScrollIntervalMs = 125;
    static constexpr int checkerIntervalMs = 500;
    static const juce::Colour highlightColour;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void returnKeyPressed (int lastRowSelected) override;

    void timerCallback() override;

    /** The row's text with the word's matches in the highlight colour and the rest dark grey. */
    void paintGuessWord (int row, juce::Graphics& g, int width, int height);

private:
    void tellValueChosen (int row);
    void fitHeightToRows();
    int numRows() const noexcept;
    /** The index into the texts of a row below the listed ones' count. */
    int textIndexOf (int row) const noexcept { return m_listsAll ? row : m_matches[(size_t)row]; }
    std::pair<int, int> idsOf (int row) const;

    juce::Array<Listener*> m_listeners;
    juce::Array<std::pair<int, int>> m_ids;
    // The texts: the vocabulary's, then the entries added since it was given; each with its lower-cased UTF-8
    // form, made once, for the search at every keystroke.
    std::shared_ptr<const Vocabulary> m_vocabulary;
    juce::Array<juce::String> m_addedTexts;
    std::vector<std::string> m_addedLowerTexts;
    // The rows as indices into the texts, not copies of them: an empty word lists the whole vocabulary, tens of
    // thousands of entries of which a few rows are ever painted. Every text below m_numListed when m_listsAll, else
    // the matches; then the entries added since, with the ids they were added with.
    bool m_listsAll = true;
    int m_numListed = 0;
    std::vector<int> m_matches;
    int m_numIdsListed = 0;
    juce::Array<Row> m_addedRows;
    juce::String m_searchText;
    int m_maxHeight = 190;
    juce::Font m_font;
    std::unique_ptr<VTIconWithTextButton> m_upButton;
    std::unique_ptr<VTIconWithTextButton> m_downButton;
    bool m_scrollDown = true;
    std::unique_ptr<ListBoxScrollerChecker> m_scrollerChecker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTObjectTextEditorListBox)
};
