// The rules of downloads and uploads that need no service: what needs sending and how it is described, where
// downloads may write, which files a sound source records, and the pack mappings of a downloaded item.
#include "library/TransferRules.h"
// Both status readers in one file: they share one definition of FileStatus.
#include "core/FileStatus.h"
#include "library/LibraryFiles.h"
#include "model/ModelTestSupport.h"

#include <gtest/gtest.h>

using vt::test::ScopedUserFolders;

namespace
{
// The var takes a counted reference to the raw object, so the object lives as long as some var
// refers to it and needs no delete. A name given twice keeps its last value.
juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* o = new juce::DynamicObject();

    for (const auto& [name, value] : properties)
        o->setProperty (name, value);

    return juce::var (o);
}

/** Items made from JSON the application wrote, owned by the test. */
struct Items
{
    // Returns a plain pointer that is valid only while this Items lives. The tests declare Items
    // after ScopedUserFolders, so the items are destroyed before the folders object is.
    VTMediaLibFile* make (const juce::var& json, VTMediaLibFile* parent = nullptr)
    {
        return owned.add (new VTMediaLibFile (json, parent, VTMediaLibFile::DataOrigin::Application));
    }

    juce::OwnedArray<VTMediaLibFile> owned;
};
} // namespace

//==============================================================================
TEST (UploadRules, AnItemNeedsUploadWhenLocalOrWhenItsFilesDiffer)
{
    struct Case
    {
        bool local;
        const char* hash;
        const char* localHash;
        const char* previewHash;
        const char* localPreviewHash;
        bool expected;
    };

    // Either pair of hashes is enough on its own: aa/aa with pp/qq still needs sending, because
    // the previews differ. The row aa/AA shows that letter case is not folded, so both sides must
    // be written in the same case.
    const Case cases[] = {
        { true, "", "", "", "", true }, // never uploaded
        { false, "aa", "", "", "", false }, // downloaded, never looked at
        { false, "aa", "aa", "pp", "pp", false }, // in step
        { false, "aa", "bb", "", "", true }, // the file changed
        { false, "aa", "aa", "pp", "qq", true }, // the preview changed
        { false, "aa", "aa", "pp", "", false }, // no local preview
        { false, "aa", "AA", "", "", true }, // compared exactly
    };

    for (const auto& c : cases)
    {
        VTMediaLibFile item;
        item.m_local = c.local;
        item.m_hash = c.hash;
        item.m_localHash = c.localHash;
        item.m_previewHash = c.previewHash;
        item.m_localPreviewHash = c.localPreviewHash;
        // EXPECT lets the remaining rows run after a failure. The hashes are printed because every
        // row fails at the same source line.
        EXPECT_EQ (UploadRules::needsUpload (item), c.expected) << c.hash << " " << c.localHash << " " << c.localPreviewHash;
    }
}

TEST (UploadRules, TheFileTypeFollowsTheKindAndForAComponentItsExtension)
{
    ScopedUserFolders folders;

    struct Case
    {
        const char* soundtype;
        bool viewable;
        const char* fileName;
        const char* expected;
    };

    // A viewable item goes by its filetype, where loop becomes sound; a component goes by its
    // extension. That match is case-sensitive: Keys.zbd is a dispatch_table, while Keys.ZBD falls
    // through to sound, just as notes.txt does.
    const Case cases[] = {
        { "instruments", true, "Keys.zbp", "instruments" },
        { "sound_source", true, "Keys.zbs", "sound_source" },
        { "loop", true, "Beat.wav", "sound" },
        { "", false, "Keys.zbd", "dispatch_table" },
        { "", false, "a1b2.zbw", "sample" },
        { "", false, "Keys.ogg", "preview" },
        { "", false, "Keys.ZBD", "sound" },
        { "", false, "notes.txt", "sound" },
    };

    for (const auto& c : cases)
    {
        VTMediaLibFile item (object ({ { "filetype", c.soundtype },
                                       { "is_viewable", c.viewable },
                                       { "filename", c.fileName },
                                       { "relativePath", juce::String ("User/") + c.fileName } }),
                             nullptr, VTMediaLibFile::DataOrigin::Application);
        EXPECT_EQ (UploadRules::fileTypeOf (item), juce::String (c.expected)) << c.fileName;
    }
}

