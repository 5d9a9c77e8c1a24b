/*
 * Lays out a titled row of pack tiles, pages it with arrows and previews a tile, while small
 * subclasses supply the model, the tile sizes and the link's target. The constructor stores its
 * arguments and registers for theme changes; initializeUI() then asks the subclass for the model,
 * builds the row on it and connects the children. Resizing places title, link and arrows at once,
 * but the row waits for placeRow(), which runs when the hidden children are shown again. Arrows
 * and scroll bar stay off until itemsReady() finds the row wider than its viewport.
 */
#include "ui/home/HomePagePacks.h"

#include "app/MediaLibHelper.h"
#include "audio/PlayerManagerHolder.h"
#include "library/SoundPacksManager.h"
#include "model/PackListModel.h"
#include "model/VTUser.h"
#include "ui/home/CustomReverseProxy.h"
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

// Returns null when nobody with an email is signed in and no manager exists yet; the callers take
// that null over as it is.
std::shared_ptr<PackListModel> homePageModel (MediaType type)
{
    // The manager keeps the home-page models from its construction on: made for a signed-in user (as the other
    // pages that show packs do), else only found.
    const auto user = VTUser::getSignedInUser();
    auto* packs = user != nullptr && juce::String (user->email).isNotEmpty() ? SoundPacksManager::getInstance()
                                                                             : SoundPacksManager::getInstanceWithoutCreating();
    return packs != nullptr ? packs->getModel (type) : nullptr;
}
} // namespace

HomePagePacks::HomePagePacks (const juce::String& componentName, const juce::String& title, const juce::String& linkText,
                              HomePageSoundLibraryOpener* opener)
    : m_titleText (title), m_linkText (linkText), m_opener (opener)
{
    setName (componentName);
    UIModel::VTUIModel::getInstance()->addListener (this);
}

HomePagePacks::~HomePagePacks()
{
    stopTimer();
    // The callback captures this and works on the row and viewport, so it is dropped before either
    // of them goes.
    m_onChildrenShown = nullptr;
    // The row goes before the viewport that shows it (the viewport does not own it).
    if (m_gridViewport != nullptr)
        m_gridViewport->setViewedComponent (nullptr, false);
    m_gridView.reset();
    m_packModel.reset();
    // The scroller was built on a reference to the viewport and therefore has to go before it.
    m_autoScroller.reset();
    m_arrowsButton.reset();
    m_sideLinkButton.reset();
    m_gridViewport.reset();
    m_title.reset();
    UIModel::VTUIModel::getInstance()->removeListener (this);
}

// Kept out of the constructor because it calls the pure virtual initializePackModel() and
// customizeGridView(), which can be reached only once the subclass is constructed.
void HomePagePacks::initializeUI()
{
    m_title.reset (createTitleSectionLabel ("m_title", m_titleText));
    addAndMakeVisible (*m_title);

    // Has to come before the row is built, as the row takes m_packModel in its constructor.
    initializePackModel();

    if (m_gridView == nullptr)
        m_gridView = std::make_unique<HomePageSoundPackGridView> (m_packModel, m_opener, this);
    m_gridView->addListener (this);
    customizeGridView();

    m_gridViewport = std::make_unique<VTAutoShowHideHorizontalScrollbarViewport> ("m_gridViewport");
    // With all four flags off, neither a bar nor the wheel scrolls the row; itemsReady() turns the
    // horizontal pair on.
    m_gridViewport->setScrollBarsShown (false, false, false, false);
    m_gridViewport->setViewedComponent (m_gridView.get(), false);
    addAndMakeVisible (*m_gridViewport);
    addChildToHideOnResize (m_gridViewport.get());

    // The viewport is registered to be hidden during a resize, so the row is laid out once
    // afterwards instead of at each intermediate size.
    m_onChildrenShown = [this] { placeRow(); };

    m_sideLinkButton = std::make_unique<HomePageLinkButton> ("m_sideLinkButton", m_linkText);
    m_sideLinkButton->getLinkLookAndFeel().m_font = VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (16.5f);
    m_sideLinkButton->getLinkLookAndFeel().m_useGraphicsFont = false;
    m_sideLinkButton->addListener (this);
    addAndMakeVisible (*m_sideLinkButton);

    m_arrowsButton = std::make_unique<VTTwoWaysArrowButton> ("arrowsButton");
    m_arrowsButton->getLeftButton().setEnabled (false);
    m_arrowsButton->getRightButton().setEnabled (false);
    m_arrowsButton->addListener (this);
    addAndMakeVisible (*m_arrowsButton);

    // Gives the new children their colours now, since a theme notice that came before they existed
    // was ignored.
    appColourThemeChanged();
}

