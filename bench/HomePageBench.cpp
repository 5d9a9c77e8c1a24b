// The home page's rows scrolled top to bottom in an 854 x 650 viewport by 40 px wheel steps: the "Latest
// Releases" and "Popular Velkoras" rows (8 tiles each), a curated row of 40 wide tiles and the popular sounds'
// 40 items, over models filled in this process with the default pictures. Each frame is the wheel step and the
// painting of the viewport into an image. In the same run: the same pictures as stock juce::ImageComponents in a
// stock juce::Viewport, and the rebuild of a 40-tile row and of the 40-item popular grid after a notification.
//
//   vt_home_page_bench [rounds]
//
// One line of JSON per measure goes to standard output; bench/run-home-page runs it under a virtual display.
#include "BenchFigures.h"
#include "app/MediaLibHelper.h"
#include "app/VTUIModel.h"
#include "model/MediaLibListModel.h"
#include "model/PackListModel.h"
#include "ui/home/HomePageMediaFileGridView.h"
#include "ui/home/HomePagePacks.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/widgets/VTHideChildrenOnResizeComponent.h"

#include <iostream>

namespace
{
constexpr int viewWidth = 854, viewHeight = 650, wheelStep = 40;

std::shared_ptr<PackListModel> packs (int count, PackType type)
{
    auto model = std::make_shared<PackListModel>();
    juce::Array<std::shared_ptr<VTSoundPack>> list;
    for (int i = 0; i < count; ++i)
    {
        auto pack = std::make_shared<VTSoundPack>();
        pack->id = i + 1;
        pack->name = "Pack " + juce::String (i + 1);
        pack->subtitle = "Subtitle of pack " + juce::String (i + 1);
        pack->type = type;
        pack->items = 10 + i;
        pack->previewHash = "hash";
        list.add (pack);
    }
    model->addPage (list, 1, false);
    return model;
}

template <typename Base> struct Section : Base
{
    Section (const juce::String& name, std::shared_ptr<PackListModel> m) : Base (name, nullptr), model (std::move (m)) { }
    void initializePackModel() override { this->m_packModel = model; }
    std::shared_ptr<PackListModel> model;
};

/** The pack and sound rows stacked as the home page stacks them. */
struct BenchPage : juce::Component
{
    BenchPage()
    {
        for (int i = 0; i < 40; ++i)
        {
            auto file = std::make_unique<VTMediaLibFile>();
            file->m_id = 1 + i;
            file->m_title = "popular sound " + juce::String (i);
            file->m_mainType = MediaMainType::Loops;
            files.push_back (std::move (file));
        }
        recent.initializeUI();
        popular.initializeUI();
        curated.initializeUI();
        int y = 268;
        soundsBand.addAndMakeVisible (soundsGrid);
        soundsGrid.setBounds (25, 50, 804, 143);
        for (auto* section : std::initializer_list<juce::Component*> { &recent, &popular, &soundsBand, &curated })
        {
            const int h = section == &recent ? 355 : section == &popular ? 283 : section == &soundsBand ? 203 : 253;
            addAndMakeVisible (*section);
            section->setBounds (0, y, viewWidth, h);
            y += h + (section == &popular ? 7 : 0);
            if (auto* hiding = dynamic_cast<VTHideChildrenOnResizeComponent*> (section))
                hiding->timerCallback();
        }
        setSize (viewWidth, y + 600);
        recent.model->notifyModelChanged (false);
        popular.model->notifyModelChanged (false);
        curated.model->notifyModelChanged (false);
        fillSounds();
    }

    void fillSounds()
    {
        juce::Array<VTMediaLibFile*> items;
        for (auto& f : files)
            items.add (f.get());
        soundModel->mergeAnswer (items, nullptr, MediaLibListModel::Answer::replacing, true, 1);
        soundsGrid.updateMediaItems();
    }

