/*
 * Shows a breadcrumb: a root entry and a row of entries after it, where the last one is a plain
 * label and those before it are buttons with a separator. The public methods that change the row
 * end in updateCategoriesStyle, which chooses button or label for each entry and then calls
 * resized to share out the width and cut a last name that is too long. A click or a step back runs
 * an entry's callback and can drop the entries behind it. The panel deletes the entries it was
 * given but not the root, which must stay alive while it is set.
 */
#include "ui/widgets/VTDetailNavigationPanel.h"

#include "ui/lookandfeel/VTFonts.h"

#include <cmath>

namespace
{
constexpr auto separatorGlyph = (VTIcomoonIcons::ICON)0xE98B;
const juce::String ellipsis ("...");

juce::Font entryFont()
{
    return VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (17.0f);
}

int textWidth (const juce::Font& font, const juce::String& text)
{
    // Rounded up so that a label of this width never lacks a fraction of a pixel: 52.2 becomes 53.
    return (int)std::ceil (font.getStringWidthFloat (text));
}

/** The button and the label show the text (the label without notification). */
void showText (NavigationCategory& c, const juce::String& text)
{
    c.m_categoryButton->setButtonText (text);
    c.m_categoryLabel->setText (text, juce::dontSendNotification);
}
} // namespace

//==============================================================================
NavigationCategory::NavigationCategory (const juce::String& name, std::function<void()> onClick)
    : m_onClick (std::move (onClick)), m_name (name)
{
    m_categoryButton = std::make_unique<VTIconWithTextButton> ("categoryButton", VTIcomoonIcons::NONE, 0.0f, m_name,
                                                               VTIconWithTextLookAndFeel::TEXT_ONLY);
    m_categoryButton->getIconWithTextLookAndFeel().m_font = entryFont();
    // Button and label start hidden and share the same place; updateCategoriesStyle later shows
    // one of the two.
    addChildComponent (*m_categoryButton);

    m_separatorLabel
        = std::make_unique<juce::Label> ("separatorLabel", juce::String::charToString ((juce::juce_wchar)separatorGlyph));
    m_separatorLabel->setFont (VTIcomoonIcons::getFont().withHeight (12.0f));
    m_separatorLabel->setJustificationType (juce::Justification::centred);
    addAndMakeVisible (*m_separatorLabel);

    m_categoryLabel = std::make_unique<juce::Label> ("categoryLabel", m_name);
    m_categoryLabel->setFont (entryFont());
    m_categoryLabel->setJustificationType (juce::Justification::left);
    // The text is never squeezed to fit, so a name that is too long has to be cut in the panel's
    // resized.
    m_categoryLabel->setMinimumHorizontalScale (1.0f);
    m_categoryLabel->setBorderSize (juce::BorderSize<int> (0));
    addChildComponent (*m_categoryLabel);

    updateColours();
}

NavigationCategory::~NavigationCategory() = default;

int NavigationCategory::getActualWidth() const
{
    // Measures the text as shown, which may be cut, while the panel adds up the full names to
    // decide whether to cut. The separator's strip counts even when the separator is hidden.
    return textWidth (m_categoryLabel->getFont(), m_categoryLabel->getText()) + separatorWidth;
}

void NavigationCategory::setCategoryName (const juce::String& name)
{
    if (name == m_name)
        return;

    m_name = name;
    showText (*this, m_name);
    // An entry that is not in a panel just changes its text; there is nothing to lay out.
    if (auto* panel = dynamic_cast<VTDetailNavigationPanel*> (getParentComponent()))
        panel->updateCategoriesStyle();
}

void NavigationCategory::updateColours()
{
    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    const auto off = theme->getNavigationFontIconColourOff(), on = theme->getNavigationFontIconColourOn();
    m_categoryButton->setColour (juce::TextButton::textColourOffId, off);
    m_separatorLabel->setColour (juce::Label::textColourId, off);
    m_categoryButton->setColour (juce::TextButton::textColourOnId, on);
    // The label stands for the current entry and so takes the "on" colour, while the separator
    // keeps the "off" colour of the clickable entries.
    m_categoryLabel->setColour (juce::Label::textColourId, on);
}

