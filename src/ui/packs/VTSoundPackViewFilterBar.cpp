/*
 * Builds and runs the row of filters under a page's header. Clicks on the filter buttons open a
 * panel in a single modal call-out, and those panels work on the header bar's models, while the
 * back button and typed text are passed to the bar's listeners. Font sizes are fitted once in the
 * constructor and kept as nominal heights, which the layout starts from at each resize. Feature
 * flags, the lent sort box and the page's wish for a genre button change what shows, and each such
 * change ends in a new layout. The header bar and the sort box are borrowed, so the call-out has
 * to go before the models it points at.
 */
#include "ui/packs/VTSoundPackViewFilterBar.h"

#include "app/VantrelleClientApplication.h"
#include "ui/collections/VTMulticheckedComboBox.h"
#include "ui/lookandfeel/VTCallOutBoxLookAndFeels.h"
#include "ui/packs/VTMainTypeFiltersPanel.h"
#include "ui/tags/VTSoundLibraryHeaderBar.h"
#include "ui/tags/VTSplittedTagsPanel.h"
#include "ui/tags/VTTagsFiltersManager.h"
#include "ui/tags/VTTempoAndKeyPanel.h"
#include "ui/lookandfeel/VTButtonRow.h"
#include "ui/widgets/VTCallOutBox.h"
#include "ui/widgets/VTRoundedButton.h"
#include "ui/widgets/VTSearchBar.h"

// This is also the text that the reset compares with and the default handed to the main-type
// panel, so the button and the panel agree on what "no choice" reads.
const juce::String VTSoundPackViewFilterBar::MAIN_TYPE_FILTER_ORIGINAL_TEXT ("All sounds");

namespace
{
constexpr int arrowDownGlyph = 0xE98B;
constexpr int arrowUpGlyph = 0xE98A;

// The arrow is the button's own icon and swaps with the toggle state, so a button left toggled on
// would keep pointing up after its panel has closed. The modal callback in displayPanel clears
// that state.
std::unique_ptr<VTIconWithTextToggleButton> makeTagButton (const char* name, const juce::String& text)
{
    auto button = std::make_unique<VTIconWithTextToggleButton> (name, (VTIcomoonIcons::ICON)arrowDownGlyph, 16.0f, text,
                                                                VTIconWithTextLookAndFeel::TEXT_LEFT);
    button->getIconWithTextLookAndFeel().m_toggledIcon = (VTIcomoonIcons::ICON)arrowUpGlyph;
    return button;
}

/** A nominal width can be too narrow for a text at its full size: the text's font is made smaller until the
    widest of the texts sits beside the glyphs in the width. */
void fitFont (VTIconWithTextLookAndFeel& look, const juce::StringArray& texts, int width)
{
    look.fitFontToWidth (texts, width);
}

// Looked up at each use and not stored, so that painting and colouring follow a theme change. Both
// pointers are dereferenced unchecked: the model must have a theme before a bar is built.
const UIModel::VTAppColourTheme& theme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}
} // namespace

