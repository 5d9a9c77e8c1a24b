// The option buttons of the headers: which show by kind, right to edit and feature flags; the row's layout,
// also at widths too small for it; the sync toggle's look; the clicks told to the listeners, last first.
#include "ui/packs/VTSoundPackHeaderOptionsComponent.h"
#include "core/FoldersManager.h"
#include "gallery/TextInk.h"
#include "ui/support/DialogTestSupport.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/HeadersSupport.h"
#include "ui/support/PaintSupport.h"
#include "ui/widgets/VTCallOutBox.h"

using namespace vt::test;

namespace headers_options
{
using Options = VTSoundPackHeaderOptionsComponent;
using Buttons = VTSoundPackHeaderOptionsComponent::Listener::Buttons;

struct VTSoundPackHeaderOptionsComponentTest : DrawingTest
{
    void SetUp() override { setTheme (0); }
    void TearDown() override
    {
        setTheme (0);
        FoldersManager::deleteInstance();
        DrawingTest::TearDown();
    }
};

struct Recorder : VTSoundPackHeaderOptionsComponent::Listener
{
    explicit Recorder (juce::Array<juce::String>& calls, juce::String recorderName) : log (calls), name (std::move (recorderName))
    {
    }
    void headerOptionsButtonClicked (Buttons b) override
    {
        log.add (name + ":" + juce::String ((int)b));
        if (onClick)
            onClick();
    }
    juce::Array<juce::String>& log;
    juce::String name;
    std::function<void()> onClick;
};

/** The text of the tooltip panel shown last, or "" when none shows. */
juce::String tooltipText (Options& options)
{
    auto* panel = options.getCurrentPanel();
    if (panel == nullptr || !panel->isVisible())
        return {};
    auto* label = dynamic_cast<juce::Label*> (panel->getContent());
    return label != nullptr ? label->getText() : juce::String();
}

void configure (Options& options, int kind, bool editable)
{
    options.m_kind = kind;
    options.m_isCollection = kind == 0 || kind == 2;
    options.m_isFolder = kind == 3;
    options.m_editable = editable;
    options.updateOptions();
    options.resized();
}
} // namespace headers_options

using namespace headers_options;

TEST_F (VTSoundPackHeaderOptionsComponentTest, VisibilityByKindRightAndFlags)
{
    HeaderFlags flags;
    struct Case
    {
        int kind;
        bool editable;
        bool sharing, collectionShare, collectionSync;
        bool addTo, edit, share, sync;
    } cases[] = {
        // A factory collection the user may not edit: only download and like.
        { 2, false, true, true, true, false, false, false, false },
        { 2, true, true, false, false, false, true, true, false },
        { 2, true, false, true, true, false, true, false, false },
        // A pack: add to always; share with "harbex-sharing" when editable; never the sync toggle.
        { 1, false, true, true, true, true, false, false, false },
        { 1, true, true, false, false, true, true, true, false },
        { 1, true, false, true, true, true, true, false, false },
        // A user's collection: share and sync each by its own flag, only when editable.
        { 0, true, false, true, false, false, true, true, false },
        { 0, true, false, false, true, false, true, false, true },
        { 0, true, true, false, false, false, true, false, false },
        { 0, false, true, true, true, false, false, false, false },
        // A folder: sync when editable whatever the flags; share by "harbex-sharing".
        { 3, true, false, false, false, true, true, false, true },
        { 3, true, true, false, false, true, true, true, true },
        { 3, false, true, true, true, true, false, false, false },
    };

    Options options;
    options.setSize (600, 45);
    for (const auto& c : cases)
    {
        ASSERT_TRUE (flags.set (c.sharing, c.collectionShare, c.collectionSync));
        configure (options, c.kind, c.editable);
        SCOPED_TRACE (juce::String::formatted ("kind %d editable %d flags %d%d%d", c.kind, (int)c.editable, (int)c.sharing,
                                               (int)c.collectionShare, (int)c.collectionSync));
        EXPECT_TRUE (options.getDownloadComponent().isVisible());
        EXPECT_TRUE (options.getLikeButton().isVisible());
        EXPECT_EQ (options.getAddToButton().isVisible(), c.addTo);
        EXPECT_EQ (options.getEditButton().isVisible(), c.edit);
        EXPECT_EQ (options.getDeleteButton().isVisible(), c.edit);
        EXPECT_EQ (options.getShareButton().isVisible(), c.share);
        EXPECT_EQ (options.getSyncButton().isVisible(), c.sync);
    }

    // A flag change re-applies the rule on the message thread.
    configure (options, 0, true);
    ASSERT_TRUE (flags.set (false, true, true));
    EXPECT_TRUE (
        runMessageLoopUntil ([&] { return options.getShareButton().isVisible() && options.getSyncButton().isVisible(); }));
    ASSERT_TRUE (flags.set (false, false, false));
    EXPECT_TRUE (
        runMessageLoopUntil ([&] { return !options.getShareButton().isVisible() && !options.getSyncButton().isVisible(); }));
}