void HomePagePacks::resized()
{
    const int w = getWidth(), h = getHeight();
    // A null title means that initializeUI() has not run, so there is nothing to place yet.
    if (w <= 0 || h <= 0 || m_title == nullptr)
        return;

    const int contentWidth = w - m_margins.getLeftAndRight();
    const int contentHeight = h - m_margins.getTopAndBottom();
    const int left = m_margins.getLeft(), top = m_margins.getTop();

    // Title, gap, link and arrows take their widths in that order, each limited to what is left,
    // so a narrow section shrinks the arrows first. At 1000 by 300 the content is 950 by 295; a
    // title of 160 leaves 790, the link sits at x = 197 with width 64 and the arrows at x = 933
    // with width 42. With only 40 left after the title, the gap takes 12, the link 28 and the
    // arrows 0.
    const int titleHeight = juce::jmin (contentHeight, 30);
    const int titleWidth = juce::jmin (contentWidth, getTitleLabelAppropriateWidth (*m_title));
    m_title->setBounds (left, top, titleWidth, titleHeight);

    // Link and arrows start up to 12 below the title's top and lose that much height, so all three
    // end on the same bottom edge.
    const int offset = juce::jmin (titleHeight, 12);
    const int rest = contentWidth - titleWidth;
    const int gap = juce::jmin (rest, 12);
    const int linkWidth = juce::jmin (rest - gap, 64);
    m_sideLinkButton->setBounds (left + titleWidth + gap, top + offset, linkWidth, titleHeight - offset);
    const int arrowsWidth = juce::jmin (rest - gap - linkWidth, 42);
    m_arrowsButton->setBounds (left + contentWidth - arrowsWidth, top + offset, arrowsWidth, titleHeight - offset);

    VTHideChildrenOnResizeComponent::resized();
}

void HomePagePacks::placeRow()
{
    if (m_gridView == nullptr || m_gridViewport == nullptr)
        return;

    const int contentWidth = getWidth() - m_margins.getLeftAndRight();
    const int contentHeight = getHeight() - m_margins.getTopAndBottom();
    // The title's band takes up to 50 and the row gets the remainder: a section 300 high has 295
    // inside its margins, which leaves 245 for the row.
    const int titleBand = juce::jmin (contentHeight, 50);
    const int rowHeight = contentHeight - titleBand;

    // A row that has tiles keeps the width they gave it: only a row without a size takes the viewport's width.
    // Its height always follows the viewport.
    if (m_gridView->getWidth() == 0)
        m_gridView->setBounds (m_gridView->getX(), m_gridView->getY(), contentWidth, rowHeight);
    else if (m_gridView->getHeight() != rowHeight)
        m_gridView->setSize (m_gridView->getWidth(), rowHeight);

    m_gridViewport->setBounds (m_margins.getLeft(), m_margins.getTop() + titleBand, contentWidth, rowHeight);
}

std::shared_ptr<HomePagePacks::PackModel> HomePagePacks::getPackModel()
{
    return m_packModel;
}

