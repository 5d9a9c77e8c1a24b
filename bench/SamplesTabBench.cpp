// The samples tab's pack grid scrolled by wheel notches (100 px) through 10,000 packs that arrive in pages of 40
// as the grid asks for them (a loader in this process hands each asked page over on the next turn of the message
// loop, as the packs manager's answer would arrive). Each frame is the notch, the delivery of whatever page
// arrived, and the painting of the grid into an image, timed against the 16 ms frame budget.
//
//   vt_samples_tab_bench [max steps]
//
// Then, in the same run: the tab built over 50,000 tags with five restored tag selections and painted once, against
// the tag proxies and list models it holds built over the same tags with the same selections restored; and the
// context menu of a sound with 5,000 collections to add to and 10,000 folders to move to, built and shown to its
// first painted frame, against a juce::PopupMenu with the same entries in the same order (the collections sorted
// most recent first, as ours lists them) shown the same way (alternating, ROUNDS of each, default 20).
//
//   vt_samples_tab_bench [max steps] [rounds]
//
// One line of JSON per measure goes to standard output; bench/run-samples-tab runs it under a virtual display.
#include "BenchFigures.h"
#include "app/VTUIModel.h"
#include "library/MediaLibManager.h"
#include "library/SoundPacksManager.h"
#include "model/LibraryUpdateDate.h"
#include "model/MediaLibListModel.h"
#include "model/MediaLibLoader.h"
#include "model/VTMediaLibFile.h"
#include "model/VTMediaLibTag.h"
#include "model/PackListModel.h"
#include "model/PackListProxyModel.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/packs/VTSoundPackGridViewVariantWidth.h"
#include "ui/tags/VTMediaFileContextMenu.h"
#include "ui/tags/VTSamplesTab.h"
#include "ui/tags/VTSoundLibraryGridView.h"
#include "ui/tags/VTSoundLibraryHeaderBar.h"
#include "ui/tags/VTTagsFiltersManager.h"
#include "ui/tags/VTTagsPanelModels.h"
#include "ui/widgets/VTPopupContextMenuItem.h"

#include <iostream>
#include <random>

namespace
{
constexpr int totalPacks = 10000, pageSize = 40;
constexpr int gridWidth = 1600, gridHeight = 1000;

/** Answers each asked page with 40 new packs on the next turn of the message loop. */
class PageLoader : public MediaLibLoader
{
public:
    explicit PageLoader (std::shared_ptr<PackListModel> m) : model (std::move (m)) { MediaLibLoader::setInstance (this); }
    ~PageLoader() override { MediaLibLoader::setInstance (nullptr); }

    void loadSoundsAsync (std::shared_ptr<MediaLibListModel>, std::shared_ptr<MediaLibFilterModel>) override { }

    void loadPacksAsync (MediaType, std::shared_ptr<PackFilterModel> filter) override
    {
        const int page = filter->page;
        model->isLoadingMediaItems = true;
        ++asked;
        juce::MessageManager::callAsync (
            [m = model, page]
            {
                juce::Array<std::shared_ptr<VTSoundPack>> packs;
                const int first = (page - 1) * pageSize;
                for (int i = first; i < juce::jmin (totalPacks, first + pageSize); ++i)
                {
                    auto pack = std::make_shared<VTSoundPack>();
                    pack->id = i + 1;
                    pack->name = "Pack " + juce::String (i + 1);
                    pack->type = (i % 3 == 0) ? PackType::FactoryCollection : PackType::Pack;
                    packs.add (pack);
                }
                m->isLoadingMediaItems = false;
                // As the packs manager does: a page past the end adds nothing.
                if (packs.isEmpty())
                    m->notifyModelChanged (true);
                else
                    m->addPage (packs, page, true);
            });
    }

