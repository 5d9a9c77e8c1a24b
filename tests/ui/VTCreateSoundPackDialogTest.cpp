// The pack and collection dialog in a real holder: its layout and texts, the form filled from a pack, the checks
// of DONE in their order, the tags it saves, the description that grows and shrinks, the sync switch under its
// feature flag, the pictures chosen, and the saves of the import flow, of chosen items and of a refused edit
// against the service emulator.
#include "ui/dialogs/VTCreateSoundPackDialog.h"
#include "app/MediaLibHelper.h"
#include "library/SoundPacksManager.h"
#include "model/PackListModel.h"
#include "support/FeatureFlagSwitch.h"
#include "support/LogCapture.h"
#include "ui/support/ContentDialogsSupport.h"
#include "ui/support/DialogTestSupport.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/Screens.h"

#include <atomic>

using namespace vt::test;

namespace
{
// The dialog is driven by real clicks in a DialogWindow, with file choosers answered in advance
// and input errors captured. The form tests need no account, while the saving tests sign in and
// then check the service's request log, the collection lists and the local database. DONE has two
// paths: with an import still running the dialog closes at once and the save follows
// taskCompleted, otherwise it stays open until the save succeeds or is refused. Pictures are read
// off the message thread, so their results are awaited by turning the message loop. The numbers in
// the layout test are the base from which the later tests compute a grown form.
struct VTCreateSoundPackDialogTest : DrawingTest
{
};

// A null pack opens the form for a new collection. The task is handed over only when there is one,
// so the other tests see a dialog on which setInfo was never called.
VTCreateSoundPackDialog* openPackDialog (DialogWindow& window, PackType type, std::shared_ptr<VTSoundPack> pack = nullptr,
                                         std::shared_ptr<PostImportTask> task = nullptr)
{
    auto* dialog = new VTCreateSoundPackDialog (type, std::move (pack));
    if (task != nullptr)
        dialog->getContent().setInfo (task);
    // The task is set before this, so the title it brings is in place when the dialog shows. From
    // here on the holder has the dialog, and callers must not use the pointer after the window
    // closes.
    open (window.host, dialog);
    DialogWindow::waitForAnimations();
    return dialog;
}

/** The user's collection of that name in the collections list, or null. */
std::shared_ptr<VTSoundPack> collectionNamed (const juce::String& name)
{
    // Two lists are searched because a collection may turn up in either. A list can also be
    // missing, in which case getModel gives null and the next one is tried.
    for (auto type : { MediaType::Saved, MediaType::UserCollections })
    {
        auto model = SoundPacksManager::getInstance()->getModel (type);
        if (model == nullptr)
            continue;
        // The lock covers the whole walk, so the size and the entries cannot change between two
        // steps. The returned shared pointer keeps the pack alive after the lock is gone.
        const juce::ScopedLock lock (model->getLock());
        for (int i = 0; i < model->size(); ++i)
            if (auto pack = model->getDataPointer (i); pack != nullptr && pack->name == name)
                return pack;
    }
    return nullptr;
}

int requestsTo (DevService& service, const juce::String& method, const juce::String& pathPart)
{
    int count = 0;
    // The path only has to contain the given part, so "sounds/collection" also counts longer paths
    // below it. Callers clear the log with forgetRequests just before the action they measure.
    for (const auto& request : service.recentRequests())
        count += request["method"].toString() == method && request["path"].toString().contains (pathPart) ? 1 : 0;
    return count;
}
} // namespace

