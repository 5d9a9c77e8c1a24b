/*
 * Lists the signed-in user's saved sounds under a search field, with a toggle that switches the
 * rows' columns. Sounds flow from the library manager into a list model, through a proxy that
 * filters by name, and on to the list box. The constructor connects that chain before it asks for
 * the load, and starts no load when nobody is signed in. The list reports plays and folder clicks
 * to the page, which passes them to a player manager or page opener found among its parents.
 */
#include "ui/pages/SoundsPage.h"

#include "app/MediaLibHelper.h"
#include "audio/PlayerManagerHolder.h"
#include "library/MediaLibManager.h"
#include "model/MediaLibListModel.h"
#include "model/MediaLibListProxyModel.h"
#include "model/VTUser.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/pages/PackPageOpener.h"
#include "ui/tags/VTSoundLibraryHeaderBar.h"

namespace
{
const UIModel::VTAppColourTheme& theme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}
} // namespace

SoundsPage::SoundsPage()
{
    const auto font = VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium);
    m_title.setText ("Your saved sounds", juce::dontSendNotification);
    m_title.setFont (font.withHeight (20.0f));
    addAndMakeVisible (m_title);

    m_search.setTextToShowWhenEmpty ("Search your sounds", juce::Colours::grey);
    m_search.setFont (font.withHeight (15.0f));
    m_search.addListener (this);
    addAndMakeVisible (m_search);

    // JUCE flips a toggle button before it calls onClick, so the state read here is already the
    // new one.
    m_showCreators.onClick = [this] { setShowCreators (m_showCreators.getToggleState()); };
    addAndMakeVisible (m_showCreators);

    // The list box gets a raw pointer to the header bar, so the bar is made first and has to
    // outlive the list.
    m_headerBar = std::make_unique<VTSoundLibraryHeaderBar>();
    m_list = std::make_unique<VTMediaItemsListBox> (m_headerBar.get());
    m_list->m_mediaCategory = (int)MediaType::Saved;
    m_list->addListener (this);
    addAndMakeVisible (*m_list);

    UIModel::VTUIModel::getInstance()->addListener (this);
    applyColours();

    // The user's saved sounds, as the library manager loads them; without a signed-in user the list stays empty.
    m_model = std::make_shared<MediaLibListModel>();
    m_proxy = std::make_shared<MediaLibListProxyModel>();
    m_proxy->m_mediaType = MediaType::Saved;
    m_proxy->setModel (m_model);
    // The list sees only the proxy. The same m_model is handed to the loader below, so loaded
    // sounds reach the rows through the proxy's filter.
    m_list->setMediaItemsModel (m_proxy, nullptr);

    // The manager is asked directly: the proxy's own page requests need a registered loader.
    const auto user = VTUser::getSignedInUser();
    // A user with an empty email counts as signed out; in that case the manager is not created
    // from here.
    if (user != nullptr && juce::String (user->email).isNotEmpty())
    {
        auto* manager = MediaLibManager::getInstance();
        // Files dropped between the rows go to the user's own folder.
        m_list->m_folder = manager->m_userFolder;
        manager->loadSoundsAsync (m_model, m_proxy->getFilterModel (true));
    }
}

SoundsPage::~SoundsPage()
{
    m_search.removeListener (this);
    // Deleted by hand while the proxy and the model are still held: both are declared after the
    // list, so the default order would release them first.
    m_list = nullptr;
}

// Changes only how rows are shown: the proxy stays on MediaType::Saved and no load is started
// here. JUCE gives no component for a row that is off screen, and the cast then yields null and
// skips it.
void SoundsPage::setShowCreators (bool show)
{
    // Without a notification, so that setting the button from code does not run onClick, which
    // would call this method again.
    m_showCreators.setToggleState (show, juce::dontSendNotification);
    m_list->m_mediaCategory = (int)(show ? MediaType::Shared : MediaType::Saved);
    // The rows on screen take the new columns at once; the others when they are bound again.
    for (int row = 0; row < m_list->getNumRows(); ++row)
        if (auto* component = dynamic_cast<VTMediaItemComponent*> (m_list->getComponentForRowNumber (row)))
            component->setMediaItemTypeView (m_list->getTypeView());
    m_list->modelChanged();
}

// The request is counted before the player is looked up, so getPreviewRequests includes those made
// with no PlayerManagerHolder among the parents; these pass a null manager on.
void SoundsPage::playSoundClicked (VTMediaLibFile* item, AudioPlayList* playList, bool restart)
{
    ++m_previewRequests;
    auto* holder = findParentComponentOfClass<PlayerManagerHolder>();
    MediaLibHelper::prelisten (item, {}, playList, restart, holder != nullptr ? holder->getManager() : nullptr);
}

// The folder is opened from the Saved category even while the creators' column is shown. Without
// an opener among the parents the click does nothing.
void SoundsPage::openFolderClicked (VTMediaLibFile* folder)
{
    if (auto* opener = findParentComponentOfClass<PackPageOpener>())
        opener->openFolderPage (folder, MediaType::Saved);
}

void SoundsPage::textEditorTextChanged (juce::TextEditor& editor)
{
    // Only the proxy's name filter changes; unlike the constructor, the page does not ask the
    // library manager for a load here.
    m_proxy->setFilterName (editor.getText(), juce::sendNotificationAsync);
}

void SoundsPage::appColourThemeChanged()
{
    applyColours();
    repaint();
}

void SoundsPage::applyColours()
{
    const auto& colours = theme();
    m_title.setColour (juce::Label::textColourId, colours.getMainTitleFontColour());
    m_showCreators.setColour (juce::ToggleButton::textColourId, colours.getMainTitleFontColour());
    m_showCreators.setColour (juce::ToggleButton::tickColourId, colours.getMainTitleFontColour());
    m_showCreators.setColour (juce::ToggleButton::tickDisabledColourId, colours.getMainTitleFontColour().withAlpha (0.6f));
    m_search.setColour (juce::TextEditor::backgroundColourId, colours.getSoundItemBackgroundColour());
    m_search.setColour (juce::TextEditor::textColourId, colours.getSoundItemFontColourOff());
    m_search.setColour (juce::TextEditor::outlineColourId, colours.getDefaultHeaderBarOrItemLineSeparatorColour());
    // Setting the text colour in JUCE affects only later typing, so text already entered is
    // recoloured separately.
    m_search.applyColourToAllText (colours.getSoundItemFontColourOff());
}

void SoundsPage::paint (juce::Graphics& g)
{
    g.fillAll (theme().getMainAreaBackgroundColour());
}

void SoundsPage::resized()
{
    auto area = getLocalBounds();
    auto top = area.removeFromTop (48).reduced (16, 8);
    // Each control takes at most half of what is left, which keeps some room for the title. At a
    // page width of 800 the strip is 768 wide: search 280, toggle 150, title 338. At 300 they get
    // 134, 67 and 67.
    m_search.setBounds (top.removeFromRight (juce::jmin (280, top.getWidth() / 2)));
    m_showCreators.setBounds (top.removeFromRight (juce::jmin (150, top.getWidth() / 2)));
    m_title.setBounds (top);
    m_list->setBounds (area);
}
