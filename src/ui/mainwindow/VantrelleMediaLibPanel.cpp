#include "ui/mainwindow/VantrelleMediaLibPanel.h"

#include "app/VTUIModel.h"
#include "library/MediaLibManager.h"
#include "library/SoundPacksManager.h"
#include "model/MediaLibFilterModel.h"
#include "model/MediaLibListModel.h"
#include "model/MediaLibListProxyModel.h"
#include "model/PackListProxyModel.h"
#include "model/VTSoundPack.h"
#include "ui/packs/VTMediaItemsListBox.h"
#include "ui/packs/VTSoundPackGridView.h"
#include "ui/packs/VTSoundPackGridViewVariantWidth.h"
#include "ui/packs/VTSoundPackView.h"
#include "ui/tags/VTSamplesTab.h"
#include "ui/tags/VTSoundLibraryGridView.h"
#include "ui/tags/VTSoundLibraryHeaderBar.h"
#include "ui/widgets/VTDetailNavigationPanel.h"
#include "ui/widgets/VTMainTopBar.h"

namespace
{
/** The sound page: the list of the category's sounds over the whole page. */
class SoundPage : public juce::Component
{
public:
    explicit SoundPage (VTMediaItemsListBox& list) : juce::Component ("soundPage"), m_list (list) { addAndMakeVisible (m_list); }
    void resized() override { m_list.setBounds (getLocalBounds()); }

private:
    VTMediaItemsListBox& m_list;
};

const std::pair<const char*, MediaType> categoryNames[] = {
    { "Factory", MediaType::Factory }, { "Collections", MediaType::Collections },
    { "Saved", MediaType::Saved },     { "Shared", MediaType::Shared },
    { "Liked", MediaType::Liked },     { "Sources", MediaType::Sources },
};
} // namespace

VantrelleMediaLibPanel::VantrelleMediaLibPanel (VTSoundLibraryHeaderBar* headerBar, VTTagsFiltersManager* filtersManager,
                                                VTTagsPanelEditor* tagsEditor,
                                                VTTagsPanelComponents::ActiveTagsBar* activeTagsBar,
                                                juce::PropertiesFile* settings, HomePageSoundLibraryOpener* opener)
    : juce::Component ("VantrelleMediaLibPanel")
    , m_headerBar (headerBar)
    , m_filtersManager (filtersManager)
    , m_tagsEditor (tagsEditor)
    , m_activeTagsBar (activeTagsBar)
    , m_settings (settings)
    , m_opener (opener)
{
    m_listModel = std::make_shared<MediaLibListModel>();
    m_listProxy = std::make_shared<MediaLibListProxyModel>();
    m_listProxy->m_mediaType = m_mediaType;
    m_listProxy->setModel (m_listModel);

    m_soundList = std::make_unique<VTMediaItemsListBox> (headerBar);
    m_soundList->m_mediaCategory = (int)m_mediaType;
    m_soundList->setMediaItemsModel (m_listProxy, nullptr);
    m_soundPage = std::make_unique<SoundPage> (*m_soundList);
    addChildComponent (*m_soundPage);

    m_gridView = std::make_unique<VTSoundLibraryGridView> (filtersManager);
    m_gridView->getFixedGrid().addListenerToView (this);
    m_gridView->getVariantWidthGrid().addListenerToView (this);
    addAndMakeVisible (*m_gridView);

    m_packProxy = std::make_shared<MediaLibListProxyModel>();
    m_soundPackView = std::make_unique<VTSoundPackView> (headerBar, this);
    m_soundPackView->setProxyModel (m_packProxy);
    addChildComponent (*m_soundPackView);

    if (m_headerBar != nullptr)
        m_headerBar->setSortByListener (this);
}

VantrelleMediaLibPanel::~VantrelleMediaLibPanel()
{
    if (m_headerBar != nullptr && m_headerBar->getSortByListener() == this)
        m_headerBar->setSortByListener (nullptr);
    if (m_headerBar != nullptr && m_headerBar->getFiltersListener() == this)
        m_headerBar->setFiltersListener (nullptr);
    m_gridView->getFixedGrid().removeListenerFromView (this);
    m_gridView->getVariantWidthGrid().removeListenerFromView (this);
    // The opened page goes first: it hands the header bar's sort box back when it hides.
    m_soundPackView.reset();
}

std::optional<MediaType> VantrelleMediaLibPanel::categoryOfName (const juce::String& name)
{
    for (const auto& [text, type] : categoryNames)
        if (name == text)
            return type;
    return std::nullopt;
}

void VantrelleMediaLibPanel::setTopBar (VTMainTopBar* topBar)
{
    m_topBar = topBar;
    m_soundPackView->m_mainTopBar = topBar;
}

void VantrelleMediaLibPanel::showCategory (const juce::String& name)
{
    const auto type = categoryOfName (name);
    if (!type.has_value())
        return;

    m_mediaType = *type;
    m_categoryName = name;
    m_categoryShown = true;
    m_soundPackView->setVisible (false);

    if (m_headerBar != nullptr)
    {
        m_headerBar->setTitle (name);
        m_headerBar->setMediaType (m_mediaType);
    }
    if (m_topBar != nullptr)
        m_topBar->setTitle (name);

    m_soundPage->setVisible (!m_isGridView);
    m_gridView->setVisible (m_isGridView);
    updateViewModels();
    restoreMediaLibListFilterName();
}

