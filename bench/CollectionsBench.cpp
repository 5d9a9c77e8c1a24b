// The autocompletion list and the tree view against plain references, in the same run.
//
// 1. The list's guesses rebuilt at every keystroke (updateData) over a vocabulary of 10,000 tags, against the
//    best plain loop for the same filter: the vocabulary's lower-cased texts made once, and at each keystroke
//    the typed text lower-cased and searched for in each (memmem), the matching texts collected. Words are
//    typed a character at a time.
// 2. A tree of 20,000 items (rows of 20 px, each shown by a label) in a 600-px view, moved down by a page (and
//    painted) at 30 places spread from top to bottom, against JUCE's own TreeView with the same items.
//
// Prints one "name milliseconds" line per measurement: keystroke-list, keystroke-plain, page-tree, page-juce.
#include "app/VTUIModel.h"
#include "ui/collections/VTObjectTextEditorListBox.h"
#include "ui/collections/VTTreeView.h"
#include "ui/lookandfeel/VTFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace
{
constexpr int vocabularySize = 10000;
constexpr int treeItems = 20000;
constexpr int treeHeight = 600;
constexpr int pageStepsPerRun = 30;

double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

juce::Array<juce::String> loadVocabulary (const juce::String& path)
{
    juce::StringArray lines;
    if (path.isNotEmpty())
        juce::File (path).readLines (lines);
    lines.removeEmptyStrings();
    juce::Array<juce::String> vocabulary;
    for (int i = 0; vocabulary.size() < vocabularySize; ++i)
    {
        const auto base = lines.isEmpty() ? juce::String ("tag") : lines[i % lines.size()];
        vocabulary.add (i < lines.size() ? base : base + " " + juce::String (i / juce::jmax (1, lines.size())));
    }
    return vocabulary;
}

struct Row
{
    int id = 0, groupId = 0;
    juce::String text;
};

struct BenchItem : public VTTreeViewItem
{
    explicit BenchItem (int n) : number (n) { }
    bool mightContainSubItems() override { return false; }
    std::unique_ptr<juce::Component> createItemComponent() override
    {
        return std::make_unique<juce::Label> (juce::String(), "Notification " + juce::String (number));
    }
    int number;
};

struct JuceItem : public juce::TreeViewItem
{
    explicit JuceItem (int n) : number (n) { }
    bool mightContainSubItems() override { return false; }
    int getItemHeight() const override { return 20; }
    std::unique_ptr<juce::Component> createItemComponent() override
    {
        return std::make_unique<juce::Label> (juce::String(), "Notification " + juce::String (number));
    }
    int number;
};

struct JuceRoot : public juce::TreeViewItem
{
    bool mightContainSubItems() override { return true; }
};

struct BenchRoot : public VTTreeViewItem
{
    bool mightContainSubItems() override { return true; }
};

/** Page steps at evenly spread places of the tree: the view is put one page above, then moved down by a page
    (measured, with the paint of the view). JUCE's own tree spends time growing with the row number, so the
    steps are spread rather than taken one after another through all 20,000 rows. */
void pageSteps (juce::Component& view, juce::Viewport& viewport, const char* name, int steps)
{
    const auto contentHeight = viewport.getViewedComponent()->getHeight();
    const auto last = contentHeight - 2 * treeHeight;
    for (int i = 0; i < steps; ++i)
    {
        const auto from = (int)((juce::int64)last * i / juce::jmax (1, steps - 1));
        viewport.setViewPosition (0, from);
        juce::ignoreUnused (view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f));

        const auto start = nowMs();
        viewport.setViewPosition (0, from + treeHeight);
        juce::ignoreUnused (view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f));
        std::cout << name << " " << (nowMs() - start) << "\n";
    }
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto vocabulary = loadVocabulary (argc > 1 ? juce::String (argv[1]) : juce::String());
    const auto runs = argc > 2 ? juce::jmax (1, juce::String (argv[2]).getIntValue()) : 3;

    // 1. Keystrokes.
    {
        VTObjectTextEditorListBox list;
        list.setMaxHeight (190);
        list.setRowHeight (38);
        list.setSize (300, 190);
        list.setTotalStrings (vocabulary);

        const juce::StringArray words { "house", "techno", "hip hop", "lo-fi", "ambient", "drum and bass", "x", "soul" };
        // Made once, as the list makes its own when given the vocabulary.
        std::vector<std::string> folded;
        folded.reserve ((size_t)vocabulary.size());
        for (const auto& text : vocabulary)
            folded.push_back (text.toLowerCase().toStdString());

        std::vector<Row> plainRows;
        size_t matches = 0;
        for (int run = 0; run < runs; ++run)
        {
            for (const auto& word : words)
            {
                for (int length = 1; length <= word.length(); ++length)
                {
                    const auto typed = word.substring (0, length);

                    auto start = nowMs();
                    list.updateData (typed);
                    std::cout << "keystroke-list " << (nowMs() - start) << "\n";

                    start = nowMs();
                    plainRows.clear();
                    const auto word = typed.toLowerCase().toStdString();
                    for (size_t i = 0; i < folded.size(); ++i)
                        if (::memmem (folded[i].data(), folded[i].size(), word.data(), word.size()) != nullptr)
                            plainRows.push_back ({ 0, 0, vocabulary.getReference ((int)i) });
                    std::cout << "keystroke-plain " << (nowMs() - start) << "\n";

                    if ((size_t)list.getNumRows() != plainRows.size())
                    {
                        std::cerr << "different guesses for '" << typed << "'\n";
                        return 1;
                    }
                    matches += plainRows.size();
                }
            }
        }
        std::cerr << "guesses listed: " << matches << "\n";
    }

    // 2. Paging through the trees.
    {
        BenchRoot root;
        VTTreeView tree;
        tree.setRootItemVisible (false);
        tree.setIndentSize (0);
        tree.setOpenCloseButtonsVisible (false);
        tree.setBounds (0, 0, 400, treeHeight);
        tree.setRootItem (&root);
        for (int i = 0; i < treeItems; ++i)
            root.addSubItem (new BenchItem (i), -1);
        tree.recalculateIfNeeded();

        JuceRoot juceRoot;
        juce::TreeView juceTree;
        juceTree.setRootItemVisible (false);
        juceTree.setIndentSize (0);
        juceTree.setOpenCloseButtonsVisible (false);
        juceTree.setBounds (0, 0, 400, treeHeight);
        juceTree.setRootItem (&juceRoot);
        for (int i = 0; i < treeItems; ++i)
            juceRoot.addSubItem (new JuceItem (i));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        for (int run = 0; run < runs; ++run)
        {
            pageSteps (tree, *tree.getViewport(), "page-tree", pageStepsPerRun);
            pageSteps (juceTree, *juceTree.getViewport(), "page-juce", pageStepsPerRun);
        }

        tree.setRootItem (nullptr);
        juceTree.setRootItem (nullptr);
    }

    VTFonts::deleteInstance();
    UIModel::VTUIModel::deleteInstance();
    return 0;
}