    std::shared_ptr<PackListModel> model;
    int asked = 0;
};

void pump()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

constexpr int tagCount = 50000, collectionCount = 5000, folderCount = 10000;
constexpr int tabWidth = 1400, tabHeight = 900;

/** Tags of the kinds the tab's filters show and others, named as a library's tags read. */
std::shared_ptr<TagsListModel> makeTags()
{
    static const char* words[] = { "Bass", "Kick", "Snare", "Pad", "Lead", "Pluck", "Vocal", "Chord", "Synth", "Piano",
                                   "House", "Techno", "Trap", "Dub", "Dark", "Warm", "Bright", "Airy", "Deep", "Soul" };
    std::mt19937 random (7);
    auto tags = std::make_shared<TagsListModel>();
    for (int i = 0; i < tagCount; ++i)
    {
        juce::String name = words[random() % 20];
        name << " " << words[random() % 20] << " " << i;
        tags->m_items.add (
            std::make_shared<VTMediaLibTag> (i + 1, static_cast<TagType> ((int)(random() % 6) + 1), name, juce::StringArray(), 0));
    }
    return tags;
}

/** Five stored selections: two Type, two Mood and one Genre tag, as the settings file holds them. */
void storeSelections (juce::PropertiesFile& settings, const TagsListModel& tags)
{
    std::map<TagType, juce::StringArray> wanted;
    const std::pair<TagType, int> counts[] = { { TagType::Type, 2 }, { TagType::Mood, 2 }, { TagType::Genre, 1 } };
    for (const auto& [type, count] : counts)
        for (int i = tags.m_items.size() / 2; i < tags.m_items.size() && wanted[type].size() < count; ++i)
            if (tags.m_items[i]->type == type)
                wanted[type].add (tags.m_items[i]->value);

    const std::pair<const char*, TagType> keys[] = { { "TypeTags", TagType::Type }, { "MoodTags", TagType::Mood }, { "GenreTags", TagType::Genre } };
    for (const auto& [key, type] : keys)
    {
        juce::XmlElement element ("Tag");
        for (const auto& name : wanted[type])
            element.createNewChildElement ("SelectedTag")->addTextElement (name);
        settings.setValue (key, &element);
    }
}

/** The same models as the tab's tag filters hold, over the same tags, with the stored selections restored. */
void buildTagModelsAlone (const std::shared_ptr<TagsListModel>& tags, juce::PropertiesFile& settings)
{
    using namespace VTTagsPanelModels;
    std::vector<std::unique_ptr<SortFilterTagsListModel>> proxies;
    std::vector<std::unique_ptr<TagsListboxModel>> lists;
    const std::pair<std::set<TagType>, const char*> kinds[] = { { { TagType::Type, TagType::ExtraType }, "TypeTags" },
                                                                { { TagType::Mood }, "MoodTags" },
                                                                { { TagType::Genre }, "GenreTags" } };
    for (const auto& [set, key] : kinds)
    {
        proxies.push_back (std::make_unique<SortFilterTagsListModel> (set, tags));
        proxies.back()->setAcceptAllWithoutIds (true);
        proxies.back()->filterChanged();
        lists.push_back (std::make_unique<TagsListboxModel> (proxies.back().get()));
        if (auto xml = settings.getXmlValue (key))
            for (auto* child : xml->getChildIterator())
                lists.back()->select (child->getAllSubText());
    }
}

/** The first window on the desktop opened after `host`, or null. */
juce::Component* newestWindowBut (juce::Component& host)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); c != nullptr && c != &host && c->isShowing())
            return c;
    return nullptr;
}

/** Runs inside a menu's modal loop: waits for its window, paints it once and closes every menu. */
void timeFirstFrame (juce::Component& host, double start, std::vector<double>& times, std::function<void()> dismiss)
{
    juce::MessageManager::callAsync (
        [&host, start, &times, dismiss]
        {
            const auto deadline = bench::nowMs() + 5000.0;
            juce::Component* window = nullptr;
            while ((window = newestWindowBut (host)) == nullptr && bench::nowMs() < deadline)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            if (window != nullptr)
            {
                const auto frame = window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f);
                juce::ignoreUnused (frame);
                times.push_back (bench::nowMs() - start);
            }
            dismiss();
        });
}
} // namespace

