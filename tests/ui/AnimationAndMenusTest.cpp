// The animated component's frames, the spinner's timer and colours, and the popup menu's items and custom
// entries.
#include "app/VTUIModel.h"
#include "support/TestEnvironment.h"
#include "ui/collections/LoadingAnimating.h"
#include "ui/collections/VTPopupMenu.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/PaintSupport.h"

#include <gtest/gtest.h>

namespace
{
struct AnimationTest : public vt::test::DrawingTest
{
};

/** Counts its frames and what each repaint saw. */
class Counter : public VTAnimatedComponent
{
public:
    void update() override { ++updates; }
    void paint (juce::Graphics&) override { paintedAt.add (updates); }

    void start (int ms) { startTimer (ms); }
    void stop() { stopTimer(); }
    void tick() { timerCallback(); }
    int frames() const { return totalUpdates; }
    juce::Time last() const { return lastUpdateTime; }

    int updates = 0;
    juce::Array<int> paintedAt;
};

struct Entry : public VTPopupMenu::CustomComponent
{
    Entry() : VTPopupMenu::CustomComponent (true) {}
    void getIdealSize (int& w, int& h) override { w = 120; h = 28; }
};
} // namespace

TEST_F (AnimationTest, FramesCountUpdateAndRepaint)
{
    Counter counter;
    EXPECT_TRUE (counter.isOpaque());
    const auto built = counter.last();

    // Nothing happens before the subclass starts the timer.
    vt::test::runMessageLoopFor (60);
    EXPECT_EQ (counter.frames(), 0);

    for (int i = 0; i < 3; ++i)
        counter.tick();
    EXPECT_EQ (counter.updates, 3);
    EXPECT_EQ (counter.frames(), 3);
    EXPECT_GE (counter.last(), built);

    // On the timer, each repaint shows the frame updated just before it.
    counter.setSize (10, 10);
    vt::test::DesktopHost host (counter);
    counter.start (10);
    EXPECT_TRUE (vt::test::runMessageLoopUntil ([&] { return counter.frames() >= 6 && ! counter.paintedAt.isEmpty(); }));
    counter.stop();
    for (auto seen : counter.paintedAt)
        EXPECT_GE (seen, 1);
}

TEST_F (AnimationTest, SpinnerTurnsWhileVisibleInItsColour)
{
    LoadingAnimating spinner (22, 22, {});
    EXPECT_FALSE (spinner.isOpaque());
    // Running from construction, hidden or not; hiding stops it and showing starts it again.
    EXPECT_TRUE (spinner.isAnimating());
    spinner.setVisible (false);
    EXPECT_FALSE (spinner.isAnimating());
    spinner.setVisible (true);
    EXPECT_TRUE (spinner.isAnimating());
    const auto angle = spinner.getAngle();
    EXPECT_TRUE (vt::test::runMessageLoopUntil ([&] { return spinner.getAngle() != angle; }));
    spinner.setVisible (false);
    EXPECT_FALSE (spinner.isAnimating());

    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    EXPECT_EQ (spinner.getArcColour(), theme->getLoadingAnimatingColour());
    spinner.setUseLogoColour (true);
    EXPECT_EQ (spinner.getArcColour(), theme->getLoadingAnimatingLogoColour());
    spinner.setUseFixedColour (true);
    spinner.setFixedColour (juce::Colours::red);
    EXPECT_EQ (spinner.getArcColour(), juce::Colours::red);

    // A 300-degree arc: painted in the colour, leaving a gap.
    const auto image = vt::test::paintComponent (spinner);
    EXPECT_TRUE (vt::test::hasColourIn (image, image.getBounds(), juce::Colours::red, 4, 0xC0));
    EXPECT_FALSE (vt::test::inkBounds (image).isEmpty());
}

TEST_F (AnimationTest, PopupMenuTellsCustomEntriesWhereTheyStand)
{
    VTPopupMenu menu;
    auto* first = new Entry();
    auto* last = new Entry();
    menu.addSeparator(); // nothing to separate yet
    menu.addCustomItem (1, first);
    menu.addItem (2, "Rename");
    menu.addSeparator();
    menu.addSeparator();
    VTPopupMenu sub;
    sub.addItem (10, "Collection A");
    menu.addCustomItem (3, last, &sub, 7);

    ASSERT_EQ (menu.getItems().size(), 4);
    EXPECT_TRUE (menu.getItems()[2]->isSeparator);
    EXPECT_EQ (menu.getItems()[3]->groupId, 7);
    ASSERT_NE (menu.getItems()[3]->subMenu, nullptr);
    EXPECT_EQ (menu.getItems()[3]->subMenu->getItems().size(), 1);
    EXPECT_EQ (first->getMenu(), nullptr);

    menu.prepareEntries();
    EXPECT_EQ (first->getMenu(), &menu);
    EXPECT_TRUE (first->isFirstItem());
    EXPECT_FALSE (first->isLastItem());
    EXPECT_TRUE (last->isLastItem());
    EXPECT_FALSE (last->isHighlighted);
    EXPECT_TRUE (last->isTriggeredAutomatically);

    // A copy shares the entries and copies the sub-menus; the entries live while an item holds them.
    juce::ReferenceCountedObjectPtr<VTPopupMenu::CustomComponent> held (first);
    {
        VTPopupMenu copy (menu);
        EXPECT_EQ (copy.getItems()[0]->customComponent.get(), first);
        EXPECT_NE (copy.getItems()[3]->subMenu.get(), menu.getItems()[3]->subMenu.get());
        EXPECT_EQ (first->getReferenceCount(), 3);
    }
    EXPECT_EQ (first->getReferenceCount(), 2);

    // An empty menu shows nothing and chooses nothing.
    VTPopupMenu empty;
    EXPECT_EQ (empty.showMenu ({}), 0);
}