TEST (UploadRules, TheUploadGoesIntoAKnownFolderOrTheUsersRoot)
{
    ScopedUserFolders folders;
    Items items;
    auto* cloudFolder = items.make (object ({ { "id", 345 }, { "type", "folder" }, { "filename", "Beats" } }));
    auto* localFolder = items.make (object ({ { "id", 3 }, { "type", "folder" }, { "local", true }, { "filename", "New" } }));
    auto* file = items.make (object ({ { "id", 9 }, { "filename", "a.wav" } }));

    struct Case
    {
        VTMediaLibFile* parent;
        bool viewable;
        int permissions;
        juce::int64 expected;
    };

    // The permissions matter only when no folder can be used: with 2 a missing parent gives 0
    // instead of -7, but cloudFolder still gives 345. A local folder's own id, 3 here, is not
    // returned; the upload falls back to the root.
    const Case cases[] = {
        { cloudFolder, true, 0, 345 }, { cloudFolder, false, 0, -7 }, // a component goes to the root
        { localFolder, true, 0, -7 },  { file, true, 0, -7 }, // not a folder
        { nullptr, true, 0, -7 },      { nullptr, true, 2, 0 }, // the factory's root
        { cloudFolder, true, 2, 345 },
    };

    for (const auto& c : cases)
    {
        VTMediaLibFile item;
        item.m_parent = c.parent;
        item.m_viewable = c.viewable;
        EXPECT_EQ (UploadRules::uploadParent (item, c.permissions), c.expected);
    }

    // Only the stored parent id and flag are set here, with no parent object. Both come back as
    // they stand, so -107 stays -107.
    VTMediaLibFile orphan;
    orphan.m_parentId = -107;
    orphan.m_parentIsLocal = true;
    EXPECT_EQ (UploadRules::parentReference (orphan), -107);
    EXPECT_TRUE (UploadRules::parentIsLocal (orphan));

    VTMediaLibFile child;
    // With a folder object set, the reference is formed from the folder: a local folder with id 3
    // becomes -100 - 3 = -103, which cannot be taken for cloud folder 3.
    child.m_parent = localFolder;
    EXPECT_EQ (UploadRules::parentReference (child), -103);
    EXPECT_TRUE (UploadRules::parentIsLocal (child));
    // The parent is consulted at each call, so pointing the same child at another folder changes
    // the answer at once.
    child.m_parent = cloudFolder;
    EXPECT_FALSE (UploadRules::parentIsLocal (child));
}

TEST (UploadRules, TagIdsKeepTheirOrderAndOfflineOnesAreNegated)
{
    VTMediaLibFile item;
    item.m_tags.add (std::make_shared<VTMediaLibTag> (12, TagType::Genre, "House", juce::StringArray(), 0));
    auto offline = std::make_shared<VTMediaLibTag> (4, TagType::Mood, "Calm", juce::StringArray(), 0);
    offline->offline = true;
    item.m_tags.add (offline);
    item.m_tags.add (std::make_shared<VTMediaLibTag> (3, TagType::Type, "Keys", juce::StringArray(), 0));

    // Any sorting would show, as 12, -4, 3 is neither a rising nor a falling sequence. Tag 4 is
    // the only offline one, so it alone changes its sign.
    EXPECT_EQ (UploadRules::tagIds (item), juce::Array<int> ({ 12, -4, 3 }));
}