// After JUCE's headers: Xlib's macros would clash with them.
#include <X11/Xlib.h>

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const int maxSteps = argc > 1 ? juce::String (argv[1]).getIntValue() : 20000;
    const int rounds = argc > 2 ? juce::jmax (1, juce::String (argv[2]).getIntValue()) : 20;
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    // Xlib's default handler would end the program at the first harmless error; the application keeps them quiet.
    ::XSetErrorHandler ([] (::Display*, ::XErrorEvent*) { return 0; });

    {
        auto source = std::make_shared<PackListModel>();
        PageLoader loader (source);
        juce::Component window;
        window.setSize (gridWidth, gridHeight);
        VTSoundLibraryGridView grid (nullptr);
        grid.getProxy()->setModel (source);
        window.addAndMakeVisible (grid);
        grid.setBounds (window.getLocalBounds());
        window.setVisible (true);

        // The first page, as a new filter asks for it.
        grid.setFilterModel (std::make_shared<PackFilterModel>());
        for (int i = 0; i < 50; ++i)
            pump();

        auto& variable = grid.getVariantWidthGrid();
        auto& viewport = variable.getViewport();
        juce::Image image (juce::Image::ARGB, gridWidth, gridHeight, true);
        std::vector<double> times;
        int steps = 0;
        for (; steps < maxSteps; ++steps)
        {
            const auto start = bench::nowMs();
            viewport.setViewPosition (0, viewport.getViewPositionY() + 100);
            variable.scrollBarMoved (&viewport.getVerticalScrollBar(), (double)viewport.getViewPositionY());
            pump();
            {
                juce::Graphics g (image);
                grid.paintEntireComponent (g, false);
            }
            times.push_back (bench::nowMs() - start);

            const auto atBottom = viewport.getViewPositionY() + viewport.getViewHeight()
                >= (viewport.getViewedComponent() != nullptr ? viewport.getViewedComponent()->getHeight() : 0);
            if (source->size() >= totalPacks && atBottom)
                break;
        }

        std::sort (times.begin(), times.end());
        const auto p99 = times.empty() ? 0.0 : times[std::min (times.size() - 1, (size_t)((double)times.size() * 0.99))];
        const auto f = bench::figuresOf (times);
        std::cout << "{\"measure\": \"grid scroll with paging\", \"steps\": " << steps << ", \"packs\": " << source->size()
                  << ", \"pages_asked\": " << loader.asked << ", \"p50\": " << f.p50 << ", \"p95\": " << f.p95
                  << ", \"p99\": " << p99 << ", \"max\": " << f.max << "}" << std::endl;
    }

    // The tab's build against its tag models alone, alternating.
    {
        auto* library = MediaLibManager::getInstance();
        library->m_tagsModel = makeTags();
        const auto file = juce::File::createTempFile ("settings");
        juce::PropertiesFile settings (file, {});
        storeSelections (settings, *library->m_tagsModel);

        juce::Image image (juce::Image::RGB, tabWidth, tabHeight, true);
        std::vector<double> ours, alone;
        for (int i = 0; i < rounds; ++i)
        {
            auto start = bench::nowMs();
            {
                VTSamplesTab tab (&settings, false);
                tab.setBounds (0, 0, tabWidth, tabHeight);
                tab.setVisible (true);
                tab.getHeaderBar()->getTagsFiltersManager()->modelChanged(); // the tags arrived: selections restored
                juce::Graphics g (image);
                tab.paintEntireComponent (g, false);
                ours.push_back (bench::nowMs() - start);
            }
            start = bench::nowMs();
            buildTagModelsAlone (library->m_tagsModel, settings);
            alone.push_back (bench::nowMs() - start);
        }
        bench::printComparison ("tab build, 50000 tags", ours, alone);
        file.deleteFile();
    }

    // The sound's context menu against a juce::PopupMenu of the same entries, each built and shown to its first frame.
    {
        auto* library = MediaLibManager::getInstance();
        library->m_moveToFoldersModel = std::make_shared<MediaLibListModel>();
        std::vector<std::unique_ptr<VTMediaLibFile>> folders;
        for (int i = 0; i < folderCount; ++i)
        {
            folders.push_back (std::make_unique<VTMediaLibFile>());
            folders.back()->m_id = i + 1;
            folders.back()->m_isFolder = true;
            folders.back()->m_title = "Folder " + juce::String (i + 1);
            library->m_moveToFoldersModel->m_items.add (folders.back().get());
        }
        auto* packs = SoundPacksManager::getInstance();
        packs->m_addToCollectionsModel = std::make_shared<PackListModel>();
        for (int i = 0; i < collectionCount; ++i)
        {
            auto pack = std::make_shared<VTSoundPack>();
            pack->id = i + 1;
            pack->name = "Collection " + juce::String (i + 1);
            pack->type = i % 4 == 0 ? PackType::Pack : PackType::Collection;
            packs->m_addToCollectionsModel->m_items.add (pack);
        }

        VTMediaLibFile sound;
        sound.m_id = 1;
        sound.m_title = "Warm Pad 120.wav";
        sound.m_mainType = MediaMainType::Loops;
        const int flags = VTMediaFileContextMenu::deleteFlag | VTMediaFileContextMenu::moveToFlag | VTMediaFileContextMenu::editTagsFlag;

        // A focused window of the application: menus close at once while no window of it has the focus.
        juce::Component host;
        host.setBounds (0, 0, 200, 200);
        host.addToDesktop (0);
        host.setVisible (true);
        host.toFront (true);
        const auto deadline = bench::nowMs() + 2000.0;
        while (!juce::Process::isForegroundProcess() && bench::nowMs() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        // The reference shows the texts of our menu's entries, in the same order, and the same two submenus.
        std::vector<juce::String> topEntries;
        {
            VTMediaFileContextMenu menu (&sound, flags, 1.0f);
            for (auto* item : menu.getItems())
                if (auto* entry = dynamic_cast<VTPopupContextMenuItem*> (item->customComponent.get()))
                    topEntries.push_back (entry->getText());
        }

        std::vector<double> ours, plain;
        for (int i = 0; i < rounds; ++i)
        {
            {
                const auto start = bench::nowMs();
                VTMediaFileContextMenu menu (&sound, flags, 1.0f);
                VTPopupMenu::Options options;
                options.targetArea = { 300, 40, 0, 0 };
                timeFirstFrame (host, start, ours, [] { VTPopupMenu::dismissAllActiveMenus(); });
                menu.showMenu (options);
            }
            {
                const auto start = bench::nowMs();
                juce::PopupMenu menu, addTo, moveTo;
                addTo.addItem (VTMediaFileContextMenu::addToNewCollectionId, "Add to new collection");
                // Most recent first, as ours lists them: the same order, sorted once.
                std::vector<VTSoundPack*> recent;
                recent.reserve ((size_t)packs->m_addToCollectionsModel->m_items.size());
                for (auto& pack : packs->m_addToCollectionsModel->m_items)
                    recent.push_back (pack.get());
                const auto now = VTTime::now().time;
                const auto lastUpdate = LibraryUpdateDate::value.load();
                std::stable_sort (recent.begin(), recent.end(), [now, lastUpdate] (VTSoundPack* a, VTSoundPack* b)
                                  { return VTSoundPack::SorterByRecent::compareAt (*a, *b, now, lastUpdate) < 0; });
                for (auto* pack : recent)
                    addTo.addItem ((int)pack->id, pack->name);
                for (auto* folder : library->m_moveToFoldersModel->m_items)
                    if (sound.m_local || !folder->m_local)
                        moveTo.addItem ((int)folder->getLookupId(), folder->m_title);
                for (int e = 0; e < (int)topEntries.size(); ++e)
                {
                    if (topEntries[(size_t)e] == "Add to")
                        menu.addSubMenu ("Add to", addTo);
                    else if (topEntries[(size_t)e] == "Move to")
                        menu.addSubMenu ("Move to", moveTo);
                    else
                        menu.addItem (e + 1, topEntries[(size_t)e]);
                }
                timeFirstFrame (host, start, plain, [] { juce::PopupMenu::dismissAllActiveMenus(); });
                menu.showMenu (juce::PopupMenu::Options().withTargetScreenArea ({ 300, 40, 1, 1 }));
            }
        }
        bench::printComparison ("context menu, 5000 collections and 10000 folders", ours, plain);
        host.removeFromDesktop();
        library->m_moveToFoldersModel->m_items.clear();
    }

    SoundPacksManager::deleteInstance();
    MediaLibManager::deleteInstance();
    UIModel::VTUIModel::deleteInstance();
    VTFonts::deleteInstance();
    return 0;
}
