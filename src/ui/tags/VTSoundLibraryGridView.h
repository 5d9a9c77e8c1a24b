#pragma once

#include "model/PackFilterModel.h"
#include "model/VTAbstractListModelBase.h"
#include "ui/collections/VTGridViewComponent.h"
#include "ui/collections/VTGridViewVariantWidthComponent.h"

#include <memory>
#include <optional>

class PackListProxyModel;
class VTSoundPackGridView;
class VTSoundPackGridViewVariantWidth;
class VTTagsFiltersManager;

/** The library panel's pack grid: a fixed-size and a variable-width pack grid over one shared pack proxy,
    which asks for the next page once the user has scrolled 60% of the content and the previous page has
    arrived, and, while the content does not fill the viewport and the last page was full, until it does. */
class VTSoundLibraryGridView : public juce::Component,
                               public VTGridViewComponent::Listener,
                               public VTGridViewVariantWidthComponent::Listener,
                               private ListModelListener
{
public:
    /** The filters manager is the header bar's (not owned). */
    explicit VTSoundLibraryGridView (VTTagsFiltersManager* filtersManager);
    ~VTSoundLibraryGridView() override;

    /** A new filter: the proxy restarts at page 1 and both grids go back to the top. */
    void setFilterModel (std::shared_ptr<PackFilterModel> filter);

    const std::shared_ptr<PackListProxyModel>& getProxy() const { return m_proxy; }
    VTSoundPackGridView& getFixedGrid() const { return *m_fixedGrid; }
    VTSoundPackGridViewVariantWidth& getVariantWidthGrid() const { return *m_variantGrid; }

    /** The share of the content scrolled past: position / (content height - view height); none when the
        content is not taller than the view. */
    static std::optional<double> scrolledShare (int contentHeight, int viewHeight, int position);
    /** Whether a scroll to share r asks for the next page: past 0.6 for the fixed grid, from 0.6 for the other. */
    static bool passesPagingThreshold (double r, bool variableWidth) { return variableWidth ? r >= 0.6 : r > 0.6; }
    /** Whether the grid asks for the next page to fill its view: the content does not fill it, nothing is on its
        way, the page asked for last has arrived and was full. */
    static bool wantsFillingPage (int contentHeight, int viewHeight, int sourceSize, int sourcePage, int pageToLoad, int pageSize,
                                  bool loading);

    /** Asks for the proxy's page to load (through the packs manager when it runs). */
    void requestPage();

    void resized() override;
    void gridViewWasScrolled (VTGridViewComponent* grid) override;
    void gridViewVariantWidthWasScrolled (VTGridViewVariantWidthComponent* grid) override;

private:
    /** Scrolled past the threshold (or short of a full viewport): the next page, once the previous arrived. */
    void askForNextPage();
    /** The viewport of the grid on show is not filled and the last page was full: the next page. */
    void fillViewport();
    void modelChanged() override;

    MediaType m_mediaType = MediaType::Factory;
    std::unique_ptr<VTSoundPackGridView> m_fixedGrid;
    std::unique_ptr<VTSoundPackGridViewVariantWidth> m_variantGrid;
    std::shared_ptr<PackListProxyModel> m_proxy;
    VTTagsFiltersManager* m_filtersManager;
    static constexpr double retryIntervalMs = 3000.0;
    int m_lastRetriedPage = 0;
    double m_lastRetryMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE (VTSoundLibraryGridView)
};

/** A section title of the home page: the name and text in the title font at 32, the main title colour, no
    border. The caller owns it. */
juce::Label* createTitleSectionLabel (const juce::String& componentName, const juce::String& text);
/** The width of the label's text in its font, up to the next whole pixel, plus 10. */
int getTitleLabelAppropriateWidth (const juce::Label& label);