TEST_F (VTCreateSoundPackDialogTest, ANewCollectionsLayoutAndTexts)
{
    VTCreateSoundPackDialog dialog (PackType::Collection, nullptr);
    auto& content = dialog.getContent();
    EXPECT_EQ (dialog.getWidth(), 330);
    EXPECT_EQ (dialog.getHeight(), 506);
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 330, 506));

    // The side button, from 265 to 289, lies over the right end of the description, which reaches
    // 297. The two picture rows are 65 apart, a thumbnail of 55 and a gap of 10. DONE ends at 483,
    // which leaves 23 to the form's height of 506.
    const std::pair<juce::Component*, juce::Rectangle<int>> expected[] = {
        { &content.getHeaderLabel(), { 55, 14, 220, 78 } },          { &content.getTitleEditor(), { 33, 98, 264, 38 } },
        { &content.getDescriptionEditor(), { 33, 147, 264, 76 } },   { &content.getSideButton(), { 265, 147, 24, 38 } },
        { &content.getTagsEditor(), { 33, 233, 264, 38 } },          { &content.getImageThumbnail(), { 33, 282, 55, 55 } },
        { &content.getPreviewThumbnail(), { 33, 347, 55, 55 } },     { &content.getImageBrowseButton(), { 104, 287, 34, 44 } },
        { &content.getPreviewBrowseButton(), { 104, 352, 34, 44 } }, { &content.getImageLink(), { 142, 287, 150, 44 } },
        { &content.getPreviewLink(), { 142, 352, 150, 44 } },        { &content.getSyncButton(), { 33, 410, 160, 26 } },
        { &content.getCreateButton(), { 102, 441, 126, 42 } },
    };
    for (const auto& [component, bounds] : expected)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName();

    EXPECT_EQ (content.getHeaderLabel().getText(), "Create a new collection");
    EXPECT_EQ (content.getTitleEditor().getTextToShowWhenEmpty(), "Title ...");
    EXPECT_EQ (content.getDescriptionEditor().getTextToShowWhenEmpty(), "Description ...");
    EXPECT_TRUE (content.getDescriptionEditor().isMultiLine());
    EXPECT_EQ (content.getImageLink().getButtonText(), "Add an image");
    EXPECT_EQ (content.getPreviewLink().getButtonText(), "Add a preview");
    EXPECT_FALSE (content.getSyncButton().getToggleState());
    EXPECT_EQ (content.getSyncButton().getButtonText(), "Sync this collection");
    EXPECT_EQ (content.getCreateButton().getButtonText(), "DONE");
    EXPECT_TRUE (content.isDescriptionExpanded());
    // With no picture the image stays invalid and a separate placeholder is there to be drawn.
    // Later tests use this difference to tell a decoded picture from none.
    EXPECT_FALSE (content.getImageThumbnail().getImage().isValid());
    EXPECT_TRUE (content.getImageThumbnail().getPlaceholder().isValid());
    EXPECT_TRUE (content.getPreviewThumbnail().getPlaceholder().isValid());

    const auto patterns = juce::StringArray::fromTokens (VTCreateSoundPackDialogContent::getPreviewPatterns(), ";", {});
    for (const auto* wanted : { "*.wav", "*.aiff", "*.aif", "*.flac", "*.ogg", "*.mp3" })
        EXPECT_TRUE (patterns.contains (wanted)) << wanted;
    juce::StringArray lower;
    // Each pattern is added in lower case only if it is new, so a list with both "*.wav" and
    // "*.WAV" would come out one shorter than the original.
    for (const auto& p : patterns)
        lower.addIfNotAlreadyThere (p.toLowerCase());
    EXPECT_EQ (lower.size(), patterns.size()) << "no pattern twice, case ignored";
}

TEST_F (VTCreateSoundPackDialogTest, AnEditedPackFillsTheForm)
{
    // Both sync states are run because the switch takes its state, text and icon from the pack
    // when the dialog is built, without any click.
    for (const bool synced : { false, true })
    {
        auto pack = std::make_shared<VTSoundPack>();
        pack->type = PackType::Pack;
        pack->name = "Night Drive";
        pack->description = "Synths after dark";
        // The styles arrive as one string with a blank after each comma; it must be split into two
        // chips.
        pack->styles = "Synthwave, Retro";
        pack->synced = synced;
        VTCreateSoundPackDialog dialog (PackType::Pack, pack);
        auto& content = dialog.getContent();
        EXPECT_EQ (content.getHeaderLabel().getText(), "Create a new collection") << "the same header when editing";
        EXPECT_EQ (content.getTitleEditor().getText(), "Night Drive");
        EXPECT_EQ (content.getDescriptionEditor().getText(), "Synths after dark");
        EXPECT_EQ (content.getTagsEditor().getTagsComponent().getNumTags(), 2);
        EXPECT_EQ (content.getSyncButton().getToggleState(), synced);
        EXPECT_EQ (content.getSyncButton().getButtonText(), synced ? "Unsync this collection" : "Sync this collection");
        EXPECT_EQ ((int)content.getSyncButton().getIconWithTextLookAndFeel().m_toggledIcon, synced ? 0xE949 : 0xE948);
    }
}

TEST_F (VTCreateSoundPackDialogTest, DoneChecksTheFormInOrderAndKeepsItOpen)
{
    CapturedInputErrors errors;
    // Stands in for the file chooser: it hands out the prepared answers in order and records the
    // title each chooser was opened with.
    AnsweredChooser chooser;
    const auto folder = makeTempFolder ("chosen");
    const auto preview = folder.getChildFile ("take.wav");
    const auto image = folder.getChildFile ("cover.png");
    ASSERT_TRUE (writeWav (preview));
    // 13 is the length of the text without its closing zero. The content is no picture on purpose:
    // choosing it must still record the path, and the check of DONE tested here asks only whether
    // the file exists.
    ASSERT_TRUE (image.replaceWithData ("not a picture", 13));

    struct Case
    {
        const char* title;
        const char* description;
        bool previewGone, imageGone;
        const char* message;
    };
    // Each case repairs one fault and leaves the later ones in place, so the message shows which
    // check runs first. The first row has everything wrong and must name the title; in the last
    // only the image is missing. A single blank counts as filled in, which is why " " passes the
    // title and the description checks.
    const Case cases[] = {
        { "", "", true, true, "Please add a tittle" },
        { " ", "", true, true, "Please add a description" },
        { "T", " ", true, true, "Preview file not exist" },
        { "T", "D", false, true, "Image file not exist" },
    };
    for (const auto& c : cases)
    {
        // A new window for each case, because the refused dialog is left open and goes away
        // together with its window.
        DialogWindow window;
        auto* dialog = openPackDialog (window, PackType::Collection);
        auto& content = dialog->getContent();
        content.getTitleEditor().setText (c.title, true);
        content.getDescriptionEditor().setText (c.description, true);
        // The answers are used in the order of the clicks, so the preview must be chosen first.
        // One file is chosen through a link and the other through a browse button, which covers
        // both ways to open the chooser.
        chooser.answers = { preview, image };
        clickOn (window, content.getPreviewLink());
        clickOn (window, content.getImageBrowseButton());
        EXPECT_EQ (content.getPreviewPath(), preview.getFullPathName());
        EXPECT_EQ (content.getImagePath(), image.getFullPathName());
        // The files are moved away only after they were chosen, so the choice itself succeeds and
        // DONE is the step that finds them missing.
        if (c.previewGone)
        {
            ASSERT_TRUE (preview.moveFileTo (folder.getChildFile ("away.wav")));
        }
        if (c.imageGone)
        {
            ASSERT_TRUE (image.moveFileTo (folder.getChildFile ("away.png")));
        }

        errors.messages.clear();
        clickOn (window, content.getCreateButton());
        runMessageLoopFor (50);
        // The whole list is compared, so a second message from a later check would fail as well:
        // DONE stops at the first fault.
        EXPECT_EQ (errors.messages, juce::StringArray (c.message)) << c.title << "/" << c.description;
        ASSERT_EQ (window.host.getNumDialogs(), 1);
        EXPECT_EQ (content.getTitleEditor().getText(), c.title) << "the entries stay";
        EXPECT_EQ (content.getPreviewPath(), preview.getFullPathName());

        // Puts the files back for the next case. Where nothing was moved the source does not exist
        // and moveFileTo just returns false, so the results are not checked.
        folder.getChildFile ("away.wav").moveFileTo (preview);
        folder.getChildFile ("away.png").moveFileTo (image);
    }
    // The two titles follow the click order of the first case, the preview before the image.
    EXPECT_EQ (chooser.titles[0], "Please select the audio file you want to import...");
    EXPECT_EQ (chooser.titles[1], "Please select an image...");
}

