/*
 * Drives LocalFilesManager through importing, component loading and removal, with content written
 * either outside the library or straight into its folders. The import tests hand over a source or
 * preset and compare the files on disk, the database rows and the manager's in-memory lists, which
 * have to agree. The removal tests register items first, through an import or by hand, and then
 * check which files and entries are left. Model changes are counted by a listener, and the message
 * loop has to run before a count is read.
 */
#include "LibraryFixture.h"

#include "database/DBWrapper.h"
#include "library/LibraryFiles.h"
#include "library/LocalFilesManager.h"
#include "model/VTUser.h"

namespace
{
using vt::test::LibraryFixture;

// The permissions decide whether imported sources are marked as factory content: the tests expect
// the mark with 1 and with 2, but not with 0.
std::shared_ptr<VTUser> user (int id, int permissions)
{
    auto result = std::make_shared<VTUser>();
    result->id = id;
    result->permissions = permissions;
    return result;
}

// Looks at files directly in the folder, leaving out subfolders and what they hold. The names are
// sorted because the directory search promises no order, and the sort respects case, so
// "Snare.zbs" comes before "s1.zbw".
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
        names.add (file.getFileName());

    names.sort (false);
    return names;
}

/** Counts the change notifications of a model. */
struct ChangeCounter : ListModelListener
{
    int changes = 0;
    void modelChanged() override { ++changes; }
};

struct Import : LibraryFixture
{
    juce::File outside;

    void SetUp() override
    {
        // GoogleTest calls only the most derived SetUp, so without this call the library root and
        // the singletons would not be set up.
        LibraryFixture::SetUp();
        // Lies apart from the library root, so content written here has to be copied to become
        // part of the library.
        outside = vt::test::makeTempFolder ("plugin-content");
    }
};
} // namespace

// Follows one source through a whole import: its files arrive in the factory sources folder, a row
// describes them, and the returned item is linked into the manager's lists.
TEST_F (Import, SoundSourceFromOutsideIsCopiedAndRegistered)
{
    LocalFilesManager manager;
    const auto source = writeSoundSource (outside.getChildFile ("deep"), "Kick", "Deep Kick", { "s1", "s2" });
    const auto sourceSize = source.getSize();
    // Adds up everything but the .zbs file itself: the table, the preview and both samples. The
    // preview "preview of Kick" counts 15 bytes and "sample data of s1" counts 17.
    const auto componentsSize = outside.getChildFile ("deep/Kick.zbd").getSize()
        + outside.getChildFile ("deep/Kick.ogg").getSize() + outside.getChildFile ("deep/s1.zbw").getSize()
        + outside.getChildFile ("deep/s2.zbw").getSize();

    ChangeCounter counter;
    manager.m_soundSourcesFolder->getContentModel()->addListener (&counter);
    const auto items = manager.addSoundSources ({ source }, user (42, 1));

    ASSERT_EQ (items.size(), 1);
    // The source came from the subfolder "deep", yet its files land side by side in the factory
    // sources folder.
    EXPECT_EQ (namesIn (factorySources()), juce::StringArray ({ "Kick.ogg", "Kick.zbd", "Kick.zbs", "s1.zbw", "s2.zbw" }));

    const auto rows = manager.getDB()->getSoundSources();
    ASSERT_EQ (rows.size(), 1u);
    const auto& row = rows.front();
    EXPECT_EQ (row.fileName, "Kick.zbs");
    EXPECT_EQ (row.name, "Deep Kick");
    EXPECT_EQ (row.ownerId, 42);
    EXPECT_TRUE (row.isFactory);
    EXPECT_TRUE (row.isOffline);
    // The type comes from the header's sourceType: "Attack" is stored as 1, and "Release" as 2 in
    // a later test.
    EXPECT_EQ (row.soundSourceType, 1);
    EXPECT_EQ (row.size, sourceSize);
    EXPECT_EQ (row.componentsSize, componentsSize);
    // The total is the source file plus its components, so the three sizes of a row must stay
    // consistent.
    EXPECT_EQ (row.totalSize, sourceSize + componentsSize);
    EXPECT_EQ (row.relativePath, "Factory/Sources/Kick.zbs");
    EXPECT_EQ (juce::String (row.fileHash), LibraryFiles::sha256Of (factorySources().getChildFile ("Kick.zbs")));
    EXPECT_EQ (row.fileHash.size(), 64u);

    auto* item = items.getFirst();
    // The item carries the id of its row, which ties the in-memory entry to the database.
    EXPECT_EQ (item->m_soundSourceRowId, row.offlineId);
    EXPECT_EQ (item->getParent(), manager.m_soundSourcesFolder);
    EXPECT_EQ (manager.findFileByName ("Kick.zbs"), item);
    EXPECT_TRUE (manager.m_localFiles.contains (item));
    EXPECT_TRUE (manager.m_soundSourcesFolder->m_content.contains (item));
    // The notification is awaited on the message loop, and one import gives a single change
    // however many files it copied.
    EXPECT_TRUE (vt::test::runMessageLoopUntil ([&] { return counter.changes == 1; }));

    // Nothing importable: no item, no notification.
    EXPECT_TRUE (manager.addSoundSources ({}, user (42, 1)).isEmpty());
    EXPECT_TRUE (manager.addSoundSources ({ write (outside.getChildFile ("x.wav"), "riff") }, user (42, 1)).isEmpty());
    // Gives a stray notification 50 ms to arrive; without this wait the unchanged count below
    // would prove nothing.
    vt::test::runMessageLoopFor (50);
    EXPECT_EQ (counter.changes, 1);
    // The counter is declared after the manager and so is destroyed before it; removing it here
    // keeps the model from holding a dangling listener.
    manager.m_soundSourcesFolder->getContentModel()->removeListener (&counter);
}

