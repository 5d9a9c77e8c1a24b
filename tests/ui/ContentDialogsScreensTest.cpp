// The folder, collection and import dialogs as the user meets them: the demo user signed in against the service
// emulator, the Create demo view in a window that holds the dialogs, each dialog opened from the
// page (or by an import) and rendered over the mask in day and night.
#include "ui/dialogs/VTCreateFolderDialog.h"
#include "ui/dialogs/VTCreateSoundPackDialog.h"
#include "ui/dialogs/VTImportFilesDialog.h"
#include "ui/pages/CreatePage.h"
#include "ui/support/ContentDialogsSupport.h"
#include "ui/support/DialogTestSupport.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/Screens.h"

using namespace vt::test;

namespace
{
// Drives the dialogs through one long test whose steps share the window, the page and the
// signed-in user. A table of cases clicks a page button, fills in the dialog where the case asks
// for it, renders it and closes it before the next case starts. The import dialog takes another
// path: a file is imported first, then the dialog is built by hand around a task which the test
// itself completes, so that both of its states can be rendered at a chosen moment.
struct ContentDialogsScreensTest : DrawingTest
{
};

IVTDialog* topDialog (DialogWindow& window)
{
    // Dialogs are indexed from 0, so the last index is the newest one. With none open the result
    // is null, which is why the caller first asserts that there is one.
    const int n = window.host.getNumDialogs();
    return n > 0 ? window.host.getDialog (n - 1) : nullptr;
}

void expectRendered (const juce::Array<juce::File>& files, const juce::String& name)
{
    // One picture for the day theme and one for the night theme.
    EXPECT_EQ (files.size(), 2) << name;
    for (const auto& file : files)
        EXPECT_TRUE (file.existsAsFile()) << file.getFullPathName();
}
} // namespace

TEST_F (ContentDialogsScreensTest, TheCreateDialogsOpenFromThePageAndRenderInBothThemes)
{
    SignedInDemo demo;
    PackTasksSettle settle;
    ASSERT_TRUE (demo.isSignedIn());
    uploadsOff (demo.manager());
    DialogWindow window;
    CreatePage page;
    window.host.addAndMakeVisible (page);
    page.setBounds (window.host.getLocalBounds());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return demo.manager().m_moveToFoldersModel->size() > 0; }, 20000));

    using Choice = CreatePage::Choice;
    struct Case
    {
        Choice choice;
        const char* name;
        std::function<void (IVTDialog&)> fill;
    };
    const Case cases[] = {
        { Choice::newFolder, "folder-create",
          [] (IVTDialog& d)
          { dynamic_cast<VTCreateFolderDialog&> (d).getContent().getTitleEditor().setText ("Field recordings", false); } },
        { Choice::editFolder, "folder-edit", {} },
        { Choice::newCollection, "collection-tags",
          [] (IVTDialog& d)
          {
              auto& content = dynamic_cast<VTCreateSoundPackDialog&> (d).getContent();
              content.getTitleEditor().setText ("Late night ideas", false);
              content.getDescriptionEditor().setText ("Sketches and loops for slow evenings.", false);
              content.getTagsEditor().setText ("Ambient,Lo-fi,Keys,Downtempo,Cinematic");
              content.getTagsEditor().update();
          } },
    };
    for (const auto& c : cases)
    {
        clickOn (window, page.getButton (c.choice));
        ASSERT_EQ (window.host.getNumDialogs(), 1) << c.name;
        DialogWindow::waitForAnimations();
        auto* dialog = topDialog (window);
        // The edit case has an empty function, which tests as false, so that dialog is rendered
        // just as the page opened it.
        if (c.fill)
            c.fill (*dialog);
        expectRendered (renderScreens (window.top, juce::String ("content-dialogs-") + c.name), c.name);
        dialog->close();
        // Closing takes time to finish. Without this wait the next case could still count the old
        // dialog and fail its check for exactly one.
        ASSERT_TRUE (waitClosed (window));
    }

    // The import dialog, while the import runs and once it has ended.
    const auto source = makeTempFolder ("drops").getChildFile ("take.wav");
    ASSERT_TRUE (writeWav (source));
    const auto items = importNow (demo.manager(), { source }, demo.manager().m_userFolder);
    ASSERT_EQ (items.size(), 1);
    auto task = std::make_shared<PostImportTask>();
    task->m_numOfFiles = 1;
    auto* dialog = new VTImportFilesDialog();
    dialog->getContent().setInfo (demo.manager().m_userFolder, task);
    open (window.host, dialog);
    DialogWindow::waitForAnimations();
    expectRendered (renderScreens (window.top, "content-dialogs-import-running"), "import running");
    // Ending the task by hand moves the dialog from running to completed. The text follows through
    // the message loop, so the second rendering waits for it.
    task->taskCompleted (items);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return dialog->getContent().getText().endsWith ("completed"); }, 3000));
    expectRendered (renderScreens (window.top, "content-dialogs-import-completed"), "import completed");
    dialog->close();
}