TEST_F (VTCreateSoundPackDialogTest, ChosenPicturesShowOrLeaveThePlaceholder)
{
    AnsweredChooser chooser;
    const auto folder = makeTempFolder ("pictures");
    const auto good = folder.getChildFile ("good.png");
    const auto bad = folder.getChildFile ("bad.png");
    {
        juce::Image picture (juce::Image::RGB, 40, 40, true);
        juce::Graphics (picture).fillAll (juce::Colours::orange);
        // The stream lives in this inner block so that it is flushed and closed before the dialog
        // opens the file.
        juce::FileOutputStream out (good);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
    }
    ASSERT_TRUE (bad.replaceWithText ("garbage"));

    DialogWindow window;
    auto* dialog = openPackDialog (window, PackType::Collection);
    auto& content = dialog->getContent();

    // The undecodable file is chosen first, while the thumbnail has never had a picture, so a
    // valid image could come only from this file.
    chooser.answers = { bad };
    clickOn (window, content.getImageLink());
    EXPECT_EQ (content.getImageLink().getButtonText(), "bad.png");
    EXPECT_FALSE (content.getImageThumbnail().getImage().isValid()) << "an undecodable file keeps the placeholder";
    // A snapshot checks what is really drawn and not just the stored image. The pixel at 27, 27 is
    // the middle of the 55 by 55 thumbnail.
    const auto placeholderShot = content.getImageThumbnail().createComponentSnapshot ({ 0, 0, 55, 55 });
    EXPECT_NE (placeholderShot.getPixelAt (27, 27), juce::Colours::orange);

    chooser.answers = { good };
    clickOn (window, content.getImageBrowseButton());
    EXPECT_EQ (content.getImageLink().getButtonText(), "good.png");
    ASSERT_TRUE (runMessageLoopUntil ([&] { return content.getImageThumbnail().getImage().isValid(); }))
        << "read off the message thread";
    const auto shot = content.getImageThumbnail().createComponentSnapshot ({ 0, 0, 55, 55 });
    // The picture is 40 by 40 and the thumbnail 55 by 55, so an orange middle and the corner check
    // below together show a picture that is scaled and then clipped.
    EXPECT_EQ (shot.getPixelAt (27, 27), juce::Colours::orange) << "stretched over the thumbnail";
    EXPECT_LT (shot.getPixelAt (0, 0).getAlpha(), 0x80) << "clipped to round corners";

    // An empty file is what a cancelled chooser returns, so it must not be taken as a path.
    chooser.answers = { juce::File() };
    clickOn (window, content.getPreviewBrowseButton());
    EXPECT_EQ (content.getPreviewLink().getButtonText(), "Add a preview") << "a cancelled chooser changes nothing";
    EXPECT_TRUE (content.getPreviewPath().isEmpty());
}

