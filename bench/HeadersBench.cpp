// The folder header's size text (what remains to download of a folder, worked out on the message thread when
// the pointer enters the download control) over a tree of 10,000 items, against a plain recursive sum over the
// same content models in the same run: every item's size added, and its file looked for on disk, as a loop over
// the models' rows would.
//
//   vt_headers_bench [runs]
//
// One line of JSON goes to standard output; bench/run-headers runs it under a virtual display.
#include "BenchFigures.h"
#include "app/VTUIModel.h"
#include "model/MediaLibListModel.h"
#include "model/VTMediaLibFile.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/packs/VTSoundFolderHeader.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace
{
using bench::figuresOf;
using bench::nowMs;

/** A folder of 10 folders of 10 folders of 100 sounds; every third sound has its file on disk. */
struct FolderTree
{
    explicit FolderTree (const juce::File& place) : folder (place)
    {
        root = makeFolder (nullptr);
        int n = 0;
        for (int a = 0; a < 10; ++a)
        {
            auto* first = makeFolder (root);
            for (int b = 0; b < 10; ++b)
            {
                auto* second = makeFolder (first);
                for (int c = 0; c < 100; ++c, ++n)
                {
                    auto item = std::make_unique<VTMediaLibFile>();
                    item->m_title = "Sound " + juce::String (n);
                    item->m_totalSize = 1000 + n;
                    item->m_localFile = folder.getChildFile ("s" + juce::String (n) + ".wav");
                    if (n % 3 == 0)
                        item->m_localFile.create();
                    second->getContentModel()->m_items.add (item.get());
                    items.push_back (std::move (item));
                }
            }
        }
    }

    VTMediaLibFile* makeFolder (VTMediaLibFile* parent)
    {
        auto item = std::make_unique<VTMediaLibFile>();
        item->m_isFolder = true;
        auto* raw = item.get();
        if (parent != nullptr)
            parent->getContentModel()->m_items.add (raw);
        items.push_back (std::move (item));
        return raw;
    }

    juce::File folder;
    VTMediaLibFile* root = nullptr;
    std::vector<std::unique_ptr<VTMediaLibFile>> items;
};

/** The reference: a plain recursion over the content models, adding every sound's size and, when its file is
    on disk, to what is there. */
void plainSum (VTMediaLibFile* folder, juce::int64& total, juce::int64& local)
{
    auto model = folder->getContentModel();
    const juce::ScopedLock sl (model->getLock());
    for (auto* item : model->m_items)
    {
        if (item->m_isFolder)
        {
            plainSum (item, total, local);
            continue;
        }
        total += item->m_totalSize;
        if (item->m_localFile.exists())
            local += item->m_totalSize;
    }
}
} // namespace

int main (int argc, char* argv[])
{
    const int runs = argc > 1 ? juce::jmax (1, atoi (argv[1])) : 30;
    juce::ScopedJuceInitialiser_GUI gui;

    const auto place = juce::File::createTempFile ("headers-bench");
    place.createDirectory();
    {
        FolderTree tree (place);
        VTSoundFolderHeader header ("detailFolderHeaderReduced", nullptr, nullptr);
        header.setSize (1000, 135);
        header.setSoundFolder (tree.root);

        std::vector<double> ours, reference;
        juce::String text;
        juce::int64 total = 0, local = 0;
        for (int run = 0; run < runs; ++run)
        {
            // Interleaved, the order turning round, so that neither always finds the file system's caches warm.
            for (int turn = 0; turn < 2; ++turn)
            {
                if ((turn == 0) == (run % 2 == 0))
                {
                    const auto start = nowMs();
                    text = header.getFolderSizeText();
                    ours.push_back (nowMs() - start);
                }
                else
                {
                    total = local = 0;
                    const auto start = nowMs();
                    plainSum (tree.root, total, local);
                    reference.push_back (nowMs() - start);
                }
            }
        }

        const auto a = figuresOf (ours);
        const auto b = figuresOf (reference);
        std::printf ("{\"measure\": \"folder size text, 10,000 items\", \"items\": %d, \"steps\": %d, \"text\": \"%s\", "
                     "\"remaining\": %lld, \"ours\": [%.3f, %.3f, %.3f], \"reference\": [%.3f, %.3f, %.3f]}\n",
                     (int)tree.items.size(), a.steps, text.toRawUTF8(), (long long)(total - local), a.p50, a.p95, a.max, b.p50, b.p95,
                     b.max);
    }
    place.deleteRecursively();
    UIModel::VTUIModel::deleteInstance();
    VTFonts::deleteInstance();
    return 0;
}
