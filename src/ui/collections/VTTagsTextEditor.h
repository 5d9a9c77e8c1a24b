#pragma once

#include "ui/collections/VTObjectTextEditorListBox.h"
#include "ui/lookandfeel/VTComboBoxWithAutocompletionLookAndFeel.h"
#include "ui/lookandfeel/VTTagsTextEditLookAndFeel.h"
#include "ui/widgets/VTIconWithTextButton.h"
#include "ui/widgets/VTModalWindowsTextEditor.h"

#include <memory>
#include <utility>
#include <vector>

/** One tag shown as a dark rounded chip with its text and a delete cross. */
class VTTTETagComponent : public juce::Component
{
public:
    VTTTETagComponent (const juce::String& text, juce::Button::Listener* buttonListener);
    ~VTTTETagComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    const juce::String& getText() const noexcept { return m_text; }
    juce::Button& getDeleteButton() { return *m_deleteButton; }

    /** The font the chips measure and draw their text with. */
    static juce::Font getChipFont();
    /** The width of a chip showing the text: the text's width rounded up, plus room for the cross. */
    static int getChipWidth (const juce::String& text);

    static constexpr int chipHeight = 21;

private:
    juce::String m_text;
    std::unique_ptr<VTIconWithTextButton> m_deleteButton;
    juce::Button::Listener* m_buttonListener = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTTTETagComponent)
};

/** The chips of the tag editor, flowed in rows 26 px apart inside a 5 px margin. A click on a chip's cross
    deletes the chip and broadcasts "DeleteTag", or "DeleteLastTag" when none remain. */
class VTTagsComponent : public juce::Component, public juce::Button::Listener, public juce::ActionBroadcaster
{
public:
    VTTagsComponent();
    ~VTTagsComponent() override;

    void paint (juce::Graphics&) override { }
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    /** Adds a chip at the end (laid out at the next resize). */
    void addTag (const juce::String& text);
    /** Removes and deletes every chip. */
    void clear();
    /** The chip texts joined by the separator. */
    juce::String getText (const juce::String& separator) const;

    int getNumTags() const noexcept { return m_tags.size(); }
    VTTTETagComponent* getTag (int index) const noexcept { return m_tags[index]; }

    /** True (once) when a chip was just deleted by a click on its cross: the rest of that release is not a
        click on the chips. */
    bool takeDeletionClick() noexcept { return std::exchange (m_deletionClickPending, false); }

    /** The height the chips need at the width: 31 without chips, else 5 + 26 per row. */
    int getFlowHeight (int width) const;

    static constexpr int margin = 5;
    static constexpr int rowStep = 26;

private:
    /** Places the chips for the width (when place is set) and returns the number of rows. */
    int flow (int width, bool place);

    juce::OwnedArray<VTTTETagComponent> m_tags;
    bool m_deletionClickPending = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTTagsComponent)
};

/** The tags field: while the user is not editing it, its entries show as chips with delete crosses; a click on
    the chips turns them into text (entries separated by the separator), under which an autocompletion list
    offers the vocabulary entries that contain the word at the caret. The list is a desktop window of its own.
    The field's background and outline are drawn by the tags look-and-feel it owns. Message thread only. */