// Sources are told apart by file name: the second Kick.zbs has another display name and another
// sample, and is still refused.
TEST_F (Import, ARegisteredSourceIsNeverCopiedOver)
{
    LocalFilesManager manager;
    const auto first = writeSoundSource (outside.getChildFile ("a"), "Kick", "First Kick", { "a1" });
    ASSERT_EQ (manager.addSoundSources ({ first }, user (1, 0)).size(), 1);
    const auto registered = factorySources().getChildFile ("Kick.zbs");
    const auto registeredText = registered.loadFileAsString();

    const auto second = writeSoundSource (outside.getChildFile ("b"), "Kick", "Second Kick", { "b1" });
    EXPECT_TRUE (manager.addSoundSources ({ second }, user (1, 0)).isEmpty());
    EXPECT_EQ (registered.loadFileAsString(), registeredText);
    // The refusal covers the whole source, so its sample isn't left behind in the library without
    // an owner.
    EXPECT_FALSE (factorySources().getChildFile ("b1.zbw").exists());
    EXPECT_EQ (manager.getDB()->getSoundSources().size(), 1u);
}

// A source needs both a dispatch table and a name in its header; a preview is optional.
TEST_F (Import, SourcesThatCannotBeImported)
{
    LocalFilesManager manager;

    // The writer creates a table even without samples, so it is deleted to leave a source that
    // lacks nothing else.
    const auto withoutTable = writeSoundSource (outside, "NoTable", "No Table", {});
    outside.getChildFile ("NoTable.zbd").deleteFile();
    const auto withoutName = write (outside.getChildFile ("Nameless.zbs"), "<s><fileHeader sourceType=\"Attack\"/></s>");
    write (outside.getChildFile ("Nameless.zbd"), "<d/>");

    EXPECT_TRUE (manager.addSoundSources ({ withoutTable, withoutName }, user (1, 0)).isEmpty());
    // Neither source leaves a partial copy behind, not even the one whose table was present.
    EXPECT_TRUE (namesIn (factorySources()).isEmpty());

    // A missing preview is listed among the components all the same, and counts 0 bytes.
    const auto withoutPreview = writeSoundSource (outside, "Snare", "Snare", { "n1" }, false, "Release");
    const auto items = manager.addSoundSources ({ withoutPreview }, user (1, 0));
    ASSERT_EQ (items.size(), 1);
    const auto row = manager.getDB()->getSoundSourcesByUuid ("Snare.zbs").front();
    // Only the table and the sample add to the size, as there is no preview file to measure.
    EXPECT_EQ (row.componentsSize, outside.getChildFile ("Snare.zbd").getSize() + outside.getChildFile ("n1.zbw").getSize());
    EXPECT_FALSE (row.isFactory);
    EXPECT_EQ (row.soundSourceType, 2);
}

