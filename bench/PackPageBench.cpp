// The opened pack page (VTSoundPackView) over a pack of 10,000 items against the media list alone over the same
// items, in the same run: each opened through a list proxy over the pack's items, timed from the opening to the
// first frame painted with the rows; then the page scrolled across its header switch (0 to 75 pixels and back)
// and both scrolled down the list by wheel notches, each step timed with the painting of the whole view into an
// image (p50, p95, max). During each opening a 1 ms timer's ticks measure the longest turn of the message loop, the
// opening's own call and its first paint included. One opening of each goes first, apart: the first in the process
// pays for what is made once.
//
//   vt_pack_page_bench [openings] [wheel steps]
//
// One line of JSON per measure goes to standard output; bench/run-pack-page runs it under a virtual display.
#include "BenchFigures.h"
#include "app/VTUIModel.h"
#include "core/FoldersManager.h"
#include "model/MediaLibListModel.h"
#include "model/MediaLibListProxyModel.h"
#include "model/VTMediaLibFile.h"
#include "model/VTSoundPack.h"
#include "model/VTThumbnail.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/mainwindow/MediaLibPanelInfo.h"
#include "ui/packs/VTMediaItemsListBox.h"
#include "ui/packs/VTSoundPackView.h"
#include "ui/tags/VTSoundLibraryHeaderBar.h"

#include <memory>
#include <unordered_set>
#include <vector>

namespace
{
constexpr int numItems = 10000;
constexpr int width = 1600, height = 1000;

using bench::nowMs;

struct Info : MediaLibPanelInfo
{
    MediaType getCurrentMediaCategory() const override { return MediaType::Saved; }
};

/** A pack whose item model holds catalogue-like items that are on disk already (nothing is fetched). */
struct BenchPack
{
    explicit BenchPack (int id)
    {
        static const char* first[] = { "Glassy", "Hazy", "Wide", "Warm", "Dusty", "Bright", "Deep", "Lo-fi", "Crisp", "Soft" };
        static const char* second[] = { "Bassline", "Piano Phrase", "Impact", "Pad", "Drum Loop", "Vocal Chop", "Pluck", "Hat" };
        static const char* keys[] = { "Am", "C", "F#m", "G", "Eb", "D" };
        juce::Random random (id);
        pack->id = id;
        pack->type = PackType::Pack;
        pack->name = "Bench pack " + juce::String (id);
        auto model = pack->getModel();

        for (int i = 0; i < numItems; ++i)
        {
            auto item = std::make_unique<VTMediaLibFile>();
            item->m_title = juce::String (first[i % 10]) + " " + second[(i / 10) % 8] + " " + juce::String (i) + ".wav";
            item->m_mainType = (MediaMainType)(1 + i % 3);
            item->m_tempo = 70 + random.nextInt (100);
            item->m_key = keys[i % 6];
            item->m_totalSize = 20000 + random.nextInt (5000000);
            item->m_relativePopularity = random.nextFloat() * 12.0f;
            item->m_local = true;
            model->m_items.add (item.get());
            members.insert (item.get());
            items.push_back (std::move (item));
        }
    }

    /** Whether the proxy shows this pack's items (its map was rebuilt over them). */
    bool isShownBy (MediaLibListProxyModel& proxy) const
    {
        return proxy.size() == numItems && members.count (proxy.getDataPointer (0)) > 0
            && members.count (proxy.getDataPointer (numItems - 1)) > 0;
    }

    std::unordered_set<VTMediaLibFile*> members;