void NavigationCategory::resized()
{
    const auto w = getWidth(), h = getHeight();
    m_categoryButton->setBounds (0, 0, w - separatorWidth, h);
    m_categoryLabel->setBounds (0, 0, w - separatorWidth, h);
    m_separatorLabel->setBounds (w - separatorWidth, 0, separatorWidth, h);
}

//==============================================================================
VTDetailNavigationPanel::VTDetailNavigationPanel()
{
    UIModel::VTUIModel::getInstance()->addListener (this);
}

VTDetailNavigationPanel::~VTDetailNavigationPanel()
{
    // The root is only let go, not deleted, because the panel does not own it.
    if (m_rootCategory != nullptr)
    {
        m_rootCategory->m_categoryButton->removeListener (this);
        removeChildComponent (m_rootCategory);
    }
    for (int i = m_categories.size(); --i >= 0;)
    {
        detach (*m_categories[i]);
        m_categories.remove (i);
    }
}

juce::StringArray VTDetailNavigationPanel::getCategoryNames() const
{
    juce::StringArray names;
    if (m_rootCategory != nullptr)
        names.add (m_rootCategory->getCategoryName());
    // These are the full names, even where the panel shows a cut text.
    for (auto* c : m_categories)
        names.add (c->getCategoryName());
    return names;
}

void VTDetailNavigationPanel::detach (NavigationCategory& category)
{
    // Must run before the entry is deleted, since it still uses the entry and its button.
    removeChildComponent (&category);
    category.m_categoryButton->removeListener (this);
}

// Deletes the entry at the index and those after it, but does not lay out again; the caller
// follows up with updateCategoriesStyle. An index at or past the end removes nothing.
void VTDetailNavigationPanel::removeFrom (int index)
{
    // Going from the end keeps the lower indices valid while entries are removed.
    for (int i = m_categories.size(); --i >= index;)
    {
        detach (*m_categories[i]);
        m_categories.remove (i);
    }
}

void VTDetailNavigationPanel::setRootCategory (NavigationCategory* root)
{
    // Setting the same root again keeps the entries that follow it.
    if (root == m_rootCategory)
        return;

    if (m_rootCategory != nullptr)
        detach (*m_rootCategory);

    // The entries belong to the path under the old root, so they are deleted with the change.
    if (!m_categories.isEmpty())
    {
        removeFrom (0);
        updateCategoriesStyle();
    }

    m_rootCategory = root;
    if (root != nullptr)
    {
        root->m_categoryButton->addListener (this);
        addAndMakeVisible (root);
    }
    updateCategoriesStyle();
}

void VTDetailNavigationPanel::addNavigationCategory (NavigationCategory* category)
{
    // An ignored category is not taken over and stays with the caller. Adding one twice would make
    // the owning array delete it twice, and the root must not be owned at all.
    if (category == nullptr || m_categories.contains (category) || category == m_rootCategory)
        return;

    m_categories.add (category);
    category->m_categoryButton->addListener (this);
    addAndMakeVisible (category);
    updateCategoriesStyle();
}

void VTDetailNavigationPanel::clearNavigationCategories()
{
    if (m_categories.isEmpty())
        return;

    removeFrom (0);
    updateCategoriesStyle();
}

void VTDetailNavigationPanel::removeNavigationCategories (int index)
{
    if (index < 0 || index >= m_categories.size())
        return;

    removeFrom (index);
    updateCategoriesStyle();
}

void VTDetailNavigationPanel::showPreviousCategory()
{
    const auto count = m_categories.size();
    if (count == 0)
        return;

    // With a single entry nothing is removed here; the step back is left to the root's callback.
    // With three entries, index 2 is deleted and the callback of index 1 runs.
    if (count == 1)
    {
        if (m_rootCategory != nullptr && m_rootCategory->m_onClick)
            m_rootCategory->m_onClick();
    }
    else
    {
        removeFrom (count - 1);
        if (auto* last = m_categories.getLast(); last != nullptr && last->m_onClick)
            last->m_onClick();
    }
    updateCategoriesStyle();
}

