/*
 * Shows the packs of a library in two grids that share one proxy model, and loads the list page by
 * page. setFilterModel puts the proxy back to page 1 and requests that page; later, scroll
 * callbacks and model changes raise the proxy's m_page by one and request again. Comparing m_page
 * with the page number the source model reports tells whether the page asked for last has arrived,
 * so both ways of growing the list depend on m_page being raised before the request. Two free
 * helpers for section title labels close the file.
 */
#include "ui/tags/VTSoundLibraryGridView.h"

#include "app/VTUIModel.h"

#include "library/SoundPacksManager.h"
#include "model/PackListProxyModel.h"
#include "model/VTUser.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/packs/VTSoundPackGridView.h"
#include "ui/packs/VTSoundPackGridViewVariantWidth.h"
#include <optional>

namespace
{
/** The packs manager: made for a signed-in user (as the pages that show packs do), else only found. */
SoundPacksManager* packsManager()
{
    // A user without an email address counts as not signed in. The result can be null, so callers
    // test it before use.
    const auto user = VTUser::getSignedInUser();
    if (user != nullptr && juce::String (user->email).isNotEmpty())
        return SoundPacksManager::getInstance();
    return SoundPacksManager::getInstanceWithoutCreating();
}
} // namespace

VTSoundLibraryGridView::VTSoundLibraryGridView (VTTagsFiltersManager* filtersManager) : m_filtersManager (filtersManager)
{
    m_proxy = std::make_shared<PackListProxyModel>();
    m_proxy->m_mediaType = m_mediaType;
    if (auto* packs = packsManager())
        if (auto source = packs->getModel (MediaType::Factory))
            m_proxy->setModel (source);
    m_proxy->addListener (this);

    m_fixedGrid = std::make_unique<VTSoundPackGridView>();
    m_fixedGrid->m_rowGap = 20;
    m_fixedGrid->m_columnGap = 31;
    m_fixedGrid->m_insets = juce::BorderSize<int> (19, 32, 19, 26);
    m_fixedGrid->m_isDragEnabled = true;
    m_fixedGrid->setModel (m_proxy);
    m_fixedGrid->addListener (this);
    // Added hidden, while the variable-width grid below is added visible. fillViewport measures
    // whichever of the two is on show.
    addChildComponent (*m_fixedGrid);

    m_variantGrid = std::make_unique<VTSoundPackGridViewVariantWidth>();
    m_variantGrid->m_minUnitWidth = 141;
    m_variantGrid->m_rowGap = 24;
    m_variantGrid->m_columnGap = 19;
    m_variantGrid->m_insets = juce::BorderSize<int> (19, 32, 19, 15);
    m_variantGrid->m_heightFactor = 1.43f;
    m_variantGrid->getOptionButton().setButtonText ("Back");
    m_variantGrid->getTitleLabel().setText ({}, juce::dontSendNotification);
    m_fixedGrid->getTitleLabel().setText ({}, juce::dontSendNotification);
    m_variantGrid->m_isDragEnabled = true;
    m_variantGrid->setModel (m_proxy);
    m_variantGrid->addListener (this);
    addAndMakeVisible (*m_variantGrid);
}

VTSoundLibraryGridView::~VTSoundLibraryGridView()
{
    // getProxy hands out shared ownership, so the proxy can outlive this view; without this it
    // would keep a dangling listener.
    m_proxy->removeListener (this);
    m_fixedGrid->removeListener (this);
    m_variantGrid->removeListener (this);
}

// A null filter is passed on to the proxy, but the media type, name, sort order and source model
// stay as they were.
void VTSoundLibraryGridView::setFilterModel (std::shared_ptr<PackFilterModel> filter)
{
    m_proxy->m_filterModel = filter;
    m_proxy->m_sortAll = filter != nullptr && (filter->options & 4) != 0;
    if (filter != nullptr)
    {
        m_mediaType = filter->mediaType;
        m_proxy->m_mediaType = filter->mediaType;
        m_proxy->m_name = filter->name;
        m_proxy->m_sortBy = filter->sortBy;
        if (auto* packs = packsManager())
            if (auto source = packs->getModel (filter->mediaType); source != nullptr && source != m_proxy->m_packModel)
                m_proxy->setModel (source);
    }

    // Goes back to 1 before the request; with the old filter's higher page number the new list's
    // first page would look like one that has not arrived yet.
    m_proxy->m_page = 1;
    requestPage();
    m_proxy->filterChangedAsync();

    for (auto* viewport : { (juce::Viewport*)&m_fixedGrid->getViewport(), (juce::Viewport*)&m_variantGrid->getViewport() })
        if (viewport->getViewedComponent() != nullptr)
            viewport->setViewPosition (0, 0);
}

void VTSoundLibraryGridView::resized()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    m_fixedGrid->setBounds (getLocalBounds());
    m_variantGrid->setBounds (getLocalBounds());
    // A taller view can leave empty space below content that filled it before, so another page may
    // be due.
    fillViewport();
}

// With content 1500 high, a view of 500 and position 600, the share is 600 / 1000 = 0.6: enough
// for the variable-width grid, not yet for the fixed one.
std::optional<double> VTSoundLibraryGridView::scrolledShare (int contentHeight, int viewHeight, int position)
{
    const auto range = contentHeight - viewHeight;
    if (range <= 0)
        return std::nullopt;
    return (double)position / (double)range;
}