// A source already below the factory sources folder stays in its subfolder, and the row stores
// that longer relative path.
TEST_F (Import, SourceInsideTheFactoryFolderIsRegisteredWhereItLies)
{
    LocalFilesManager manager;
    const auto source = writeSoundSource (factorySources().getChildFile ("Pads"), "Pad", "Warm Pad", { "p1" });
    const auto items = manager.addSoundSources ({ source }, user (1, 2));

    ASSERT_EQ (items.size(), 1);
    // The listing skips subfolders, so an empty result shows that nothing was copied up out of
    // "Pads".
    EXPECT_TRUE (namesIn (factorySources()).isEmpty());
    const auto row = manager.getDB()->getSoundSourcesByUuid ("Pad.zbs").front();
    EXPECT_EQ (row.relativePath, "Factory/Sources/Pads/Pad.zbs");
    EXPECT_TRUE (row.isFactory);
    EXPECT_EQ (items.getFirst()->getItemAsFile(), source);
}

// Removal has to weigh each component against the sources that remain, because samples are stored
// side by side and may be shared.
TEST_F (Import, RemovingASourceDeletesOnlyItsUnsharedComponents)
{
    LocalFilesManager manager;
    // Two sources from outside the library that share the sample "shared".
    const auto kick = writeSoundSource (outside.getChildFile ("k"), "Kick", "Kick", { "k1", "shared" });
    const auto snare = writeSoundSource (outside.getChildFile ("s"), "Snare", "Snare", { "s1", "shared" });
    const auto items = manager.addSoundSources ({ kick, snare }, user (1, 0));
    ASSERT_EQ (items.size(), 2);

    // Without this wait the import's late notification could reach the new listener and spoil the
    // count.
    vt::test::runMessageLoopFor (50); // the import's own notification
    ChangeCounter counter;
    manager.m_soundSourcesFolder->getContentModel()->addListener (&counter);
    manager.removeSoundSources ({ items[0] });

    // Kick loses its preview, its table and k1.zbw. The sample shared.zbw stays because Snare
    // still names it, and Kick.zbs itself stays on disk too.
    EXPECT_EQ (namesIn (factorySources()),
               juce::StringArray ({ "Kick.zbs", "Snare.ogg", "Snare.zbd", "Snare.zbs", "s1.zbw", "shared.zbw" }));
    EXPECT_EQ (manager.getDB()->getSoundSources().size(), 1u);
    EXPECT_FALSE (manager.m_localFiles.contains (items[0]));
    EXPECT_FALSE (manager.m_soundSourcesFolder->m_content.contains (items[0]));
    // The removed item leaves the visible lists but remains in m_files and can still be found by
    // name, so pointers held elsewhere stay usable.
    EXPECT_TRUE (manager.m_files.contains (items[0]));
    EXPECT_EQ (manager.findFileByName ("Kick.zbs"), items[0]);

    manager.removeSoundSources ({});
    // Two changes are expected: one for removing Kick and one for the call with an empty list,
    // which notifies as well.
    EXPECT_TRUE (vt::test::runMessageLoopUntil ([&] { return counter.changes == 2; }));
    manager.m_soundSourcesFolder->getContentModel()->removeListener (&counter);
}