// The order matters: the buttons exist before their fonts are fitted, the fitted heights are
// stored before any layout reads them, and updateFeaturesState comes last because it touches the
// buttons and then lays out the bar. That first layout returns early, as the bar still has no
// size.
VTSoundPackViewFilterBar::VTSoundPackViewFilterBar (VTSoundLibraryHeaderBar* headerBar) : m_headerBar (headerBar)
{
    m_backButton = std::make_unique<VTCircleIconButton> ("backButton", (VTIcomoonIcons::ICON)0xE98C, true);
    addAndMakeVisible (*m_backButton);

    m_searchBar = std::make_unique<VTSearchBar>();
    m_searchBar->setName ("soundPackViewActiveSearch");
    m_searchBar->setMouseClickGrabsKeyboardFocus (false);
    addAndMakeVisible (*m_searchBar);

    m_mainTypeButton
        = std::make_unique<VTIconWithTextButton> ("mainTypeFiltersButton", (VTIcomoonIcons::ICON)mainTypeGlyph, 24.0f,
                                                  MAIN_TYPE_FILTER_ORIGINAL_TEXT, VTIconWithTextLookAndFeel::TEXT_AFTER_ICON);
    {
        // Unlike the tag buttons, this one has its type icon in front and the arrow as a separate
        // trailing icon, so both states of the arrow are set here.
        auto& look = m_mainTypeButton->getIconWithTextLookAndFeel();
        look.m_textX = 35;
        look.m_trailingIcon = (VTIcomoonIcons::ICON)arrowDownGlyph;
        look.m_toggledTrailingIcon = (VTIcomoonIcons::ICON)arrowUpGlyph;
        look.m_trailingIconHeight = 16.0f;
        look.m_trailingIconGap = 5;
    }
    addAndMakeVisible (*m_mainTypeButton);

    m_typeButton = makeTagButton ("typeTagsButton", "Type");
    addAndMakeVisible (*m_typeButton);
    m_moodButton = makeTagButton ("moodTagsButton", "Mood");
    addAndMakeVisible (*m_moodButton);
    m_genreButton = makeTagButton ("genreTagsButton", "Genre");
    // Added hidden: the button shows only once a page asks for it through setGenreButtonWanted and
    // the feature flag allows it.
    addChildComponent (*m_genreButton);
    m_tempoKeyButton = makeTagButton ("tempoKeyButton", "Tempo & Key");
    addAndMakeVisible (*m_tempoKeyButton);

    // "Instruments" may squeeze the main-type button's trailing arrow: fitting it too would shrink the usual texts.
    fitFont (m_mainTypeButton->getIconWithTextLookAndFeel(), { MAIN_TYPE_FILTER_ORIGINAL_TEXT, "Loops", "One Shots" }, 120);
    // The widths here and in the two lines of numbers like them (49, 55, 56, 98, and 120 for the
    // main type) are the same as those given to the row in resized(). Change both places together,
    // or the fitted font no longer matches the button.
    fitFont (m_typeButton->getIconWithTextLookAndFeel(), { "Type" }, 49);
    fitFont (m_moodButton->getIconWithTextLookAndFeel(), { "Mood" }, 55);
    fitFont (m_genreButton->getIconWithTextLookAndFeel(), { "Genre" }, 56);
    fitFont (m_tempoKeyButton->getIconWithTextLookAndFeel(), { "Tempo & Key" }, 98);
    // The four filter buttons share one size: the smallest that any of them needed.
    float shared = 16.5f;
    for (auto* button : { m_typeButton.get(), m_moodButton.get(), m_genreButton.get(), m_tempoKeyButton.get() })
        shared = juce::jmin (shared, button->getIconWithTextLookAndFeel().m_font.getHeight());
    for (auto* button : { m_typeButton.get(), m_moodButton.get(), m_genreButton.get(), m_tempoKeyButton.get() })
        button->getIconWithTextLookAndFeel().m_font = button->getIconWithTextLookAndFeel().m_font.withHeight (shared);
    // The main-type button can only go down to the shared size, not up to it: if its own texts
    // needed a smaller font, it keeps that one.
    auto& mainLook = m_mainTypeButton->getIconWithTextLookAndFeel();
    mainLook.m_font = mainLook.m_font.withHeight (juce::jmin (shared, mainLook.m_font.getHeight()));
    // resized() reads this map with the index operator, which would quietly insert a height of 0
    // for a button that has no entry. A button added to the row needs its entry here as well.
    m_nominalFontHeights[m_mainTypeButton.get()] = mainLook.m_font.getHeight();
    for (auto* button : { m_typeButton.get(), m_moodButton.get(), m_genreButton.get(), m_tempoKeyButton.get() })
        m_nominalFontHeights[button] = shared;

    // Stands in for the sort box on a narrow bar. It stays hidden until a box is lent, since
    // without one it has no menu to open.
    m_sortButton = std::make_unique<VTIconWithTextButton> ("sortButton", (VTIcomoonIcons::ICON)0xE9F9, 20.0f, juce::String(),
                                                           VTIconWithTextLookAndFeel::TEXT_RIGHT);
    addChildComponent (*m_sortButton);

    for (juce::Button* button :
         { (juce::Button*)m_backButton.get(), (juce::Button*)m_mainTypeButton.get(), (juce::Button*)m_typeButton.get(),
           (juce::Button*)m_moodButton.get(), (juce::Button*)m_genreButton.get(), (juce::Button*)m_tempoKeyButton.get(),
           (juce::Button*)m_sortButton.get() })
        button->addListener (this);

    // The editor is listened to directly, so each text change reaches textEditorTextChanged; the
    // destructor undoes this while the search bar still exists.
    m_searchBar->getTextEditor()->addListener (this);

    UIModel::VTUIModel::getInstance()->addListener (this);
    updateColours();
    updateFeaturesState();
}

