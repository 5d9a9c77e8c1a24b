// The dialogs as the user meets them: the demo user signed in against the service emulator, the Dialogs demo view
// in a 1200 x 800 window that holds the dialogs, each dialog opened by a click on its
// button, rendered over the mask in day and night, and closed by a click on the mask.
#include "library/SoundPacksManager.h"
#include "model/VTThumbnail.h"
#include "support/TestEnvironment.h"
#include "ui/pages/DialogsPage.h"
#include "ui/dialogs/VTReadMoreDialog.h"
#include "ui/dialogs/VTShareCollectionDialog.h"
#include "ui/support/DialogTestSupport.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/Screens.h"

using namespace vt::test;

namespace
{
struct DialogsScreensTest : DrawingTest
{
};

using Choice = DialogsPage::Choice;
} // namespace

TEST_F (DialogsScreensTest, EachDialogOpensFromThePageOverTheMaskAndClosesByAClickOnIt)
{
    SignedInDemo demo;
    ASSERT_TRUE (demo.isSignedIn());

    DialogWindow window;
    DialogsPage page;
    window.host.addAndMakeVisible (page);
    page.setBounds (window.host.getLocalBounds());
    const Choice choices[] = { Choice::longDescription, Choice::noSubtitle, Choice::blankLinesFirst,
                               Choice::shareCollection, Choice::profile,    Choice::profileWithoutCreator };
    ASSERT_TRUE (runMessageLoopUntil (
        [&]
        {
            for (auto choice : choices)
                if (!page.getButton (choice).isEnabled())
                    return false;
            return true;
        },
        20000))
        << "the catalogue's packs and the user's collections arrive";

    // The pictures are in place before the dialogs take them (they do not follow them later).
    for (auto choice : { Choice::longDescription, Choice::noSubtitle, Choice::blankLinesFirst, Choice::shareCollection })
    {
        auto pack = page.getPackFor (choice);
        ASSERT_NE (pack, nullptr);
        pack->getThumbnail()->load (false);
        pack->getHeaderBackground();
        runMessageLoopUntil ([&] { return pack->getThumbnail()->isLoaded() && pack->getRectangularThumbnail()->isLoaded(); },
                             5000);
    }
    EXPECT_GT (page.getPackFor (Choice::longDescription)->description.length(), 1000);

    struct Expected
    {
        Choice choice;
        const char* name;
        const char* heading; // the read-more dialog's first line, when it has one
    };
    const Expected expected[] = {
        { Choice::longDescription, "Dialog-read-more-long", nullptr },
        { Choice::noSubtitle, "Dialog-read-more-heading", "Made for late sessions." },
        { Choice::blankLinesFirst, "Dialog-read-more-blank-lines", "Recorded in one take." },
        { Choice::shareCollection, "Dialog-share-collection", nullptr },
        { Choice::profile, "Dialog-creator-profile", nullptr },
        { Choice::profileWithoutCreator, "Dialog-profile-without-creator", nullptr },
    };
    for (const auto& e : expected)
    {
        auto& button = page.getButton (e.choice);
        window.click (window.host.getLocalPoint (&button, button.getLocalBounds().getCentre()));
        ASSERT_EQ (window.host.getNumDialogs(), 1) << e.name;
        auto* dialog = window.host.getDialog (0);
        EXPECT_TRUE (dialog->isVisible());
        EXPECT_TRUE (window.host.isMaskVisible());
        ASSERT_TRUE (DialogWindow::waitForAnimations());

        if (auto* readMore = dynamic_cast<VTReadMoreDialog*> (dialog))
        {
            auto& content = readMore->getContent();
            EXPECT_EQ (content.getFirstLineLabel().isVisible(), e.heading != nullptr) << e.name;
            if (e.heading != nullptr)
            {
                EXPECT_EQ (content.getFirstLineLabel().getText(), e.heading) << e.name;
            }
            EXPECT_TRUE (content.getDescriptionBox().getText().isNotEmpty()) << e.name;
        }
        if (auto* share = dynamic_cast<VTShareCollectionDialog*> (dialog))
        {
            EXPECT_EQ (share->getContent().getInfo().getTitleLabel().getText(), page.getPackFor (Choice::shareCollection)->name);
        }

        const auto files = renderScreens (window.top, e.name);
        EXPECT_EQ (files.size(), 2) << e.name;

        window.click ({ 5, 5 });
        EXPECT_EQ (window.host.getNumDialogs(), 0) << e.name;
        EXPECT_FALSE (window.host.isMaskVisible());
    }
    window.host.removeChildComponent (&page);
}