// Imports a preset from outside together with the sources its slots name, which are found by file
// name in the factory and user source folders.
TEST_F (Import, PresetWithItsSources)
{
    LocalFilesManager manager;
    writeSoundSource (factorySources(), "Kick", "Kick", { "k1" });
    writeSoundSource (userSources(), "Kick", "User Kick", { "u1" }); // the factory one wins
    writeSoundSource (userSources(), "Tail", "Tail", { "t1" });
    // The first three slots differ in folder or letter case but share one file name, so the four
    // slots come down to two sources, Kick.zbs and Tail.zbs.
    const auto preset = writePreset (outside, "Big", "Big Lead",
                                     { "Sources/Kick.zbs", "sources/KICK.zbs", "Other/Kick.zbs", "Sources/Tail.zbs" }, true);

    // The entry put in beforehand shows that the import appends to the caller's array and doesn't
    // replace it.
    juce::Array<juce::String> components { "kept" };
    juce::String error;
    auto* item = manager.importAndCreateInstrumentFile (preset, manager.m_userFolder, user (9, 0), components, error);

    ASSERT_NE (item, nullptr) << error;
    EXPECT_TRUE (error.isEmpty());
    EXPECT_EQ (components, (juce::Array<juce::String> { "kept", "Kick.zbs", "Tail.zbs" }));
    EXPECT_EQ (item->m_mainType, MediaMainType::Instruments);
    EXPECT_EQ (item->m_title, "Big Lead");
    EXPECT_EQ (item->getParent(), manager.m_userFolder);
    // The item knows its parent, but the parent doesn't list it yet; adding it to the folder's
    // content is left to the caller.
    EXPECT_FALSE (manager.m_userFolder->m_content.contains (item));
    EXPECT_EQ (manager.findFileByName ("Big.zbp"), item);
    EXPECT_EQ (item->m_relativePath.toString(), "User/Presets/Instruments/Big.zbp");
    EXPECT_TRUE (userPresets().getChildFile ("Big.zbp").existsAsFile());
    EXPECT_TRUE (userPresets().getChildFile ("Big.ogg").existsAsFile());
    // The identifier is that of the copy in the presets folder, whereas the modification time
    // below is compared with the original's.
    EXPECT_EQ (item->m_localId, LibraryFiles::getFileIdentifier (userPresets().getChildFile ("Big.zbp")));
    EXPECT_EQ (item->m_owner, 9);
    EXPECT_FALSE (item->m_factory);
    EXPECT_EQ (item->m_localModifiedTime.toString(), VTTime (preset.getLastModificationTime().toMilliseconds()).toString());

    // The user source was copied into the factory sources folder and registered there.
    EXPECT_TRUE (factorySources().getChildFile ("Tail.zbs").existsAsFile());
    const auto kickRow = manager.getDB()->getSoundSourcesByUuid ("Kick.zbs").front();
    const auto tailRow = manager.getDB()->getSoundSourcesByUuid ("Tail.zbs").front();
    EXPECT_EQ (kickRow.name, "Kick");
    // Each source counts with its total, so its table, preview and samples are included and not
    // just the .zbs file. The preset's own total then adds the size of the preset file.
    EXPECT_EQ (item->m_componentsSize, kickRow.totalSize + tailRow.totalSize);
    EXPECT_EQ (item->m_totalSize, item->m_componentsSize + item->m_size);

    juce::Array<juce::String> again;
    // A second import of the same file name gives no item, only a message, and leaves the
    // component array untouched.
    EXPECT_EQ (manager.importAndCreateInstrumentFile (preset, manager.m_userFolder, user (9, 0), again, error), nullptr);
    EXPECT_EQ (error, "Already imported Big.zbp");
    EXPECT_TRUE (again.isEmpty());
}