TEST (UploadRules, OnlyRegularFilesWithAnExtensionOfTheUsersFolderOrImportedWhereTheyLieAreSent)
{
    ScopedUserFolders folders;
    const auto user = folders.userFolder();
    user.getChildFile ("User/Beat.wav").create();
    user.getChildFile ("User/NoExtension").create();
    // The directory's name has an extension, so a check of the extension alone would let it
    // through; it has to be refused for being a directory. Takes.d plays the same part outside the
    // user's folder.
    user.getChildFile ("User/Folder.d").createDirectory();
    const auto elsewhere = vt::test::makeTempFolder ("outside");
    const auto outside = elsewhere.getChildFile ("Beat.wav");
    outside.create();
    elsewhere.getChildFile ("Take").create();
    elsewhere.getChildFile ("Takes.d").createDirectory();
    const auto link = user.getChildFile ("User/Link.wav");
    // This creates Link.wav pointing at the file outside. It is asserted because a link that was
    // not made would be a missing file, and its row would then pass without testing where a link
    // leads.
    ASSERT_TRUE (outside.createSymbolicLink (link, true));

    struct Case
    {
        const char* what;
        const char* key; // "relativePath" (below the user's folder) or "fullPath" (a recorded file)
        juce::String path;
        VTMediaLibFile::DataOrigin origin;
        bool usable;
    };
    const auto app = VTMediaLibFile::DataOrigin::Application;
    const Case cases[] = {
        { "a file of the library", "relativePath", "User/Beat.wav", app, true },
        { "no extension", "relativePath", "User/NoExtension", app, false },
        { "a folder", "relativePath", "User/Folder.d", app, false },
        { "missing", "relativePath", "User/Missing.wav", app, false },
        { "a link that leads out of the folder", "relativePath", "User/Link.wav", app, false },
        { "imported where it lies", "fullPath", outside.getFullPathName(), app, true },
        { "imported, no extension", "fullPath", elsewhere.getChildFile ("Take").getFullPathName(), app, false },
        { "imported, a folder", "fullPath", elsewhere.getChildFile ("Takes.d").getFullPathName(), app, false },
        { "imported, gone", "fullPath", elsewhere.getChildFile ("Gone.wav").getFullPathName(), app, false },
    };
    Items items;
    for (const auto& c : cases)
    {
        // Each item is named x.wav, yet paths without an extension are refused: what counts is the
        // file handed to isUsableSource, not the item's name.
        auto* item = items.make (object ({ { "id", 7 }, { "filename", "x.wav" }, { c.key, c.path } }));
        EXPECT_EQ (UploadRules::isUsableSource (*item, item->getItemAsFile()), c.usable) << c.what;
    }

    // A path outside the folder that the service names is never the item's recorded file; nor is a file outside
    // the folder that is not the item's own.
    auto* named
        = new VTMediaLibFile (object ({ { "id", 8 }, { "filename", "Beat.wav" }, { "fullPath", outside.getFullPathName() } }),
                              nullptr, VTMediaLibFile::DataOrigin::Service);
    // Items::make passes Application, so an item of Service origin is built by hand. The array
    // then deletes it together with the others.
    items.owned.add (named);
    EXPECT_EQ (named->getRecordedFile(), juce::File());
    // The table accepted this same file for an Application item that recorded it, so the refusal
    // here comes from the origin of the JSON and not from the file.
    EXPECT_FALSE (UploadRules::isUsableSource (*named, outside));
    auto* other = items.make (object (
        { { "id", 9 }, { "filename", "Other.wav" }, { "fullPath", elsewhere.getChildFile ("Other.wav").getFullPathName() } }));
    // The item's recorded path lies in the same folder as this file. A record therefore admits
    // just its own path, not its neighbours.
    EXPECT_FALSE (UploadRules::isUsableSource (*other, outside));
    EXPECT_FALSE (UploadRules::isUsableSource (*other, {}));
}

TEST (UploadRules, ACloudItemIsOfferedOnlyWithItsFile)
{
    ScopedUserFolders folders;
    Items items;
    auto* cloud = items.make (object ({ { "id", 7 }, { "filename", "Here.wav" }, { "relativePath", "User/Here.wav" } }));
    auto* local = items.make (
        object ({ { "id", 8 }, { "local", true }, { "filename", "Gone.wav" }, { "relativePath", "User/Gone.wav" } }));

    EXPECT_FALSE (UploadRules::isOfferable (*cloud));
    EXPECT_TRUE (UploadRules::isOfferable (*local)); // its failure is reported by the upload itself

    // Creating the file also creates its missing parent folder. The same item is then asked again,
    // so the answer must follow the disk at the time of the call, not its state when the item was
    // made.
    cloud->getItemAsFile().create();
    EXPECT_TRUE (UploadRules::isOfferable (*cloud));
}

