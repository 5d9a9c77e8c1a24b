// The breadcrumb's clicks, steps back and shortening, and the call-out box's placement and dismissal.
#include "app/VTUIModel.h"
#include "support/TestEnvironment.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/PaintSupport.h"
#include "ui/widgets/VTCallOutBox.h"
#include "ui/widgets/VTDetailNavigationPanel.h"

#include <gtest/gtest.h>

#include <cmath>

using vt::test::DesktopHost;
using vt::test::runMessageLoopUntil;

namespace
{
struct NavigationTest : public vt::test::DrawingTest
{
    void SetUp() override { UIModel::VTUIModel::getInstance()->setAppColourTheme (UIModel::VTAppColourTheme::DefaultDay); }
};

/** A panel with a root and the named entries; every callback appends its entry's name to the log. */
struct Breadcrumb
{
    explicit Breadcrumb (juce::StringArray names, int width = 2000)
    {
        panel.setSize (width, 50);
        panel.setRootCategory (&root);
        for (const auto& name : names)
            panel.addNavigationCategory (new NavigationCategory (name, [this, name] { log.add (name); }));
    }

    ~Breadcrumb() { panel.setRootCategory (nullptr); }

    juce::Button* buttonOf (const juce::String& name)
    {
        for (int i = 0; i < panel.getNumCategories(); ++i)
            if (panel.getCategory (i)->getCategoryName() == name)
                return panel.getCategory (i)->m_categoryButton.get();
        return root.m_categoryButton.get();
    }

    juce::StringArray log;
    NavigationCategory root { "Sounds", [this] { log.add ("root"); } };
    VTDetailNavigationPanel panel;
};

int nameWidth (const NavigationCategory& c, const juce::String& text)
{
    return (int)std::ceil (c.m_categoryLabel->getFont().getStringWidthFloat (text));
}
} // namespace

TEST_F (NavigationTest, ClicksRunTheCallbackAndDropTheLaterEntries)
{
    struct Case
    {
        const char* clicked;
        const char* log;
        const char* left;
    };
    const Case cases[] = {
        { "B", "B", "Sounds,A,B" },
        { "A", "A", "Sounds,A,B,C,D" },
        { "D", "D", "Sounds,A,B,C,D" },
        { "Sounds", "root", "Sounds,A,B,C,D" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.clicked);
        Breadcrumb b ({ "A", "B", "C", "D" });
        b.panel.buttonClicked (b.buttonOf (c.clicked));
        EXPECT_EQ (b.log.joinIntoString (","), c.log);
        EXPECT_EQ (b.panel.getCategoryNames().joinIntoString (","), c.left);
    }

    // The clicked B becomes the current place: a label, no button, no separator.
    Breadcrumb b ({ "A", "B", "C", "D" });
    b.panel.buttonClicked (b.buttonOf ("B"));
    auto* last = b.panel.getCategory (1);
    EXPECT_TRUE (last->m_categoryLabel->isVisible());
    EXPECT_FALSE (last->m_categoryButton->isVisible());
    EXPECT_FALSE (last->m_separatorLabel->isVisible());
    EXPECT_TRUE (b.panel.getCategory (0)->m_categoryButton->isVisible());
}

