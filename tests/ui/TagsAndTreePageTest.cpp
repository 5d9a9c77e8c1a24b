// The "Tags and tree" demo view in the main window with the demo user signed in: the editor's vocabulary is the library's
// tags, the tree lists the newest row first; its screens (the page, and the chips with the open list) day and
// night.
#include "ui/pages/TagsAndTreePage.h"
#include "core/FoldersManager.h"
#include "library/MediaLibManager.h"
#include "support/TestEnvironment.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/Screens.h"
#include "ui/mainwindow/VTLaunchWindowInterface.h"

#include <gtest/gtest.h>

namespace tagspage_test
{
struct TagsAndTreePageTest : public vt::test::DrawingTest
{
    void TearDown() override
    {
        FoldersManager::deleteInstance();
        vt::test::DrawingTest::TearDown();
    }
};

/** Paints the host and, over it, the desktop window of the editor's list where it lies on the screen. */
struct HostWithList : public juce::Component
{
    HostWithList (juce::Component& hostToShow, VTObjectTextEditorListBox& listToShow) : host (hostToShow), list (listToShow)
    {
        setSize (host.getWidth(), host.getHeight());
    }

    void paint (juce::Graphics& g) override
    {
        g.drawImageAt (host.createComponentSnapshot (host.getLocalBounds(), true, 1.0f), 0, 0);
        if (list.isVisible())
        {
            const auto at = list.getScreenPosition() - host.getScreenPosition();
            g.drawImageAt (list.createComponentSnapshot (list.getLocalBounds(), true, 1.0f), at.x, at.y);
        }
    }

    juce::Component& host;
    VTObjectTextEditorListBox& list;
};
} // namespace tagspage_test

using tagspage_test::TagsAndTreePageTest;

TEST_F (TagsAndTreePageTest, ShowsTheLibrarysTagsAndTheNewestRowFirstAndRendersItsScreens)
{
    vt::test::SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());

    // The page in the real main window, as its screens show it.
    vt::test::ViewInMainWindow window (vt::test::makeDemoView ("Tags and tree"));
    window.show (1000, 720);
    auto& host = window.content();
    auto* page = dynamic_cast<TagsAndTreePage*> (&window.view());
    ASSERT_NE (page, nullptr);

    // The vocabulary: every tag text of the library's tag model, in its order.
    juce::StringArray tags;
    {
        auto model = demo.manager().m_tagsModel;
        ASSERT_NE (model, nullptr);
        const juce::ScopedLock lock (model->getLock());
        for (int i = 0; i < model->size(); ++i)
            tags.add (model->getDataPointer (i)->value);
    }
    ASSERT_GT (tags.size(), 5);
    page->loadVocabulary();
    EXPECT_EQ (page->getVocabularySize(), tags.size());
    auto& editor = page->getTagsEditor();
    auto& list = editor.getListBox();
    list.updateData ({});
    EXPECT_EQ (list.getNumRows(), tags.size());
    EXPECT_EQ (list.getRowText (0), tags[0]);

    // The tree: six rows, the newest on top, each shown by its row component.
    auto& tree = page->getTreeView();
    tree.recalculateIfNeeded();
    ASSERT_EQ (tree.getNumRowsInTree(), 6);
    auto* newest = tree.getItemOnRow (0);
    ASSERT_NE (tree.getItemComponent (newest), nullptr);
    EXPECT_EQ (tree.getItemComponent (newest)->getBounds(), juce::Rectangle<int> (0, 0, tree.getWidth(), 72));

    // The page as it opens, then chips of two library tags with the list open on a word of the first.
    const auto screens = vt::test::renderInMainWindow ("Tags and tree", 1000, 720);
    EXPECT_EQ (screens.size(), 2);

    editor.setText (tags[0] + "," + tags[1]);
    editor.update();
    tree.getItemOnRow (1)->setSelected();
    const auto word = tags[0].substring (0, 2);
    editor.setListBoxVisible (true);
    list.updateData (word);
    vt::test::runMessageLoopFor (100);
    ASSERT_TRUE (editor.isListBoxVisible());
    EXPECT_GE (list.getNumRows(), 1);
    EXPECT_EQ (list.getScreenPosition(), editor.getScreenPosition().translated (0, editor.getHeight()));

    tagspage_test::HostWithList both (host, list);
    const auto open = vt::test::renderScreens (both, "Tags-and-tree-open-list");
    ASSERT_EQ (open.size(), 2);
    const auto image = juce::ImageFileFormat::loadFrom (open[0]);
    ASSERT_TRUE (image.isValid());
    // The list's field colour below the editor, where the page itself has none.
    const auto below = editor.getScreenPosition() - host.getScreenPosition() + juce::Point<int> (5, editor.getHeight() + 20);
    EXPECT_EQ (image.getPixelAt (below.x, below.y).getARGB(), COLOUR_TEXT_EDITOR_BG.getARGB());

    editor.setListBoxVisible (false);
}