VTSoundPackViewFilterBar::~VTSoundPackViewFilterBar()
{
    // The call-out's panels point at the header bar's models: they go first.
    closeCallOutBox();

    for (juce::Button* button :
         { (juce::Button*)m_backButton.get(), (juce::Button*)m_mainTypeButton.get(), (juce::Button*)m_typeButton.get(),
           (juce::Button*)m_moodButton.get(), (juce::Button*)m_genreButton.get(), (juce::Button*)m_tempoKeyButton.get(),
           (juce::Button*)m_sortButton.get() })
        button->removeListener (this);

    m_searchBar->getTextEditor()->removeListener (this);

    // A sort box still lent is the header bar's: it is only taken out of this bar.
    if (m_sortByComboBox != nullptr && m_sortByComboBox->getParentComponent() == this)
        removeChildComponent (m_sortByComboBox);

    // Asks for the model without creating it, so that a bar destroyed late in shutdown does not
    // bring the singleton back to life.
    if (auto* model = UIModel::VTUIModel::getInstanceWithoutCreating())
        model->removeListener (this);
}

void VTSoundPackViewFilterBar::addListener (Listener* listener)
{
    if (listener != nullptr)
        m_listeners.addIfNotAlreadyThere (listener);
}

void VTSoundPackViewFilterBar::removeListener (Listener* listener)
{
    m_listeners.removeFirstMatchingValue (listener);
}

template <typename Call> void VTSoundPackViewFilterBar::callListeners (Call&& call)
{
    // Last added first; a listener may remove itself or others meanwhile.
    for (int i = m_listeners.size(); --i >= 0;)
    {
        // Pulls the index back into range when a call has shortened the list. With three
        // listeners, if the one at index 2 removes itself and another, one is left: the loop steps
        // to 1 and this makes it 0. If all are gone the result is -1 and the loop ends.
        i = juce::jmin (i, m_listeners.size() - 1);
        if (i < 0)
            break;
        call (*m_listeners.getUnchecked (i));
    }
}

// Run at construction and again on every theme change, because the buttons hold copies of the
// colours. The back button has its own pair of colours and so is left out of the loop.
void VTSoundPackViewFilterBar::updateColours()
{
    const auto& t = theme();
    m_backButton->setColour (juce::TextButton::textColourOffId, t.getOpenCloseSideMenuIconColour());
    m_backButton->setColour (juce::TextButton::buttonColourId, t.getOpenCloseSideMenuBackgroundColour());

    for (juce::Button* button :
         { (juce::Button*)m_mainTypeButton.get(), (juce::Button*)m_typeButton.get(), (juce::Button*)m_moodButton.get(),
           (juce::Button*)m_genreButton.get(), (juce::Button*)m_tempoKeyButton.get(), (juce::Button*)m_sortButton.get() })
    {
        button->setColour (juce::TextButton::textColourOnId, t.getFilterFontColourOn());
        button->setColour (juce::TextButton::textColourOffId, t.getFilterFontColourOff());
    }
}

void VTSoundPackViewFilterBar::appColourThemeChanged()
{
    updateColours();
    repaint();
}

void VTSoundPackViewFilterBar::paint (juce::Graphics& g)
{
    g.setColour (theme().getDefaultHeaderBarOrItemLineSeparatorColour());
    g.fillRect (0, 0, getWidth(), 1);
    g.fillRect (0, getHeight() - 1, getWidth(), 1);
}

