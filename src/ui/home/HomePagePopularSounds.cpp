/*
 * Shows popular sounds in a grid that scrolls sideways by whole columns. The constructor builds
 * everything in one go, taking the list from a media library manager that already exists. Title,
 * link and arrows are placed in resized(), while the grid is hidden during a resize and placed
 * afterwards by placeGrid(). When the grid reports its items through itemsReady(), the arrows and
 * scroll bar come on if there is something to scroll to.
 */
#include "ui/home/HomePagePopularSounds.h"

#include "library/MediaLibManager.h"
#include "ui/home/HomePageLinkButton.h"
#include "ui/home/HomePageSoundLibraryOpener.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/lookandfeel/VTGenericLinkButtonLookAndFeel.h"
#include "ui/tags/VTSoundLibraryGridView.h"
#include "ui/widgets/VTAutoShowHideScrollbarViewport.h"
#include "ui/widgets/VTViewportAutoScroller.h"

namespace
{
const UIModel::VTAppColourTheme& theme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}
} // namespace

HomePagePopularSounds::HomePagePopularSounds (const juce::String& componentName, HomePageSoundLibraryOpener* opener)
    : m_opener (opener)
{
    setName (componentName);
    initializeUI();
}

HomePagePopularSounds::~HomePagePopularSounds()
{
    stopTimer();
    // The callback reaches into the grid and viewport, so it goes before they do.
    m_onChildrenShown = nullptr;
    // The section owns the grid; the viewport only shows it.
    if (m_gridViewport != nullptr)
        m_gridViewport->setViewedComponent (nullptr, false);
    m_gridView.reset();
    // The scroller refers to the viewport, which is a member destroyed after this body has run.
    m_autoScroller.reset();
    UIModel::VTUIModel::getInstance()->removeListener (this);
}

void HomePagePopularSounds::initializeUI()
{
    UIModel::VTUIModel::getInstance()->addListener (this);

    m_title.reset (createTitleSectionLabel ("m_title", "Popular Sounds"));
    addAndMakeVisible (*m_title);

    // Looks for the manager without creating it; if there is none, the grid is built on a null
    // model.
    if (auto* manager = MediaLibManager::getInstanceWithoutCreating())
        m_model = manager->getListModel (MediaType::Popular);

    m_gridView = std::make_unique<HomePageMediaFileGridView> (m_model);
    m_gridView->addListener (this);

    m_gridViewport = std::make_unique<VTAutoShowHideHorizontalScrollbarViewport> ("m_gridViewport");
    m_gridViewport->setScrollBarsShown (false, false, false, false);
    m_gridViewport->setViewedComponent (m_gridView.get(), false);
    addAndMakeVisible (*m_gridViewport);
    addChildToHideOnResize (m_gridViewport.get());

    // Runs when the viewport is shown again after a resize, so the grid is not laid out for the
    // sizes in between.
    m_onChildrenShown = [this] { placeGrid(); };

    m_sideLinkButton = std::make_unique<HomePageLinkButton> ("m_sideLinkButton", "More");
    m_sideLinkButton->getLinkLookAndFeel().m_font = VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (16.5f);
    m_sideLinkButton->getLinkLookAndFeel().m_useGraphicsFont = false;
    m_sideLinkButton->addListener (this);
    addAndMakeVisible (*m_sideLinkButton);

    m_arrowsButton = std::make_unique<VTTwoWaysArrowButton> ("arrowsButton");
    // There is nothing to page through until itemsReady() has compared the grid's width with the
    // viewport's.
    m_arrowsButton->getLeftButton().setEnabled (false);
    m_arrowsButton->getRightButton().setEnabled (false);
    m_arrowsButton->addListener (this);
    addAndMakeVisible (*m_arrowsButton);

    appColourThemeChanged();
}

