// The media-items list with its real sound rows against the same list box painting its rows only through the
// model's paintListBoxItem, in the same run: 100,000 catalogue-like items in a 1,600 x 1,000 list, scrolled from
// top to bottom by wheel steps and by pages, each step timed with the painting of the list into an image (p50,
// p95, max); and one type-to-find key and Ctrl-A over the 100,000 items.
//
//   vt_media_list_bench [wheel steps per run]
//
// One line of JSON per measure goes to standard output; bench/run-media-list runs it under a virtual display.
#include "BenchFigures.h"
#include "app/VTUIModel.h"
#include "core/FoldersManager.h"
#include "model/MediaLibListModel.h"
#include "model/VTMediaLibFile.h"
#include "ui/collections/VTListBox.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/packs/VTMediaItemsListBox.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
constexpr int numItems = 100000;
constexpr int listWidth = 1600, listHeight = 1000, rowHeight = 47;

using bench::nowMs;

/** Items as the catalogue has them: titles of two words and a number, types, tempi, keys, sizes, popularity. */
std::vector<std::unique_ptr<VTMediaLibFile>> makeItems()
{
    static const char* first[] = { "Glassy", "Hazy", "Wide", "Warm", "Dusty", "Bright", "Deep", "Lo-fi", "Crisp", "Soft" };
    static const char* second[] = { "Bassline", "Piano Phrase", "Impact", "Pad", "Drum Loop", "Vocal Chop", "Pluck", "Hat" };
    static const char* keys[] = { "Am", "C", "F#m", "G", "Eb", "D" };
    std::vector<std::unique_ptr<VTMediaLibFile>> items;
    items.reserve (numItems);
    juce::Random random (7);

    for (int i = 0; i < numItems; ++i)
    {
        auto item = std::make_unique<VTMediaLibFile>();
        item->m_title = juce::String (first[i % 10]) + " " + second[(i / 10) % 8] + " " + juce::String (i) + ".wav";
        item->m_mainType = (MediaMainType)(1 + i % 3);
        item->m_tempo = 70 + random.nextInt (100);
        item->m_key = keys[i % 6];
        item->m_totalSize = 20000 + random.nextInt (5000000);
        item->m_relativePopularity = random.nextFloat() * 12.0f;
        item->m_created = VTTime (juce::Time::currentTimeMillis() - (juce::int64) (i % 500) * 3600000);
        item->m_modified = item->m_created;
        items.push_back (std::move (item));
    }
    return items;
}

/** The reference: the same list box, its rows painted by the model alone (title, tags, tempo, key, size). */
struct PaintedModel : VTListBoxModel
{
    int getNumRows() override { return (int)items->size(); }

    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override
    {
        const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
        const auto& item = *(*items)[(size_t)row];
        g.fillAll (selected ? theme->getSoundItemHighlightedBackgroundColour() : theme->getSoundItemBackgroundColour());
        g.setColour (theme->getDefaultHeaderBarOrItemLineSeparatorColour());
        g.fillRect (0, height - 1, width, 1);
        g.setColour (theme->getSoundItemFontColourOff());
        g.setFont (titleFont);
        g.drawText (item.m_title.upToLastOccurrenceOf (".", false, false), 126, 0, 215, height, juce::Justification::centredLeft,
                    true);
        g.setFont (smallFont);
        g.drawText (juce::String (item.m_tempo) + "Bpm", width - 300, 0, 50, height, juce::Justification::centredLeft, true);
        g.drawText (item.m_key, width - 240, 0, 28, height, juce::Justification::centredLeft, true);
        g.drawText (VTMediaLibFile::formatFileSize ((juce::uint64)item.m_totalSize), width - 200, 0, 65, height,
                    juce::Justification::centredRight, true);
    }

    std::vector<std::unique_ptr<VTMediaLibFile>>* items = nullptr;
    juce::Font titleFont { VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (17.0f) };
    juce::Font smallFont { VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (15.5f) };
};

