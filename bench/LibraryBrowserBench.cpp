// The samples tab's library panel in list view over a category of 100,000 sounds (the generated library of the
// proxy bench): the sound page scrolled from its top to the list's bottom by wheel notches given to the component
// under the pointer, each notch timed with the painting of the panel into an image, against a stock juce::ListBox
// painting the same rows through its model, in its own window, in the same run. Then the longest hold of the
// message thread for one search keystroke and for a sort change while the proxy is rebuilding: the synchronous
// call itself and the longest turn of the message loop in the 1.5 s after it (a 1 ms timer's longest gap),
// beside the same gap with nothing happening (the machine's noise).
//
//   vt_library_browser_bench [wheel steps]
//
// One line of JSON per measure goes to standard output; bench/run-library-browser runs it under a virtual display.
#include "BenchFigures.h"
#include "SoundLibrary.h"
#include "TurnMeter.h"
#include "app/VTUIModel.h"
#include "core/FoldersManager.h"
#include "model/MediaLibListProxyModel.h"
#include "ui/collections/VTMulticheckedComboBox.h"
#include "ui/home/SoundPageViewport.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/mainwindow/VantrelleMediaLibPanel.h"
#include "ui/packs/VTMediaItemsListBox.h"
#include "ui/tags/VTSamplesTab.h"
#include "ui/tags/VTSoundLibraryHeaderBar.h"
#include "ui/widgets/VTSearchBar.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
constexpr int windowWidth = 1600, windowHeight = 1000;

using bench::figuresOf;
using bench::nowMs;
using bench::TurnMeter;

void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

bool pumpUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = nowMs() + timeoutMs;
    while (!done())
    {
        if (nowMs() > end)
            return false;
        pump (5);
    }
    return true;
}

/** The reference's rows: title, tempo, key and size painted by the model. */
struct StockModel : juce::ListBoxModel
{
    int getNumRows() override { return (int)items->size(); }

    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override
    {
        if (!juce::isPositiveAndBelow (row, (int)items->size()))
            return;
        const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
        const auto& item = *(*items)[(size_t)row];
        g.fillAll (selected ? theme->getSoundItemHighlightedBackgroundColour() : theme->getSoundItemBackgroundColour());
        g.setColour (theme->getDefaultHeaderBarOrItemLineSeparatorColour());
        g.fillRect (0, height - 1, width, 1);
        g.setColour (theme->getSoundItemFontColourOff());
        g.setFont (titleFont);
        g.drawText (item.m_title, 126, 0, 300, height, juce::Justification::centredLeft, true);
        g.setFont (smallFont);
        g.drawText (juce::String (item.m_tempo) + "Bpm", width - 300, 0, 50, height, juce::Justification::centredLeft, true);
        g.drawText (item.m_key, width - 240, 0, 28, height, juce::Justification::centredLeft, true);
    }

    std::vector<std::unique_ptr<VTMediaLibFile>>* items = nullptr;
    juce::Font titleFont { VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (17.0f) };
    juce::Font smallFont { VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (15.5f) };
};

/** One wheel notch down over a point of a window: to the component under it, which hands what it does not use to
    its parents; then, as the page's mouse listener on the list does, the page decides which of it and the list
    scrolls next. */
void wheelNotch (juce::Component& window, juce::Point<int> at, SoundPageViewport* page)
{
    auto* target = window.getComponentAt (at);
    if (target == nullptr)
        return;
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = -1.0f / 3.0f;
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto local = target->getLocalPoint (&window, at).toFloat();
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent e (source, local, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, target, target, now, local, now, 1, false);
    target->mouseWheelMove (e, wheel);
    if (page != nullptr)
        page->updateScrollBars();
}

double frame (juce::Component& painted, juce::Image& image, const std::function<void()>& step)
{
    const auto start = nowMs();
    step();
    juce::Graphics g (image);
    painted.paintEntireComponent (g, true);
    return nowMs() - start;
}

void printSteps (const char* measure, const std::vector<double>& ours, const std::vector<double>& reference)
{
    const auto a = figuresOf (ours);
    const auto b = figuresOf (reference);
    std::printf ("{\"measure\": \"%s\", \"steps\": %d, \"ours\": [%.3f, %.3f, %.3f], \"reference\": [%.3f, %.3f, %.3f]}\n",
                 measure, a.steps, a.p50, a.p95, a.max, b.p50, b.p95, b.max);
}

void printHold (const char* measure, const std::vector<double>& calls, const std::vector<double>& turns, double noise)
{
    const auto c = figuresOf (calls);
    const auto t = figuresOf (turns);
    std::printf ("{\"measure\": \"%s\", \"steps\": %d, \"call\": [%.3f, %.3f], \"turn\": [%.3f, %.3f], \"noise\": %.3f}\n",
                 measure, c.steps, c.p50, c.max, t.p50, t.max, noise);
}
} // namespace

