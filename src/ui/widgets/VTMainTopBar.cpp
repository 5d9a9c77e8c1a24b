/*
 * Runs a top bar that shows either a title or a borrowed search bar, beside filters and a logo,
 * and swaps title and filters for a breadcrumb panel inside detail pages. Tab changes arrive
 * through activeTabContentChanged(), which ends detail navigation and then picks the filters that
 * belong to the new tab. Whether the full or the reduced type filters show depends on the active
 * tab, a feature flag, the navigation flag and the width found by the last resized(). The search
 * bar belongs to its header bar, so it is only reparented here and has to be handed back.
 */
#include "ui/widgets/VTMainTopBar.h"

#include "core/UrlOpener.h"
#include "core/VTXml.h"
#include "ui/home/HomePageSoundLibraryOpener.h"
#include "ui/tags/VTSoundLibraryHeaderBar.h"
#include "ui/widgets/VTSearchBar.h"

#include <BinaryData.h>

#include <cmath>

const juce::String VTMainTopBar::websiteUrl ("https://www.velkora.example/");

namespace
{
constexpr int searchBarWidth = 118, searchBarHeight = 34;
constexpr int typeFiltersWidth = 578, reducedFiltersWidth = 245, pluginsFiltersWidth = 204;

// Looked up on each call rather than kept, so a colour read after a theme change comes from the
// new theme.
const UIModel::VTAppColourTheme& appTheme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}

/** The logo mark: white at night, black by day. */
std::unique_ptr<juce::Drawable> createLogoDrawable()
{
    auto xml = VTXml::parse (juce::String::fromUTF8 (BinaryData::VantrelleLogo_svg, BinaryData::VantrelleLogo_svgSize));
    if (xml == nullptr)
        return nullptr;

    // Only path elements directly under the root are recoloured; a path inside a group would keep
    // its own fill.
    if (appTheme().getKind() != UIModel::VTAppColourTheme::Night)
        for (auto* path : xml->getChildWithTagNameIterator ("path"))
            path->setAttribute ("fill", "#000000");

    return juce::Drawable::createFromSVG (*xml);
}
} // namespace

VTMainTopBar::VTMainTopBar()
{
    UIModel::VTUIModel::getInstance()->addListener (this);

    m_titleLabel = std::make_unique<RobotoBoldLabel> ("titleLabel", "Factory");
    m_titleLabel->setFont (m_titleLabel->getFont().withPointHeight (25.0f));
    // resized() makes the label exactly as wide as its text, so a border would leave too little
    // room for it.
    m_titleLabel->setBorderSize (juce::BorderSize<int> (0));
    m_titleLabel->setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (*m_titleLabel);

    m_typeFilters = std::make_unique<VTTypeFilters>();
    m_typeFilters->setName ("typeFilters");
    addChildComponent (*m_typeFilters);

    m_reducedTypeFilters = std::make_unique<VTReducedTypeFilters>();
    m_reducedTypeFilters->setName ("reducedTypeFilters");
    addChildComponent (*m_reducedTypeFilters);

    m_pluginsFilters = std::make_unique<VTPluginsFilters>();
    m_pluginsFilters->setName ("pluginsFilters");
    addChildComponent (*m_pluginsFilters);

    m_detailNavigationPanel = std::make_unique<VTDetailNavigationPanel>();
    m_detailNavigationPanel->setName ("detailNavigationPanel");
    addChildComponent (*m_detailNavigationPanel);

    m_logoButton = std::make_unique<juce::DrawableButton> ("btnVantrelleLogo", juce::DrawableButton::ImageFitted);
    // setImages() takes its own copy, so the local drawable may go out of scope. Without a logo
    // the button has no image but still opens the website.
    if (auto logo = createLogoDrawable())
        m_logoButton->setImages (logo.get());
    m_logoButton->setButtonText ("Logo");
    m_logoButton->addListener (this);
    addAndMakeVisible (*m_logoButton);

    m_spinner = std::make_unique<LoadingAnimating> (25, 25, juce::Image());
    m_spinner->setUseLogoColour (true);
    addChildComponent (*m_spinner);

    m_titleLabel->setColour (juce::Label::textColourId, appTheme().getMainTitleFontColour());
}