// A source that is already registered needs no new import, but its size still has to enter the
// preset's sum.
TEST_F (Import, PresetCountsSourcesImportedEarlier)
{
    LocalFilesManager manager;
    const auto kick = writeSoundSource (factorySources(), "Kick", "Kick", { "k1" });
    ASSERT_EQ (manager.addSoundSources ({ kick }, user (1, 0)).size(), 1);

    juce::Array<juce::String> components;
    juce::String error;
    // This preset is written straight into the user presets folder, so it is registered in place
    // and keeps that relative path.
    auto* item = manager.importAndCreateInstrumentFile (writePreset (userPresets(), "Solo", "Solo", { "Sources/Kick.zbs" }),
                                                        manager.m_userFolder, user (1, 0), components, error);

    ASSERT_NE (item, nullptr) << error;
    EXPECT_EQ (item->m_componentsSize, manager.getDB()->getSoundSourcesByUuid ("Kick.zbs").front().totalSize);
    EXPECT_GT (item->m_componentsSize, 0);
    EXPECT_EQ (item->m_relativePath.toString(), "User/Presets/Instruments/Solo.zbp");

    // A preset without slots is valid and has a component size of 0. It gets the same array as the
    // first import, which therefore still holds just Kick.zbs afterwards.
    auto* empty = manager.importAndCreateInstrumentFile (writePreset (outside, "Empty", "Empty", {}), manager.m_userFolder,
                                                         user (1, 0), components, error);
    ASSERT_NE (empty, nullptr);
    EXPECT_EQ (empty->m_componentsSize, 0);
    EXPECT_EQ (components, juce::Array<juce::String> { "Kick.zbs" });
}

// Each failure returns no item, an exact message and an untouched component array.
TEST_F (Import, PresetsThatCannotBeImported)
{
    LocalFilesManager manager;
    writeSoundSource (factorySources(), "Kick", "Kick", { "k1" });

    struct Case
    {
        juce::File file;
        juce::String error;
    };

    // The first preset reports all its missing sources at once, in slot order and by bare file
    // name, so "../../Escape.zbs" appears as Escape.zbs; Kick.zbs exists and isn't listed. The
    // others fail on text that isn't XML, on a header without a name, and on a file extension that
    // is refused although the XML is well formed.
    const Case cases[] = {
        { writePreset (outside, "Missing", "Missing Two", { "A/Gone.zbs", "Sources/Kick.zbs", "B/Lost.zbs", "../../Escape.zbs" }),
          "Missing Two: missing source Gone.zbs, Lost.zbs, Escape.zbs" },
        { write (outside.getChildFile ("Plain.zbp"), "not xml at all"), "Failed to parse the preset file Plain.zbp" },
        { write (outside.getChildFile ("Untitled.zbp"), "<preset><oscSlots/></preset>"),
          "Failed to parse the preset file Untitled.zbp" },
        { write (outside.getChildFile ("Wrong.txt"), "<preset><fileHeader PresetName=\"Wrong\"/></preset>"),
          "Failed to parse the preset file Wrong.txt" },
    };

    for (const auto& c : cases)
    {
        juce::Array<juce::String> components;
        juce::String error;
        EXPECT_EQ (manager.importAndCreateInstrumentFile (c.file, manager.m_userFolder, user (1, 0), components, error), nullptr);
        EXPECT_EQ (error, c.error);
        EXPECT_TRUE (components.isEmpty());
    }

    // Nothing was copied or imported.
    EXPECT_TRUE (manager.getDB()->getSoundSources().empty());
    // The first preset isn't copied even though one of its sources could be found: a single
    // missing source stops the whole import.
    EXPECT_TRUE (namesIn (userPresets()).isEmpty());
}

