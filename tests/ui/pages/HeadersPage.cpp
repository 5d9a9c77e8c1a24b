/*
 * Shows the headers of a pack, a collection and a folder one under the other in a scrolling view,
 * filled as their data arrives. The constructor builds the headers, starts the loads for a
 * signed-in user, calls fill() once and then lets a timer repeat it. fill() gives a header its
 * item only while it has none, and the timer ends once all are filled or the wait is too long. The
 * slider takes a separate path: its value goes through setScrollOffset() to the two full headers
 * alone.
 */
#include "ui/pages/HeadersPage.h"

#include "app/MediaLibHelper.h"
#include "library/MediaLibManager.h"
#include "library/SoundPacksManager.h"
#include "model/MediaLibListModel.h"
#include "model/MediaLibListProxyModel.h"
#include "model/PackFilterModel.h"
#include "model/PackListModel.h"
#include "model/VTUser.h"
#include "ui/lookandfeel/VTFonts.h"

namespace
{
const UIModel::VTAppColourTheme& theme()
{
    return *UIModel::VTUIModel::getInstance()->getAppColourTheme();
}

// A user object with an empty email counts as signed out, so both tests are needed.
bool isSignedIn()
{
    const auto user = VTUser::getSignedInUser();
    return user != nullptr && juce::String (user->email).isNotEmpty();
}

/** The first pack of the category's list that the packs manager holds (of the wanted type when there is one). */
std::shared_ptr<VTSoundPack> firstPackOf (MediaType type, PackType wanted)
{
    auto* manager = SoundPacksManager::getInstanceWithoutCreating();
    if (manager == nullptr)
        return nullptr;
    auto model = manager->getModel (type);
    if (model == nullptr)
        return nullptr;
    // The fallback for a list without the wanted type: the first non-null pack. It is returned
    // only after the whole list has been searched, so a later pack of the right type still wins.
    std::shared_ptr<VTSoundPack> any;
    for (int i = 0; i < model->size(); ++i)
        if (auto pack = model->getDataPointer (i); pack != nullptr)
        {
            if (pack->type == wanted)
                return pack;
            if (any == nullptr)
                any = pack;
        }
    return any;
}

constexpr int fullHeight = 210;
constexpr int reducedHeight = 135;
constexpr int gap = 12;
} // namespace

HeadersPage::HeadersPage()
{
    const auto font = VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium);
    m_title.setText ("Headers of an opened pack, collection and folder", juce::dontSendNotification);
    m_title.setFont (font.withHeight (20.0f));
    addAndMakeVisible (m_title);

    m_offsetLabel.setText ("Scroll offset", juce::dontSendNotification);
    m_offsetLabel.setFont (font.withHeight (15.0f));
    addAndMakeVisible (m_offsetLabel);

    m_offset.setSliderStyle (juce::Slider::LinearHorizontal);
    m_offset.setTextBoxStyle (juce::Slider::TextBoxRight, false, 50, 22);
    // The upper end equals the difference between the full and the reduced header height, 210 -
    // 135 = 75.
    m_offset.setRange (0.0, 75.0, 1.0);
    // The callback uses both full headers, which are created further down, so no value change may
    // be notified before then.
    m_offset.onValueChange = [this] { setScrollOffset ((int)m_offset.getValue()); };
    addAndMakeVisible (m_offset);

    // The headers receive pointers to the category members. Those are declared before the headers
    // in the class and so are destroyed after them.
    m_packHeader = std::make_unique<VTSoundPackHeader> ("detailPackHeader", &m_factoryCategory, nullptr);
    m_packHeaderReduced = std::make_unique<VTSoundPackHeaderReduced> ("detailPackHeaderReduced", &m_factoryCategory, nullptr);
    m_collectionHeader = std::make_unique<VTSoundPackHeader> ("detailCollectionHeader", &m_collectionsCategory, nullptr);
    m_collectionHeaderReduced
        = std::make_unique<VTSoundPackHeaderReduced> ("detailCollectionHeaderReduced", &m_collectionsCategory, nullptr);
    m_folderHeader = std::make_unique<VTSoundFolderHeader> ("detailFolderHeaderReduced", &m_savedCategory, nullptr);
    // The casts give the list a single element type, as the headers are of three different
    // classes.
    for (juce::Component* header : { (juce::Component*)m_packHeader.get(), (juce::Component*)m_packHeaderReduced.get(),
                                     (juce::Component*)m_collectionHeader.get(),
                                     (juce::Component*)m_collectionHeaderReduced.get(), (juce::Component*)m_folderHeader.get() })
        m_content.addAndMakeVisible (header);

    // False keeps the viewport from deleting the content, which is a member of the page.
    m_viewport.setViewedComponent (&m_content, false);
    m_viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (m_viewport);

    UIModel::VTUIModel::getInstance()->addListener (this);
    appColourThemeChanged();

    if (isSignedIn())
    {
        // The user's saved content, for the first folder; the packs manager loads the two pack lists.
        m_savedModel = std::make_shared<MediaLibListModel>();
        m_savedProxy = std::make_shared<MediaLibListProxyModel>();
        m_savedProxy->m_mediaType = MediaType::Saved;
        m_savedProxy->setModel (m_savedModel);
        MediaLibManager::getInstance()->loadSoundsAsync (m_savedModel, m_savedProxy->getFilterModel (true));

        auto* packs = SoundPacksManager::getInstance();
        // Only an empty list is loaded, so one that the manager has already filled is used as it
        // stands.
        for (auto type : { MediaType::Factory, MediaType::Collections })
            if (auto model = packs->getModel (type); model != nullptr && model->size() == 0)
                packs->loadPacksAsync (type, std::make_shared<PackFilterModel>());
    }

    // Shows whatever is already loaded at once instead of waiting for the first tick.
    fill();
    startTimer (200);
}