//==============================================================================
TEST (DownloadRules, TargetsLieInsideTheUsersFolder)
{
    ScopedUserFolders folders;
    Items items;
    auto* inside = items.make (object ({ { "id", 1 }, { "filename", "a.wav" }, { "relativePath", "Factory/a.wav" } }));
    auto* recordedElsewhere
        = items.make (object ({ { "id", 2 },
                                { "filename", "b.wav" },
                                { "localPath", vt::test::makeTempFolder ("x").getChildFile ("b.wav").getFullPathName() } }));

    // No file exists at either path yet, so the decision rests on the path alone and can be taken
    // before anything is written.
    EXPECT_TRUE (DownloadRules::targetIsAllowed (inside));
    EXPECT_FALSE (DownloadRules::targetIsAllowed (recordedElsewhere));

    EXPECT_FALSE (DownloadRules::fileExists (inside));
    inside->getItemAsFile().getParentDirectory().createDirectory();
    // The directory takes the very path of a.wav, which separates the two checks: fileExists
    // accepts whatever occupies the path, fileIsPresent only a regular file. Code that needs the
    // downloaded content must use the second.
    inside->getItemAsFile().createDirectory();
    EXPECT_TRUE (DownloadRules::fileExists (inside));
    EXPECT_FALSE (DownloadRules::fileIsPresent (inside)); // a folder is no file
}

TEST (DownloadRules, TheServicesPackKindsByTheirFirstLetter)
{
    EXPECT_EQ (DownloadRules::packTypeOf ("pack"), PackType::Pack);
    // The spellings factory and factory_collection give one type, which an exact comparison with
    // either of them would not allow.
    EXPECT_EQ (DownloadRules::packTypeOf ("factory"), PackType::FactoryCollection);
    EXPECT_EQ (DownloadRules::packTypeOf ("factory_collection"), PackType::FactoryCollection);
    EXPECT_EQ (DownloadRules::packTypeOf ("collection"), PackType::Collection);
    EXPECT_EQ (DownloadRules::packTypeOf (""), PackType::Collection);
}

TEST (DownloadRules, APacksDownloadIsNamedByItsKeyAndItsName)
{
    VTSoundPack pack;
    pack.id = 42;
    pack.name = "Deep House";
    EXPECT_EQ (DownloadRules::packCancellationId (pack), "42:Deep House");
    // An offline pack's id is moved below zero before it enters the key: -5 - 3 = -8. A key formed
    // before the offline flag changes no longer matches one formed after.
    pack.id = 3;
    pack.offline = true;
    EXPECT_EQ (DownloadRules::packCancellationId (pack), "-8:Deep House");
}

TEST (DownloadRules, ASoundSourceRecordsItsPreviewTableAndPlainSamples)
{
    const auto folder = vt::test::makeTempFolder ("source");
    const auto source = folder.getChildFile ("Keys.zbs");
    // The table is found beside the source under the same base name. Keys.zbs itself is never
    // created, so the names come from its path and the table, not from its content.
    folder.getChildFile ("Keys.zbd")
        .replaceWithText ("<?xml version=\"1.0\"?>\n<dispatch><profiles><profile><samples><sample uuid=\"a1\"/>"
                          "<sample uuid=\"../../outside\"/><sample uuid=\"b2\"/></samples></profile></profiles></dispatch>");

    // Each plain uuid gets the sample extension, so a1 becomes a1.zbw. The uuid with path parts is
    // left out, since as a file name it would lead out of the folder, and b2 after it is still
    // listed. Keys.ogg is named although it does not exist.
    EXPECT_EQ (DownloadRules::soundSourceComponentNames (source),
               juce::Array<juce::String> ({ "Keys.ogg", "Keys.zbd", "a1.zbw", "b2.zbw" }));

    // Without a readable table, only the two files named after the source.
    EXPECT_EQ (DownloadRules::soundSourceComponentNames (folder.getChildFile ("Other.zbs")),
               juce::Array<juce::String> ({ "Other.ogg", "Other.zbd" }));
}

TEST (DownloadRules, FileStatusReadsSizeAndTimeOrNothing)
{
    const auto file = vt::test::makeTempFolder ("status").getChildFile ("f.bin");
    file.replaceWithText ("12345");
    const auto status = DownloadRules::fileStatus (file);
    EXPECT_EQ (status.size, 5);
    // The second of slack allows for a reading cut to whole seconds: 12.9 s and 12.0 s differ by
    // 900 ms.
    EXPECT_NEAR ((double)status.modifiedMs, (double)file.getLastModificationTime().toMilliseconds(), 1000.0);

    // A missing file yields zeros instead of an error. Size 0 alone does not mean missing, because
    // an empty file has it too.
    const auto none = DownloadRules::fileStatus (file.getSiblingFile ("missing"));
    EXPECT_EQ (none.size, 0);
    EXPECT_EQ (none.modifiedMs, 0);

    // The transfers' status is the file system's one status, and agrees with it.
    const FileStatus fromCore = FileStatus::of (file);
    const FileStatus fromUploads = UploadRules::fileStatus (file);
    EXPECT_EQ (fromUploads.size, fromCore.size);
    EXPECT_EQ (fromUploads.modifiedMs, fromCore.modifiedMs);
    EXPECT_EQ (fromUploads.inode, fromCore.inode);
}

