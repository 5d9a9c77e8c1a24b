// The samples tab's pack grid scrolled by wheel notches (100 px) through 10,000 packs that arrive in pages of 40
// as the grid asks for them (a loader in this process hands each asked page over on the next turn of the message
// loop, as the packs manager's answer would arrive). Each frame is the notch, the delivery of whatever page
// arrived, and the painting of the grid into an image, timed against the 16 ms frame budget.
//
//   vt_samples_tab_bench [max steps]
//
// One line of JSON goes to standard output; bench/run-samples-tab runs it under a virtual display.
#include "BenchFigures.h"
#include "app/VTUIModel.h"
#include "model/MediaLibLoader.h"
#include "model/PackListModel.h"
#include "model/PackListProxyModel.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/packs/VTSoundPackGridViewVariantWidth.h"
#include "ui/tags/VTSoundLibraryGridView.h"

#include <iostream>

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
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const int maxSteps = argc > 1 ? juce::String (argv[1]).getIntValue() : 20000;
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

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

    UIModel::VTUIModel::deleteInstance();
    VTFonts::deleteInstance();
    return 0;
}