    std::vector<std::unique_ptr<VTMediaLibFile>> items;
    std::shared_ptr<VTSoundPack> pack = std::make_shared<VTSoundPack>();
};

/** Runs the message loop until the condition holds (at most 10 s). */
bool pumpUntil (const std::function<bool()>& condition)
{
    const auto end = nowMs() + 10000.0;
    while (!condition())
    {
        if (nowMs() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    return true;
}

void paint (juce::Component& c, juce::Image& image)
{
    juce::Graphics g (image);
    c.paintEntireComponent (g, true);
}

/** The longest gap between the ticks of a 1 ms timer while it runs: the longest turn of the message loop. */
struct TurnGaps : juce::Timer
{
    void start()
    {
        longest = 0;
        ticks = 0;
        last = nowMs();
        startTimer (1);
    }

    /** Stops after one more tick, so that the work done since the last tick counts too. */
    double finish()
    {
        const auto wanted = ticks + 1;
        pumpUntil ([&] { return ticks >= wanted; });
        stopTimer();
        return longest;
    }

    void timerCallback() override
    {
        const auto now = nowMs();
        longest = std::max (longest, now - last);
        last = now;
        ++ticks;
    }

    double last = 0, longest = 0;
    int ticks = 0;
};

void wheelStep (juce::Viewport& viewport)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Point<float> at (100.0f, 100.0f);
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent e (source, at, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &viewport, &viewport, now, at, now, 1, false);
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = -1.0f / 3.0f;
    viewport.mouseWheelMove (e, wheel);
}

} // namespace

int main (int argc, char* argv[])
{
    const int openings = argc > 1 ? std::max (2, std::atoi (argv[1])) : 20;
    const int wheelSteps = argc > 2 ? std::max (1, std::atoi (argv[2])) : 400;
    juce::ScopedJuceInitialiser_GUI juce;

    {
        BenchPack packs[] = { BenchPack (1), BenchPack (2) };
        Info info;
        VTSoundLibraryHeaderBar headerBar;

        auto pageProxy = std::make_shared<MediaLibListProxyModel>();
        pageProxy->m_serverBacked = false;
        VTSoundPackView page (&headerBar, &info);
        page.setProxyModel (pageProxy);
        page.setVisible (true);
        page.setSize (width, height);

        auto listProxy = std::make_shared<MediaLibListProxyModel>();
        listProxy->m_serverBacked = false;
        VTMediaItemsListBox list (nullptr);
        list.m_isPackView = true;
        list.m_mediaCategory = 4;
        list.setVisible (true);
        list.setSize (width, height);

        // The image stands for the window's backing store, whose memory the first paint finds in place.
        juce::Image image (juce::Image::RGB, width, height, true);
        juce::Graphics (image).fillAll (juce::Colours::black);
        std::vector<double> open[2], turns[2], header, wheel[2];
        TurnGaps gaps;
        juce::uint32 pictures = 0;

        // One opening of the view through its proxy, to its first frame painted with the pack's rows: its time and
        // the longest loop turn in it.
        const auto openOnce = [&] (int which, BenchPack& pack)
        {
            // The page gets a pack with a header picture it has not shown yet, as a pack opened for the first time
            // has: its blurred background is made, not found among those kept. (Made before the timing.)
            if (which == 0)
            {
                juce::Image picture (juce::Image::RGB, 620, 310, false);
                {
                    juce::Graphics g (picture);
                    g.setGradientFill (juce::ColourGradient (juce::Colour (++pictures * 0x10305u | 0xff000000u), 0.0f, 0.0f,
                                                             juce::Colours::black, 620.0f, 310.0f, false));
                    g.fillAll();
                }
                auto thumbnail = pack.pack->getRectangularThumbnail();
                thumbnail->setImage (picture);
                thumbnail->setLoaded (true);
            }

            const auto start = nowMs();
            gaps.start();

            if (which == 0)
            {
                page.setPack (pack.pack);
                pumpUntil ([&] { return pack.isShownBy (*pageProxy); });
                paint (page, image);
            }
            else
            {
                listProxy->setModel (pack.pack->getModel());
                list.setMediaItemsModel (listProxy, nullptr);
                pumpUntil ([&] { return pack.isShownBy (*listProxy); });
                paint (list, image);
            }

            const auto took = nowMs() - start;
            return std::pair { took, gaps.finish() };
        };

        // One opening of each first, untimed in the comparison: the first in the process, whichever view it is,
        // pays for what is made once (the image's memory, the glyphs, the default pictures). The page's is
        // reported on its own.
        const auto cold = openOnce (0, packs[1]);
        openOnce (1, packs[1]);

        // Openings, alternating between the two packs and between the page and the list (which goes first turns).
        for (int i = 0; i < openings; ++i)
            for (int k = 0; k < 2; ++k)
            {
                const auto which = (i + k) % 2;
                const auto [took, turn] = openOnce (which, packs[i % 2]);
                open[which].push_back (took);
                turns[which].push_back (turn);
            }

        // The page across its header switch: down to 75 pixels and back up, five pixels a step, ten times.
        for (int round = 0; round < 10; ++round)
            for (int y : { 0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 70, 60, 50, 40, 30, 20, 10, 0 })
            {
                const auto start = nowMs();
                page.setViewPosition (0, y);
                paint (page, image);
                header.push_back (nowMs() - start);
            }

        // Down the list by wheel notches, the page compact (as after the switch) and the list alone, interleaved.
        page.setViewPosition (0, 75);
        juce::Viewport* viewports[] = { page.getMediaList().getViewport(), list.getViewport() };
        juce::Component* views[] = { &page, &list };
        const auto bottom = numItems * VTMediaItemsListBox::rowHeight - height;

        for (int i = 0; i < wheelSteps; ++i)
            for (int k = 0; k < 2; ++k)
            {
                const auto which = (i + k) % 2;
                viewports[which]->setViewPosition (0, (int)((double)bottom * i / wheelSteps));
                const auto start = nowMs();
                wheelStep (*viewports[which]);
                paint (*views[which], image);
                wheel[which].push_back (nowMs() - start);
            }

        bench::printComparison ("first opening, the page", { cold.first }, {});
        bench::printComparison ("opening, 10000 items", open[0], open[1]);
        bench::printComparison ("longest loop turn, opening", turns[0], turns[1]);
        bench::printComparison ("header switch step", header, {});
        bench::printComparison ("wheel step down the list", wheel[0], wheel[1]);

        page.setVisible (false);
    }

    FoldersManager::deleteInstance();
    UIModel::VTUIModel::deleteInstance();
    VTFonts::deleteInstance();
    return 0;
}
