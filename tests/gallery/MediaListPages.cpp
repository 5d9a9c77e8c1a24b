// Gallery page of the media list: sound rows of every kind (a sound, a new one, a folder, an odd one) followed by
// the loading placeholders at two frames of their sweep.
#include "GalleryPages.h"

#include "core/FoldersManager.h"
#include "library/MediaLibManager.h"
#include "model/MediaLibListModel.h"
#include "model/MediaType.h"
#include "model/VTMediaLibTag.h"
#include "model/VTUser.h"
#include "model/VTMediaLibFile.h"
#include "ui/packs/VTMediaItemPlaceHolder.h"
#include "ui/packs/VTMediaItemsListBox.h"

namespace
{
using gallery::Sheet;

/** A media list over items of its own, its model still loading (so that placeholders follow the rows). */
class LoadingMediaList : public juce::Component
{
public:
    LoadingMediaList()
    {
        const auto now = juce::Time::currentTimeMillis();
        add ("deep.house.groove.wav", MediaMainType::Loops, 124, "Am", now - 900LL * 3600000);
        add ("fresh.arrival.wav", MediaMainType::OneShots, 0, "", now - 3LL * 3600000);
        add ("felt.keys.wav", MediaMainType::Instruments, 90, "C", now - 900LL * 3600000);
        auto& folder = add ("drums.2024", MediaMainType::None, 0, "", now - 900LL * 3600000);
        folder.m_isFolder = true;
        m_model->isLoadingMediaItems = true;

        m_list.setVisible (true);
        m_list.m_mediaCategory = 1; // artwork and popularity
        m_list.setMediaItemsModel (m_model, nullptr);
        m_list.selectRow (1);
        addAndMakeVisible (m_list);
        m_list.getPlaceholderAnimator().stop();
    }

    void resized() override { m_list.setBounds (getLocalBounds()); }

private:
    VTMediaLibFile& add (const juce::String& title, MediaMainType type, int tempo, const juce::String& key, juce::int64 created)
    {
        auto item = std::make_unique<VTMediaLibFile>();
        item->m_title = title;
        item->m_mainType = type;
        item->m_tempo = tempo;
        item->m_key = key;
        item->m_totalSize = 2400000;
        item->m_relativePopularity = 6.5f;
        item->m_created = VTTime (created);
        item->m_modified = item->m_created;
        m_model->m_items.add (item.get());
        m_items.push_back (std::move (item));
        return *m_items.back();
    }