TEST_F (VTSoundPackHeaderOptionsComponentTest, RowLayoutAndNarrowWidths)
{
    Options options;
    options.getDownloadComponent().setBounds (1, 1, 1, 1);

    // An editable collection at full width: download, like, edit, delete, share from the left; the sync slot of 80
    // left of a 32 margin on the right, the toggle of 72 centred in it, both wider where our face needs it: the
    // toggle holds its glyph, 6 and "Unsync", the slot 6 more at each end.
    options.setSize (600, 45);
    configure (options, 0, true);
    EXPECT_EQ (options.getDownloadComponent().getBounds(), juce::Rectangle<int> (0, 0, 36, 45));
    EXPECT_EQ (options.getLikeButton().getBounds(), juce::Rectangle<int> (51, 0, 36, 45));
    EXPECT_EQ (options.getEditButton().getBounds(), juce::Rectangle<int> (102, 0, 36, 45));
    EXPECT_EQ (options.getDeleteButton().getBounds(), juce::Rectangle<int> (153, 0, 36, 45));
    EXPECT_EQ (options.getShareButton().getBounds(), juce::Rectangle<int> (204, 0, 36, 45));
    const auto held = juce::jmax (72, options.getSyncButton().getIconWithTextLookAndFeel().getWidthHolding ("Unsync", 6));
    const auto slot = juce::jmax (80, held + 12);
    EXPECT_EQ (options.getSyncSlot(), juce::Rectangle<int> (568 - slot, 0, slot, 45));
    EXPECT_EQ (options.getSyncButton().getBounds(), juce::Rectangle<int> (568 - slot + (slot - held) / 2, 0, held, 45));

    // A pack: add to after like, no sync slot.
    Options pack;
    pack.setSize (600, 60);
    configure (pack, 1, true);
    EXPECT_EQ (pack.getAddToButton().getBounds(), juce::Rectangle<int> (102, 0, 36, 60));
    EXPECT_EQ (pack.getEditButton().getBounds(), juce::Rectangle<int> (153, 0, 36, 60));
    EXPECT_EQ (pack.getShareButton().getBounds(), juce::Rectangle<int> (255, 0, 36, 60));

    // Widths too small for the row: later buttons get what is left, down to 0; nothing goes past the right.
    struct Case
    {
        int width;
        int like, addTo, edit;
    } cases[] = {
        { 100, 36, 0, 0 }, { 60, 9, 0, 0 }, { 40, 0, 0, 0 }, { 20, 0, 0, 0 }, { 120, 36, 18, 0 },
    };
    for (const auto& c : cases)
    {
        Options narrow;
        narrow.setSize (c.width, 45);
        configure (narrow, 1, true);
        SCOPED_TRACE (c.width);
        EXPECT_EQ (narrow.getDownloadComponent().getWidth(), juce::jmin (36, c.width));
        EXPECT_EQ (narrow.getLikeButton().getWidth(), c.like);
        EXPECT_EQ (narrow.getAddToButton().getWidth(), c.addTo);
        EXPECT_EQ (narrow.getEditButton().getWidth(), c.edit);
        for (auto* child : narrow.getChildren())
            EXPECT_LE (child->getRight(), c.width) << child->getName();
    }
}