// Loading resolves the names stored in a file to items, for a source as well as for presets that
// refer to other presets.
TEST_F (Import, ComponentsOfPresetsAndSources)
{
    LocalFilesManager manager;
    const auto kick = writeSoundSource (factorySources(), "Kick", "Kick", { "k1", "k2" }, false);
    // Deleting the sample before the import shows that a source is accepted without it.
    factorySources().getChildFile ("k2.zbw").deleteFile();
    auto* source = manager.addSoundSources ({ kick }, user (1, 0)).getFirst();
    ASSERT_NE (source, nullptr);

    juce::String error;
    manager.loadOfflineComponents (source, error);
    juce::StringArray names;

    for (auto* component : source->m_components)
        names.add (component->m_fileName);

    // Loading lists the files that exist, samples first and the table last. Neither the deleted
    // k2.zbw nor the preview that was never written appears.
    EXPECT_EQ (names, juce::StringArray ({ "k1.zbw", "Kick.zbd" }));

    // Two presets that play each other: each is loaded once.
    juce::Array<juce::String> components;
    writePreset (userPresets(), "A", "A", { "Sources/Kick.zbs", "Presets/B.zbp" }, true);
    writePreset (userPresets(), "B", "B", { "Presets/A.zbp" });
    // The items are created by hand from JSON, bypassing the import, so only the relative path
    // connects them with the files written above.
    auto* a
        = manager.createMediaFile (juce::JSON::parse ("{\"local\": true, \"filetype\": \"instruments\", \"filename\": \"A.zbp\", "
                                                      "\"title\": \"A\", \"relativePath\": \"User/Presets/Instruments/A.zbp\"}"),
                                   manager.m_userFolder);
    auto* b
        = manager.createMediaFile (juce::JSON::parse ("{\"local\": true, \"filetype\": \"instruments\", \"filename\": \"B.zbp\", "
                                                      "\"title\": \"B\", \"relativePath\": \"User/Presets/Instruments/B.zbp\"}"),
                                   manager.m_userFolder);

    // A names B and B names A, so loading has to notice an item it has already reached or it would
    // never end.
    manager.loadOfflineComponents (a, error);
    ASSERT_EQ (a->m_components.size(), 3);
    EXPECT_EQ (a->m_components[0]->m_fileName, "A.ogg");
    // The component is the very item registered earlier, not a second one for the same file.
    EXPECT_EQ (a->m_components[1], source);
    EXPECT_EQ (a->m_components[2], b);
    // Loading A filled in B as well, and B points back to A. Code that walks components therefore
    // has to expect cycles.
    EXPECT_EQ (b->m_components, juce::Array<VTMediaLibFile*> { a });

    // An unknown source leaves the components as they were.
    writePreset (userPresets(), "C", "Cee", { "Sources/Unknown.zbs" });
    // C has no parent folder; its relative path is enough to find the file and read its slots.
    auto* c = manager.createMediaFile (
        juce::JSON::parse ("{\"local\": true, \"filetype\": \"instruments\", \"filename\": \"C.zbp\", "
                           "\"title\": \"Cee\", \"relativePath\": \"User/Presets/Instruments/C.zbp\"}"),
        nullptr);
    manager.loadOfflineComponents (c, error);
    // The message begins with the title "Cee" and not with the file name.
    EXPECT_EQ (error, "Cee: missing source Unknown.zbs");
    EXPECT_TRUE (c->m_components.isEmpty());
}

// Here the components come as descriptions from the service, each with an id, and not from files
// on disk.
TEST_F (Import, ComponentsDescribedByTheService)
{
    LocalFilesManager manager;
    auto* sound = manager.createMediaFile (
        juce::JSON::parse ("{\"id\": 70, \"filetype\": \"instruments\", \"filename\": \"P.zbp\"}"), nullptr);
    auto components
        = juce::Array<juce::var> { juce::JSON::parse ("{\"id\": 71, \"soundtype\": \"sound_source\", \"filename\": \"S.zbs\"}"),
                                   juce::JSON::parse ("{\"id\": 72, \"filename\": \"P.ogg\", \"fullPath\": \"/etc/passwd\"}") };

    // A null array is accepted and gives an empty result.
    EXPECT_TRUE (manager.setComponentsToSound (sound, nullptr).isEmpty());

    const auto first = manager.setComponentsToSound (sound, &components);
    ASSERT_EQ (first.size(), 2);
    EXPECT_EQ (sound->m_components, first);
    // New components are entered in the map by id, which is how a later call can find them again.
    EXPECT_EQ (manager.m_filesById.get (71, nullptr), first[0]);
    EXPECT_EQ (first[0]->getParent(), sound);
    // The description of id 72 carries a fullPath, which must not become the item's local file: a
    // path sent from elsewhere has no say over local files.
    EXPECT_EQ (first[1]->m_localFile, juce::File()); // the service names no local file

    const auto second = manager.setComponentsToSound (sound, &components);
    // The same ids give the same items again, so repeating the call creates no duplicates. The
    // reverse map lists the sound once, not twice.
    EXPECT_EQ (second[0], first[0]);
    EXPECT_EQ (manager.m_soundsByComponent.get (first[0], {}), juce::Array<VTMediaLibFile*> { sound });

    juce::Array<juce::var> none;
    // An empty array, in contrast to the first call on a sound without components, replaces a
    // filled list and so clears it.
    EXPECT_TRUE (manager.setComponentsToSound (sound, &none).isEmpty());
    EXPECT_TRUE (sound->m_components.isEmpty());
}