void HomePagePacks::prelisten (int index, std::shared_ptr<VTSoundPack> pack)
{
    // Recorded before any check, so it changes even for a null pack or an index outside the row.
    m_currentIndex = index;

    // Without a window's preview player above, the helper refuses the null manager and nothing plays.
    AudioPlayManager* manager = nullptr;
    if (auto* holder = findParentComponentOfClass<PlayerManagerHolder>())
        manager = holder->getManager();

    if (pack != nullptr)
    {
        // The callback may outlive the section. The safe pointer turns null when the section is
        // deleted, and the opener is then left alone; the captured pack keeps itself alive.
        juce::Component::SafePointer<HomePagePacks> self (this);
        auto* opener = m_opener;
        MediaLibHelper::prelisten (
            pack,
            [self, opener, pack]
            {
                if (self != nullptr && opener != nullptr)
                    opener->openSoundPack (pack);
            },
            this, manager);
    }

    if (m_gridView == nullptr || m_gridViewport == nullptr
        || !juce::isPositiveAndBelow (index, (int)m_gridView->getItems().size()))
        return;

    const auto visible = m_gridViewport->getViewArea();
    const auto tile = m_gridView->getItems()[(size_t)index]->getBounds();
    // The view's height stands in for the tile's, so a tile taller than the view does not count as
    // out of sight for that reason.
    if (!visible.contains (juce::Rectangle<int> (tile.getX(), tile.getY(), tile.getWidth(), visible.getHeight())))
    {
        // Puts the tile's right edge at the view's right edge: a tile ending at 1280 in a view of
        // 950 gives x = 330. A tile ending at 320 would give -630, so its own left edge is used
        // instead.
        auto x = tile.getRight() - visible.getWidth();
        if (x < 0)
            x = tile.getX();
        m_gridViewport->setViewPosition (x, 0);
    }
}

void HomePagePacks::itemsReady()
{
    if (m_gridView == nullptr || m_gridViewport == nullptr || m_gridView->getWidth() <= m_gridViewport->getWidth())
        return;

    // Allows the horizontal bar and horizontal scrolling without it, while vertical movement stays
    // off.
    m_gridViewport->setScrollBarsShown (false, true, false, true);
    m_arrowsButton->getLeftButton().setEnabled (true);
    m_arrowsButton->getRightButton().setEnabled (true);
}

void HomePagePacks::leftArrowClicked()
{
    doHorizontalScroll (false);
}

void HomePagePacks::rightArrowClicked()
{
    doHorizontalScroll (true);
}

// A finished scroller stays in place until the next page replaces it, so its timer has to be
// asked, not just the pointer.
bool HomePagePacks::isScrolling() const
{
    return m_autoScroller != nullptr && m_autoScroller->isTimerRunning();
}

void HomePagePacks::doHorizontalScroll (bool toRight)
{
    if (isScrolling() || m_gridView == nullptr || m_gridViewport == nullptr)
        return;

    const int step = m_gridView->m_itemWidth + m_gridView->m_gap;
    // The step divides below, so a row without tile sizes must stop here.
    if (step <= 0)
        return;
    const int viewWidth = m_gridViewport->getWidth();
    const int x = m_gridViewport->getViewPositionX();
    const int rightmost = m_gridView->getWidth() - viewWidth;

    // Cuts the view down to whole tiles. With a step of 170 and a view of 950 the page is 850.
    const int page = viewWidth - viewWidth % step;
    const int move = toRight ? page : -page;

    int target;
    // Wrapping needs the view to stand exactly at an end; from anywhere else the click moves by a
    // page.
    if (x == rightmost && toRight)
        target = 0;
    else if (x == 0 && !toRight)
        target = rightmost;
    else
    {
        const int u = x + move;
        // Snaps to a tile's start after free scrolling: with a step of 170 and a page of 850,
        // going right from x = 400 gives 1250, which is cut to 1190, seven whole steps.
        target = u - u % step;
    }

    // Replaces the previous scroller, which the check at the top has shown to be idle, so no glide
    // is cut off halfway.
    m_autoScroller = std::make_unique<VTViewportAutoScroller> (*m_gridViewport, true, target, 10);
}

