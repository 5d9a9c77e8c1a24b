/*
 * Checks the rules for importing files: the progress total and message, the walk through a dropped
 * folder, and the record made for each imported file. The tests build real files, hidden names and
 * symbolic links in temporary folders, because the results depend on what the file system reports.
 * The walk takes both a start folder and a folder it must not leave, and these may differ.
 */
#include "library/MediaLibImportRules.h"
#include "FileTreeTestSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace
{
using vt::test::joined;
using vt::test::makeFile;
using vt::test::relativeNames;
} // namespace

TEST (MediaLibImportRules, ProgressTotalAndMessage)
{
    const auto folder = vt::test::makeTempFolder ("import");
    const auto a = makeFile (folder.getChildFile ("a.wav"));
    const auto b = makeFile (folder.getChildFile ("b.wav"));
    const auto drop = folder.getChildFile ("Drop");
    makeFile (drop.getChildFile ("c.wav"));
    // Hidden files count towards the total here, although the walk in the next test leaves them
    // out.
    makeFile (drop.getChildFile (".hidden.wav"));
    makeFile (drop.getChildFile ("Sub/d.wav"));

    // The first 3 are the dropped items a, b and Drop themselves; the second 3 are Drop's direct
    // entries c.wav, .hidden.wav and Sub. Sub/d.wav lies deeper and is not counted.
    EXPECT_EQ (MediaLibImportRules::progressTotal ({ a, b, drop }), 3 + 3) << "direct entries only, hidden ones counted";
    EXPECT_EQ (MediaLibImportRules::progressTotal ({}), 0);

    // The plural starts at two, so zero takes the singular form.
    EXPECT_EQ (MediaLibImportRules::importingMessage (0), "Importing 0 file");
    EXPECT_EQ (MediaLibImportRules::importingMessage (1), "Importing 1 file");
    EXPECT_EQ (MediaLibImportRules::importingMessage (2), "Importing 2 files");
    EXPECT_EQ (MediaLibImportRules::importingMessage (3), "Importing 3 files");
}

TEST (MediaLibImportRules, FilesBelowStayInTheTreeAndEndOnCycles)
{
    const auto base = vt::test::makeTempFolder ("import");
    const auto tree = base.getChildFile ("Drop");
    const auto outside = base.getChildFile ("Outside");
    makeFile (tree.getChildFile ("a.wav"));
    makeFile (tree.getChildFile ("Sub/b.wav"));
    makeFile (tree.getChildFile ("Sub/Deeper/c.wav"));
    makeFile (tree.getChildFile ("Sub/.secret.wav"));
    makeFile (tree.getChildFile (".git/objects/x"));
    makeFile (tree.getChildFile ("Listed/e.wav"));
    makeFile (tree.getChildFile ("Listed/hidden by list.wav"));
    // A file named .hidden lists further names to leave out, one on each line. It hides its
    // neighbour here although that name has no leading dot.
    makeFile (tree.getChildFile ("Listed/.hidden"), "hidden by list.wav\n");
    makeFile (outside.getChildFile ("private.wav"));

    ASSERT_TRUE (tree.createSymbolicLink (tree.getChildFile ("Sub/Back to top"), true)) << "a cycle";
    ASSERT_TRUE (tree.getChildFile ("Sub").createSymbolicLink (tree.getChildFile ("Sub/Deeper/Up"), true)) << "another";
    ASSERT_TRUE (outside.createSymbolicLink (tree.getChildFile ("Out"), true));
    ASSERT_TRUE (outside.getChildFile ("private.wav").createSymbolicLink (tree.getChildFile ("private link.wav"), true));
    ASSERT_TRUE (tree.getChildFile ("a.wav").createSymbolicLink (tree.getChildFile ("Sub/a link.wav"), true));
    // The target of this link contains the tree itself, so following it would leave the tree and
    // come back into it.
    ASSERT_TRUE (base.createSymbolicLink (tree.getChildFile ("Parent"), true));
    ASSERT_TRUE (outside.getChildFile ("not yet.wav").createSymbolicLink (tree.getChildFile ("dangling.wav"), true))
        << "a link that leads nowhere (yet) says nothing of where it will lead";

    // Left out are the dot names, the listed name, links that lead outside or nowhere, and links
    // to folders already on the way. A link to a file inside the tree is kept under its own name,
    // so a.wav appears twice, once as "Sub/a link.wav".
    EXPECT_EQ (relativeNames (MediaLibImportRules::filesBelow (tree, tree), tree),
               joined (juce::StringArray ({ "a.wav", "Listed/e.wav", "Sub/a link.wav", "Sub/b.wav", "Sub/Deeper/c.wav" })));

    // Only direct entries are given here, folders included, with the same names and links left
    // out.
    EXPECT_EQ (relativeNames (MediaLibImportRules::entriesOf (tree, tree), tree),
               joined (juce::StringArray ({ "a.wav", "Listed", "Sub" })));

    // The walk now starts in Sub but is still bounded by the whole tree. The top has not been
    // visited yet, so the link to it is followed; Sub is not entered a second time from there.
    EXPECT_EQ (relativeNames (MediaLibImportRules::filesBelow (tree.getChildFile ("Sub"), tree), tree),
               joined (juce::StringArray ({ "Sub/a link.wav", "Sub/b.wav", "Sub/Back to top/a.wav",
                                            "Sub/Back to top/Listed/e.wav", "Sub/Deeper/c.wav" })))
        << "the link back to the top is inside the tree and is followed, once";
}

