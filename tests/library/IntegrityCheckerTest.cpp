// The check of the factory presets and sound sources against the local factory folders, with the emulator's
// listing and a responder that answers the dialogs.
#include "library/ManagerTestFixture.h"

#include "library/IntegrityChecker.h"
#include "library/RecordingAlerts.h"

using namespace vt::test;

namespace
{
// Builds the smallest dispatch table the tests need: one sample element per uuid. The uuids go in
// unescaped, so they must not hold XML special characters. In these tests a uuid is a sample's
// file name without its extension.
juce::String dispatchTable (const juce::StringArray& uuids)
{
    juce::String xml = "<DispatchTable><profiles><profile><samples>";

    for (const auto& uuid : uuids)
        xml << "<sample uuid=\"" << uuid << "\"/>";

    return xml + "</samples></profile></profiles></DispatchTable>";
}

// One item as the dialogs list it, with the line break at its end, so that several can be joined
// directly to an expected text.
juce::String entryLine (const juce::var& entry)
{
    return "[ Title: " + entry["title"].toString() + ", filename: " + entry["filename"].toString() + " ]\n";
}
} // namespace

// Runs the integrity check against a service shared by the whole suite, while each test gets its
// own session, request log and dialog answers. Tests write local factory files, call the check,
// then compare the dialogs shown with the requests the service received.
class IntegrityCheckerTest : public ManagerTestFixture
{
protected:
    static void SetUpTestSuite() { startServiceWithSnapshot(); }
    static void TearDownTestSuite() { stopServiceAndRestore(); }

    void SetUp() override
    {
        startTestOnline (true);
        user->id = 1;
        // Drops whatever was requested while the session started, so the exact request counts in
        // the tests begin at zero.
        service->forgetRequests();
    }

    void TearDown() override
    {
        // The service outlives the test, so a fault left in place would hit the next one.
        service->clearFaults();
        deleteManagerAndProfile();
        testState->restore();
    }

    static juce::File sources() { return FoldersManager::getFolder (FoldersManager::FolderType::FACTORY_SOURCES, true); }

    /** The listed factory sound sources, each with its components. */
    static juce::Array<juce::var> listedSources() { return serviceList ("factory", "sound_source", 500); }

    // Returns the component number index among those of the given filetype, or a void var if there
    // are too few. The item must carry a components array.
    static juce::var componentOf (const juce::var& item, const juce::String& filetype, int index = 0)
    {
        // The && evaluates index-- only when the filetype matches, so other components aren't
        // counted: index 1 for "sample" skips one sample, however many previews stand before it.
        for (const auto& component : *item["components"].getArray())
            if (component["filetype"] == filetype && index-- == 0)
                return component;

        return {};
    }

    // Keeps the order of the listing, which the tests rely on when they leave out the last sample
    // or compare ids in order.
    static juce::Array<juce::var> samplesOf (const juce::var& item)
    {
        juce::Array<juce::var> samples;

        for (const auto& component : *item["components"].getArray())
            if (component["filetype"] == "sample")
                samples.add (component);

        return samples;
    }

    /** The source's file, dispatch table (naming the uuids) and preview in the local factory folder. */
    static void writeLocalSource (const juce::var& item, const juce::StringArray& uuids)
    {
        // The table and the preview are found by swapping the extension of the source's file name,
        // so all three share one base name.
        const auto source = sources().getChildFile (item["filename"].toString());
        ASSERT_TRUE (source.replaceWithText ("<SoundSource/>"));
        // Makes sure the listing names the table in the same way; otherwise the check would look
        // for a different file than the one written here. A failed ASSERT leaves only this helper:
        // the test goes on, but is marked as failed.
        ASSERT_EQ (source.withFileExtension (".zbd").getFileName(), componentOf (item, "dispatch_table")["filename"].toString());
        ASSERT_TRUE (source.withFileExtension (".zbd").replaceWithText (dispatchTable (uuids)));
        ASSERT_TRUE (source.withFileExtension (".ogg").replaceWithText ("preview"));
    }

    static void writeSample (const juce::String& fileName) { ASSERT_TRUE (sources().getChildFile (fileName).replaceWithText ("sample")); }

    /** The name look-ups made (listing requests that carry a name). */
    static juce::Array<juce::var> lookUps()
    {
        // Page listings and name look-ups go to the same route; only the name field tells them
        // apart.
        juce::Array<juce::var> found;

        for (const auto& request : requestsTo ("sounds/content/factory", "POST"))
            if (!formValues (request, "name").isEmpty())
                found.add (request);

        return found;
    }