void VTDetailNavigationPanel::updateCategoriesStyle()
{
    const auto count = m_categories.size();

    if (m_rootCategory != nullptr)
    {
        const bool clickable = count > 0;
        m_rootCategory->m_categoryButton->setVisible (clickable);
        m_rootCategory->m_separatorLabel->setVisible (clickable);
        m_rootCategory->m_categoryLabel->setVisible (!clickable);
    }
    for (int i = 0; i < count; ++i)
    {
        auto* c = m_categories[i];
        // With three entries, 0 and 1 become buttons with a separator and 2 becomes the label.
        // With no entries the root itself is the label.
        const bool clickable = i < count - 1;
        c->m_categoryButton->setVisible (clickable);
        c->m_separatorLabel->setVisible (clickable);
        c->m_categoryLabel->setVisible (!clickable);
    }
    // Called directly because the panel's own size has not changed, so the framework would not lay
    // it out.
    resized();
}

void VTDetailNavigationPanel::resized()
{
    const auto W = getWidth(), H = getHeight();
    if (W <= 0 || H <= 0 || m_rootCategory == nullptr)
        return;

    auto nameWidth = [] (const NavigationCategory& c)
    { return textWidth (c.m_categoryLabel->getFont(), c.getCategoryName()) + NavigationCategory::separatorWidth; };

    // Full names are added up, not the shown texts; otherwise a name that was already cut would
    // seem to fit and be restored, only to be cut again.
    int total = nameWidth (*m_rootCategory);
    for (auto* c : m_categories)
        total += nameWidth (*c);

    if (total > W && !m_categories.isEmpty())
    {
        auto& last = *m_categories.getLast();
        const auto& font = last.m_categoryLabel->getFont();
        const auto& name = last.getCategoryName();
        const auto n = name.length();
        // Characters are cut at their mean width until the kept part and the "..." fit; an empty name keeps
        // nothing (and divides by nothing).
        const auto per = n > 0 ? font.getStringWidthFloat (name) / (float)n : 0.0f;
        // For W 400, a total of 460, a name of 20 characters 160 wide and "..." 12 wide, the
        // overflow is 72. At 8 per character 9 are cut, and the 11 kept plus the dots take 100,
        // which is 60 less than before.
        const auto overflow = (float)(total - W) + font.getStringWidthFloat (ellipsis);
        const auto cut = per > 0.0f ? (int)std::ceil (overflow / per) : n;
        const auto kept = cut >= n ? juce::String() : name.substring (0, n - cut);
        showText (last, kept + ellipsis);
    }
    else if (total <= W)
    {
        // Once all full names fit again, texts that were cut earlier get their name back; the
        // others are left untouched.
        if (m_rootCategory->m_categoryLabel->getText() != m_rootCategory->getCategoryName())
            showText (*m_rootCategory, m_rootCategory->getCategoryName());
        for (auto* c : m_categories)
            if (c->m_categoryLabel->getText() != c->getCategoryName())
                showText (*c, c->getCategoryName());
    }

    int x = 0;
    const auto rootWidth = juce::jmin (m_rootCategory->getActualWidth(), W);
    m_rootCategory->setBounds (x, 0, rootWidth, H);
    x += rootWidth;
    for (auto* c : m_categories)
    {
        // Entries are placed from left to right within the width that is left, so one that finds
        // no space gets a width of 0.
        const auto w = juce::jmax (0, juce::jmin (c->getActualWidth(), W - x));
        c->setBounds (x, 0, w, H);
        x += w;
    }
}

void VTDetailNavigationPanel::buttonClicked (juce::Button* button)
{
    NavigationCategory* clicked = nullptr;
    if (m_rootCategory != nullptr && m_rootCategory->m_categoryButton.get() == button)
        clicked = m_rootCategory;
    for (auto* c : m_categories)
        if (clicked == nullptr && c->m_categoryButton.get() == button)
            clicked = c;
    if (clicked == nullptr)
        return;

    if (clicked->m_onClick)
        clicked->m_onClick();

    // Looked up after the callback, which may have changed the row; an entry that is gone is not
    // found. The root gives -1, and like index 0 it drops nothing here. With four entries, a click
    // on index 1 deletes 2 and 3.
    const auto index = m_categories.indexOf (clicked);
    if (index <= 0 || index == m_categories.size() - 1)
        return;

    removeFrom (index + 1);
    updateCategoriesStyle();
}

void VTDetailNavigationPanel::appColourThemeChanged()
{
    if (m_rootCategory != nullptr)
        m_rootCategory->updateColours();
    for (auto* c : m_categories)
        c->updateColours();
}
