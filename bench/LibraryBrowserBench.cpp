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
#include "app/VTAppColours.h"
#include "app/VTUIModel.h"
#include "core/FoldersManager.h"
#include "core/VTIcomoonIcons.h"
#include "library/MediaLibManager.h"
#include "model/MediaLibListProxyModel.h"
#include "ui/collections/VTMulticheckedComboBox.h"
#include "ui/home/SoundPageViewport.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/mainwindow/VantrelleMediaLibPanel.h"
#include "ui/packs/VTMediaItemsListBox.h"
#include "ui/packs/VTSoundListItem.h"
#include "ui/tags/VTSamplesTab.h"
#include "ui/tags/VTSoundLibraryHeaderBar.h"
#include "ui/widgets/ItemIndicators.h"
#include "ui/widgets/VTIconWithTextButton.h"
#include "ui/widgets/VTSearchBar.h"
#include "ui/widgets/VTSoundItemDownloadComponent.h"

#include <algorithm>
#include <cmath>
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

/** The reference's rows: what a row of the library panel shows, painted by the model in the plainest way, each text
    laid out as it is drawn. The columns are those of one of the panel's rows at the same width (taken once): the
    artwork in rounded corners, the type glyph, the title, the badge, the download, add-to and favourite glyphs, the
    main tag, tempo, key, size and the popularity bars, in the same fonts and colours. */
struct StockModel : juce::ListBoxModel
{
    struct Columns
    {
        juce::Rectangle<int> artwork, type, title, wideTitle, badge, download, addTo, favourite, tags, tempo, key, size,
            popularity;
        float badgeFontHeight = 15.0f, badgeCorner = 3.0f;
    };

    /** The columns of a bound row of the panel (with its badge shown). */
    static Columns columnsOf (VTSoundListItem& row)
    {
        Columns c;
        c.artwork = row.m_thumbnailImage->getBounds();
        c.type = row.m_typeIconLabel->getBounds();
        c.title = row.m_titleLabel->getBounds();
        c.badge = row.m_itemStatusLabel->getBounds();
        c.wideTitle = c.title.withRight (c.badge.getRight());
        c.download = row.m_downloadComponent->getBounds();
        c.addTo = row.m_addToButton->getBounds();
        c.favourite = row.m_favoriteButton->getBounds();
        c.tags = row.m_tagsLabel->getBounds();
        c.tempo = row.m_tempoTagLabel->getBounds();
        c.key = row.m_keyTagLabel->getBounds();
        c.size = row.m_sizeLabel->getBounds();
        c.popularity = row.m_popularityComponent->getBounds();
        const auto& badge = *row.m_itemStatusLabel;
        c.badgeFontHeight = badge.m_fontHeight * badge.m_scale * badge.m_secondScale;
        c.badgeCorner = 3.0f * badge.m_scale;
        return c;
    }