namespace
{
/** Notes whether the picture reader's refusals were written on the message thread. */
struct PictureRefusals : CapturingLogger
{
    void logMessage (const juce::String& message) override
    {
        // Only refusals are looked at, since other parts of the program may log from the message
        // thread for good reasons. Passing the message on to the base class keeps it findable
        // through recordsContaining.
        if (message.contains ("Pictures: refused") && juce::MessageManager::existsAndIsCurrentThread())
            onMessageThread = true;
        CapturingLogger::logMessage (message);
    }
    // Atomic because messages may be logged on any thread while the test reads the flag on its
    // own.
    std::atomic<bool> onMessageThread { false };
};

/** The CRC of a PNG chunk (over its type and data). */
juce::uint32 pngCrc (const juce::uint8* data, size_t size)
{
    juce::uint32 crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i)
    {
        // The byte goes into the low end and is then shifted out bit by bit. 0u - (crc & 1u) is
        // all ones when the lowest bit is set and zero otherwise, so the polynomial is applied
        // only for set bits, without a branch.
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

/** A well-formed PNG header declaring the size, followed by a few bytes of image data and the end chunk. */
juce::MemoryBlock pngDeclaring (juce::uint32 width, juce::uint32 height)
{
    juce::MemoryOutputStream out;
    const juce::uint8 signature[] = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
    out.write (signature, sizeof (signature));
    // Writes a chunk as length, type, data and checksum. The length counts the data alone, while
    // the checksum covers the type too: the header chunk gives 13 as its length but its checksum
    // runs over 17 bytes. With correct checksums a reader cannot turn the file away as damaged
    // before it gets to the declared size.
    const auto chunk = [&out] (const char* type, const juce::MemoryBlock& data)
    {
        out.writeIntBigEndian ((int)data.getSize());
        juce::MemoryBlock typed (type, 4);
        typed.append (data.getData(), data.getSize());
        out.write (typed.getData(), typed.getSize());
        out.writeIntBigEndian ((int)pngCrc (static_cast<const juce::uint8*> (typed.getData()), typed.getSize()));
    };
    juce::MemoryOutputStream header;
    // PNG stores its numbers with the high byte first, so 60000 is written as 00 00 EA 60.
    header.writeIntBigEndian ((int)width);
    header.writeIntBigEndian ((int)height);
    const juce::uint8 rest[] = { 8, 6, 0, 0, 0 }; // 8 bits, RGBA, deflate, no filter, no interlace
    header.write (rest, sizeof (rest));
    chunk ("IHDR", header.getMemoryBlock());
    const juce::uint8 idat[] = { 0x78, 0x9C, 0x63, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01 };
    chunk ("IDAT", juce::MemoryBlock (idat, sizeof (idat)));
    chunk ("IEND", {});
    return out.getMemoryBlock();
}

/** A JPEG of a small picture cut after `keep` bytes; with a width and height, its frame header declares them. */
juce::MemoryBlock cutJpeg (size_t keep, int width = 0, int height = 0)
{
    juce::Image picture (juce::Image::RGB, 64, 64, true);
    juce::Graphics (picture).fillAll (juce::Colours::teal);
    juce::MemoryOutputStream out;
    juce::JPEGImageFormat().writeImageToStream (picture, out);
    auto bytes = out.getMemoryBlock();
    auto* b = static_cast<juce::uint8*> (bytes.getData());
    // Looks for the frame header, starting after the two-byte start marker. With no width given
    // the loop does not run at all and the picture keeps its real size. The limit of i + 8 keeps
    // the four writes below inside the block.
    for (size_t i = 2; width > 0 && i + 8 < bytes.getSize(); ++i)
        if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC2))
        {
            // After the two marker bytes come two for the length and one for the precision, so the
            // height starts at i + 5 and the width at i + 7, each with its high byte first. 60000
            // is written as EA 60.
            b[i + 5] = (juce::uint8) (height >> 8);
            b[i + 6] = (juce::uint8)height;
            b[i + 7] = (juce::uint8) (width >> 8);
            b[i + 8] = (juce::uint8)width;
            break;
        }
    // The cut comes after the header was changed, so the header search works on the full file.
    // Taking the smaller value stops setSize from enlarging a file that is already shorter than
    // keep.
    bytes.setSize (juce::jmin (keep, bytes.getSize()));
    return bytes;
}

} // namespace