TEST_F (NavigationTest, StepsBackRemovalsAndRoots)
{
    {
        Breadcrumb b ({ "A", "B", "C" });
        b.panel.showPreviousCategory();
        EXPECT_EQ (b.log, juce::StringArray ("B"));
        EXPECT_EQ (b.panel.getCategoryNames().joinIntoString (","), "Sounds,A,B");
    }
    {
        Breadcrumb b ({ "A" });
        b.panel.showPreviousCategory();
        EXPECT_EQ (b.log, juce::StringArray ("root"));
        EXPECT_EQ (b.panel.getNumCategories(), 1);
    }
    {
        Breadcrumb b ({ "A", "B", "C" });
        b.panel.removeNavigationCategories (3);
        b.panel.removeNavigationCategories (-1);
        EXPECT_EQ (b.panel.getNumCategories(), 3);
        b.panel.removeNavigationCategories (1);
        EXPECT_EQ (b.panel.getCategoryNames().joinIntoString (","), "Sounds,A");
        b.panel.setRootCategory (&b.root);
        EXPECT_EQ (b.panel.getNumCategories(), 1);

        NavigationCategory otherRoot ("Plugins", [] {});
        b.panel.setRootCategory (&otherRoot);
        EXPECT_EQ (b.panel.getCategoryNames(), juce::StringArray ("Plugins"));
        EXPECT_EQ (b.root.getParentComponent(), nullptr);
        // A root alone is the current place.
        EXPECT_TRUE (otherRoot.m_categoryLabel->isVisible());
        EXPECT_FALSE (otherRoot.m_separatorLabel->isVisible());
        b.panel.setRootCategory (nullptr);
    }
}

TEST_F (NavigationTest, OnlyTheLastEntryIsShortenedAndTheDotsFit)
{
    Breadcrumb b ({ "Factory", "Electronic Drums" });
    auto& root = b.root;
    auto* factory = b.panel.getCategory (0);
    auto* last = b.panel.getCategory (1);
    const auto total = nameWidth (root, "Sounds") + nameWidth (*factory, "Factory") + nameWidth (*last, "Electronic Drums")
        + 3 * NavigationCategory::separatorWidth;

    // 40 pixels short: the kept part and the "..." fit into what is left for the entry.
    b.panel.setSize (total - 40, 50);
    const auto shown = last->m_categoryLabel->getText();
    EXPECT_TRUE (shown.endsWith ("..."));
    EXPECT_TRUE (juce::String ("Electronic Drums").startsWith (shown.dropLastCharacters (3)));
    EXPECT_LE (last->getRight(), b.panel.getWidth());
    EXPECT_LE (nameWidth (*last, shown) + NavigationCategory::separatorWidth, last->getWidth() + 1);
    EXPECT_EQ (factory->m_categoryLabel->getText(), "Factory");

    // A pixel short: nothing much is cut but the "..." still comes.
    b.panel.setSize (total - 1, 50);
    EXPECT_TRUE (last->m_categoryLabel->getText().endsWith ("..."));

    // Room again: every name is whole.
    b.panel.setSize (total + 100, 50);
    EXPECT_EQ (last->m_categoryLabel->getText(), "Electronic Drums");
    EXPECT_EQ (last->m_categoryButton->getButtonText(), "Electronic Drums");

    // Far too narrow, and an empty name: no division by zero, and nothing fails.
    b.panel.setSize (10, 50);
    EXPECT_EQ (last->m_categoryLabel->getText(), "...");
    b.panel.addNavigationCategory (new NavigationCategory ("", [] {}));
    b.panel.setSize (20, 50);
    EXPECT_EQ (b.panel.getCategory (2)->m_categoryLabel->getText(), "...");
}

TEST_F (NavigationTest, ThemeChangeRecoloursEveryEntry)
{
    Breadcrumb b ({ "A", "B" });
    UIModel::VTUIModel::getInstance()->setAppColourTheme (UIModel::VTAppColourTheme::Night);
    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    for (auto* c : { &b.root, b.panel.getCategory (0), b.panel.getCategory (1) })
    {
        EXPECT_EQ (c->m_categoryLabel->findColour (juce::Label::textColourId), theme->getNavigationFontIconColourOn());
        EXPECT_EQ (c->m_separatorLabel->findColour (juce::Label::textColourId), theme->getNavigationFontIconColourOff());
    }
}