    int getNumRows() override { return (int)items->size(); }

    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override
    {
        if (!juce::isPositiveAndBelow (row, (int)items->size()))
            return;
        const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
        const auto& item = *(*items)[(size_t)row];
        if (const auto fill = selected ? theme->getSoundItemHighlightedBackgroundColour() : theme->getSoundItemBackgroundColour();
            !fill.isTransparent())
            g.fillAll (fill);
        g.setColour (theme->getDefaultHeaderBarOrItemLineSeparatorColour());
        g.fillRect (0, height - 1, width, 1);

        {
            juce::Graphics::ScopedSaveState state (g);
            juce::Path corners;
            corners.addRoundedRectangle (columns.artwork.toFloat(), 7.0f);
            g.reduceClipRegion (corners);
            g.drawImageAt (artwork, columns.artwork.getX(), columns.artwork.getY());
        }

        const auto glyph = [&] (int codePoint, float size, juce::Rectangle<int> area, juce::Colour colour)
        {
            g.setColour (colour);
            g.setFont (iconFont.withHeight (size));
            g.drawFittedText (juce::String::charToString ((juce::juce_wchar)codePoint), area, juce::Justification::centred, 1,
                              1.0f);
        };
        const auto text
            = [&] (const juce::String& t, const juce::Font& font, juce::Rectangle<int> area, juce::Justification justification)
        {
            g.setFont (font);
            g.drawFittedText (t, area, justification, 1, 1.0f);
        };

        const auto off = theme->getSoundItemDefaultOffFontColour();
        const auto plain = theme->getSoundItemDefaultFontColour();
        const auto action = theme->getSoundItemActionIconColour();
        const auto oneShot = item.m_mainType == MediaMainType::OneShots;
        glyph (oneShot ? 0xE9BC : 0xE9CD, 24.0f, columns.type, off);

        g.setColour (off);
        const auto status = VTSoundListItem::badgeStatus (item.m_created.time, item.m_modified.time,
                                                          MediaLibManager::lastUpdateDate.load(), now);
        text (VTSoundListItem::displayTitle (item.m_title, false), titleFont, status != 0 ? columns.title : columns.wideTitle,
              juce::Justification::centredLeft);
        if (status != 0)
        {
            g.setColour (juce::Colour (status == 1 ? ItemStatusLabel::BG_COLOUR_NEW : ItemStatusLabel::BG_COLOUR_UPDATED));
            g.fillRoundedRectangle (columns.badge.toFloat(), columns.badgeCorner);
            g.setColour (juce::Colours::white);
            text (status == 1 ? "NEW" : "UPDATED", titleFont.withHeight (columns.badgeFontHeight), columns.badge,
                  juce::Justification::centred);
        }

        glyph (0xE92A, 25.0f, columns.download, action);
        glyph (0xE9BF, 26.0f, columns.addTo, action);
        glyph (0xE929, 26.0f, columns.favourite, item.m_favourite ? VTAppColours::DefaultHighlightColour : action);

        g.setColour (plain);
        text (VTMediaLibFile::formatTags (item.m_tags), smallFont, columns.tags, juce::Justification::centredLeft);
        if (item.m_tempo >= 1)
            text (juce::String (item.m_tempo) + "Bpm", smallFont, columns.tempo, juce::Justification::centredLeft);
        text (item.m_key, smallFont, columns.key, juce::Justification::centredLeft);
        if (item.m_totalSize >= 0)
            text (VTMediaLibFile::formatFileSize ((juce::uint64)item.m_totalSize), smallFont, columns.size,
                  juce::Justification::centredRight);

        glyph (popularityIcons[10], 34.0f, columns.popularity,
               theme->getPopularityIconBackgroundColour());
        const auto level
            = std::isfinite (item.m_relativePopularity) ? (int)juce::jlimit (0.0f, 10.0f, item.m_relativePopularity) : 0;
        if (level > 0)
            glyph (popularityIcons[level], 34.0f, columns.popularity, theme->getPopularityIconColour());
    }

    std::vector<std::unique_ptr<VTMediaLibFile>>* items = nullptr;
    Columns columns;
    juce::Image artwork;
    juce::int64 now = juce::Time::currentTimeMillis();
    juce::Font titleFont { VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (17.0f) };
    juce::Font smallFont { VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (15.5f) };
    juce::Font iconFont { VTIcomoonIcons::getFont() };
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
        {
            auto& soundList = panel.getSoundList();
            VTSoundListItem* shown = nullptr;
            for (int row = 0; row < proxy->size() && row < 40 && shown == nullptr; ++row)
                if (auto* item = dynamic_cast<VTSoundListItem*> (soundList.getComponentForRowNumber (row)))
                    if (item->m_itemStatusLabel->isVisible())
                        shown = item;
            if (shown == nullptr)
            {
                std::fprintf (stderr, "no row of the panel shows its badge\n");
                return 1;
            }
            stockModel.columns = StockModel::columnsOf (*shown);
            stockModel.artwork = VTSoundListItem::defaultArtwork().rescaled (stockModel.columns.artwork.getWidth(),
                                                                             stockModel.columns.artwork.getHeight(),
                                                                             juce::Graphics::mediumResamplingQuality);
        }
        juce::Component referenceWindow;
        referenceWindow.setSize (windowWidth, windowHeight);
        juce::ListBox reference ("reference", &stockModel);
        reference.setRowHeight (panel.getSoundList().getRowHeight());
        reference.setColour (juce::ListBox::backgroundColourId,
                             UIModel::VTUIModel::getInstance()->getAppColourTheme()->getDefaultGridViewBackgroundColour());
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

        // VT_BENCH_SHOTS=<folder>: the last frame of each list as a picture, to compare what the two paint.
        if (const auto shots = juce::SystemStats::getEnvironmentVariable ("VT_BENCH_SHOTS", {}); shots.isNotEmpty())
        {
            const juce::File folder (shots);
            folder.createDirectory();
            for (auto [name, painted] : { std::pair<const char*, juce::Component*> { "library-panel.png", &panel },
                                          std::pair<const char*, juce::Component*> { "stock-list.png", &referenceWindow } })
            {
                juce::Image shot (juce::Image::RGB, windowWidth, windowHeight, true);
                juce::Graphics g (shot);
                painted->paintEntireComponent (g, true);
                juce::PNGImageFormat png;
                juce::FileOutputStream out (folder.getChildFile (name));
                if (out.openedOk())
                {
                    out.setPosition (0);
                    out.truncate();
                    png.writeImageToStream (shot, out);
                }
            }
        }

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