// Pictures the user picks are outside input: each goes through the bounded picture reader on a thread of its own.
// One that declares a huge size is refused and leaves the placeholder; a JPEG cut short in its scan is read as far
// as it goes (the framework's loader would crash on such a file).
TEST_F (VTCreateSoundPackDialogTest, HostilePicturesAreRefusedOffTheMessageThread)
{
    AnsweredChooser chooser;
    PictureRefusals log;
    const auto folder = makeTempFolder ("hostile-pictures");
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        bool refused; // else read as far as it goes (the reader takes a JPEG cut in its scan, safely)
    };
    // At four bytes a pixel, 60000 by 60000 would need about 14 GB. The second file has only a
    // million pixels but one very long side. The two JPEGs are cut at the same byte and differ in
    // the declared size, so the size is what gets the first of them refused. The file that is
    // accepted comes last, so no earlier picture is in the thumbnail while the placeholder is
    // expected.
    const std::vector<Case> cases {
        { "huge.png", pngDeclaring (60000, 60000), true },
        { "wide.png", pngDeclaring (1000000, 1), true },
        { "huge-cut.jpg", cutJpeg (283, 60000, 60000), true },
        { "cut.jpg", cutJpeg (283), false },
    };

    DialogWindow window;
    auto* dialog = openPackDialog (window, PackType::Collection);
    auto& content = dialog->getContent();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile (c.name);
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        chooser.answers = { file };
        clickOn (window, content.getImageLink());
        EXPECT_EQ (content.getImageLink().getButtonText(), juce::String (c.name));
        EXPECT_EQ (content.getImagePath(), file.getFullPathName()) << "kept, for the save to refuse it again";
        if (c.refused)
        {
            // A refusal shows nothing on screen, so the log record with the file's name is the
            // sign that the reader has finished with it.
            EXPECT_TRUE (runMessageLoopUntil ([&] { return !log.recordsContaining (c.name).isEmpty(); }))
                << "refused by the picture reader";
            // The record may be written before the result reaches the message thread, so the loop
            // turns a little longer before the thumbnail is checked.
            runMessageLoopFor (30);
            EXPECT_FALSE (content.getImageThumbnail().getImage().isValid()) << "the placeholder stays";
        }
        else
        {
            EXPECT_TRUE (runMessageLoopUntil ([&] { return content.getImageThumbnail().getImage().isValid(); }));
            // The full width of 64 comes from the frame header, even though the scan data behind
            // it stops early.
            EXPECT_EQ (content.getImageThumbnail().getImage().getWidth(), 64);
        }
    }
    EXPECT_FALSE (log.onMessageThread.load()) << "read off the message thread";

    // A good picture picked after a hostile one shows.
    const auto good = folder.getChildFile ("good.jpg");
    {
        // 30 by 20 differs from the 64 by 64 of the cut JPEG, so the width tells which of the two
        // pictures the thumbnail holds.
        juce::Image picture (juce::Image::RGB, 30, 20, true);
        juce::Graphics (picture).fillAll (juce::Colours::orange);
        juce::FileOutputStream out (good);
        ASSERT_TRUE (juce::JPEGImageFormat().writeImageToStream (picture, out));
    }
    chooser.answers = { good };
    clickOn (window, content.getImageBrowseButton());
    EXPECT_TRUE (runMessageLoopUntil ([&] { return content.getImageThumbnail().getImage().isValid(); }));
    EXPECT_EQ (content.getImageThumbnail().getImage().getWidth(), 30);
}

TEST_F (VTCreateSoundPackDialogTest, TheDescriptionGrowsAndShrinksWithTheTagList)
{
    DialogWindow window;
    auto* dialog = openPackDialog (window, PackType::Collection);
    auto& content = dialog->getContent();
    // Reads the icon anew at each call, since it changes each time the description grows or
    // shrinks.
    auto glyph = [&] { return (int)content.getSideButton().getIconWithTextLookAndFeel().m_icon; };

    clickOn (window, content.getSideButton());
    EXPECT_FALSE (content.isDescriptionExpanded());
    // Collapsing takes the description from 76 to 38, and the tag field moves up by the same 38,
    // from 233 to 195.
    EXPECT_EQ (content.getDescriptionEditor().getHeight(), 38);
    EXPECT_EQ (content.getTagsEditor().getY(), 195);
    EXPECT_EQ (glyph(), 0xE98A);

    // A release on the content while collapsed expands it again (the click is delivered later).
    window.click ({ window.top.getLocalPoint (&content, juce::Point<int> (10, 480)) });
    EXPECT_TRUE (runMessageLoopUntil ([&] { return content.isDescriptionExpanded(); }, 2000));
    EXPECT_EQ (content.getDescriptionEditor().getHeight(), 76);
    EXPECT_EQ (content.getTagsEditor().getY(), 233);
    EXPECT_EQ (glyph(), 0xE98D);

    // The tag list opening collapses an expanded description.
    content.dropdownButtonClicked (&content.getTagsEditor(), true);
    // An expanded description and an open tag list exclude each other: opening the list collapses
    // the description, and expanding the description closes the list, as the last step shows.
    EXPECT_FALSE (content.isDescriptionExpanded());
    content.dropdownButtonClicked (&content.getTagsEditor(), false);
    EXPECT_FALSE (content.isDescriptionExpanded()) << "closing it does nothing";

    // Expanding turns an open list's toggle off.
    content.getTagsEditor().getDropdownButton().setToggleState (true, juce::dontSendNotification);
    clickOn (window, content.getSideButton());
    EXPECT_TRUE (content.isDescriptionExpanded());
    // The toggle was switched on above without a notification, so the dialog was not told of it.
    // The expansion must therefore clear the button's state itself.
    EXPECT_FALSE (content.getTagsEditor().getDropdownToggleState());
}