HeadersPage::~HeadersPage()
{
    // The timer stops first, so no tick can reach the headers during teardown. The content is then
    // detached, because it is declared after the viewport and is destroyed before it.
    stopTimer();
    m_viewport.setViewedComponent (nullptr, false);
    m_content.removeAllChildren();
}

// Asking the full headers is enough, since fill() sets each reduced header in the same step.
bool HeadersPage::isFilled() const
{
    return m_packHeader->getSoundPack() != nullptr && m_collectionHeader->getSoundPack() != nullptr
        && m_folderHeader->getSoundFolder() != nullptr;
}

void HeadersPage::timerCallback()
{
    // Runs before the test, so the tick that completes the page also stops the timer. At 200 ms a
    // tick, a count of 300 is 60 seconds, and the tick after that gives up.
    fill();
    // The lists come once; after a minute without them the page stops asking.
    if (isFilled() || ++m_ticks > 300)
        stopTimer();
}

// Can be called repeatedly: the three parts are independent, and one whose item is already shown
// is skipped. The packs may therefore appear before the folder, or the other way round.
void HeadersPage::fill()
{
    if (m_packHeader->getSoundPack() == nullptr)
        if (auto pack = firstPackOf (MediaType::Factory, PackType::Pack))
        {
            m_packHeader->setSoundPack (pack);
            m_packHeaderReduced->setSoundPack (pack);
        }

    if (m_collectionHeader->getSoundPack() == nullptr)
        if (auto collection = firstPackOf (MediaType::Collections, PackType::FactoryCollection))
        {
            m_collectionHeader->setSoundPack (collection);
            m_collectionHeaderReduced->setSoundPack (collection);
        }

    // The saved list exists only when a user was signed in at construction; otherwise the folder
    // header stays empty.
    if (m_folderHeader->getSoundFolder() == nullptr && m_savedModel != nullptr)
    {
        for (int i = 0; i < m_savedModel->size(); ++i)
            if (auto* item = m_savedModel->getDataPointer (i); item != nullptr && item->m_isFolder)
            {
                // The folder's content, which its size text counts.
                m_folderProxy = std::make_shared<MediaLibListProxyModel>();
                // The proxy is described fully before its filter is requested for the load, and it
                // is held in a member so that it outlives this call.
                m_folderProxy->m_mediaType = MediaType::Saved;
                m_folderProxy->m_ownerType = 1;
                m_folderProxy->m_ownerId = (int)MediaLibHelper::getListId (*item);
                m_folderProxy->setModel (item->getContentModel());
                MediaLibManager::getInstance()->loadSoundsAsync (item->getContentModel(), m_folderProxy->getFilterModel (true));
                // Once the header has a folder, the outer test fails on later ticks, so the
                // content is requested once.
                m_folderHeader->setSoundFolder (item);
                break;
            }
    }
}

// The offset is a plain field and the header's bounds stay the same, so the layout and the repaint
// have to be triggered by hand.
void HeadersPage::setScrollOffset (int offset)
{
    for (auto* header : { m_packHeader.get(), m_collectionHeader.get() })
    {
        header->m_scrollOffset = offset;
        header->resized();
        header->repaint();
    }
}

void HeadersPage::appColourThemeChanged()
{
    const auto& colours = theme();
    m_title.setColour (juce::Label::textColourId, colours.getMainTitleFontColour());
    m_offsetLabel.setColour (juce::Label::textColourId, colours.getMainTitleFontColour());
    m_offset.setColour (juce::Slider::textBoxTextColourId, colours.getMainTitleFontColour());
    repaint();
}

void HeadersPage::paint (juce::Graphics& g)
{
    g.fillAll (theme().getMainAreaBackgroundColour());
}

void HeadersPage::resized()
{
    auto area = getLocalBounds();
    auto top = area.removeFromTop (44).reduced (16, 8);
    // The title takes at most half the bar: a page 1000 wide leaves 968, so it gets 440, the label
    // 100 and the slider the remaining 428.
    m_title.setBounds (top.removeFromLeft (juce::jmin (440, top.getWidth() / 2)));
    m_offsetLabel.setBounds (top.removeFromLeft (100));
    m_offset.setBounds (top);
    m_viewport.setBounds (area);
    // Has to follow the viewport's bounds, from which it takes the width.
    layOutContent();
}

void HeadersPage::layOutContent()
{
    // Room for the vertical scroll bar is set aside even while it is hidden, so the content never
    // becomes wider than the view. The lower limit covers a viewport that has no size yet.
    const auto width = juce::jmax (0, m_viewport.getWidth() - m_viewport.getScrollBarThickness());
    int y = 0;
    const auto place = [&] (juce::Component& c, int height)
    {
        c.setBounds (0, y, width, height);
        y += height + gap;
    };
    place (*m_packHeader, fullHeight);
    place (*m_packHeaderReduced, reducedHeight);
    place (*m_collectionHeader, fullHeight);
    place (*m_collectionHeaderReduced, reducedHeight);
    place (*m_folderHeader, reducedHeight);
    // The height includes a gap under the last header: 825 for the five headers plus 5 * 12 gives
    // 885.
    m_content.setSize (width, y);
}
