// The pack grids with their real tiles against the same grids with a trivial item component, in the same run:
// 100,000 packs per grid in a 1,600 x 1,000 window, scrolled by wheel notches (100 px) at places spread from the
// top to the bottom, each notch timed with the painting of the grid into an image (p50, p95, max); a jump from the top to the
// bottom (the bindings it costs against the pool's size); and the variable-width grid's re-pack of all items after a model
// change. Then the remaining-download-size text of a pack of 5,000 mapped files, half of them on disk, against
// the same rows read by a bare SQLite query and a stat of each file.
//
//   vt_pack_grids_bench <work folder> [scroll steps]
//
// One line of JSON per measure goes to standard output; bench/run-pack-grids runs it under a virtual display.
#include "BenchFigures.h"
#include "app/VTUIModel.h"
#include "core/FoldersManager.h"
#include "database/DBWrapper.h"
#include "model/PackListModel.h"
#include "ui/collections/VTGridViewComponent.h"
#include "ui/collections/VTGridViewVariantWidthComponent.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/packs/VTSoundPackGridView.h"
#include "ui/packs/VTSoundPackGridViewVariantWidth.h"
#include "ui/packs/VTSoundPackTooltipSupporter.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <iostream>

namespace
{
constexpr int numPacks = 100000;
constexpr int gridWidth = 1600, gridHeight = 1000;
constexpr int mappedFiles = 5000;

using bench::Figures;
using bench::figuresOf;
using bench::nowMs;

std::shared_ptr<PackListModel> makeModel()
{
    auto model = std::make_shared<PackListModel>();
    for (int i = 0; i < numPacks; ++i)
    {
        auto pack = std::make_shared<VTSoundPack>();
        pack->id = i + 1;
        pack->name = "Pack " + juce::String (i + 1);
        pack->subtitle = "House sounds";
        pack->items = 10 + i % 40;
        pack->visible = true;
        // Every third a collection (two units in the variable-width grid); every fourth with a preview.
        pack->type = i % 3 == 0 ? PackType::Collection : PackType::Pack;
        if (i % 4 == 0)
            pack->previewHash = "hash";
        model->m_items.add (pack);
    }
    return model;
}

/** A trivial tile: a rectangle and the item's number. */
struct TrivialTile : VTModelItemComponent
{
    using VTModelItemComponent::VTModelItemComponent;
    void paint (juce::Graphics& g) override
    {
        g.setColour (juce::Colours::darkgrey);
        g.fillRect (getLocalBounds().withTrimmedBottom (60));
        g.setColour (juce::Colours::white);
        g.drawText (juce::String (getItemIndex()), getLocalBounds().removeFromBottom (60), juce::Justification::centredLeft);
    }
};

struct TrivialGrid : VTGridViewComponent
{
    VTModelItemComponent* createComponent (VTModelViewComponent* owner) override { return new TrivialTile (owner); }
    void updateComponent (VTModelItemComponent* c, int index) override
    {
        c->setItemIndex (index);
        c->repaint();
    }
    bool isComponentSelected (VTModelItemComponent*) override { return false; }
    int modelSize() const override { return model->size(); }
    std::shared_ptr<PackListModel> model;
};

struct TrivialVariableGrid : VTGridViewVariantWidthComponent
{
    VTModelItemComponent* createComponent (VTModelViewComponent* owner) override { return new TrivialTile (owner); }
    void updateComponent (VTModelItemComponent* c, int index, int) override
    {
        c->setItemIndex (index);
        c->repaint();
    }
    int modelSize() const override { return model->size(); }
    std::vector<LayoutRowItem> getLayoutLowItemList() const override
    {
        std::vector<LayoutRowItem> items;
        for (int i = 0; i < model->size(); ++i)
            if (auto pack = model->getDataPointer (i))
                items.push_back ({ i, pack->type == PackType::Pack ? 1 : 2 });
        return items;
    }
    std::shared_ptr<PackListModel> model;
};

void pump()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

/** Scrolls the grid's viewport from the top to the bottom in `steps` steps, painting after each. */
template <typename Grid> Figures scroll (Grid& grid, int steps)
{
    auto& viewport = grid.getViewport();
    const int range = juce::jmax (1, viewport.getViewedComponent()->getHeight() - viewport.getViewHeight());
    std::vector<double> times;
    juce::Image image (juce::Image::ARGB, gridWidth, gridHeight, true);
    for (int s = 1; s <= steps; ++s)
    {
        // A wheel notch (100 px) at places spread over the whole list: the grid is put 100 px above the place
        // (not timed), then the notch is timed with the paint that follows it.
        const int y = juce::jmax (100, (int)((double)range * s / steps));
        viewport.setViewPosition (0, y - 100);
        grid.scrollBarMoved (&viewport.getVerticalScrollBar(), (double)viewport.getViewPositionY());
        {
            juce::Graphics g (image);
            grid.paintEntireComponent (g, false);
        }
        const auto start = nowMs();
        viewport.setViewPosition (0, y);
        grid.scrollBarMoved (&viewport.getVerticalScrollBar(), (double)viewport.getViewPositionY());
        {
            juce::Graphics g (image);
            grid.paintEntireComponent (g, false);
        }
        times.push_back (nowMs() - start);
    }
    return figuresOf (times);
}

template <typename Grid> juce::int64 jump (Grid& grid)
{
    auto& viewport = grid.getViewport();
    viewport.setViewPosition (0, 0);
    grid.scrollBarMoved (&viewport.getVerticalScrollBar(), 0.0);
    const auto before = grid.getBindCount();
    viewport.setViewPosition (0, viewport.getViewedComponent()->getHeight());
    grid.scrollBarMoved (&viewport.getVerticalScrollBar(), (double)viewport.getViewPositionY());
    return grid.getBindCount() - before;
}

void printSteps (const char* measure, const Figures& ours, const Figures& reference, int oursComponents, int referenceComponents)
{
    std::cout << "{\"measure\": \"" << measure << "\", \"steps\": " << ours.steps << ", \"ours\": [" << ours.p50 << ", "
              << ours.p95 << ", " << ours.max << "], \"reference\": [" << reference.p50 << ", " << reference.p95 << ", "
              << reference.max << "], \"ours_components\": " << oursComponents
              << ", \"reference_components\": " << referenceComponents << "}" << std::endl;
}

/** The sizes of the pack's mapped files found on disk, read with SQLite's own calls and stat. */
juce::int64 bareSum (const juce::File& database, const juce::File& userFolder, juce::int64 packKey)
{
    sqlite3* db = nullptr;
    juce::int64 sum = 0;
    if (sqlite3_open_v2 (database.getFullPathName().toRawUTF8(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2 (db, "SELECT relativePath, fileSize FROM PackSoundMapping WHERE packId = ?", -1, &statement,
                                nullptr)
            == SQLITE_OK)
        {
            sqlite3_bind_int64 (statement, 1, packKey);
            const std::string base = userFolder.getFullPathName().toStdString() + "/";
            while (sqlite3_step (statement) == SQLITE_ROW)
            {
                struct stat info;
                const auto path = base + reinterpret_cast<const char*> (sqlite3_column_text (statement, 0));
                if (::stat (path.c_str(), &info) == 0 && S_ISREG (info.st_mode))
                    sum += sqlite3_column_int64 (statement, 1);
            }
        }
        sqlite3_finalize (statement);
    }
    sqlite3_close (db);
    return sum;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: vt_pack_grids_bench <work folder> [scroll steps]\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File work (juce::String::fromUTF8 (argv[1]));
    const int steps = argc > 2 ? juce::String (argv[2]).getIntValue() : 2000;
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    {
        auto model = makeModel();

        // The fixed grids.
        VTSoundPackGridView ours;
        ours.setModel (model);
        ours.setSize (gridWidth, gridHeight);
        TrivialGrid reference;
        reference.model = model;
        reference.setSize (gridWidth, gridHeight);
        reference.modelChanged();
        pump();

        const auto oursScroll = scroll (ours, steps);
        const auto referenceScroll = scroll (reference, steps);
        printSteps ("fixed grid scroll", oursScroll, referenceScroll, (int)ours.getPool().size(),
                    (int)reference.getPool().size());
        std::cout << "{\"measure\": \"fixed grid jump\", \"ours_bindings\": " << jump (ours)
                  << ", \"ours_pool\": " << ours.getPool().size() << ", \"reference_bindings\": " << jump (reference)
                  << ", \"reference_pool\": " << reference.getPool().size() << "}" << std::endl;

        // The variable-width grids: a re-pack of every item after a model change, then scrolling and the jump.
        VTSoundPackGridViewVariantWidth oursVariable;
        oursVariable.setSize (gridWidth, gridHeight);
        oursVariable.timerCallback();
        TrivialVariableGrid referenceVariable;
        referenceVariable.model = model;
        referenceVariable.setSize (gridWidth, gridHeight);
        referenceVariable.timerCallback();

        std::vector<double> oursRepack, referenceRepack;
        oursVariable.setModel (model);
        for (int run = 0; run < 9; ++run)
        {
            auto start = nowMs();
            oursVariable.modelChanged();
            oursRepack.push_back (nowMs() - start);
            start = nowMs();
            referenceVariable.modelChanged();
            referenceRepack.push_back (nowMs() - start);
        }
        printSteps ("variable re-pack", figuresOf (oursRepack), figuresOf (referenceRepack),
                    oursVariable.getPool().createdCount(), referenceVariable.getPool().createdCount());

        const auto oursVariableScroll = scroll (oursVariable, steps);
        const auto referenceVariableScroll = scroll (referenceVariable, steps);
        printSteps ("variable grid scroll", oursVariableScroll, referenceVariableScroll, oursVariable.getPool().createdCount(),
                    referenceVariable.getPool().createdCount());
        const auto rowItems = [] (const VTGridViewVariantWidthComponent& g)
        {
            juce::int64 bound = 0;
            for (const auto& row : g.getLayout().rows)
                for (const auto& item : row.items)
                    bound += item.component != nullptr ? 1 : 0;
            return bound;
        };
        std::cout << "{\"measure\": \"variable grid jump\", \"ours_bindings\": " << jump (oursVariable)
                  << ", \"ours_bound\": " << rowItems (oursVariable)
                  << ", \"ours_pool\": " << oursVariable.getPool().createdCount() << "}" << std::endl;
    }

    // The size text: 5,000 rows of one pack, every second file on disk.
    FoldersManager::getInstance()->setUserFolders ("bench@a.b", "DefaultEnvironment",
                                                   work.getChildFile ("library").getFullPathName());
    const auto userFolder = FoldersManager::getFolder (FoldersManager::FolderType::CURRENT_USER, true);
    const auto packFolder = userFolder.getChildFile ("Bench Pack");
    packFolder.createDirectory();
    {
        DBWrapper db;
        if (!db.isOpen())
            return 1;
        juce::Array<PackSoundMapping> rows;
        for (int i = 0; i < mappedFiles; ++i)
        {
            const auto name = "sound-" + juce::String (i) + ".wav";
            if (i % 2 == 0)
                packFolder.getChildFile (name).replaceWithText ("x");
            rows.add ({ i + 1, 4242, ("Bench Pack/" + name).toStdString(), 1000, 0 });
        }
        db.addPackSoundMapping (rows);
    }

    auto pack = std::make_shared<VTSoundPack>();
    pack->id = 4242;
    pack->items = mappedFiles;
    pack->downloadSize = (juce::int64)mappedFiles * 1000;
    const auto orm = FoldersManager::getFolder (FoldersManager::FolderType::MISC, false).getChildFile ("orm.sqlite");

    std::vector<double> oursText, referenceText;
    juce::String text;
    juce::int64 referenceSum = 0;
    for (int run = 0; run < 15; ++run)
    {
        const bool referenceFirst = run % 2 == 1;
        for (int pass = 0; pass < 2; ++pass)
        {
            const auto start = nowMs();
            if ((pass == 0) != referenceFirst)
            {
                text = VTSoundPackTooltipSupporter::generateDownloadSizeString (pack);
                oursText.push_back (nowMs() - start);
            }
            else
            {
                referenceSum = bareSum (orm, userFolder, 4242);
                referenceText.push_back (nowMs() - start);
            }
        }
    }
    const auto ours = figuresOf (oursText), reference = figuresOf (referenceText);
    std::cout << "{\"measure\": \"size text\", \"runs\": " << ours.steps << ", \"ours\": [" << ours.p50 << ", " << ours.p95
              << ", " << ours.max << "], \"reference\": [" << reference.p50 << ", " << reference.p95 << ", " << reference.max
              << "], \"text\": \"" << text << "\", \"reference_remaining\": " << (pack->downloadSize - referenceSum) << "}"
              << std::endl;

    UIModel::VTUIModel::deleteInstance();
    VTFonts::deleteInstance();
    return 0;
}
