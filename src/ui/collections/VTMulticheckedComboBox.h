#pragma once

#include "app/VTUIModel.h"
#include "ui/collections/VTPopupMenu.h"
#include "ui/widgets/VTIconWithTextButton.h"

/** A drop-down box whose items can be checked: in group 0 freely, in a positive group at most one, in a
    negative group exactly one (whose text becomes the face text). Its face is one button with the text
    last given to setTextWhenNothingSelected and a down arrow; listeners hear of each change
    asynchronously. Message thread. */
class VTMulticheckedComboBox : public juce::Component,
                               public juce::Button::Listener,
                               private juce::AsyncUpdater,
                               public UIModel::VTUIModelDefaultListener
{
public:
    struct ItemInfo
    {
        juce::String text; ///< empty for a separator
        int itemId = 0;
        bool isEnabled = true;
        bool isHeading = false;
        bool isChecked = false;
        int groupId = 0;

        bool isSeparator() const { return text.isEmpty(); }
        bool isRealItem() const { return !isSeparator() && !isHeading; }
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void comboBoxChanged (VTMulticheckedComboBox*) = 0;
    };

    explicit VTMulticheckedComboBox (const juce::String& componentName);
    ~VTMulticheckedComboBox() override;

    /** Inserts an item (at the end for an index out of range); nothing for an empty text or a present id. */
    void addItem (const juce::String& text, int itemId, int groupId, int index = -1);
    /** The next added item is preceded by a separator (when the box has items). */
    void addSeparator() { m_separatorPending = !m_items.isEmpty(); }
    /** Deletes the last item with the id. */
    void removeItemById (int itemId);
    void setTextWhenNothingSelected (const juce::String& text);
    const juce::String& getTextWhenNothingSelected() const { return m_textWhenNothingSelected; }
    /** The ids of the checked real items, in item order. */
    juce::Array<int> getSelectedIds() const;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** The number of real items (neither separators nor headings). */
    int getNumItems() const;
    /** The real item at an index counted over real items, or null. */
    ItemInfo* getItemForIndex (int index) const;
    /** The last item with the id, or null. */
    ItemInfo* getItemForId (int itemId) const;
    /** Flips an enabled item's check (a group -1 item's text becomes the face text) and notifies. */
    void toggleItemById (int itemId);
    /** Delivers a pending change notification now, so that listeners hear of it synchronously. */
    void notifyPendingChangeNow() { handleUpdateNowIfNeeded(); }
    /** Tells the listeners now, whether or not a change was pending (a pending one is then not sent again). */
    void notifyChangeNow()
    {
        triggerAsyncUpdate();
        handleUpdateNowIfNeeded();
    }

    void setUpperCase (bool upperCase);
    bool isMenuActive() const { return m_menuActive; }
    VTIconWithTextButton& getFaceButton() { return *m_arrowButton; }

    /** Opens the drop-down against the box (or the target) and applies the choice. */
    virtual void showPopup (juce::Component* target, bool useThisAsTarget);
    /** Fills the drop-down with the items. */
    virtual void addItemsToMenu (VTPopupMenu& menu) const;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { }
    void paint (juce::Graphics&) override { }
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    void focusGained (FocusChangeType) override { repaint(); }
    void focusLost (FocusChangeType) override { repaint(); }
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void appColourThemeChanged() override;

    /** The look of every box's drop-down (made on the first one). */
    static juce::LookAndFeel& getDropDownLookAndFeel();

private:
    void handleAsyncUpdate() override;
    void showPopupIfNotActive();
    void applyColours();
    static void refreshDropDownColours();

    juce::OwnedArray<ItemInfo> m_items;
    bool m_isButtonDown = false;
    bool m_separatorPending = false;
    bool m_menuActive = false;
    bool m_upperCase = false;
    bool m_facePressWasPopupClick = false;
    juce::ListenerList<Listener> m_listeners;
    juce::String m_textWhenNothingSelected;
    juce::String m_noChoicesMessage;
    std::unique_ptr<VTIconWithTextButton> m_arrowButton;

    JUCE_DECLARE_NON_COPYABLE (VTMulticheckedComboBox)
};