//==============================================================================
TEST (PackMappings, EveryNodeIsRecordedDepthFirstWithItsLevel)
{
    ScopedUserFolders folders;
    Items items;
    auto* preset
        = items.make (object ({ { "id", 10 }, { "filename", "P.zbp" }, { "relativePath", "Factory/P.zbp" }, { "size", 100 } }));
    auto* preview
        = items.make (object ({ { "id", 11 }, { "filename", "P.ogg" }, { "relativePath", "Factory/P.ogg" }, { "size", 5 } }));
    auto* source
        = items.make (object ({ { "id", 12 }, { "filename", "S.zbs" }, { "relativePath", "Factory/S.zbs" }, { "size", 7 } }));
    auto* sample
        = items.make (object ({ { "id", 13 }, { "filename", "s1.zbw" }, { "relativePath", "Factory/s1.zbw" }, { "size", 9 } }));
    // Builds the tree preset -> (preview, source -> sample). The order in which components are
    // listed decides the order of the mappings expected below.
    source->setComponents ({ sample });
    preset->setComponents ({ preview, source });

    for (auto* item : { preset, preview, source, sample })
    {
        item->getItemAsFile().getParentDirectory().createDirectory();
        // The files are created empty, while the items state sizes of 100, 5, 7 and 9. The sizes
        // expected below can therefore come only from the items, not from the disk.
        item->getItemAsFile().create();
    }

    juce::Array<PackSoundMapping> mappings;
    processAndValidateDownloadedComponents (*preset, 0, 42, mappings);

    struct Expected
    {
        juce::int64 fileId;
        int level;
        juce::int64 size;
    };
    // Children come before their parent: the preview at level 1, then the sample at level 2, its
    // source at level 1, and the preset last at the starting level 0. A node's components have
    // thus been dealt with by the time the node itself is recorded.
    const Expected expected[] = { { 11, 1, 5 }, { 13, 2, 9 }, { 12, 1, 7 }, { 10, 0, 100 } };
    // Asserted because an index past the end of a juce::Array yields a default mapping, and the
    // loop would report wrong values instead of the wrong count.
    ASSERT_EQ (mappings.size(), 4);

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (mappings[i].packId, 42);
        EXPECT_EQ (mappings[i].fileId, expected[i].fileId);
        EXPECT_EQ (mappings[i].level, expected[i].level);
        EXPECT_EQ (mappings[i].fileSize, expected[i].size);
    }

    EXPECT_EQ (mappings[3].relativePath, "Factory/P.zbp");
    EXPECT_TRUE (preset->getItemAsFile().existsAsFile());

    // No pack, no mappings, and nothing is deleted.
    mappings.clear();
    // With the sample gone, the preset would be removed if a pack were given; pack id 0 must leave
    // it in place. The missing sample also sets up the last call.
    sample->getItemAsFile().deleteFile();
    processAndValidateDownloadedComponents (*preset, 0, 0, mappings);
    EXPECT_TRUE (mappings.isEmpty());
    EXPECT_TRUE (preset->getItemAsFile().existsAsFile());

    // A sample that did not arrive: its source goes, and with it the preset; both are still recorded.
    processAndValidateDownloadedComponents (*preset, 0, 42, mappings);
    EXPECT_EQ (mappings.size(), 4);
    EXPECT_FALSE (source->getItemAsFile().exists());
    EXPECT_FALSE (preset->getItemAsFile().exists());
    // Removal travels upwards only: the missing s1.zbw takes S.zbs with it, and that takes P.zbp.
    // The preview is a sibling of the source with no missing part, so it stays.
    EXPECT_TRUE (preview->getItemAsFile().existsAsFile());
}