TEST_F (VTSoundPackHeaderOptionsComponentTest, SyncToggleLookAndOutline)
{
    Options options;
    options.setSize (600, 45);
    configure (options, 3, true);
    const auto* theme = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    const auto on = theme->getSoundPackHeaderOptionsOnColour();
    const auto off = theme->getSoundPackHeaderOptionsOffColour();

    options.updateSync (true);
    auto& toggle = options.getSyncButton();
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_EQ (toggle.getButtonText(), "Unsync");
    EXPECT_EQ ((int)toggle.getIconWithTextLookAndFeel().m_toggledIcon, 0xE949);
    EXPECT_EQ (options.getSyncOutlineColour(), on);

    options.updateSync (false);
    EXPECT_FALSE (toggle.getToggleState());
    EXPECT_EQ (toggle.getButtonText(), "Sync");
    EXPECT_EQ ((int)toggle.getIconWithTextLookAndFeel().m_toggledIcon, 0xE948);
    EXPECT_EQ (options.getSyncOutlineColour(), off);

    // The outline is painted round the slot while the toggle shows.
    const auto image = paintComponent (options);
    const auto slot = options.getSyncSlot();
    EXPECT_TRUE (hasColourIn (image, { slot.getCentreX() - 4, (45 - 27) / 2 - 1, 8, 3 }, off, 30, 40));

    // Its glyph and text keep off the outline's rounded ends, and the glyph off "Unsync" (the 80-pixel slot had
    // "Sync" at its right end and "Unsync" under its glyph).
    for (const auto synced : { false, true })
    {
        options.updateSync (synced);
        for (const auto& fault : gallery::findTextCollisions (options))
            ADD_FAILURE() << (synced ? "synced: " : "not synced: ") << fault.component << " \"" << fault.text
                          << "\": " << fault.why;
        for (const auto& cut : gallery::findCutTexts (options))
            ADD_FAILURE() << (synced ? "synced: " : "not synced: ") << cut.component << " \"" << cut.text << "\": " << cut.why;
    }
    options.updateSync (false);

    // Theme colours on every button, the like button included.
    setTheme (1);
    const auto* night = UIModel::VTUIModel::getInstance()->getAppColourTheme();
    EXPECT_EQ (options.getLikeButton().findColour (juce::TextButton::textColourOffId),
               night->getSoundPackHeaderOptionsOffColour());
    EXPECT_EQ (options.getShareButton().findColour (juce::TextButton::textColourOnId),
               night->getSoundPackHeaderOptionsOnColour());
}

TEST_F (VTSoundPackHeaderOptionsComponentTest, ClicksAreToldLastListenerFirst)
{
    Options options;
    options.setSize (600, 45);
    configure (options, 0, true);
    juce::Array<juce::String> calls;
    Recorder first (calls, "a"), second (calls, "b");
    options.addListener (&first);
    options.addListener (&second);
    options.addListener (&second);
    options.addListener (nullptr);

    const std::pair<juce::Button*, int> clicks[] = {
        { &options.getLikeButton(), 2 },   { &options.getAddToButton(), 3 }, { &options.getEditButton(), 4 },
        { &options.getDeleteButton(), 5 }, { &options.getShareButton(), 6 }, { &options.getSyncButton(), 7 },
    };
    for (const auto& [button, value] : clicks)
    {
        calls.clear();
        button->triggerClick();
        runMessageLoopFor (10);
        EXPECT_EQ (calls, juce::Array<juce::String> ({ "b:" + juce::String (value), "a:" + juce::String (value) }))
            << button->getName();
    }
    // The sync click toggled the button on: the outline takes the on colour.
    EXPECT_EQ (options.getSyncOutlineColour(), options.getSyncButton().findColour (juce::TextButton::textColourOnId));

    // The download control's requests: download and cancel.
    calls.clear();
    options.downloadButtonClicked();
    options.cancelButtonClicked();
    EXPECT_EQ (calls, juce::Array<juce::String> ({ "b:0", "a:0", "b:1", "a:1" }));

    // A listener that removes itself and the other while it is told stops the round.
    calls.clear();
    second.onClick = [&]
    {
        options.removeListener (&second);
        options.removeListener (&first);
    };
    options.getLikeButton().triggerClick();
    runMessageLoopFor (10);
    EXPECT_EQ (calls, juce::Array<juce::String> ({ "b:2" }));
}