TEST_F (VTCreateSoundPackDialogTest, TagChipsOfSeveralRowsShowWholeAndTheFormGrowsWithThem)
{
    DialogWindow window;
    auto pack = std::make_shared<VTSoundPack>();
    pack->type = PackType::Collection;
    pack->name = "Late night ideas";
    pack->styles = "Ambient, Lo-fi, Keys, Downtempo, Chillhop, Cinematic, Jazz";
    auto* dialog = openPackDialog (window, PackType::Collection, pack);
    auto& content = dialog->getContent();
    auto& tags = content.getTagsEditor();
    auto& chips = tags.getTagsComponent();
    ASSERT_EQ (chips.getNumTags(), 7);

    // Every chip lies whole inside the part of the field that shows; the rows under the field keep their gap to it,
    // and the form (with its dialog) is as much taller as the field is.
    const auto expectWhole = [&] (const char* state)
    {
        SCOPED_TRACE (state);
        const auto shown = tags.getContainerViewport().getBounds();
        int lowest = 0;
        for (int i = 0; i < chips.getNumTags(); ++i)
        {
            // Chip and viewport are compared in the field's own coordinates, because a chip's
            // bounds are relative to the component that holds it.
            const auto chip = tags.getLocalArea (&chips, chips.getTag (i)->getBounds());
            EXPECT_TRUE (shown.contains (chip)) << chips.getTag (i)->getText() << " at " << chip.toString();
            lowest = juce::jmax (lowest, chip.getBottom());
        }
        EXPECT_GE (tags.getHeight() - lowest, 12) << "the last row's margin, as under a single row";
        // Growth is measured against the single-row height of 38, and the checks below add it to
        // the positions from the layout test. One extra row thus moves the thumbnail to 282 +
        // rowStep and makes the dialog 506 + rowStep high.
        const auto grown = tags.getHeight() - 38;
        EXPECT_EQ (grown % VTTagsComponent::rowStep, 0);
        EXPECT_EQ (content.getImageThumbnail().getY(), 282 + grown);
        // With the description expanded the gap is exactly 282 - (233 + 38) = 11. Collapsed, the
        // field starts at 195 while the thumbnail stays, so the gap is 49; hence a lower limit and
        // not an equality.
        EXPECT_GE (content.getImageThumbnail().getY() - tags.getBottom(), 11);
        EXPECT_EQ (content.getCreateButton().getBottom(), 483 + grown);
        EXPECT_EQ (dialog->getHeight(), 506 + grown);
        EXPECT_EQ (content.getHeight(), dialog->getHeight());
        // The lambda returns a value, so it can use only EXPECT checks: a failing ASSERT would
        // return without one and does not compile here.
        return grown;
    };
    EXPECT_GT (expectWhole ("expanded"), 0) << "more than one row";
    clickOn (window, content.getSideButton());
    ASSERT_FALSE (content.isDescriptionExpanded());
    expectWhole ("collapsed");

    // Deleting chips down to one row gives the form its own height back.
    while (chips.getNumTags() > 2)
    {
        // triggerClick only posts the click, so the chip is still there on the next line and left
        // is correctly one less than the present count, 6 for the first of 7 chips.
        chips.getTag (chips.getNumTags() - 1)->getDeleteButton().triggerClick();
        const auto left = chips.getNumTags() - 1;
        ASSERT_TRUE (runMessageLoopUntil ([&] { return chips.getNumTags() == left && tags.getText().isNotEmpty(); }, 3000));
        // The chip count can change before the new layout has been applied, so the messages still
        // queued are delivered before the next chip is removed or the form is measured.
        ASSERT_TRUE (deliverPostedMessages());
    }
    EXPECT_EQ (expectWhole ("two chips"), 0);
    EXPECT_EQ (dialog->getHeight(), 506);
}

TEST_F (VTCreateSoundPackDialogTest, TheSyncSwitchFollowsItsFeatureFlag)
{
    FeatureFlagSwitch flag (Feature::collectionSync, "harbex-collection_sync");
    ASSERT_TRUE (flag.set (true));
    // Built while the feature is on, and kept for the rest of the test: the switch has to follow
    // later changes of the flag without a new dialog.
    VTCreateSoundPackDialog dialog (PackType::Collection, nullptr);
    auto& sync = dialog.getContent().getSyncButton();
    EXPECT_TRUE (sync.isVisible());
    EXPECT_TRUE (sync.isEnabled());
    ASSERT_TRUE (flag.set (false));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return !sync.isVisible(); }, 3000)) << "a disabled feature hides the switch";
    ASSERT_TRUE (flag.set (true));
    // Switching the feature back on must show the switch again, so hiding it may not be a one-way
    // step.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return sync.isVisible(); }, 3000));
}