// A component file goes with its preset unless a listed item uses it, and that depends on which
// folder's copy is meant, not on the name alone.
TEST_F (Import, RemovingPresetsKeepsWhatListedItemsUse)
{
    LocalFilesManager manager;
    // A user preset whose components were recorded: the source it plays is registered (and so listed), its
    // other component is not.
    const auto kick = writeSoundSource (factorySources(), "Kick", "Kick", { "k1" });
    ASSERT_EQ (manager.addSoundSources ({ kick }, user (1, 0)).size(), 1);
    // This copy bears the name of the registered source but lies in the user's folder, so the two
    // can be told apart only by their place.
    write (userSources().getChildFile ("Kick.zbs"), "a user copy");
    write (userSources().getChildFile ("Extra.zbs"), "an unlisted source");

    auto* preset
        = manager.createMediaFile (juce::JSON::parse ("{\"local\": true, \"filetype\": \"instruments\", \"filename\": \"P.zbp\", "
                                                      "\"relativePath\": \"User/Presets/Instruments/P.zbp\"}"),
                                   manager.m_userFolder);
    // The component names are stored with the preset's row; removal works from that record, as no
    // preset file is written here for it to read.
    preset->m_id = manager.getDB()->addOfflineFile (preset, manager.m_userFolder, { "Kick.zbs", "Extra.zbs" });
    ASSERT_GT (preset->m_id, 0);
    // The entries that an import would make are made by hand, and only after the id is set,
    // because the maps are keyed by it.
    manager.m_offlineFilesById.set (preset->m_id, preset);
    manager.m_filesById.set (preset->getLookupId(), preset);
    manager.m_localFiles.add (preset);

    auto* loop = manager.createMediaFile (
        juce::JSON::parse ("{\"local\": true, \"soundtype\": \"loop\", \"filename\": \"L.wav\"}"), manager.m_userFolder);
    // A loop isn't an instrument, so passing it must leave the source files alone.
    manager.removeInstrumentComponents ({ loop });
    EXPECT_TRUE (userSources().getChildFile ("Extra.zbs").existsAsFile());

    ChangeCounter counter;
    manager.m_userFolder->getContentModel()->addListener (&counter);
    manager.removeOfflineFiles ({ preset });

    // The user folder's copies go as the preset's own; the registered factory source stays.
    EXPECT_FALSE (userSources().getChildFile ("Extra.zbs").exists());
    EXPECT_FALSE (userSources().getChildFile ("Kick.zbs").exists());
    EXPECT_TRUE (factorySources().getChildFile ("Kick.zbs").existsAsFile());
    EXPECT_TRUE (manager.m_deletedFiles.contains (preset));
    // The item's id is still read after its removal: the maps drop the item, but the object lives
    // on and is kept in m_deletedFiles.
    EXPECT_EQ (manager.m_offlineFilesById.get (preset->m_id, nullptr), nullptr);
    EXPECT_EQ (manager.m_filesById.get (preset->getLookupId(), nullptr), nullptr);
    EXPECT_FALSE (manager.m_localFiles.contains (preset));
    EXPECT_TRUE (vt::test::runMessageLoopUntil ([&] { return counter.changes == 1; }));
    manager.m_userFolder->getContentModel()->removeListener (&counter);
}