class VTTagsTextEditor : public juce::Component,
                         public juce::TextEditor::Listener,
                         public juce::Button::Listener,
                         public VTObjectTextEditorListBox::Listener,
                         public juce::KeyListener,
                         public juce::ActionListener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** A guess of the list was chosen. */
        virtual void selectedItemChanged (VTTagsTextEditor*) = 0;
        /** The user deleted the last chip (told after the message loop has run). */
        virtual void lastTagDeleted (VTTagsTextEditor*) { }
        /** The drop-down toggle was switched, or the list opened (isOn true). */
        virtual void dropdownButtonClicked (VTTagsTextEditor*, bool /*isOn*/) { }
        /** The chips were made again from the text: the rows they need may have changed. */
        virtual void chipsChanged (VTTagsTextEditor*) { }
    };

    explicit VTTagsTextEditor (const juce::String& componentName = {}, const juce::String& placeholderText = {},
                               const juce::String& separator = ",");
    ~VTTagsTextEditor() override;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** Replaces the text (with change notification); call update() next to show it as chips. */
    void setText (const juce::String& text) { m_editor.setText (text, true); }
    juce::String getText() const { return m_editor.getText(); }

    /** Turns the text into chips and closes the list. */
    void update();
    /** The height at that width at which every row of the chips shows whole: oneRowHeight (the owner's height
        for a field of one row) and a row step more for every further row. */
    int getHeightForChips (int width, int oneRowHeight) const;
    /** The non-empty entries of the text between separators (double quotes group an entry), untrimmed. */
    std::vector<juce::String> getTagsTexts() const;
    /** Opens or closes the autocompletion list under the field; opening tells the listeners. */
    void setListBoxVisible (bool show);
    bool isListBoxVisible() const { return m_listBox->isVisible(); }

    /** Vocabulary and selection of the list. */
    void addItem (const juce::String& text, int id, int groupId) { m_listBox->addItem (text, id, groupId); }
    void setTotalStrings (const juce::Array<juce::String>& texts) { m_listBox->setTotalStrings (texts); }
    void setTotalStrings (std::shared_ptr<const VTObjectTextEditorListBox::Vocabulary> vocabulary)
    {
        m_listBox->setTotalStrings (std::move (vocabulary));
    }
    std::pair<int, int> getSelectedId() const { return m_listBox->getSelectedId(); }

    /** Hands over another look (a subclass); the editor owns it from now on. */
    void setTagsLookAndFeel (std::unique_ptr<VTTagsTextEditLookAndFeel> lookAndFeel);
    VTTagsTextEditLookAndFeel& getTagsLookAndFeel() { return *m_tagsLookAndFeel; }
    /** Hands over another look for the drop-down toggle; the editor owns it from now on. */
    void setDropdownButtonLookAndFeel (std::unique_ptr<juce::LookAndFeel> lookAndFeel);
    void setDropdownButtonVisible (bool visible);
    bool getDropdownToggleState() const { return m_dropdownButton->getToggleState(); }
    /** Sets the toggle's state without telling anyone. */
    void setDropdownToggleState (bool on) { m_dropdownButton->setToggleState (on, juce::dontSendNotification); }

    /** Square right corners (false as built), copied into the look-and-feel at each paint. */
    void setSquareRightCorners (bool square);
    /** Tells the look-and-feel whether the autocompletion list is showing. */
    void setAutocompletionListVisible (bool visible);

    VTModalWindowsTextEditor& getTextEditor() { return m_editor; }
    juce::TextButton& getDropdownButton() { return *m_dropdownButton; }
    VTTagsComponent& getTagsComponent() { return *m_tagsComponent; }
    juce::Viewport& getContainerViewport() { return *m_containerViewport; }
    VTObjectTextEditorListBox& getListBox() { return *m_listBox; }
    const juce::String& getSavedText() const noexcept { return m_savedText; }
    const juce::String& getSeparator() const noexcept { return m_separator; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void focusLost (FocusChangeType cause) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    using juce::Component::keyPressed;
    void actionListenerCallback (const juce::String& message) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void valueChosen (const juce::String& value) override;

    static constexpr int listHeight = 190;
    static constexpr int listRowHeight = 38;

private:
    /** Replaces the word at the caret with the value; the caret goes after it. No change notification. */
    void changed (const juce::String& value);
    /** The word at the caret between separators, untrimmed, with its start and end. */
    juce::String getValueInCaretArea (int& start, int& end) const;
    /** Turns the chips into text ending with a separator and opens the list for editing. */
    void applyFromTagsComponent();
    void refreshListForCaret();
    void placeListBox();
    juce::String firstSelectedGuess() const;

    juce::String m_separator;
    juce::String m_savedText;
    std::unique_ptr<VTTagsTextEditLookAndFeel> m_tagsLookAndFeel;
    std::unique_ptr<juce::LookAndFeel> m_dropdownButtonLookAndFeel;
    bool m_squareRightCorners = false;
    std::unique_ptr<VTTagsComponent> m_tagsComponent;
    VTModalWindowsTextEditor m_editor;
    std::unique_ptr<juce::Viewport> m_containerViewport;
    std::unique_ptr<juce::TextButton> m_dropdownButton;
    std::unique_ptr<VTObjectTextEditorListBox> m_listBox;
    juce::ListenerList<Listener> m_listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VTTagsTextEditor)
};