TEST_F (VTCreateSoundPackDialogTest, TagTextsBecomeIdsAndStyleNames)
{
    SignedInDemo demo;
    PackTasksSettle settle;
    ASSERT_TRUE (demo.isSignedIn());
    // One offline tag and one that is not, the second with the alias "Chwv", so the cases below
    // can check the sign of an id and a lookup by alias.
    auto offline = std::make_shared<VTMediaLibTag> (61, (TagType)1, "Tapehiss", juce::StringArray(), 0);
    offline->offline = true;
    auto online = std::make_shared<VTMediaLibTag> (9061, (TagType)1, "Chillwavey", juce::StringArray ("Chwv"), 0);
    demo.manager().addNewTags ({ offline, online });

    // The vocabulary: every known value once, upper-case initials before lower-case ones.
    const auto vocabulary = VTContentDialogs::getTagVocabulary();
    EXPECT_TRUE (vocabulary.contains ("Tapehiss"));
    EXPECT_TRUE (vocabulary.contains ("Chillwavey"));
    for (int i = 1; i < vocabulary.size(); ++i)
    {
        // Strictly less than, so this proves two things at once: the order is right and no value
        // occurs twice. Comparing bytes puts "Z" before "a".
        EXPECT_LT (std::strcmp (vocabulary[i - 1].toRawUTF8(), vocabulary[i].toRawUTF8()), 0)
            << vocabulary[i - 1] << " / " << vocabulary[i];
    }
    // The second "Tapehiss" has its own id, but the vocabulary lists texts and not tags. This tag
    // stays in the list, and the cases below still expect -61, the offline tag, for that text.
    demo.manager().addNewTags ({ std::make_shared<VTMediaLibTag> (9062, (TagType)1, "Tapehiss", juce::StringArray(), 0) });
    EXPECT_EQ (VTContentDialogs::getTagVocabulary().size(), vocabulary.size()) << "a value twice is listed once";
    // A listed tag's value written as the list's writers write it: under the list's lock, the write counted, then
    // what is derived from the list made.
    const auto rename = [&demo, &online] (const juce::String& value)
    {
        auto& tags = *demo.manager().m_tagsModel;
        {
            const juce::ScopedLock sl (tags.getLock());
            online->value = value;
            tags.markChanged();
        }
        // Called once the block above has released the lock, so the derived data is made after the
        // write is complete and counted.
        tags.afterChange();
    };
    rename ("Chillwavier"); // a renamed tag gets a new text
    const auto renamed = VTContentDialogs::getTagVocabulary();
    EXPECT_TRUE (renamed.contains ("Chillwavier")) << "the kept list follows a renamed tag";
    EXPECT_FALSE (renamed.contains ("Chillwavey"));
    // The old name is put back because the cases below look the tag up as "CHILLWAVEY".
    rename ("Chillwavey");

    struct Case
    {
        std::vector<juce::String> texts;
        juce::String names;
        juce::Array<int> ids;
    };
    // The names keep the spelling that was typed, not the tag's own, and an unknown text is left
    // out of both results, so names and ids stay in step. An offline tag is given as its negated
    // id, 61 as -61. A text typed twice is not merged: it gives its name and its id twice.
    const Case cases[] = {
        { { "tapehiss", "Nowhere", "CHILLWAVEY" }, "tapehiss, CHILLWAVEY", { -61, 9061 } },
        { { "chwv" }, "chwv", { 9061 } },
        { { "Nowhere", "Neither" }, "", {} },
        { { "Tapehiss", "Tapehiss" }, "Tapehiss, Tapehiss", { -61, -61 } },
    };
    for (const auto& c : cases)
    {
        const auto [names, ids] = VTCreateSoundPackDialogContent::stylesOf (c.texts);
        EXPECT_EQ (names, c.names);
        EXPECT_EQ (ids, c.ids) << c.names;
    }
}

TEST_F (VTCreateSoundPackDialogTest, TheImportFlowSavesOnceTheImportEndsThenAddsTheItems)
{
    SignedInDemo demo;
    PackTasksSettle settle;
    ASSERT_TRUE (demo.isSignedIn());
    auto& manager = demo.manager();
    uploadsOff (manager);
    const auto source = makeTempFolder ("drops").getChildFile ("loop.wav");
    ASSERT_TRUE (writeWav (source));
    // The item is in the user's folder before the dialog opens. The import task is completed by
    // hand further down, so the test decides when the import ends.
    const auto imported = importNow (manager, { source }, manager.m_userFolder);
    ASSERT_EQ (imported.size(), 1);

    auto import = std::make_shared<PostImportTask>();
    import->m_folderName = "Dropped";
    DialogWindow window;
    auto* dialog = openPackDialog (window, PackType::Collection, nullptr, import);
    auto& content = dialog->getContent();
    EXPECT_EQ (content.getTitleEditor().getText(), "Dropped");
    // Needed because DONE refuses an empty description. The title needs no typing, as it comes
    // from the task's folder name.
    content.getDescriptionEditor().setText ("From the drop", true);
    // Clears the log of the requests made by the sign-in and the import, so the count of zero
    // below concerns this save alone.
    demo.service().forgetRequests();
    clickOn (window, content.getCreateButton());
    ASSERT_TRUE (waitClosed (window)) << "DONE closes at once while the import runs";
    // Leaves time for a save that starts too early to reach the service, so that the zero below
    // means something.
    runMessageLoopFor (300);
    EXPECT_EQ (requestsTo (demo.service(), "POST", "sounds/collection"), 0) << "nothing saved before the import ends";

    import->taskCompleted (imported);
    std::shared_ptr<VTSoundPack> made;
    // The collection is found by name, since its id is not known until it has been saved.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return (made = collectionNamed ("Dropped")) != nullptr; }, 20000));
    EXPECT_EQ (made->description, "From the drop");
    const auto wireId = imported[0]->getLookupId();
    EXPECT_TRUE (runMessageLoopUntil (
        [&]
        {
            DBWrapper db;
            // The content is stored under a key made from both the id and the offline flag, so the
            // lookup works whether the collection got its id from the service or only locally.
            return db.getOfflinePackContent (SoundPackId::keyOf (made->id, made->offline), PackType::Collection)
                .contains (wireId);
        },
        10000))
        << "the local item joins as -100 - id";
}