// Works from left to right with x as the running edge: back button and search field, then the row
// of filters, then the sort control. Widths between 713 and 733 narrow the gaps pixel by pixel, so
// that the row does not jump while the window is resized.
void VTSoundPackViewFilterBar::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();

    if (W <= 0 || H <= 0)
        return;

    const int M = 24;
    // The content lies between a left margin of 24 and a right margin of 32; at a width of 784 it
    // runs from 24 to 752.
    const int C = juce::jmax (0, W - M - 32);
    const int right = M + C;

    // The back button (30), a gap (17) and the search field (118) make up 165 pixels, and a lack
    // of room is taken from the search field's share first.
    const int A = juce::jmin (C, 165);
    const int b = juce::jmin (A, 30);
    const int g = juce::jmin (A - b, 17);
    const int s = A - b - g;
    m_backButton->setBounds (M, (H - 30) / 2, 30, 30);
    // The search field keeps its 118 pixels even when its share is smaller, and is centred on that
    // share. At a width of 200 the content is 144 wide, the share is 97, and the field moves left
    // by 10, from 71 to 61.
    const int d = s < 118 ? (118 - s) / 2 : 0;
    m_searchBar->setBounds (M + b + g - d, (H - 34) / 2, 118, 34);

    int x = M + A;
    const int rowY = (H - 24) / 2;
    // Above 733 the gap is 33; from there it shrinks with the width, 32 at 733 and 27 at 728, down
    // to 22 at 723 and below. The gap before the main-type button does the same between 43 at 733
    // and 22 below 713.
    const int gap = W > 733 ? 33 : juce::jmax (W, 723) - 701;
    const int mainGap = W > 733 ? 44 : (W < 713 ? 22 : W - 690);

    // Each step takes its amount or what is left of the content's width.
    const auto take = [&x, right] (int amount)
    {
        const auto taken = juce::jlimit (0, juce::jmax (0, right - x), amount);
        x += taken;
        return taken;
    };

    // The buttons keep their nominal places where the bar has room for them and the sort control; a narrower bar
    // shares its room out among them, their texts stepping down together, so that none is cut off at the right.
    const bool hasSortControl = m_sortByComboBox != nullptr && m_sortByComboBox->getParentComponent() == this;
    // Places in the row are counted from x. The type, mood and tempo buttons are added even when a
    // flag hides one of them, so the row is not empty and front() and back() can be used below.
    std::vector<VTButtonRowSlot> row;
    int offset = 0;
    const auto add = [&] (auto& button, const juce::StringArray& texts, int before, int width)
    {
        // With a width of 784 and no genre button, the places are 44, 197, 279 and 367, and the
        // last button ends at 465. The row starts at 189, so it ends at 654, just inside the limit
        // of 658 that is left beside a lent sort box.
        row.push_back (
            { &button, &button.getIconWithTextLookAndFeel(), texts, offset + before, width, m_nominalFontHeights[&button] });
        offset += before + width;
    };
    // The other possible labels are passed along with the present one, so the size is worked out
    // for the whole set and not just for the current choice.
    if (m_mainTypeButton->isVisible())
        add (*m_mainTypeButton, { m_mainTypeButton->getButtonText(), MAIN_TYPE_FILTER_ORIGINAL_TEXT, "Loops", "One Shots" }, mainGap, 120);
    add (*m_typeButton, { m_typeButton->getButtonText() }, gap, 49);
    add (*m_moodButton, { m_moodButton->getButtonText() }, gap, 55);
    if (m_genreButton->isVisible())
        add (*m_genreButton, { m_genreButton->getButtonText() }, gap, 56);
    add (*m_tempoKeyButton, { m_tempoKeyButton->getButtonText() }, gap, 98);

    // Where even their smallest size leaves the row too long (the narrowest windows), "Tempo & Key" takes two lines
    // in its button, and then the buttons take two rows in the bar's height, the sort control after the last.
    const auto rowRight = right - (hasSortControl ? 22 + (W >= 784 ? 72 : 20) : 0);
    // Two rows are offered only if both fit in the height. At the usual 50 pixels they start at 1
    // and 25.
    std::optional<VTButtonRowBreak> rowBreak;
    if (H >= 2 * 24)
        rowBreak = VTButtonRowBreak { (H - 2 * 24) / 2, (H - 2 * 24) / 2 + 24, juce::jmax (x, right) };
    layOutButtonRow (row, x, x + juce::jmin (8, row.front().nominalX), juce::jmax (x, rowRight), rowY, 24, 4, 12.0f, rowBreak);
    const auto& last = *row.back().button;
    // From here x is the right end of the last button as it was really placed, which may differ
    // from its nominal place.
    x = juce::jmax (x, last.getRight());

    if (m_sortByComboBox == nullptr || m_sortByComboBox->getParentComponent() != this)
        return;

    const bool wide = W >= 784;
    const int controlWidth = wide ? 72 : 20;
    const int tempoRight = last.getRight();
    // On a wide bar the gap grows until the control ends at the content's right edge: at 784, with
    // the last button ending at 654, it is 752 - 72 - 654 = 26. It is at least 22 wherever there
    // is room, and take() cuts it to what is left.
    const int wantedGap = W > 733 ? juce::jmax (22, right - controlWidth - tempoRight) : juce::jmax (22, W - 703);
    take (wantedGap);
    const int r = juce::jmax (0, right - x);

    if (wide)
    {
        // If fewer than 72 pixels remain, the box is centred on them instead of being made
        // narrower; with 60 left it moves 6 pixels to the left. The small button below does the
        // same with 20.
        const int sx = r < 72 ? x - (72 - r) / 2 : x;
        // The vertical offset cancels out the row's own, so the box fills the bar's full height:
        // at 50 pixels, 13 - 13 = 0.
        m_sortByComboBox->setBounds (sx, rowY + (24 - H) / 2, 72, H);
    }
    else
    {
        const int sx = r < 20 ? x - (20 - r) / 2 : x;
        // Placed relative to the last button and not to rowY, so that it follows that button into
        // the second row; the 2 centres 20 pixels in a row of 24.
        m_sortButton->setBounds (sx, last.getY() + 2, 20, 20);
    }

    // Exactly one of the two shows while a box is lent. The small button is hidden separately when
    // the loan ends, as the layout then returns before this point.
    m_sortByComboBox->setVisible (wide);
    m_sortButton->setVisible (!wide);
}