    std::vector<std::unique_ptr<VTMediaLibFile>> files;
    std::shared_ptr<MediaLibListModel> soundModel = std::make_shared<MediaLibListModel>();
    Section<HomePageRecentPacks> recent { "Latest Releases", packs (8, PackType::Pack) };
    Section<HomePagePopularPacks> popular { "Popular Velkoras", packs (8, PackType::Pack) };
    Section<HomePageCuratedCollections> curated { "Curated Collections", packs (40, PackType::Collection) };
    /** The popular sounds' grid over the bench's own model, where the section would show it. */
    juce::Component soundsBand;
    HomePageMediaFileGridView soundsGrid { soundModel };
};

void pump()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

std::vector<double> scrollThrough (juce::Viewport& viewport)
{
    juce::Image image (juce::Image::ARGB, viewWidth, viewHeight, true);
    std::vector<double> times;
    const int end = viewport.getViewedComponent()->getHeight() - viewHeight;
    for (int y = 0; y <= end; y += wheelStep)
    {
        const auto start = bench::nowMs();
        viewport.setViewPosition (0, y);
        {
            juce::Graphics g (image);
            viewport.paintEntireComponent (g, false);
        }
        times.push_back (bench::nowMs() - start);
    }
    return times;
}

void report (const char* measure, std::vector<double> times)
{
    const auto frames = times.size();
    const auto f = bench::figuresOf (std::move (times));
    std::cout << "{\"measure\": \"" << measure << "\", \"frames\": " << frames << ", \"p50\": " << f.p50 << ", \"p95\": " << f.p95
              << ", \"max\": " << f.max << "}" << std::endl;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const int rounds = argc > 1 ? juce::jmax (1, juce::String (argv[1]).getIntValue()) : 5;
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    {
        BenchPage page;
        for (int i = 0; i < 20; ++i)
            pump();
        juce::Viewport viewport;
        viewport.setSize (viewWidth, viewHeight);
        viewport.setViewedComponent (&page, false);

        std::vector<double> home;
        for (int r = 0; r < rounds; ++r)
        {
            auto t = scrollThrough (viewport);
            home.insert (home.end(), t.begin(), t.end());
        }
        report ("home page scroll", home);

        // The same pictures as stock image components in a stock viewport.
        juce::Component stock;
        stock.setSize (page.getWidth(), page.getHeight());
        juce::OwnedArray<juce::ImageComponent> pictures;
        const auto square = MediaLibHelper::getDefaultThumbnail();
        const auto tall = MediaLibHelper::getDefaultVerticalThumbnail();
        const auto addRow = [&] (int y, int count, int pitch, int w, int h, const juce::Image& picture)
        {
            for (int i = 0; i < count; ++i)
            {
                auto* c = pictures.add (new juce::ImageComponent());
                c->setImage (picture, juce::RectanglePlacement::stretchToFit);
                c->setBounds (25 + i * pitch, y, w, h);
                stock.addAndMakeVisible (c);
            }
        };
        addRow (318, 8, 164, 150, 208, tall);
        addRow (673, 8, 154, 140, 140, square);
        addRow (963, 20, 306, 55, 55, square);
        addRow (1030, 20, 306, 55, 55, square);
        addRow (1166, 40, 294, 280, 120, square);
        juce::Viewport stockViewport;
        stockViewport.setSize (viewWidth, viewHeight);
        stockViewport.setViewedComponent (&stock, false);
        std::vector<double> plain;
        for (int r = 0; r < rounds; ++r)
        {
            auto t = scrollThrough (stockViewport);
            plain.insert (plain.end(), t.begin(), t.end());
        }
        report ("stock image components scroll", plain);

        // Rebuilds after a notification.
        std::vector<double> row, grid;
        for (int r = 0; r < rounds * 10; ++r)
        {
            auto start = bench::nowMs();
            page.curated.getGridView()->updateMediaItems();
            row.push_back (bench::nowMs() - start);
            start = bench::nowMs();
            page.soundsGrid.updateMediaItems();
            grid.push_back (bench::nowMs() - start);
        }
        report ("40-tile row rebuild", row);
        report ("40-item popular grid rebuild", grid);
        viewport.setViewedComponent (nullptr, false);
        stockViewport.setViewedComponent (nullptr, false);
    }

    UIModel::VTUIModel::deleteInstance();
    VTFonts::deleteInstance();
    return 0;
}
