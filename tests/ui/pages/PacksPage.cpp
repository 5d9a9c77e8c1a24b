/*
 * Shows two grids of packs side by side under a search field and a status line. Each grid draws
 * from a proxy over a list model; to load, the page hands that list model and the proxy's filter
 * to the packs manager, which it does only for a signed-in user. Typing writes the same name
 * filter to both proxies and loads both again. The grids report clicks to the page, which notes
 * them in the status line and then searches its parents for something that can open the pack or
 * play the preview.
 */
#include "ui/pages/PacksPage.h"

#include "app/MediaLibHelper.h"
#include "audio/PlayerManagerHolder.h"
#include "library/SoundPacksManager.h"
#include "model/PackListProxyModel.h"
#include "model/VTUser.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/pages/PackPageOpener.h"

namespace
{
const UIModel::VTAppColourTheme& theme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}

// A user object alone is not enough: a user with an empty email counts as signed out.
bool isSignedIn()
{
    const auto user = VTUser::getSignedInUser();
    return user != nullptr && juce::String (user->email).isNotEmpty();
}

// Asks for the manager in a way that creates it only for a signed-in user; otherwise an existing
// one is used, if any. Without a manager, or without a model for the type, the proxy gets a fresh
// empty list, so its grid has a model either way.
std::shared_ptr<PackListProxyModel> makeProxy (MediaType type)
{
    auto proxy = std::make_shared<PackListProxyModel>();
    proxy->m_mediaType = type;
    auto* manager = isSignedIn() ? SoundPacksManager::getInstance() : SoundPacksManager::getInstanceWithoutCreating();
    auto model = manager != nullptr ? manager->getModel (type) : nullptr;
    proxy->setModel (model != nullptr ? model : std::make_shared<PackListModel>());
    return proxy;
}
} // namespace

PacksPage::PacksPage()
{
    const auto font = VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium);
    m_title.setText ("Packs and collections", juce::dontSendNotification);
    m_title.setFont (font.withHeight (20.0f));
    addAndMakeVisible (m_title);

    m_status.setFont (font.withHeight (14.0f));
    m_status.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (m_status);

    m_search.setTextToShowWhenEmpty ("Search packs and collections", juce::Colours::grey);
    m_search.setFont (font.withHeight (15.0f));
    m_search.addListener (this);
    addAndMakeVisible (m_search);

    // The grid titled "Your collections" shows the Saved category and the one titled "Packs" shows
    // Factory, whatever the member names suggest.
    m_packsProxy = makeProxy (MediaType::Saved);
    m_collectionsProxy = makeProxy (MediaType::Factory);

    m_packsGrid = std::make_unique<VTSoundPackGridView>();
    m_packsGrid->getTitleLabel().setText ("Your collections", juce::dontSendNotification);
    m_packsGrid->m_isDragEnabled = true;
    m_packsGrid->addListenerToView (this);
    m_packsGrid->setModel (m_packsProxy);
    addAndMakeVisible (*m_packsGrid);

    m_collectionsGrid = std::make_unique<VTSoundPackGridViewVariantWidth>();
    m_collectionsGrid->getTitleLabel().setText ("Packs", juce::dontSendNotification);
    m_collectionsGrid->m_isDragEnabled = true;
    m_collectionsGrid->addListenerToView (this);
    m_collectionsGrid->setModel (m_collectionsProxy);
    addAndMakeVisible (*m_collectionsGrid);

    UIModel::VTUIModel::getInstance()->addListener (this);
    applyColours();

    // Without a signed-in user the grids stay empty.
    if (isSignedIn())
    {
        load (m_packsProxy);
        load (m_collectionsProxy);
    }
}

PacksPage::~PacksPage()
{
    m_search.removeListener (this);
    // The grids go first by hand: the proxies are declared after them, so the default order would
    // release the page's proxies before the grids.
    m_packsGrid = nullptr;
    m_collectionsGrid = nullptr;
}

void PacksPage::load (const std::shared_ptr<PackListProxyModel>& proxy)
{
    // The sign-in check also keeps getInstance below from creating the manager while nobody is
    // signed in.
    if (proxy->m_packModel == nullptr || !isSignedIn())
        return;
    auto filter = proxy->getFilterModel();
    // Set for every request, since each edit of the search text starts another load, possibly
    // before the last one has finished.
    filter->abortPrevious = true;
    SoundPacksManager::getInstance()->loadPacksAsync (proxy->m_packModel, filter);
}

// The status is written before the opener is looked up, so getStatusText reports the click even
// when no parent is a PackPageOpener and nothing opens.
void PacksPage::openPackClicked (const SoundPackId& id)
{
    m_status.setText ("Open " + juce::String (id.id), juce::dontSendNotification);

    // The window's opened-item page shows it: packs as the Factory category's, collections as the Collections'.
    if (auto* opener = findParentComponentOfClass<PackPageOpener>())
        opener->openPackPage (id, id.type == PackType::Pack ? MediaType::Factory : MediaType::Collections);
}

// The pack must not be null, as its name is read at once. With no PlayerManagerHolder among the
// parents, the preview is still requested, with a null manager.
void PacksPage::playPackClicked (const std::shared_ptr<VTSoundPack>& pack, AudioPlayList* playList)
{
    m_status.setText ("Preview " + pack->name, juce::dontSendNotification);
    auto* holder = findParentComponentOfClass<PlayerManagerHolder>();
    MediaLibHelper::prelisten (pack, {}, playList, holder != nullptr ? holder->getManager() : nullptr);
}

void PacksPage::textEditorTextChanged (juce::TextEditor& editor)
{
    for (auto* proxy : { m_packsProxy.get(), m_collectionsProxy.get() })
        proxy->setFilterName (editor.getText());
    load (m_packsProxy);
    load (m_collectionsProxy);
}

void PacksPage::appColourThemeChanged()
{
    applyColours();
    repaint();
}

void PacksPage::applyColours()
{
    const auto& colours = theme();
    m_title.setColour (juce::Label::textColourId, colours.getMainTitleFontColour());
    m_status.setColour (juce::Label::textColourId, colours.getTagsFontColour());
    m_search.setColour (juce::TextEditor::backgroundColourId, colours.getSoundItemBackgroundColour());
    m_search.setColour (juce::TextEditor::textColourId, colours.getSoundItemFontColourOff());
    m_search.setColour (juce::TextEditor::outlineColourId, colours.getDefaultHeaderBarOrItemLineSeparatorColour());
    // In JUCE the text colour set above applies only to text typed later; this recolours what is
    // already in the field.
    m_search.applyColourToAllText (colours.getSoundItemFontColourOff());
}

void PacksPage::paint (juce::Graphics& g)
{
    g.fillAll (theme().getMainAreaBackgroundColour());
}

void PacksPage::resized()
{
    auto area = getLocalBounds();
    auto top = area.removeFromTop (48).reduced (16, 8);
    // Each width is worked out from what is still free, so the title keeps some room on a narrow
    // page. At a page width of 1000 the strip is 968 wide: the search takes 280, the status 260
    // and the title the remaining 428. At 400 they get 122, 123 and 123.
    m_search.setBounds (top.removeFromRight (juce::jmin (280, top.getWidth() / 3)));
    m_status.setBounds (top.removeFromRight (juce::jmin (260, top.getWidth() / 2)));
    m_title.setBounds (top);
    // Two fifths go to the left grid and the rest to the right one: 400 and 600 at a width of
    // 1000.
    const int half = area.getWidth() * 2 / 5;
    m_packsGrid->setBounds (area.removeFromLeft (half));
    m_collectionsGrid->setBounds (area);
}