VTMainTopBar::~VTMainTopBar()
{
    // A borrowed search bar goes back to its header bar, which would otherwise hold it through a listener
    // pointing at nothing.
    if (m_borrowedSearchBar != nullptr)
        giveBackSearchBar();

    m_logoButton->removeListener (this);
    m_backgroundImage = {};
    m_sideButtons.clear();
    m_spinner.reset();
    m_logoButton.reset();
    m_detailNavigationPanel.reset();
    m_pluginsFilters.reset();
    m_reducedTypeFilters.reset();
    m_typeFilters.reset();
    m_titleLabel.reset();
}

// The content pointer serves only for comparison with the active tab. The listener is attached to
// the full filters, not to the reduced ones.
void VTMainTopBar::associateTypeFilters (VTLaunchWindowTabContentComponent* content, VTTypeFiltersListener* listener)
{
    m_typeFiltersTabContent = content;
    m_typeFilters->addListener (listener);
}

void VTMainTopBar::registerSideButton (juce::Button* button)
{
    if (button == nullptr)
        return;

    // operator[] creates an empty weak pointer for an unknown name, so the null test below covers
    // both a new name and a button that has been deleted.
    auto& entry = m_sideButtons[button->getName().toStdString()];
    // The first button of a name stays while it lives; once it is gone the name takes the new one.
    if (entry == nullptr)
        entry = button;
}

void VTMainTopBar::setTitle (const juce::String& title)
{
    m_titleLabel->setText (title, juce::dontSendNotification);
    m_titleLabel->setVisible (true);
    // Has to come before resized(), which places the title only when no search bar is borrowed.
    if (m_borrowedSearchBar != nullptr)
        giveBackSearchBar();
    resized();
}

void VTMainTopBar::showSearchBarForHomePage()
{
    // A second call while the bar is already here borrows nothing, so this object is not added
    // twice as a listener of its editor.
    if (m_borrowedSearchBar == nullptr && m_searchBarOwner != nullptr)
    {
        if (auto* searchBar = m_searchBarOwner->getSearchBar())
        {
            m_searchBarOwner->removeChildComponent (searchBar);
            m_borrowedSearchBar = searchBar;
            searchBar->getTextEditor()->addListener (this);
            addAndMakeVisible (searchBar);
        }
    }
    m_titleLabel->setVisible (false);
    resized();
}

// Requires a borrowed bar; callers test for one first. The listener goes first, so typing in the
// returned bar no longer reaches textEditorTextChanged().
void VTMainTopBar::giveBackSearchBar()
{
    auto* searchBar = m_borrowedSearchBar;
    searchBar->getTextEditor()->removeListener (this);
    m_borrowedSearchBar = nullptr;
    if (m_searchBarOwner != nullptr)
    {
        // Adding the bar to its owner also takes it out of this component, as a JUCE component has
        // one parent at a time.
        m_searchBarOwner->addChildComponent (searchBar);
        m_searchBarOwner->resized();
    }
    else
    {
        removeChildComponent (searchBar);
    }
}

void VTMainTopBar::showDetailNavigation()
{
    if (m_detailNavigationShown)
        return;

    // The flag outlasts the setVisible() calls below: a later resized() re-evaluates the type
    // filters and would show them again without it. It also lets paint() draw the header image.
    m_detailNavigationShown = true;
    m_titleLabel->setVisible (false);
    m_typeFilters->setVisible (false);
    m_reducedTypeFilters->setVisible (false);
    m_pluginsFilters->setVisible (false);
    m_detailNavigationPanel->setVisible (true);
    if (m_borrowedSearchBar != nullptr)
        giveBackSearchBar();
    repaint();
}

void VTMainTopBar::hideDetailNavigation()
{
    if (!m_detailNavigationShown)
        return;

    m_detailNavigationPanel->clearNavigationCategories();
    // Must be cleared before applyTypeFilterVisibility() runs below, since that keeps the type
    // filters hidden while the flag is set.
    m_detailNavigationShown = false;

    m_typeFilters->visibleFilters = 0xFF;
    m_typeFilters->setSize (typeFiltersWidth, 50);
    m_typeFilters->updateColours();
    m_typeFilters->resized();
    // Takes the filters back if they were moved to another parent meanwhile. resized() at the end
    // positions them only as a child of this bar, and replaces the provisional size set above.
    if (m_typeFilters->getParentComponent() != this)
        addChildComponent (*m_typeFilters);

    if (m_activeTabContent == m_typeFiltersTabContent)
        applyTypeFilterVisibility();
    else if (m_pluginsTabContent != nullptr && m_pluginsTabContent == m_activeTabContent)
        m_pluginsFilters->setVisible (true);

    m_detailNavigationPanel->setVisible (false);
    if (m_borrowedSearchBar == nullptr)
        m_titleLabel->setVisible (true);

    repaint();
    resized();
}