void VantrelleMediaLibPanel::updateViewModels()
{
    ++m_numFilterUpdates;
    // Nothing is asked for before a category is shown (the owner shows one when its tab opens).
    if (!m_categoryShown)
        return;

    auto tags = m_filtersManager != nullptr ? m_filtersManager->getSelectedTags() : juce::Array<std::shared_ptr<VTMediaLibTag>>();
    const auto options = m_headerBar != nullptr ? m_headerBar->getSelectedListItem() : 0;
    const auto sortBy = m_headerBar != nullptr ? m_headerBar->getSelectedSort() : 2;
    const auto mainType = m_headerBar != nullptr ? (int)m_headerBar->getMainType() : 0;
    const auto key = m_filtersManager != nullptr ? m_filtersManager->getKey() : juce::String();
    int tempoMin = 40, tempoMax = 300;
    if (m_filtersManager != nullptr)
        if (auto* interval = m_filtersManager->getIntervalPanel())
        {
            tempoMin = interval->getIntervalBar()->getLeftValue();
            tempoMax = interval->getIntervalBar()->getRightValue();
        }

    auto packFilter = std::make_shared<PackFilterModel>();
    packFilter->name = m_headerBar != nullptr ? m_headerBar->getActiveSearchText() : juce::String();
    packFilter->key = key;
    packFilter->sortBy = sortBy;
    packFilter->options = options;
    packFilter->mediaType = m_mediaType;
    packFilter->mainType = mainType;
    packFilter->tempoMin = tempoMin;
    packFilter->tempoMax = tempoMax;
    for (const auto& tag : tags)
        if (tag != nullptr)
            packFilter->tags.add (tag->getLookupId());
    m_gridView->setFilterModel (packFilter);

    if (m_headerBar != nullptr)
        tags.addArray (m_headerBar->getSelectedSubTags());
    auto filter
        = std::make_shared<MediaLibFilterModel> (juce::String(), tags, 0, false, (unsigned)options, tempoMin, tempoMax, false);
    filter->mainType = mainType;
    m_listProxy->m_filterModel = filter;
    m_listProxy->m_mediaType = m_mediaType;
    m_listProxy->m_sortBy = sortBy;
    m_soundList->m_mediaCategory = (int)m_mediaType;
    m_listProxy->m_page = 1;
    if (auto* manager = MediaLibManager::getInstanceWithoutCreating())
        manager->loadSoundsAsync (m_listModel, m_listProxy->getFilterModel (true));
    else
        m_listProxy->loadItemsAsync (true);
}

void VantrelleMediaLibPanel::restoreMediaLibListFilterName()
{
    const auto text = m_headerBar != nullptr ? m_headerBar->getActiveSearchText() : juce::String();
    m_listProxy->setFilterName (text, juce::sendNotificationAsync);
    m_soundList->scrollToEnsureRowIsOnscreen (0);
    m_gridView->getProxy()->setFilterName (text);
}

void VantrelleMediaLibPanel::searchTextChanged (const juce::String& text)
{
    // On the home page the field is the top bar's; the library follows only its own.
    if (m_headerBar != nullptr)
        if (auto* field = m_headerBar->getSearchBar(); field != nullptr && field->getParentComponent() != m_headerBar)
            return;

    m_listProxy->setFilterName (text, juce::sendNotificationAsync);
    m_gridView->getProxy()->setFilterName (text);
}

void VantrelleMediaLibPanel::openSoundPack (const std::shared_ptr<VTSoundPack>& pack)
{
    if (pack == nullptr)
        return;

    m_soundPackView->m_openingCategory = (int)m_mediaType;
    m_soundPackView->setPack (pack);
    // The page asks its proxy for the pack's sounds; the manager answers here when it runs.
    if (auto* manager = MediaLibManager::getInstanceWithoutCreating())
        manager->loadSoundsAsync (pack->getModel(), m_packProxy->getFilterModel (true));
    m_soundPackView->setBounds (getLocalBounds());
    m_soundPackView->setVisible (true);

    if (m_topBar != nullptr)
    {
        juce::Component::SafePointer<VantrelleMediaLibPanel> self (this);
        m_topBar->addNavigationCategory (new NavigationCategory (pack->name,
                                                                 [self, pack]
                                                                 {
                                                                     if (self != nullptr)
                                                                         self->openSoundPack (pack);
                                                                 }));
    }
}

void VantrelleMediaLibPanel::addCurrentCategoryToNavBar()
{
    if (m_topBar == nullptr)
        return;

    m_topBar->clearNavigationCategories();
    juce::Component::SafePointer<VantrelleMediaLibPanel> self (this);
    const auto name = m_categoryName;
    m_topBar->addNavigationCategory (new NavigationCategory (name,
                                                             [self, name]
                                                             {
                                                                 if (self != nullptr)
                                                                     self->showCategory (name);
                                                             }));
}

void VantrelleMediaLibPanel::openPackClicked (const SoundPackId& id)
{
    auto* packs = SoundPacksManager::getInstanceWithoutCreating();
    auto pack = packs != nullptr ? packs->getPackById (id) : nullptr;
    if (pack == nullptr)
        return;
    if (m_samplesTab != nullptr)
        static_cast<HomePageSoundLibraryOpener*> (m_samplesTab)->openSoundPack (pack);
    else
        openSoundPack (pack);
}

void VantrelleMediaLibPanel::tagsAndOptionsChanged()
{
    updateViewModels();
}

void VantrelleMediaLibPanel::comboBoxChanged (VTMulticheckedComboBox*)
{
    updateViewModels();
}

void VantrelleMediaLibPanel::resized()
{
    m_soundPage->setBounds (getLocalBounds());
    m_gridView->setBounds (getLocalBounds());
    m_soundPackView->setBounds (getLocalBounds());
}

void VantrelleMediaLibPanel::paint (juce::Graphics& g)
{
    g.fillAll (UIModel::VTUIModel::getInstance()->getAppColourTheme()->getMainAreaBackgroundColour());
}