/** One wheel notch over the list's rows, as the pointer would send it. */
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

double frame (juce::Component& list, juce::Image& image, const std::function<void()>& scroll)
{
    const auto start = nowMs();
    scroll();
    juce::Graphics g (image);
    list.paintEntireComponent (g, true);
    return nowMs() - start;
}

} // namespace

int main (int argc, char* argv[])
{
    const int wheelSteps = argc > 1 ? std::max (1, std::atoi (argv[1])) : 1000;
    juce::ScopedJuceInitialiser_GUI juce;

    {
        auto items = makeItems();
        auto model = std::make_shared<MediaLibListModel>();
        for (auto& item : items)
            model->m_items.add (item.get());

        VTMediaItemsListBox ours (nullptr);
        ours.setVisible (true);
        ours.setSize (listWidth, listHeight);
        ours.m_mediaCategory = 1; // artwork and popularity: the fullest row
        ours.setMediaItemsModel (model, nullptr);

        PaintedModel painted;
        painted.items = &items;
        VTListBox reference ("reference");
        reference.setVisible (true);
        reference.setRowHeight (rowHeight);
        reference.setScrollStep (8);
        reference.setMultipleSelectionEnabled (true);
        reference.setModel (&painted);
        reference.setSize (listWidth, listHeight);

        juce::Component* lists[] = { &ours, &reference };
        juce::Viewport* viewports[] = { ours.getViewport(), reference.getViewport() };
        std::vector<double> wheel[2], pages[2];
        juce::Image image (juce::Image::RGB, listWidth, listHeight, true);
        const auto bottom = numItems * rowHeight - listHeight;

        for (int i = 0; i < wheelSteps; ++i)
            for (int k = 0; k < 2; ++k)
            {
                const auto which = (i + k) % 2;
                viewports[which]->setViewPosition (0, (int)((double)bottom * i / wheelSteps));
                wheel[which].push_back (frame (*lists[which], image, [&] { wheelStep (*viewports[which]); }));
            }

        for (auto* viewport : viewports)
            viewport->setViewPosition (0, 0);
        for (int i = 0; viewports[0]->getViewPositionY() < bottom || viewports[1]->getViewPositionY() < bottom; ++i)
            for (int k = 0; k < 2; ++k)
            {
                const auto which = (i + k) % 2;
                const auto y = viewports[which]->getViewPositionY();
                if (y < bottom)
                    pages[which].push_back (
                        frame (*lists[which], image, [&] { viewports[which]->setViewPosition (0, y + listHeight); }));
            }

        bench::printComparison ("wheel step, 47-px rows", wheel[0], wheel[1]);
        bench::printComparison ("page step, 47-px rows", pages[0], pages[1]);

        // One type-to-find key whose only matches lie at the end ("Z" matches none: the whole list is looked at),
        // and Ctrl-A, each timed 21 times from the top of the list.
        std::vector<double> find, all;
        for (int i = 0; i < 21; ++i)
        {
            ours.deselectAllRows();
            ours.getViewport()->setViewPosition (0, 0);
            auto start = nowMs();
            ours.keyPressed (juce::KeyPress ('z', juce::ModifierKeys(), 'z'), &ours);
            find.push_back (nowMs() - start);

            start = nowMs();
            ours.keyPressed (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0), &ours);
            all.push_back (nowMs() - start);
            if (ours.getNumSelectedRows() != numItems)
                std::fprintf (stderr, "select-all selected %d rows\n", ours.getNumSelectedRows());
        }
        bench::printComparison ("type-to-find key, 100000 items", find, {});
        bench::printComparison ("Ctrl-A, 100000 items", all, {});

        reference.setModel (nullptr);
    }

    FoldersManager::deleteInstance();
    UIModel::VTUIModel::deleteInstance();
    VTFonts::deleteInstance();
    return 0;
}