    /** Adds a factory item through the emulator's test route; its id. */
    static juce::int64 addFactoryItem (const juce::var& fields)
    {
        // The id comes from the service's answer, so a test can refer to the new item in later
        // requests.
        return (juce::int64)juce::JSON::parse (service->send ("POST", "_test/library/sound", juce::JSON::toString (fields)).body)["id"];
    }

    // Must be declared before the responder, which refers to it: members are destroyed in reverse
    // order, so the responder goes first.
    RecordingAlerts alerts;
    BlockingAlerts::ScopedResponder responder { alerts };
};

TEST_F (IntegrityCheckerTest, EachPassListsPagesUntilAnEmptyOneAndAListingFailureEndsTheCheck)
{
    auto task = IntegrityChecker::makeTask();
    task->start();
    // The check runs on its own thread while the message loop keeps turning here, for at most 30
    // seconds.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !task->isThreadRunning(); }, 30000));
    EXPECT_FALSE (task->m_failed);
    EXPECT_LT (task->m_progress.load(), 1.0);

    std::map<juce::String, juce::StringArray> pages;

    for (const auto& request : requestsTo ("sounds/content/factory", "POST"))
    {
        // Name look-ups share the route but are no pages of a pass.
        if (!formValues (request, "name").isEmpty())
            continue;

        EXPECT_EQ (formValues (request, "num_per_page"), juce::StringArray { "100" });
        EXPECT_EQ (formValues (request, "include_components"), juce::StringArray { "1" });
        // Grouped by the requested filetypes, with the page numbers in the order they were asked
        // for.
        pages[formValues (request, "filetypes[]").joinIntoString (",")].add (formValues (request, "page")[0]);
    }

    // Page 1 holds the whole list and page 2 is the empty one that ends the pass. With 100 items a
    // page, a list of 150 would need pages 1, 2 and 3, so this changes if the service's data grows
    // past 100.
    EXPECT_EQ (pages["instruments"], (juce::StringArray { "1", "2" }));
    EXPECT_EQ (pages["sound_source"], (juce::StringArray { "1", "2" }));
    EXPECT_EQ (pages.size(), 2u);

    // Cleared so that the count at the end covers the failing run alone.
    service->forgetRequests();
    service->injectFault (faultRule ("/api/v3/sounds/content/factory", "status", 500, 1, "POST"));
    auto failing = IntegrityChecker::makeTask();
    failing->start();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return !failing->isThreadRunning(); }, 30000));
    EXPECT_TRUE (failing->m_failed);
    // One request in all: the failed page isn't asked for again, and neither a further page nor
    // the second pass follows.
    EXPECT_EQ (requestsTo ("sounds/content/factory", "POST").size(), 1);
}

TEST_F (IntegrityCheckerTest, AMissingLocalSampleOffersADownload)
{
    // The tests take different listed sources: number 0 here, 1 and 2 in the reference repair, 3
    // in the name test.
    const auto item = listedSources()[0];
    const auto samples = samplesOf (item);
    ASSERT_GE (samples.size(), 3);

    juce::StringArray uuids;

    for (const auto& sample : samples)
        uuids.add (sample["filename"].toString().upToLastOccurrenceOf (".", false, false));

    writeLocalSource (item, uuids);

    // Leaves out the last sample's file: with three samples, the first two exist locally and the
    // third is missing, although the table names all of them.
    for (int i = 0; i < samples.size() - 1; ++i)
        writeSample (samples[i]["filename"]);

    // Copying a juce::var that holds an object shares that object, so a property changed by the
    // check would show in item too.
    auto checked = item;
    IntegrityChecker::checkSoundSourceIntegrity (checked);

    // Dialog texts are compared word for word, grammar included, so a change of wording in the
    // checker has to be made here as well.
    const auto text = "This source contain missed local components: \n" + item["title"].toString()
                      + "\n Please re-download this sound source \n" + entryLine (samples.getLast());
    EXPECT_EQ (alerts.all(), juce::StringArray { "confirm|Missed local components, download them?|" + text });
    EXPECT_EQ (alerts.labels, juce::StringArray { "Download/Ignore" });
    // The missing file is one of the item's own components, so the service needn't be searched for
    // it.
    EXPECT_TRUE (lookUps().isEmpty());
}