TEST_F (VTSoundPackHeaderOptionsComponentTest, TooltipsOverTheButtons)
{
    HeaderFlags flags;
    ASSERT_TRUE (flags.set (true, true, true));
    Options options;
    options.setSize (600, 45);
    configure (options, 0, true);
    options.setSizeCallback ([] { return juce::String ("Download (3 MB)"); });
    auto pack = makeHeaderPack (PackType::Collection);
    pack->setProgress (0.4f, juce::dontSendNotification);
    options.getDownloadComponent().updatePack (pack);
    ASSERT_EQ (options.getDownloadComponent().getDownloadState(), VTSoundItemDownloadComponent::DOWNLOADING);

    DesktopHost host (options);
    const auto centre = [&] (juce::Component& c) { return c.getBounds().getCentre(); };
    const auto hover = [&] (juce::Component& c)
    {
        host.moveOutside();
        host.hover (centre (c));
        return tooltipText (options);
    };

    options.m_liked = false;
    EXPECT_EQ (hover (options.getLikeButton()), "Like");
    options.m_liked = true;
    EXPECT_EQ (hover (options.getLikeButton()), "Remove from like");
    options.updateSync (true);
    EXPECT_EQ (hover (options.getSyncButton()), "Unsync");
    options.updateSync (false);
    EXPECT_EQ (hover (options.getSyncButton()), "Sync");
    EXPECT_EQ (options.getSyncOutlineColour(), options.getSyncButton().findColour (juce::TextButton::textColourOnId))
        << "lit while hovered";
    EXPECT_EQ (hover (options.getEditButton()), "Edit");
    EXPECT_EQ (hover (options.getDeleteButton()), "Delete");
    EXPECT_EQ (hover (options.getShareButton()), "Share");

    // The pointer leaving fades the panel out; the sync outline goes back to its off colour.
    host.moveOutside();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return tooltipText (options).isEmpty(); }, 2000));
    EXPECT_EQ (options.getSyncOutlineColour(), options.getSyncButton().findColour (juce::TextButton::textColourOffId));

    // The download control: "Abort download" while it runs; when it ends under the pointer, the size text.
    EXPECT_EQ (hover (options.getDownloadComponent()), "Abort download");
    EXPECT_TRUE (options.m_mouseOverDownload);
    pack->setProgress (-1.0f, juce::sendNotificationSync);
    options.getDownloadComponent().progressChanged (-1.0f);
    ASSERT_NE (options.getDownloadComponent().getDownloadState(), VTSoundItemDownloadComponent::DOWNLOADING);
    options.updateModelVisibility (true);
    EXPECT_EQ (tooltipText (options), "Download (3 MB)");

    // With a button held, entering shows nothing new.
    host.moveOutside();
    runMessageLoopUntil ([&] { return tooltipText (options).isEmpty(); }, 2000);
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent held (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f },
                                 juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                                 juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation, 0.0f, 0.0f,
                                 &options.getLikeButton(), &options.getLikeButton(), now, { 5.0f, 5.0f }, now, 1, false);
    options.mouseEnter (held);
    EXPECT_EQ (tooltipText (options), "");

    // Not editable (a pack): add to shows its tooltip, edit, delete and share none.
    configure (options, 1, false);
    EXPECT_EQ (hover (options.getAddToButton()), "Add to");
    options.m_editable = false;
    options.getEditButton().setVisible (true);
    options.resetModalPanel();
    runMessageLoopUntil ([&] { return tooltipText (options).isEmpty(); }, 2000);
    host.moveOutside();
    host.hover (centre (options.getEditButton()));
    EXPECT_EQ (tooltipText (options), "");
}