void VTSoundPackViewFilterBar::setLentSortByComboBox (VTMulticheckedComboBox* box)
{
    // The parent is checked because the box may have been moved to another parent meanwhile, in
    // which case it is no longer this bar's to remove.
    if (m_sortByComboBox != nullptr && m_sortByComboBox != box && m_sortByComboBox->getParentComponent() == this)
        removeChildComponent (m_sortByComboBox);

    m_sortByComboBox = box;

    if (box != nullptr)
        addAndMakeVisible (box);
    else
        m_sortButton->setVisible (false);

    resized();
}

void VTSoundPackViewFilterBar::setGenreButtonWanted (bool wanted)
{
    m_genreWanted = wanted;
    updateFeaturesState();
}

// A disabled feature hides its button, while a blocked one leaves it visible but not clickable.
// Genre and tempo share one flag, and genre also needs the page's wish. The layout must follow,
// since the main-type and genre buttons give up their place in the row when hidden.
void VTSoundPackViewFilterBar::updateFeaturesState()
{
    const auto genreKey = getFeatureState (Feature::genreKeyFilter);
    const auto typeFilter = getFeatureState (Feature::typeFilter);

    m_genreButton->setVisible (m_genreWanted && genreKey != FeatureState::disabled);
    m_genreButton->setEnabled (genreKey != FeatureState::blocked);
    m_tempoKeyButton->setVisible (genreKey != FeatureState::disabled);
    m_tempoKeyButton->setEnabled (genreKey != FeatureState::blocked);
    m_mainTypeButton->setVisible (typeFilter != FeatureState::disabled);
    m_mainTypeButton->setEnabled (typeFilter != FeatureState::blocked);

    resized();
}

void VTSoundPackViewFilterBar::buttonClicked (juce::Button* button)
{
    if (button == m_backButton.get())
    {
        callListeners ([] (Listener& l) { l.backButtonClicked(); });
    }
    else if (button == m_mainTypeButton.get())
    {
        // Toggled by hand so that the arrow points up while the panel is open; the call-out's
        // callback switches it back.
        m_mainTypeButton->setToggleState (true, juce::dontSendNotification);
        auto panel = std::make_unique<VTMainTypeFiltersPanel> (m_headerBar, m_mainTypeButton.get(), m_mainTypesInUse);
        panel->m_defaultText = MAIN_TYPE_FILTER_ORIGINAL_TEXT;
        panel->m_defaultIcon = mainTypeGlyph;
        displayPanel (std::move (panel), m_mainTypeButton.get());
    }
    else if (button == m_typeButton.get())
    {
        showSplittedTagsPanel (VTTagsFiltersManager::Type, button, true);
    }
    else if (button == m_moodButton.get())
    {
        // Mood is the one category whose panel is told not to close on a pick.
        showSplittedTagsPanel (VTTagsFiltersManager::Mood, button, false);
    }
    else if (button == m_genreButton.get())
    {
        showSplittedTagsPanel (VTTagsFiltersManager::Genre, button, true);
    }
    else if (button == m_tempoKeyButton.get())
    {
        auto* manager = m_headerBar != nullptr ? m_headerBar->getTagsFiltersManager() : nullptr;
        if (manager != nullptr)
            displayPanel (std::make_unique<VTTempoAndKeyPanel> (manager, nullptr), button);
        else
            button->setToggleState (false, juce::dontSendNotification);
    }
    else if (button == m_sortButton.get())
    {
        if (m_sortByComboBox != nullptr)
            m_sortByComboBox->showPopup (m_sortButton.get(), false);
    }
}