TEST_F (IntegrityCheckerTest, AReferenceRepairKeepsTheComponentsThatHaveNoLocalFile)
{
    const auto listed = listedSources();
    const auto item = listed[1];
    const auto other = listed[2];
    const auto samples = samplesOf (item);
    // A sample the service knows but lists under another source, so the table's reference to it
    // doesn't match this item's components.
    const auto borrowed = samplesOf (other)[0];

    // The local table names the first samples and one of another source, not the last sample.
    juce::StringArray uuids;

    for (int i = 0; i < samples.size() - 1; ++i)
    {
        uuids.add (samples[i]["filename"].toString().upToLastOccurrenceOf (".", false, false));
        writeSample (samples[i]["filename"]);
    }

    uuids.add (borrowed["filename"].toString().upToLastOccurrenceOf (".", false, false));
    writeSample (borrowed["filename"]);
    writeLocalSource (item, uuids);

    // Has to be set before the check, which asks its questions while it runs.
    alerts.accepted.add ("Reference issue, fix it?");
    auto checked = item;
    IntegrityChecker::checkSoundSourceIntegrity (checked);

    const auto text = "This preset contain invalid reference: \n" + item["title"].toString() + "\n To those sources: \n";
    ASSERT_EQ (alerts.all().size(), 1);
    // Only the start and the borrowed sample's entry are pinned down; the rest of the list is left
    // open.
    EXPECT_TRUE (alerts.all()[0].startsWith ("confirm|Reference issue, fix it?|" + text)) << alerts.all()[0];
    EXPECT_TRUE (alerts.all()[0].contains ("filename: " + borrowed["filename"].toString() + " ]")) << alerts.all()[0];

    // The order counts in the comparison below. With three samples it is table, preview, sample 0,
    // sample 1, borrowed sample, sample 2: what exists locally first, then the component without a
    // file.
    juce::StringArray expected { componentOf (item, "dispatch_table")["id"].toString(), componentOf (item, "preview")["id"].toString() };

    for (int i = 0; i < samples.size() - 1; ++i)
        expected.add (samples[i]["id"].toString());

    expected.add (borrowed["id"].toString());
    expected.add (samples.getLast()["id"].toString()); // no local file, still a component

    const auto edits = requestsTo ("sounds/" + item["id"].toString(), "PATCH");
    ASSERT_EQ (edits.size(), 1);
    // The edit carries the full list of components, not just the added one, so a component missing
    // from it would not be kept.
    EXPECT_EQ (formValues (edits[0], "consists_of[]"), expected);
}

TEST_F (IntegrityCheckerTest, ANameThatOnlyContainsTheLocalNameIsNoReference)
{
    const auto item = listedSources()[3];
    const auto samples = samplesOf (item);
    // A decoy: its name contains "fz-5150.zbw" but isn't equal to it, so a match on part of the
    // name would wrongly accept it.
    addFactoryItem (jsonObject ({ { "filename", "x-fz-5150.zbw" }, { "kind", "component" }, { "filetype", "sample" } }));

    juce::StringArray uuids;

    for (const auto& sample : samples)
    {
        uuids.add (sample["filename"].toString().upToLastOccurrenceOf (".", false, false));
        writeSample (sample["filename"]);
    }

    // The local table and folder get one sample more than the item lists, and the service holds no
    // item of exactly that name.
    uuids.add ("fz-5150");
    writeSample ("fz-5150.zbw");
    writeLocalSource (item, uuids);
    // Accepted although this question must not come up: if the decoy were taken for the sample,
    // the repair would go ahead and send the edit ruled out at the end.
    alerts.accepted.add ("Reference issue, fix it?");

    auto checked = item;
    IntegrityChecker::checkSoundSourceIntegrity (checked);

    const auto text = "This source contain missed cloud components which exist locally: \n" + item["title"].toString() + "\n"
                      + "[ Title: unknown, filename: fz-5150.zbw ]\n";
    // The same list is shown twice, first as a message and then as a question. The question isn't
    // among the accepted ones, so nothing is uploaded.
    EXPECT_EQ (alerts.all(), (juce::StringArray { "message|Missed components|" + text,
                                                  "confirm|Missed cloud components, re-upload it?|" + text }));
    // The item's own samples are settled from its component list; just the extra name is searched
    // for.
    ASSERT_EQ (lookUps().size(), 1);
    EXPECT_EQ (formValues (lookUps()[0], "name"), juce::StringArray { "fz-5150.zbw" });
    EXPECT_EQ (formValues (lookUps()[0], "filetypes[]"), (juce::StringArray { "sound_source", "dispatch_table", "sample", "preview" }));
    EXPECT_TRUE (requestsTo ("sounds/" + item["id"].toString(), "PATCH").isEmpty());
}