int main (int argc, char* argv[])
{
    const int wheelSteps = argc > 1 ? std::max (10, juce::String (argv[1]).getIntValue()) : 2000;
    juce::ScopedJuceInitialiser_GUI juce;

    {
        bench::Library library;
        bench::build (library);

        juce::Component window;
        window.setSize (windowWidth, windowHeight);
        VTSamplesTab tab (nullptr, false);
        window.addAndMakeVisible (tab);
        tab.setBounds (window.getLocalBounds());
        tab.setView (VTSamplesTab::LibraryView);
        window.setVisible (true);

        auto& panel = *tab.getLibraryPanel();
        auto& header = *tab.getHeaderBar();
        header.getListViewButton().setToggleState (true, juce::sendNotification);
        panel.showCategory ("Factory");

        // The category's sounds, all here: nothing is asked of a service.
        auto proxy = panel.getListProxy();
        proxy->m_serverBacked = false;
        proxy->setModel (library.model);
        if (!pumpUntil ([&] { return proxy->size() == bench::numItems && panel.getSoundList().isVisible(); }, 60000))
        {
            std::fprintf (stderr, "the sound page did not show the %d sounds (%d)\n", bench::numItems, proxy->size());
            return 1;
        }
        pump (200);

        StockModel stockModel;
        stockModel.items = &library.items;
        juce::Component referenceWindow;
        referenceWindow.setSize (windowWidth, windowHeight);
        juce::ListBox reference ("reference", &stockModel);
        reference.setRowHeight (panel.getSoundList().getRowHeight());
        referenceWindow.addAndMakeVisible (reference);
        reference.setBounds (referenceWindow.getLocalBounds());
        referenceWindow.setVisible (true);
        pump (100);

        juce::Image image (juce::Image::RGB, windowWidth, windowHeight, true);
        std::vector<double> ours, stock;
        const juce::Point<int> over (windowWidth / 2, windowHeight / 2);

        // The page first scrolls itself until the list fills the window, then hands the wheel to the list.
        auto& page = panel.getSoundPageViewport();
        auto* list = panel.getSoundList().getViewport();
        for (int i = 0; i < 200 && list->getViewPositionY() == 0; ++i)
            ours.push_back (frame (panel, image, [&] { wheelNotch (window, over, &page); }));

        // The rest of the way down in wheelSteps notches spread over the list, each list in turn.
        const auto listBottom = list->getViewedComponent()->getHeight() - list->getViewHeight();
        const auto stockBottom
            = reference.getViewport()->getViewedComponent()->getHeight() - reference.getViewport()->getViewHeight();
        for (int i = 0; i < wheelSteps; ++i)
        {
            list->setViewPosition (0, std::max (1, (int)((double)listBottom * i / wheelSteps)));
            ours.push_back (frame (panel, image, [&] { wheelNotch (window, over, &page); }));
            reference.getViewport()->setViewPosition (0, (int)((double)stockBottom * i / wheelSteps));
            stock.push_back (frame (referenceWindow, image, [&] { wheelNotch (referenceWindow, over, nullptr); }));
        }
        if (page.getViewPositionY() == 0)
            std::fprintf (stderr, "the page never scrolled\n");
        printSteps ("wheel notch, sound page of 100000", ours, stock);

        // A search keystroke: the field's change reaches the panel and the proxy filters the 100,000 rows off the
        // message thread; then a sort change while that rebuild runs.
        TurnMeter meter;
        const auto noise = meter.measure (1500);
        auto* field = header.getSearchBar()->getTextEditor();
        auto* sortBox = header.getSortByComboBox();
        std::vector<double> keyCalls, keyTurns, sortCalls, sortTurns;
        const char* texts[] = { "d", "de", "dee", "deep", "deep k", "deep ki", "deep kic", "deep kick", "g", "gl", "gla" };
        for (const auto* text : texts)
        {
            auto start = nowMs();
            field->setText (text, true);
            keyCalls.push_back (nowMs() - start);
            keyTurns.push_back (meter.measure (1500));

            // The rebuild of the next text runs; the sort box switches between name and size meanwhile.
            field->setText (juce::String (text) + "e", true);
            if (sortBox != nullptr && sortBox->getItemForId (256) != nullptr)
            {
                start = nowMs();
                sortBox->toggleItemById (256);
                sortBox->notifyPendingChangeNow();
                sortCalls.push_back (nowMs() - start);
                sortTurns.push_back (meter.measure (1500));
            }
        }
        printHold ("search keystroke", keyCalls, keyTurns, noise);
        printHold ("sort change during a rebuild", sortCalls, sortTurns, noise);

        reference.setModel (nullptr);
    }

    FoldersManager::deleteInstance();
    UIModel::VTUIModel::deleteInstance();
    VTFonts::deleteInstance();
    return 0;
}