//==============================================================================
TEST_F (NavigationTest, CallOutPlacementTable)
{
    // A 100 x 60 box (border 20, arrow 16) near a 40 x 20 target.
    const juce::Rectangle<int> available (0, 0, 800, 600);
    const juce::Rectangle<int> target (300, 200, 40, 20);
    using P = VTCallOutBox;

    struct Case
    {
        const char* what;
        juce::Rectangle<int> target;
        juce::uint32 sides;
        juce::Point<int> position;
        juce::Point<float> arrow;
    };
    const Case cases[] = {
        // Below: centre (320, 220 + 30 - 4) → top-left (270, 216).
        { "below", target, P::BELOW, { 270, 216 }, { 320.0f, 220.0f } },
        { "tie goes below", target, P::BELOW | P::ABOVE, { 270, 216 }, { 320.0f, 220.0f } },
        { "above", target, P::ABOVE, { 270, 144 }, { 320.0f, 200.0f } },
        { "right", target, P::RIGHT, { 336, 180 }, { 340.0f, 210.0f } },
        { "left", target, P::LEFT, { 204, 180 }, { 300.0f, 210.0f } },
        // No room below: the below line misses the centres (1000 more), the box goes above.
        { "no room below", { 300, 560, 40, 20 }, P::BELOW | P::ABOVE, { 270, 504 }, { 320.0f, 560.0f } },
        // Below only and no room: clamped up into the area, the arrow still at the bottom edge.
        { "clamped", { 300, 560, 40, 20 }, P::BELOW, { 270, 540 }, { 320.0f, 580.0f } },
        // Slides along its side to stay inside.
        { "slides", { 0, 200, 20, 20 }, P::BELOW, { 0, 216 }, { 10.0f, 220.0f } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto placement = P::place (c.target, available, 100, 60, 20, 16.0f, c.sides);
        ASSERT_TRUE (placement.has_value());
        EXPECT_EQ (placement->position, c.position);
        EXPECT_EQ (placement->targetPoint, c.arrow);
    }

    EXPECT_FALSE (P::place (target, available, 100, 60, 20, 16.0f, 0).has_value());

    // An area narrower than the box: it starts at the area's left edge and overflows on the right.
    const auto narrow = P::place ({ 40, 100, 20, 20 }, { 10, 0, 60, 600 }, 100, 60, 20, 16.0f, P::BELOW);
    ASSERT_TRUE (narrow.has_value());
    EXPECT_EQ (narrow->position.x, 10);
}

TEST_F (NavigationTest, CallOutOwnsItsContentKeepsItsSideAndIsDismissed)
{
    juce::Component parent;
    parent.setSize (800, 600);
    DesktopHost host (parent);
    host.getWindow().toFront (true);

    auto content = std::make_unique<juce::Component>();
    content->setSize (100, 60);
    juce::Component::SafePointer<juce::Component> watched (content.get());
    auto box = std::make_unique<VTCallOutBox> (std::move (content), juce::Rectangle<int> (300, 200, 40, 20), &parent,
                                               VTCallOutBox::BELOW);
    const auto border = box->getBorderSize();
    EXPECT_EQ (box->getParentComponent(), &parent);
    EXPECT_EQ (box->getY(), 220 + (60 + 2 * border) / 2 - (border - 16) - (60 + 2 * border) / 2);
    EXPECT_EQ (box->getTargetPoint(), juce::Point<float> (320.0f, 220.0f));

    // A content that grows is placed again, still below.
    watched->setSize (100, 200);
    EXPECT_EQ (box->getHeight(), 200 + 2 * border);
    EXPECT_EQ (box->getTargetPoint(), juce::Point<float> (320.0f, 220.0f));

    // Escape dismisses; so does the framework's dismiss command.
    box->enterModalState (true, nullptr, false);
    EXPECT_TRUE (box->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (box->isVisible());

    box->setVisible (true);
    box->enterModalState (true, nullptr, false);
    box->dismiss();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return !box->isVisible(); }));

    // An outside click while modal hides it.
    box->setVisible (true);
    box->enterModalState (true, nullptr, false);
    host.press ({ 700, 550 });
    host.release ({ 700, 550 });
    EXPECT_TRUE (runMessageLoopUntil ([&] { return !box->isVisible(); }));

    box.reset();
    EXPECT_EQ (watched, nullptr);
}