    std::vector<std::unique_ptr<VTMediaLibFile>> m_items;
    std::shared_ptr<MediaLibListModel> m_model = std::make_shared<MediaLibListModel>();
    VTMediaItemsListBox m_list { nullptr };
};

std::unique_ptr<juce::Component> mediaListPage()
{
    gallery::atExit ([] { FoldersManager::deleteInstance(); });
    // The library was last updated a day ago: only the item made three hours ago is new.
    MediaLibManager::lastUpdateDate = juce::Time::currentTimeMillis() - 24LL * 3600000;
    auto sheet = std::make_unique<Sheet> (1060);
    sheet->heading ("Media list: rows of a loading list, then its placeholders");
    sheet->add (std::make_unique<LoadingMediaList>(), "artwork and popularity view, second row selected", 1000, 47 * 9);
    // As wide as the views of the main window at its default size and at the narrowest it allows.
    sheet->add (std::make_unique<LoadingMediaList>(), "850 wide", 850, 47 * 5);
    sheet->add (std::make_unique<LoadingMediaList>(), "528 wide", 528, 47 * 5);
    // The narrowest rows that show the size and popularity columns leave the least room for the tempo.
    for (const auto width : { 735, 750, 770 })
        sheet->add (std::make_unique<LoadingMediaList>(), juce::String (width) + " wide", width, 47 * 4);

    for (const auto frame : { 0, 10 })
    {
        auto placeholder = std::make_unique<VTMediaItemPlaceHolder>();
        placeholder->m_showThumbnail = placeholder->m_showPopularity = placeholder->m_showCreator = false;
        placeholder->m_currentFrame = frame;
        sheet->add (std::move (placeholder), "placeholder, cloud-state view, frame " + juce::String (frame), 1000, 47);
    }
    return sheet;
}

/** A list of one library category filled with sounds that carry every column's text: long titles, a main tag
    and more tags, tempo, key and size (the Factory list shows the artwork, the Saved list the cloud state, the Shared
    list the creator). */
class CategoryList : public juce::Component
{
public:
    explicit CategoryList (MediaType category)
    {
        const auto old = juce::Time::currentTimeMillis() - 900LL * 3600000;
        add ("dark.percussion.groove.93.wav", MediaMainType::Loops, 93, "F#", { "Percussion", "Aggressive", "Cinematic" }, old);
        add ("glass.pad.wide.wav", MediaMainType::OneShots, 128, "C", { "Synth", "Dreamy", "Ambient" }, old);
        add ("tape.kick.wav", MediaMainType::OneShots, 0, "", { "Kick" }, juce::Time::currentTimeMillis() - 3LL * 3600000);
        // Changed five hours ago: the updated badge.
        add ("airy.flute.line.wav", MediaMainType::Loops, 110, "D", { "Woodwinds", "Calm" }, old,
             juce::Time::currentTimeMillis() - 5LL * 3600000);

        m_list.setVisible (true);
        m_list.m_mediaCategory = (int) category;
        m_list.setMediaItemsModel (m_model, nullptr);
        addAndMakeVisible (m_list);
    }

    void resized() override { m_list.setBounds (getLocalBounds()); }

private:
    void add (const juce::String& title, MediaMainType type, int tempo, const juce::String& key, const juce::StringArray& tags,
              juce::int64 created, juce::int64 modified = 0)
    {
        auto item = std::make_unique<VTMediaLibFile>();
        item->m_title = title;
        item->m_mainType = type;
        item->m_tempo = tempo;
        item->m_key = key;
        item->m_totalSize = 12400000;
        item->m_relativePopularity = 7.0f;
        item->m_created = VTTime (created);
        item->m_modified = VTTime (juce::jmax (created, modified));
        const TagType kinds[] = { TagType::Type, TagType::Mood, TagType::Genre };
        for (int i = 0; i < tags.size(); ++i)
            item->m_tags.add (std::make_shared<VTMediaLibTag> (100 + i, kinds[i % 3], tags[i], juce::StringArray(), 0));
        item->m_creator = std::make_shared<VTUser>();
        m_model->m_items.add (item.get());
        m_items.push_back (std::move (item));
    }

    std::vector<std::unique_ptr<VTMediaLibFile>> m_items;
    std::shared_ptr<MediaLibListModel> m_model = std::make_shared<MediaLibListModel>();
    VTMediaItemsListBox m_list { nullptr };
};

std::unique_ptr<juce::Component> soundRowsPage()
{

    gallery::atExit ([] { FoldersManager::deleteInstance(); });
    MediaLibManager::lastUpdateDate = juce::Time::currentTimeMillis() - 24LL * 3600000;
    auto sheet = std::make_unique<Sheet> (1060);
    // As wide as the lists of the main window at its default size (1050 x 700) and at the narrowest it allows (600 x 660):
    // the tabbed panel beside the full side panel (196) and beside the narrow one (68).
    for (const auto& [category, name] : { std::pair { MediaType::Factory, "Factory" }, std::pair { MediaType::Saved, "Saved" },
                                          std::pair { MediaType::Shared, "Shared" } })
    {
        sheet->heading (juce::String (name) + " list");
        for (const auto width : { 854, 532 })
            sheet->add (std::make_unique<CategoryList> (category), juce::String (width) + " wide", width, 47 * 4);
    }
    return sheet;
}

const gallery::PageRegistration mediaList ("media-list", mediaListPage);
const gallery::PageRegistration soundRows ("sound-rows", soundRowsPage);
} // namespace
