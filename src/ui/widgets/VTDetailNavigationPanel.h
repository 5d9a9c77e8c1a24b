#pragma once

#include "app/VTUIModel.h"
#include "ui/widgets/VTIconWithTextButton.h"

#include <functional>
#include <memory>

/** One breadcrumb entry: a clickable text and a separator glyph, or, as the last entry, a plain label. */
class NavigationCategory : public juce::Component
{
public:
    NavigationCategory (const juce::String& name, std::function<void()> onClick);
    ~NavigationCategory() override;

    /** The label's text width in its font, rounded up, plus the separator's strip. */
    int getActualWidth() const;

    void updateColours();
    void resized() override;

    const juce::String& getCategoryName() const { return m_name; }

    /** Shows another name (what the entry names was renamed); the breadcrumb that holds it lays out again. */
    void setCategoryName (const juce::String& name);

    std::function<void()> m_onClick;
    std::unique_ptr<VTIconWithTextButton> m_categoryButton;
    std::unique_ptr<juce::Label> m_separatorLabel;
    std::unique_ptr<juce::Label> m_categoryLabel;

    static constexpr int separatorWidth = 36;

private:
    // Changed only through setCategoryName, which shows the new name and lays the breadcrumb out again.
    juce::String m_name;
};

/** The breadcrumb of the top bar: a root entry (owned by its side-menu item) and the entries the views add,
    which it owns. A click on an entry runs its callback and drops the entries after it. */
class VTDetailNavigationPanel : public juce::Component, public juce::Button::Listener, public UIModel::VTUIModelDefaultListener
{
public:
    VTDetailNavigationPanel();
    ~VTDetailNavigationPanel() override;

    void setRootCategory (NavigationCategory* root);
    void addNavigationCategory (NavigationCategory* category);
    void clearNavigationCategories();
    void removeNavigationCategories (int index);
    void showPreviousCategory();
    void updateCategoriesStyle();

    NavigationCategory* getRootCategory() const { return m_rootCategory; }
    int getNumCategories() const { return m_categories.size(); }
    NavigationCategory* getCategory (int index) const { return m_categories[index]; }
    /** The names of the root and the entries, in order. */
    juce::StringArray getCategoryNames() const;

    void paint (juce::Graphics&) override { }
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void appColourThemeChanged() override;

private:
    void detach (NavigationCategory& category);
    void removeFrom (int index);

    NavigationCategory* m_rootCategory = nullptr;
    juce::OwnedArray<NavigationCategory> m_categories;
};