// For a factory preset the components are looked up in the factory sources folder, where
// registered sources and loose files lie together.
TEST_F (Import, RemovingAFactoryPresetKeepsARegisteredSource)
{
    LocalFilesManager manager;
    const auto kick = writeSoundSource (factorySources(), "Kick", "Kick", { "k1" });
    ASSERT_EQ (manager.addSoundSources ({ kick }, user (1, 2)).size(), 1);
    write (factorySources().getChildFile ("Loose.zbs"), "an unregistered source");

    auto* preset
        = manager.createMediaFile (juce::JSON::parse ("{\"local\": true, \"factory\": true, \"filetype\": \"instruments\", "
                                                      "\"filename\": \"F.zbp\"}"),
                                   manager.m_userFolder);
    preset->m_id = manager.getDB()->addOfflineFile (preset, manager.m_userFolder, { "Kick.zbs", "Loose.zbs" });

    // Called directly, so that only the component files are affected and the preset's own entries
    // play no part.
    manager.removeInstrumentComponents ({ preset });
    EXPECT_TRUE (factorySources().getChildFile ("Kick.zbs").existsAsFile());
    // No registered item stands for Loose.zbs, so nothing keeps it once its preset lets go.
    EXPECT_FALSE (factorySources().getChildFile ("Loose.zbs").exists());
}

// Removing a folder has to reach everything below it, at any depth, in the database as well as in
// memory.
TEST_F (Import, RemovingALocalFolderTakesItsContent)
{
    LocalFilesManager manager;
    auto db = manager.getDB();
    // Stores an item and enters it in the manager's lists. The row comes first because it supplies
    // the id under which the maps file the item.
    auto add = [&] (const juce::String& json, VTMediaLibFile* parent)
    {
        auto* item = manager.createMediaFile (juce::JSON::parse (json), parent);
        item->m_id = db->addOfflineFile (item, parent, {});
        manager.m_offlineFilesById.set (item->m_id, item);
        manager.m_filesById.set (item->getLookupId(), item);
        manager.m_localFiles.add (item);

        if (parent != nullptr)
            parent->addContentFile (item, false);

        return item;
    };

    // The tree is Kit with Hats inside it and hat.wav inside Hats; snare.wav and kept.wav lie
    // beside Kit.
    auto* folder = add ("{\"local\": true, \"type\": \"folder\", \"filename\": \"Kit\"}", manager.m_userFolder);
    auto* inner = add ("{\"local\": true, \"type\": \"folder\", \"filename\": \"Hats\"}", folder);
    auto* hat = add ("{\"local\": true, \"filename\": \"hat.wav\"}", inner);
    auto* sibling = add ("{\"local\": true, \"filename\": \"snare.wav\"}", manager.m_userFolder);
    auto* kept = add ("{\"local\": true, \"filename\": \"kept.wav\"}", manager.m_userFolder);

    ChangeCounter counter;
    manager.m_userFolder->getContentModel()->addListener (&counter);
    // Only Kit and snare.wav are passed, so Hats and hat.wav can go only by way of their parents.
    manager.removeOfflineFiles ({ folder, sibling });

    for (auto* item : { folder, inner, hat, sibling })
    {
        EXPECT_EQ (manager.m_offlineFilesById.get (item->m_id, nullptr), nullptr);
        EXPECT_EQ (manager.m_filesById.get (item->getLookupId(), nullptr), nullptr);
        EXPECT_FALSE (manager.m_localFiles.contains (item));
        EXPECT_TRUE (manager.m_deletedFiles.contains (item));
        // The object stays in m_files after its removal, which is what makes it valid to read its
        // ids in this loop.
        EXPECT_TRUE (manager.m_files.contains (item));
    }

    EXPECT_EQ (manager.m_userFolder->m_content, juce::Array<VTMediaLibFile*> { kept });
    juce::Array<juce::var> stored;
    db->getOfflineFiles (stored);
    // Five rows were stored and four items went, so the row of kept.wav is the one left.
    EXPECT_EQ (stored.size(), 1);

    EXPECT_TRUE (vt::test::runMessageLoopUntil ([&] { return counter.changes >= 1; }));
    // The loop above stops at the first change; these 50 ms would let further ones arrive, so the
    // count shows that four removed items give a single notification.
    vt::test::runMessageLoopFor (50);
    EXPECT_EQ (counter.changes, 1);
    manager.m_userFolder->getContentModel()->removeListener (&counter);

    // An empty list is accepted. The listener is already gone, so a notification from this call
    // can't disturb the count.
    manager.removeOfflineFiles ({});
}