void VTSoundPackViewFilterBar::textEditorTextChanged (juce::TextEditor& editor)
{
    const auto text = editor.getText();
    // Listeners get a copy of the text, and the clear button is then set by that same copy, even
    // if a listener has changed the editor in the meantime.
    callListeners ([&text] (Listener& l) { l.searchTextChanged (text); });

    if (auto* clear = m_searchBar->getClearButton())
        clear->setVisible (text.isNotEmpty());
}

void VTSoundPackViewFilterBar::showSplittedTagsPanel (int category, juce::Button* button, bool closeOnPick)
{
    auto* manager = m_headerBar != nullptr ? m_headerBar->getTagsFiltersManager() : nullptr;
    VTTagsPanelModels::TagsListboxModel* model = nullptr;

    // The range check guards the cast and the lookup. Without a manager, or for another category,
    // the panel still opens, with a null model.
    if (manager != nullptr && category >= 0 && category <= 2)
        model = manager->getTagsListboxModel ((VTTagsFiltersManager::Category)category);

    auto panel = std::make_unique<VTSplittedTagsPanel> (
        VTTagsFiltersManager::getCategoryTitle ((VTTagsFiltersManager::Category)category), model, closeOnPick, nullptr);
    displayPanel (std::move (panel), button);
}

// Forgets the types in use too, so a page that resets the filter has to call setMainTypesInUse
// afterwards, not before, for the panel to offer them.
void VTSoundPackViewFilterBar::resetMainTypeFilter()
{
    m_mainTypesInUse.clear();

    if (m_headerBar != nullptr)
        m_headerBar->setMainType (MediaMainType::None);

    m_mainTypeButton->setColour (juce::TextButton::textColourOffId, theme().getFilterFontColourOff());
    if (m_mainTypeButton->getButtonText() != MAIN_TYPE_FILTER_ORIGINAL_TEXT)
        m_mainTypeButton->setButtonText (MAIN_TYPE_FILTER_ORIGINAL_TEXT);
    // Writing the icon straight into the look does not redraw the button, hence the explicit
    // repaint.
    m_mainTypeButton->getIconWithTextLookAndFeel().m_icon = (VTIcomoonIcons::ICON)mainTypeGlyph;
    m_mainTypeButton->repaint();
}

void VTSoundPackViewFilterBar::closeCallOutBox()
{
    m_callOutBox.reset();
}

// Takes ownership of the panel and hands it to the call-out. The button must not be null: it gives
// the position and, if need be, the parent.
void VTSoundPackViewFilterBar::displayPanel (std::unique_ptr<juce::Component> panel, juce::Button* button)
{
    // One call-out at a time: the previous one (and its panel) goes first.
    m_callOutBox.reset();

    if (m_callOutLookAndFeel == nullptr)
        m_callOutLookAndFeel = std::make_unique<VTDarkCallOutBoxLookAndFeel>();

    juce::Component* parent = nullptr;
    if (auto* app = VantrelleClientApplication::getApp())
        parent = app->getMainWindow();
    // The main window serves as parent only if it holds the button. Otherwise the button's own
    // top-level component is used, which at the least is the button itself and so is not null.
    if (parent == nullptr || !parent->isParentOf (button))
        parent = button->getTopLevelComponent();

    // Converts the button's bounds to the parent's coordinates, in which the call-out is placed.
    const auto target = parent->getLocalArea (button, button->getLocalBounds());
    m_callOutBox = std::make_unique<VTCallOutBox> (std::move (panel), target, parent, VTCallOutBox::BELOW);
    m_callOutBox->setArrowSize (16.0f);
    m_callOutBox->setLookAndFeel (m_callOutLookAndFeel.get());
    m_callOutBox->setAlpha (0.0f);

    // A box dismissed after its button has gone leaves it alone.
    juce::Component::SafePointer<juce::Button> safeButton (button);
    // The last argument is false because m_callOutBox owns the box: if the modal manager deleted
    // it on dismissal, the next reset would delete it a second time.
    m_callOutBox->enterModalState (true,
                                   juce::ModalCallbackFunction::create (
                                       [safeButton] (int)
                                       {
                                           if (safeButton != nullptr)
                                               safeButton->setToggleState (false, juce::dontSendNotification);
                                       }),
                                   false);

    m_callOutBox->setVisible (true);
    // The target bounds equal the present ones, so only the opacity changes, from 0 to 1 in 150
    // milliseconds.
    juce::Desktop::getInstance().getAnimator().animateComponent (m_callOutBox.get(), m_callOutBox->getBounds(), 1.0f, 150, false,
                                                                 1.0, 1.0);
}