TEST_F (VTCreateSoundPackDialogTest, ChosenItemsGoIntoANewCollectionSavedAtOnce)
{
    SignedInDemo demo;
    PackTasksSettle settle;
    ASSERT_TRUE (demo.isSignedIn());
    auto& manager = demo.manager();
    uploadsOff (manager);
    const auto source = makeTempFolder ("chosen").getChildFile ("hit.wav");
    ASSERT_TRUE (writeWav (source));
    auto items = importNow (manager, { source }, manager.m_userFolder);
    ASSERT_EQ (items.size(), 1);

    DialogWindow window;
    // The helper creates its dialog through this replaceable function, which gives the test the
    // real dialog in its own window. The task is passed on because it carries the chosen items to
    // the save.
    MediaLibHelper::makeCreateSoundPackDialog
        = [] (PackType type, std::shared_ptr<VTSoundPack> pack, std::shared_ptr<PostImportTask> task) -> IVTDialog*
    {
        auto* dialog = new VTCreateSoundPackDialog (type, std::move (pack));
        dialog->getContent().setInfo (task);
        return dialog;
    };
    MediaLibHelper::addToNewPack (items, &window.host);
    // The hook is static and shared by the whole process, so it is cleared as soon as the dialog
    // exists and cannot affect another test.
    MediaLibHelper::makeCreateSoundPackDialog = nullptr;
    ASSERT_EQ (window.host.getNumDialogs(), 1);
    DialogWindow::waitForAnimations();
    // addToNewPack does not hand the dialog to the test, so it is fetched from the holder. The
    // cast also proves that the hook above made it.
    auto* dialog = dynamic_cast<VTCreateSoundPackDialog*> (window.host.getDialog (0));
    ASSERT_NE (dialog, nullptr);
    auto& content = dialog->getContent();
    EXPECT_TRUE (content.getTitleEditor().getText().isEmpty()) << "chosen items bring no name";
    content.getTitleEditor().setText ("Picked", true);
    content.getDescriptionEditor().setText ("Hand picked", true);
    CapturedInputErrors errors;
    demo.service().forgetRequests();
    clickOn (window, content.getCreateButton());
    ASSERT_TRUE (waitClosed (window));
    EXPECT_TRUE (errors.messages.isEmpty()) << errors.messages.joinIntoString ("|");
    // The test never completes a task here, unlike in the import flow, so the request shows that
    // chosen items count as already delivered.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return requestsTo (demo.service(), "POST", "sounds/collection") == 1; }, 10000));
    std::shared_ptr<VTSoundPack> made;
    ASSERT_TRUE (runMessageLoopUntil ([&] { return (made = collectionNamed ("Picked")) != nullptr; }, 20000));
    // Saving the collection and filling it are separate steps, so finding it by name does not yet
    // mean the item is in it.
    EXPECT_TRUE (runMessageLoopUntil (
        [&]
        {
            DBWrapper db;
            return db.getOfflinePackContent (SoundPackId::keyOf (made->id, made->offline), PackType::Collection)
                .contains (items[0]->getLookupId());
        },
        10000));
}

TEST_F (VTCreateSoundPackDialogTest, ARefusedSaveSaysSoAndKeepsTheForm)
{
    SignedInDemo demo;
    PackTasksSettle settle;
    ASSERT_TRUE (demo.isSignedIn());
    CapturedInputErrors errors;

    // A pack of the service: the demo user may not change it.
    auto pack = std::make_shared<VTSoundPack>();
    // The pack carries an id, which makes this an edit of an existing pack and not a new
    // collection.
    pack->id = 1;
    pack->type = PackType::Pack;
    pack->name = "Service pack";
    pack->description = "Not yours";
    DialogWindow window;
    auto* dialog = openPackDialog (window, PackType::Pack, pack);
    auto& content = dialog->getContent();
    content.getTitleEditor().setText ("Renamed", true);
    demo.service().forgetRequests();
    clickOn (window, content.getCreateButton());
    // The dialog stays open after a refusal, so the alert is the event to wait for and not the
    // closing of the window.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return errors.messages.size() > 0; }, 5000));
    EXPECT_EQ (errors.messages, juce::StringArray ("The collection could not be saved"));
    ASSERT_EQ (window.host.getNumDialogs(), 1) << "the dialog stays open";
    EXPECT_EQ (content.getTitleEditor().getText(), "Renamed");
    EXPECT_TRUE (content.getCreateButton().isEnabled()) << "DONE may be pressed again";
    // No POST may go out, so the refusal has to come before the changed pack is sent to the
    // service.
    EXPECT_EQ (requestsTo (demo.service(), "POST", "sounds/pack"), 0);
}

TEST_F (VTCreateSoundPackDialogTest, ANewCollectionIsSavedOnceAndTheDialogClosesWhenItIs)
{
    SignedInDemo demo;
    PackTasksSettle settle;
    ASSERT_TRUE (demo.isSignedIn());
    CapturedInputErrors errors;
    DialogWindow window;
    auto* dialog = openPackDialog (window, PackType::Collection);
    auto& content = dialog->getContent();
    content.getTitleEditor().setText ("Only once", true);
    content.getDescriptionEditor().setText ("One request", true);
    demo.service().forgetRequests();
    clickOn (window, content.getCreateButton());
    clickOn (window, content.getCreateButton()); // a second press while saving
    // There is no import to wait for here, so the dialog closes only when the save has succeeded;
    // the longer limit covers the whole trip to the service.
    ASSERT_TRUE (waitClosed (window, 20000));
    EXPECT_TRUE (errors.messages.isEmpty());
    EXPECT_EQ (requestsTo (demo.service(), "POST", "sounds/collection"), 1);
    // Looked up without polling: once the dialog has closed, the new collection must already be in
    // one of the lists.
    EXPECT_NE (collectionNamed ("Only once"), nullptr);
}