// Drops the previous page's image and gradient, so setBackgroundImage() has to be called after
// this one for the new page's image to stay.
void VTMainTopBar::setRootNavigationCategory (NavigationCategory* category)
{
    m_backgroundImage = {};
    m_drawBackgroundGradient = false;
    repaint();
    m_detailNavigationPanel->setRootCategory (category);
}

void VTMainTopBar::addNavigationCategory (NavigationCategory* category) { m_detailNavigationPanel->addNavigationCategory (category); }
void VTMainTopBar::clearNavigationCategories() { m_detailNavigationPanel->clearNavigationCategories(); }
void VTMainTopBar::removeNavigationCategories (int index) { m_detailNavigationPanel->removeNavigationCategories (index); }
void VTMainTopBar::showPreviousCategory() { m_detailNavigationPanel->showPreviousCategory(); }

void VTMainTopBar::setBackgroundImage (const juce::Image& image, bool drawGradient)
{
    // juce::Image compares the shared pixel data by identity, not pixel by pixel. The gradient
    // flag is updated even when the image is the same.
    if (image != m_backgroundImage)
        m_backgroundImage = image;
    m_drawBackgroundGradient = drawGradient;
    repaint();
}

// The spinner and the logo share the same bounds, so exactly one of them is made visible.
void VTMainTopBar::setLoadingVisible (bool loading)
{
    m_spinner->setVisible (loading);
    m_logoButton->setVisible (!loading);
}

void VTMainTopBar::firstCategoryClicked()
{
    const auto found = m_sideButtons.find ("Home");
    if (found == m_sideButtons.end() || found->second == nullptr)
        return;

    // triggerClick() only posts the click, so the navigation is already closed when the button's
    // handlers run. Clearing separately matters when the navigation is not shown, as
    // hideDetailNavigation() then returns at once.
    found->second->triggerClick();
    clearNavigationCategories();
    hideDetailNavigation();
}

// Unlike firstCategoryClicked(), this leaves the navigation flag set; it is cleared when
// hideDetailNavigation() runs, for instance on a tab change. An unknown name or a deleted button
// does nothing.
void VTMainTopBar::secondCategoryClicked (const juce::String& name)
{
    const auto found = m_sideButtons.find (name.toStdString());
    if (found == m_sideButtons.end() || found->second == nullptr)
        return;

    clearNavigationCategories();
    found->second->triggerClick();
}

void VTMainTopBar::applyTypeFilterVisibility()
{
    // The null test matters before any tab is active: both pointers are then null and would
    // compare equal.
    const bool eligible = m_activeTabContent != nullptr && m_activeTabContent == m_typeFiltersTabContent
                          && m_featureManager->checkFeature (Feature::typeFilter, FeatureState::enabled)
                          && !m_detailNavigationShown;
    m_typeFilters->setVisible (eligible && !m_typeFiltersNarrow);
    m_reducedTypeFilters->setVisible (eligible && m_typeFiltersNarrow);
}

void VTMainTopBar::paint (juce::Graphics& g)
{
    const auto& theme = appTheme();
    g.fillAll (theme.getMainTopBarBackgroundColour());

    if (!m_detailNavigationShown || !m_backgroundImage.isValid() || theme.getKind() != UIModel::VTAppColourTheme::Night)
        return;

    const auto W = getWidth(), H = getHeight();
    // Source and destination rectangles are equal, so the image is drawn unscaled from its top
    // left corner and cropped to the bar.
    g.drawImage (m_backgroundImage, 0, 0, W, H + 1, 0, 0, W, H + 1);

    if (m_drawBackgroundGradient)
    {
        const auto [top, bottom] = theme.getDetailPageHeaderBackgroundGradient();
        // The gradient spans the image's height, not the bar's: with a bar 60 high and an image
        // 200 high, the bar's lower edge is only 30% of the way to the bottom colour.
        g.setGradientFill (juce::ColourGradient (top, 0.0f, 0.0f, bottom, 0.0f, (float) m_backgroundImage.getHeight(), false));
        g.fillAll();
    }
}