TEST (MediaLibImportRules, OfflineRecordOfAFile)
{
    const auto file = makeFile (vt::test::makeTempFolder ("record").getChildFile ("Pad_C#_90bpm.wav"), "12345678");
    // The access time is left alone. The modification time gets 250999999 nanoseconds, so that
    // cutting to milliseconds gives 250 where rounding would give 251.
    const struct timespec times[2] = { { 0, UTIME_OMIT }, { 1700000000, 250999999 } };
    ASSERT_EQ (::utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0), 0);

    const VTTime now (1765700000000LL);
    const auto record = MediaLibImportRules::offlineRecord (file, 42, "C#", { 5, -12 }, 90, true, now);
    auto* object = record.getDynamicObject();
    ASSERT_NE (object, nullptr);

    juce::StringArray keys;

    // The properties are read in the order they were set, so the comparison below covers the order
    // of the record as well as its names.
    for (auto& property : object->getProperties())
        keys.add (property.name.toString());

    EXPECT_EQ (
        keys.joinIntoString (","),
        "id,local,type,filename,owner,size,total_size,localSize,fullPath,created,modified,localModifiedTime,factory,localId,key,"
        "style,tempo,synced");
    // The id is a single space, not an empty text.
    EXPECT_EQ (record["id"].toString(), " ");
    EXPECT_TRUE ((bool)record["local"]);
    EXPECT_EQ (record["type"].toString(), "file");
    EXPECT_EQ (record["filename"].toString(), "Pad_C#_90bpm.wav");
    EXPECT_EQ ((int)record["owner"], 42);
    EXPECT_EQ ((juce::int64)record["size"], 8);
    EXPECT_EQ ((juce::int64)record["total_size"], 8) << "the size the rows show";
    EXPECT_EQ ((juce::int64)record["localSize"], 8);
    EXPECT_EQ (record["fullPath"].toString(), file.getFullPathName());
    EXPECT_EQ (record["created"].toString(), now.toString());
    EXPECT_EQ (record["modified"].toString(), now.toString());
    EXPECT_EQ (VTTime (record["localModifiedTime"].toString()).time, 1700000000250LL) << "the text form keeps the milliseconds";
    EXPECT_FALSE ((bool)record["factory"]);
    // The local id is the inode of the file, and so 0 below for a file that does not exist.
    EXPECT_EQ ((juce::int64)record["localId"], FileStatus::of (file).inode);
    EXPECT_EQ (record["key"].toString(), "C#");
    // Each style id becomes an object of its own, and the negative id keeps its sign.
    EXPECT_EQ (juce::JSON::toString (record["style"], true), R"([{"style_id": 5}, {"style_id": -12}])");
    EXPECT_EQ ((int)record["tempo"], 90);
    EXPECT_TRUE ((bool)record["synced"]);

    const auto folderRecord = MediaLibImportRules::offlineRecord (file.getParentDirectory(), 42, "", {}, -1, false, now);
    EXPECT_EQ (folderRecord["type"].toString(), "folder");
    // With no styles the property is void, not an empty array.
    EXPECT_TRUE (folderRecord["style"].isVoid());

    // This file was never created. It still gets a record, typed as a file, with zero for the
    // size, the local id and the modification time.
    const auto missing = MediaLibImportRules::offlineRecord (file.getSiblingFile ("gone.wav"), 42, "", {}, -1, false, now);
    EXPECT_EQ (missing["type"].toString(), "file");
    EXPECT_EQ ((juce::int64)missing["size"], 0);
    EXPECT_EQ ((juce::int64)missing["total_size"], 0);
    EXPECT_EQ ((juce::int64)missing["localId"], 0);
    EXPECT_EQ (VTTime (missing["localModifiedTime"].toString()).time, 0);
}