void HomePagePopularSounds::placeGrid()
{
    // The grid keeps 25 free on both sides and 10 at the bottom. At 1000 by 300 the viewport
    // becomes 950 wide and, below the title's band of 50, 240 high.
    const int available = getHeight() - 10;
    const int titleBand = juce::jmin (available, 50);
    const int width = getWidth() - 50;
    // A grid that already holds items keeps the width they gave it (it never becomes narrower); only its height
    // follows the viewport.
    if (m_gridView->getWidth() == 0 || m_gridView->getHeight() == 0)
        m_gridView->setBounds (m_gridView->getX(), m_gridView->getY(),
                               m_gridView->getWidth() > 0 ? m_gridView->getWidth() : width, available - titleBand);
    m_gridViewport->setBounds (25, titleBand, width, available - titleBand);
}

void HomePagePopularSounds::resized()
{
    const int w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
        return;

    const int titleHeight = juce::jmin (h - 10, 30);
    const int titleWidth = juce::jmin (w - 50, getTitleLabelAppropriateWidth (*m_title));
    m_title->setBounds (25, 0, titleWidth, titleHeight);

    // What the title leaves goes to the gap, then the link, then the arrows, so the arrows are the
    // first to shrink. At a width of 1000 with a title of 150, 800 is left: the link starts at 187
    // and the arrows at 933.
    const int rest = w - 50 - titleWidth;
    const int offset = juce::jmin (titleHeight, 12);
    const int gap = juce::jmin (rest, 12);
    const int linkWidth = juce::jmin (rest - gap, 64);
    m_sideLinkButton->setBounds (25 + titleWidth + gap, offset, linkWidth, titleHeight - offset);
    const int arrowsWidth = juce::jmin (rest - gap - linkWidth, 42);
    m_arrowsButton->setBounds (w - 25 - arrowsWidth, offset, arrowsWidth, titleHeight - offset);

    VTHideChildrenOnResizeComponent::resized();
}

void HomePagePopularSounds::itemsReady()
{
    // A grid that fits leaves the arrows and bars as they are.
    if (m_gridView->getWidth() <= m_gridViewport->getWidth())
        return;
    m_gridViewport->setScrollBarsShown (false, true, false, true);
    m_arrowsButton->getLeftButton().setEnabled (true);
    m_arrowsButton->getRightButton().setEnabled (true);
}

void HomePagePopularSounds::buttonClicked (juce::Button*)
{
    if (m_opener != nullptr)
        m_opener->openSoundLibraryTab ("Factory", false, "Popular");
}

void HomePagePopularSounds::leftArrowClicked()
{
    doHorizontalScroll (false);
}

void HomePagePopularSounds::rightArrowClicked()
{
    doHorizontalScroll (true);
}

bool HomePagePopularSounds::isScrolling() const
{
    return m_autoScroller != nullptr && m_autoScroller->isTimerRunning();
}

void HomePagePopularSounds::doHorizontalScroll (bool toRight)
{
    if (isScrolling())
        return;

    constexpr int column = HomePageMediaFileGridView::columnWidth;
    const int viewWidth = m_gridViewport->getWidth();
    const int x = m_gridViewport->getViewPositionX();
    const int maxX = m_gridView->getWidth() - viewWidth;
    // The integer division drops a partly visible column: with columns of 200 and a view of 950
    // the page is 800, negative when going left.
    const int page = (viewWidth / column) * column * (toRight ? 1 : -1);

    int target;
    // A click at either exact end wraps to the other one.
    if (x == maxX && toRight)
        target = 0;
    else if (x == 0 && !toRight)
        target = maxX;
    else
        target = ((x + page) / column) * column;

    // Destroys the previous scroller, which is idle by now, and starts a new glide to the target.
    m_autoScroller = std::make_unique<VTViewportAutoScroller> (*m_gridViewport, true, target, 10);
}

void HomePagePopularSounds::appColourThemeChanged()
{
    // The section registers for theme changes in the same initializeUI() call that creates the
    // title and link, so both exist when a notice arrives on the message thread.
    const auto& colours = theme();
    m_title->setColour (juce::Label::textColourId, colours.getMainTitleFontColour());
    m_sideLinkButton->setColour (juce::TextButton::textColourOffId, colours.getDefaultFontIconColourOff());
    m_sideLinkButton->setColour (juce::TextButton::textColourOnId, colours.getDefaultFontIconColourOff());
}