void VTMainTopBar::resized()
{
    // Works from left to right: left is the next free x and inner the width still free, never
    // negative. With W = 1000 and H = 50, left is 23 and inner 957, so the logo sits at x 950 and
    // ends 20 short of the edge.
    const auto W = getWidth(), H = getHeight();
    auto left = juce::jmin (23, W);
    const auto room = W - left;
    auto inner = room >= 20 ? room - 20 : 0;

    const juce::Rectangle<int> logoArea (left + inner - 30, (H - 30) / 2, 30, 30);
    m_logoButton->setBounds (logoArea);
    m_spinner->setBounds (logoArea);
    m_detailNavigationPanel->setBounds (left, 0, inner, H);

    int used = 0;
    if (m_borrowedSearchBar != nullptr)
    {
        // The nominal width, or the least that shows the empty field's text whole in its font.
        const auto width = juce::jmax (searchBarWidth, m_borrowedSearchBar->getWidthHolding (VTSearchBar::hintText));
        used = juce::jmin (inner, width);
        // If the room is too small the bar keeps its width and overhangs equally on both sides:
        // with 100 free and a width of 118 it starts 9 left of the free area. The title below does
        // the same.
        m_borrowedSearchBar->setBounds (left - (width - used) / 2, (H - searchBarHeight) / 2, width, searchBarHeight);
    }
    else
    {
        const auto font = m_titleLabel->getFont();
        const auto fh = (int) font.getHeight();
        const auto tw = (int) std::ceil (font.getStringWidthFloat (m_titleLabel->getText()));
        used = juce::jmin (inner, tw);
        m_titleLabel->setBounds (left + (used - tw) / 2, (H - fh) / 2, tw, fh);
    }

    left += used;
    inner -= used;
    const auto gap = juce::jmin (12, inner);
    left += gap;
    inner -= gap;

    if (m_typeFilters->getParentComponent() == this)
    {
        // In the 1000 wide example a title of 80 leaves 865 from x 115, so the full filters fit
        // and are centred in the whole bar at x 211. At W = 700 only 565 is left, below 579, and
        // the reduced filters take over at x 275.
        m_typeFiltersNarrow = inner < typeFiltersWidth + 1;
        if (!m_typeFiltersNarrow)
            m_typeFilters->setBounds (juce::jmax (left, (W - typeFiltersWidth) / 2), 0, typeFiltersWidth, H);
        else
            m_typeFilters->setBounds (left, 0, inner, H);
    }

    m_reducedTypeFilters->setBounds (left + (inner - reducedFiltersWidth) / 2, (H - 24) / 2 + 2, reducedFiltersWidth, 24);
    // Has to follow the width test above, which decides between the full and the reduced filters.
    applyTypeFilterVisibility();

    if (m_pluginsFilters->getParentComponent() == this)
    {
        if (inner >= pluginsFiltersWidth + 1)
            m_pluginsFilters->setBounds (juce::jmax (left, (W - pluginsFiltersWidth) / 2), 0, pluginsFiltersWidth, H);
        else
            m_pluginsFilters->setBounds (left, 0, inner, H);
    }
}

void VTMainTopBar::buttonClicked (juce::Button* button)
{
    if (button == m_logoButton.get())
        UrlOpener::openUrl (websiteUrl);
}

void VTMainTopBar::textEditorTextChanged (juce::TextEditor& editor)
{
    if (m_soundLibraryOpener != nullptr)
        m_soundLibraryOpener->openSoundLibraryTab ("Factory", false, "Name");
    // Typing goes on in the field even if opening the library tab moved the focus elsewhere.
    editor.grabKeyboardFocus();
}

void VTMainTopBar::activeTabContentChanged (VTLaunchWindowTabContentComponent* content)
{
    // Stored first because hideDetailNavigation() reads it. That call returns early when no
    // navigation is shown, so both kinds of filters are set again below.
    m_activeTabContent = content;
    hideDetailNavigation();
    applyTypeFilterVisibility();
    m_pluginsFilters->setVisible (m_pluginsTabContent != nullptr && m_pluginsTabContent == content);
}

void VTMainTopBar::appColourThemeChanged()
{
    // The fill is part of the drawable, so a new theme needs a new one; if parsing fails the old
    // logo stays.
    if (auto logo = createLogoDrawable())
    {
        m_logoButton->setImages (logo.get());
        m_logoButton->repaint();
    }
    m_titleLabel->setColour (juce::Label::textColourId, appTheme().getMainTitleFontColour());
    repaint();
}

void VTMainTopBar::updateFeaturesState()
{
    applyTypeFilterVisibility();
}