TEST_F (IntegrityCheckerTest, ListedNamesThatLeaveTheFactoryFolderAreOnlyInvalidNames)
{
    // Files where the crafted names lead: a check that followed them would read them.
    const auto outside = sources().getParentDirectory();
    // This is where "../escape.zbs" leads from the sources folder. The table beside it names an
    // unknown sample, so a check that followed the name would have to look it up.
    ASSERT_TRUE (outside.getChildFile ("escape.zbs").replaceWithText ("<SoundSource/>"));
    ASSERT_TRUE (outside.getChildFile ("escape.zbd").replaceWithText (dispatchTable ({ "nowhere" })));

    auto source = jsonObject ({ { "id", 990001 }, { "title", "Escape" }, { "filename", "../escape.zbs" }, { "parent", 0 }, { "factory", true } });
    IntegrityChecker::checkSoundSourceIntegrity (source);
    auto preset = jsonObject ({ { "id", 990002 }, { "title", "Climb" }, { "filename", "../../x.zbp" }, { "parent", 0 }, { "factory", true } });
    IntegrityChecker::checkPresetIntegrity (preset);

    // Each item gets a message and no question, and the text says "preset" for the sound source
    // too.
    EXPECT_EQ (alerts.all(), (juce::StringArray { "message|Invalid file name|This preset has invalid file name: \nEscape\n" + entryLine (source),
                                                  "message|Invalid file name|This preset has invalid file name: \nClimb\n" + entryLine (preset) }));
    EXPECT_TRUE (lookUps().isEmpty());

    // A factory item under no parent may be deleted.
    alerts.accepted.add ("Invalid parent, delete it?");
    // The parent of -1 is what makes this item invalid; the two above have parent 0 and a bad name
    // instead. Its own file name stays inside the folder, so the check gets as far as the parent.
    auto orphan = jsonObject ({ { "id", 990003 }, { "title", "Orphan" }, { "filename", "Orphan.zbs" }, { "parent", -1 }, { "factory", true } });
    IntegrityChecker::checkSoundSourceIntegrity (orphan);
    // The recorded dialogs add up over the whole test, so the newest is the last entry.
    EXPECT_EQ (alerts.all()[alerts.all().size() - 1], "confirm|Invalid parent, delete it?|This source has invalid Parent: \nOrphan\n" + entryLine (orphan));
    EXPECT_EQ (requestsTo ("sounds/990003", "DELETE").size(), 1);
}

TEST_F (IntegrityCheckerTest, APresetComponentFromElsewhereIsRelinkedByItsExactName)
{
    // Parent 4242 places the source elsewhere. It is given no title, which is why the dialog below
    // shows its file name in both places.
    const auto moved = addFactoryItem (jsonObject ({ { "filename", "Moved Source.zbs" }, { "parent", 4242 } }));
    addFactoryItem (jsonObject ({ { "filename", "Relink Me.zbp" }, { "kind", "instrument" }, { "filetype", "instruments" },
                                { "components", juce::Array<juce::var> { moved } } }));

    // The preset is taken from the service's listing, not built by hand, so that it has its
    // components in the form the check receives.
    juce::var preset;

    for (const auto& item : serviceList ("factory", "instruments", 500))
        if (item["filename"] == "Relink Me.zbp")
            preset = item;

    // Stops here if the listing lacks the preset; the check would otherwise run on a void var.
    ASSERT_TRUE (preset.isObject());
    alerts.accepted.add ("Reference issue, fix it?");
    IntegrityChecker::checkPresetIntegrity (preset);

    ASSERT_EQ (alerts.all().size(), 1);
    EXPECT_EQ (alerts.all()[0], "confirm|Reference issue, fix it?|This preset contain invalid reference: \nRelink Me.zbp\n To those sources: \n"
                                    "[ Title: Moved Source.zbs, filename: Moved Source.zbs ]\n");
    const auto edits = requestsTo ("sounds/" + preset["id"].toString(), "PATCH");
    ASSERT_EQ (edits.size(), 1);
    // The source found by name is the one the preset already pointed to, so the edit sends that
    // single id again.
    EXPECT_EQ (formValues (edits[0], "consists_of[]"), juce::StringArray { juce::String (moved) });
}