void HomePagePacks::appColourThemeChanged()
{
    // The constructor registers for theme changes before initializeUI() makes the children, so a
    // notice can arrive while there is nothing to colour.
    if (m_title == nullptr)
        return;
    const auto& colours = theme();
    m_title->setColour (juce::Label::textColourId, colours.getMainTitleFontColour());
    m_sideLinkButton->setColour (juce::TextButton::textColourOnId, colours.getLinkButtonTextColour());
    m_sideLinkButton->setColour (juce::TextButton::textColourOffId, colours.getLinkButtonTextColour());
}

//==============================================================================
HomePageRecentPacks::HomePageRecentPacks (const juce::String& componentName, HomePageSoundLibraryOpener* opener)
    : HomePagePacks (componentName, "Latest Releases", "More", opener)
{
}

void HomePageRecentPacks::initializePackModel()
{
    m_packModel = homePageModel (MediaType::LatestReleases);
}

void HomePageRecentPacks::customizeGridView()
{
    // These values also feed the paging: doHorizontalScroll() adds m_itemWidth and the gap to get
    // its step.
    m_gridView->m_rows = 1;
    m_gridView->m_maxItems = 8;
    m_gridView->m_itemWidth = 160;
    m_gridView->m_itemHeight = 281;
    m_gridView->m_imageWidth = 150;
    m_gridView->m_imageHeight = 208;
}

// The sender is not looked at, because the link is the button this section listens to; the arrows
// report through leftArrowClicked() and rightArrowClicked().
void HomePageRecentPacks::buttonClicked (juce::Button*)
{
    if (m_opener != nullptr)
        m_opener->openSoundLibraryTab ("Factory", true, "Recent");
}

//==============================================================================
HomePagePopularPacks::HomePagePopularPacks (const juce::String& componentName, HomePageSoundLibraryOpener* opener)
    : HomePagePacks (componentName, "Popular Velkoras", "More", opener)
{
}

void HomePagePopularPacks::initializePackModel()
{
    // The row sees the proxy, not the manager's model, so the order is changed for this section
    // alone. m_packModel is non-null here even if homePageModel() finds nothing.
    auto proxy = std::make_shared<CustomReverseProxy>();
    proxy->setModel (homePageModel (MediaType::Popular));
    m_packModel = proxy;
}

void HomePagePopularPacks::customizeGridView()
{
    m_gridView->m_rows = 1;
    m_gridView->m_maxItems = 8;
    m_gridView->m_itemWidth = 150;
    m_gridView->m_itemHeight = 234;
    m_gridView->m_imageWidth = 140;
    m_gridView->m_imageHeight = 140;
}

void HomePagePopularPacks::buttonClicked (juce::Button*)
{
    if (m_opener != nullptr)
        m_opener->openSoundLibraryTab ("Factory", true, "Popular");
}

//==============================================================================
HomePageCuratedCollections::HomePageCuratedCollections (const juce::String& componentName, HomePageSoundLibraryOpener* opener)
    : HomePagePacks (componentName, "Curated Collections", "View all", opener)
{
}

void HomePageCuratedCollections::initializePackModel()
{
    m_packModel = homePageModel (MediaType::CuratedCollections);
}

void HomePageCuratedCollections::customizeGridView()
{
    // m_maxItems is not set here, so the row keeps its own default instead of the limit of eight
    // used by the other two sections.
    m_gridView->m_rows = 1;
    m_gridView->m_itemWidth = 290;
    m_gridView->m_itemHeight = 189;
    m_gridView->m_imageWidth = 280;
    m_gridView->m_imageHeight = 120;
}

void HomePageCuratedCollections::buttonClicked (juce::Button*)
{
    if (m_opener != nullptr)
        m_opener->openSoundLibraryTab ("Factory", true, "Collection/Name");
}
