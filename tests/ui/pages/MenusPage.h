#pragma once

#include "app/VTUIModel.h"
#include "ui/collections/VTMulticheckedComboBox.h"
#include "ui/collections/VTPopupMenu.h"

/** A demo view of the popup menus: a button that opens a bubble context menu of the
    context-menu entries with an "Add to" sub-menu of the signed-in user's collections, and the sort box of
    the samples tab's header bar with its entries. */
class MenusPage : public juce::Component,
                  private juce::Button::Listener,
                  private VTMulticheckedComboBox::Listener,
                  public UIModel::VTUIModelDefaultListener
{
public:
    /** The group id of the collections in the "Add to" sub-menu. */
    static constexpr int addToGroup = 9;

    MenusPage();
    ~MenusPage() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void appColourThemeChanged() override;

    /** The context menu as the button shows it: a header, "Add to" with the collections, and two actions. */
    std::unique_ptr<VTPopupMenu> makeContextMenu() const;
    /** Shows the context menu modally pointing at the screen point; returns the chosen id. */
    int openContextMenuAt (juce::Point<int> screenPoint);

    juce::TextButton& getMenuButton() { return m_menuButton; }
    VTMulticheckedComboBox& getSortBox() { return m_sortBox; }
    /** What the last menu or sort box choice was, as shown on the page. */
    juce::String getLastChoice() const { return m_choice.getText(); }

private:
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (VTMulticheckedComboBox*) override;
    void applyColours();

    juce::Label m_title;
    juce::TextButton m_menuButton { "Open the context menu" };
    juce::Label m_sortLabel;
    VTMulticheckedComboBox m_sortBox { "sortByComboBox" };
    juce::Label m_choice;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenusPage)
};