// With a page size of 20 and page 2 both asked for and loaded, 40 items call for page 3, while 35
// mean the list has ended. Content exactly as high as the view counts as unfilled, since it cannot
// be scrolled to ask for more.
bool VTSoundLibraryGridView::wantsFillingPage (int contentHeight, int viewHeight, int sourceSize, int sourcePage, int pageToLoad,
                                               int pageSize, bool loading)
{
    if (loading || contentHeight > viewHeight || pageSize <= 0)
        return false;
    // The page asked for last did not arrive (refused or failed) or came short or empty: the filling ends.
    return sourcePage >= pageToLoad && sourceSize >= sourcePage * pageSize;
}

// Leaves m_page alone: callers set it first.
void VTSoundLibraryGridView::requestPage()
{
    // Through the packs manager when it runs; the proxy's own road otherwise.
    auto* packs = packsManager();
    if (packs != nullptr && m_proxy->m_packModel != nullptr)
        packs->loadPacksAsync (m_proxy->m_packModel, m_proxy->getFilterModel());
    else
        m_proxy->loadItemsAsync (false);
}

void VTSoundLibraryGridView::askForNextPage()
{
    auto source = m_proxy->m_packModel;
    if (source == nullptr || source->isLoading())
        return;

    // The page asked for last is here, so move on to the next. Otherwise m_page stays and the same
    // page may be asked for again.
    if (source->page() >= m_proxy->m_page)
    {
        ++m_proxy->m_page;
    }
    else
    {
        // The page asked for last did not arrive. After a short page that is the end of the list; after a full one
        // the page was refused or failed, and this scroll asks for it again.
        const auto pageSize = m_proxy->m_filterModel != nullptr ? m_proxy->m_filterModel->pageSize : PackFilterModel().pageSize;
        // With a page size of 20, 33 items after page 2 are fewer than 40: the list is complete.
        if (source->size() < source->page() * pageSize)
            return;
        // A list that ends on a full page answers the next one empty: at most one more try every few seconds.
        const auto now = juce::Time::getMillisecondCounterHiRes();
        // The wait applies to repeats of one page number; the first retry of another page goes out
        // at once.
        if (m_lastRetriedPage == m_proxy->m_page && now - m_lastRetryMs < retryIntervalMs)
            return;
        m_lastRetriedPage = m_proxy->m_page;
        m_lastRetryMs = now;
    }
    requestPage();
}

void VTSoundLibraryGridView::gridViewWasScrolled (VTGridViewComponent* grid)
{
    if (grid == nullptr)
        return;
    auto& viewport = grid->getViewport();
    if (viewport.getViewedComponent() == nullptr)
        return;
    if (const auto r
        = scrolledShare (viewport.getViewedComponent()->getHeight(), viewport.getViewHeight(), viewport.getViewPositionY());
        r.has_value() && passesPagingThreshold (*r, false))
        askForNextPage();
}

void VTSoundLibraryGridView::gridViewVariantWidthWasScrolled (VTGridViewVariantWidthComponent* grid)
{
    if (grid == nullptr)
        return;
    auto& viewport = grid->getViewport();
    if (viewport.getViewedComponent() == nullptr)
        return;
    if (const auto r
        = scrolledShare (viewport.getViewedComponent()->getHeight(), viewport.getViewHeight(), viewport.getViewPositionY());
        r.has_value() && passesPagingThreshold (*r, true))
        askForNextPage();
}

// Each arriving page leads back here through modelChanged, so pages follow one another until the
// view is filled or a page comes short. A view that is not on screen loads nothing.
void VTSoundLibraryGridView::fillViewport()
{
    auto source = m_proxy->m_packModel;
    if (source == nullptr || !isShowing())
        return;

    auto& viewport = m_variantGrid->isVisible() ? m_variantGrid->getViewport() : m_fixedGrid->getViewport();
    const auto* content = viewport.getViewedComponent();
    if (content == nullptr)
        return;

    const auto pageSize = m_proxy->m_filterModel != nullptr ? m_proxy->m_filterModel->pageSize : PackFilterModel().pageSize;
    // The grids' viewports take the whole view once a resize has settled: its height is the one to fill.
    if (!wantsFillingPage (content->getHeight(), getHeight(), source->size(), source->page(), m_proxy->m_page, pageSize,
                           source->isLoading()))
        return;

    // Raised before the request: if that page fails, the source stays behind m_page and
    // wantsFillingPage ends the chain instead of repeating it.
    ++m_proxy->m_page;
    requestPage();
}

void VTSoundLibraryGridView::modelChanged()
{
    // The grids lay the new rows out on this same notification; look once they have.
    juce::Component::SafePointer<VTSoundLibraryGridView> self (this);
    juce::MessageManager::callAsync (
        [self]
        {
            if (self != nullptr)
                self->fillViewport();
        });
}

//==============================================================================
juce::Label* createTitleSectionLabel (const juce::String& componentName, const juce::String& text)
{
    auto* label = new juce::Label (componentName, text);
    label->setFont (VTFonts::getInstance()->getFont ((VTFonts::Names)16).withHeight (32.0f));
    label->setColour (juce::Label::textColourId,
                      UIModel::VTUIModel::getInstance()->getAppColourTheme()->getMainTitleFontColour());
    // Keeps a label that is too narrow from squeezing its text, so its width should come from
    // getTitleLabelAppropriateWidth.
    label->setMinimumHorizontalScale (1.0f);
    label->setBorderSize ({});
    return label;
}

int getTitleLabelAppropriateWidth (const juce::Label& label)
{
    // A text 101.2 pixels wide gives 102 + 10 = 112.
    return (int)std::ceil (label.getFont().getStringWidthFloat (label.getText())) + 10;
}
