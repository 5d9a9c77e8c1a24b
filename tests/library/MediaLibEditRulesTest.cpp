/*
 * Checks the rules behind editing, moving and deleting library items: the parameters and arguments
 * of requests, how an answer is judged, who may change an item, and which files may be deleted.
 * Most tests fill in a few VTMediaLibFile objects by hand and link them through m_parent, so no
 * manager or service is needed. The deletion tests work on real temporary folders with symbolic
 * links, and their cases run in a fixed order because earlier ones change what later ones find.
 */
#include "library/MediaLibEditRules.h"

#include "core/FoldersManager.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Flattens the parameters into name and text pairs in the order the container gives them, so a
// comparison covers order and repeated names too. Only the first half of each value is kept.
std::vector<std::pair<juce::String, juce::String>> entries (const VTAPI::Params& params)
{
    std::vector<std::pair<juce::String, juce::String>> result;

    for (auto& [name, value] : params)
        result.emplace_back (name, value.first);

    return result;
}

// Builds a tag from an empty var and sets the two fields that matter here. An offline tag is sent
// with a negative id: 12 goes out as "-12".
std::shared_ptr<VTMediaLibTag> tag (int id, bool offline)
{
    auto made = std::make_shared<VTMediaLibTag> (juce::var());
    made->id = id;
    made->offline = offline;
    return made;
}
} // namespace

TEST (MediaLibEditRules, EmptyParameterAndRatingText)
{
    // The result is one entry whose name and value are both empty, not a list without entries.
    EXPECT_EQ (entries (MediaLibEditRules::emptyParameter()),
               (std::vector<std::pair<juce::String, juce::String>> { { "", "" } }));

    // Ratings are written with at most six significant digits and no trailing zeros: 4.123456789
    // is rounded to 4.12346, and 1e7 changes to the exponent form.
    const std::pair<double, const char*> ratings[]
        = { { 3.0, "3" }, { 3.5, "3.5" }, { 0.0, "0" }, { 4.123456789, "4.12346" }, { 1e7, "1e+07" } };

    for (const auto& [rating, text] : ratings)
        EXPECT_EQ (MediaLibEditRules::ratingText (rating), juce::String (text));
}

TEST (MediaLibEditRules, EditParametersInNameOrder)
{
    VTMediaLibFile item;
    item.m_favourite = true;
    item.m_key = "C#";
    item.m_fileName = "VLK_Warm_Pad_01.wav";
    item.m_title = "Warm Pad 01";
    item.m_tempo = 120;
    item.m_tags = { tag (5, false), tag (12, true), tag (3, false) };

    using Entries = std::vector<std::pair<juce::String, juce::String>>;
    // The title is sent as "name" and the file name is not sent. The names are in alphabetical
    // order, while the repeated "styles[]" entries keep the order of m_tags: 5, -12, 3.
    EXPECT_EQ (entries (MediaLibEditRules::editFileParameters (item)),
               (Entries { { "favorite", "1" },
                          { "key", "C#" },
                          { "name", "Warm Pad 01" },
                          { "styles[]", "5" },
                          { "styles[]", "-12" },
                          { "styles[]", "3" },
                          { "tempo", "120" } }));

    // Without tags there must be no "styles[]" entry, and a tempo of -1 is still sent as it
    // stands.
    item.m_tags.clear();
    item.m_favourite = false;
    item.m_tempo = -1;

    // The title is still set here, so the missing "name" comes from the main type alone.
    for (auto type : { MediaMainType::Instruments, MediaMainType::SoundSource })
    {
        item.m_mainType = type;
        EXPECT_EQ (entries (MediaLibEditRules::editFileParameters (item)),
                   (Entries { { "favorite", "0" }, { "key", "C#" }, { "tempo", "-1" } }))
            << "no name for presets and sound sources, no styles without tags";
    }

    // Loops is neither of the two types above, so only the empty title can keep "name" out.
    // m_fileName is still set and must not take its place.
    item.m_mainType = MediaMainType::Loops;
    item.m_title = {};
    EXPECT_EQ (entries (MediaLibEditRules::editFileParameters (item)),
               (Entries { { "favorite", "0" }, { "key", "C#" }, { "tempo", "-1" } }))
        << "no title, no name: the file's name never becomes the title";
}

TEST (MediaLibEditRules, OnlyAClearAnswerIsAnEditSuccess)
{
    // An answer counts as success when it is a JSON object with "success" or "error" in it,
    // "success" is true if present, and "error" is empty or null if present. The text "yes" is not
    // true, an empty object says nothing, and text that does not parse fails.
    const std::pair<const char*, bool> answers[] = {
        { R"({"success": true, "error": "", "results": {}})", true },
        { R"({"success": true})", true },
        { R"({"error": ""})", true },
        { R"({"error": null})", true },
        { R"({"success": false, "error": ""})", false },
        { R"({"success": true, "error": "Name taken"})", false },
        { R"({"error": "You may not change this sound"})", false },
        { R"({"success": "yes"})", false },
        { R"({})", false },
        { R"([])", false },
        { "", false },
        { "<html>Bad gateway</html>", false },
        { R"({"success": tr)", false },
    };

    for (const auto& [answer, success] : answers)
        EXPECT_EQ (MediaLibEditRules::isClearEditSuccess (answer), success) << answer;
}

TEST (MediaLibEditRules, WhoMayChangeAnItem)
{
    VTUser editor, owner;
    editor.id = 1;
    editor.permissions = 2;
    owner.id = 42;
    owner.permissions = 0;

    // The factory item also carries owner 42, so its refusal to that user shows that ownership
    // does not count for factory items.
    VTMediaLibFile factory, owned, othersItem;
    factory.m_factory = true;
    factory.m_owner = 42;
    owned.m_owner = 42;
    othersItem.m_owner = 7;

    struct Case
    {
        const VTMediaLibFile* item;
        const VTUser* user;
        bool allowed;
    };

    // Permission 2 opens the factory item but not the items of other users, and without a user
    // nothing may be changed.
    const Case cases[] = {
        { &factory, &editor, true },    { &factory, &owner, false },     { &owned, &owner, true },   { &owned, &editor, false },
        { &othersItem, &owner, false }, { &othersItem, &editor, false }, { &owned, nullptr, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (MediaLibEditRules::mayChange (*c.item, c.user), c.allowed);
}

TEST (MediaLibEditRules, NoFolderGoesIntoItselfOrItsDescendants)
{
    // The tree is root > folder > child > grandChild, with other beside folder. The first argument
    // is the item to move and the second its new parent; the answer is true when the moved item is
    // that parent or one of its ancestors.
    VTMediaLibFile root, folder, child, grandChild, other;
    folder.m_parent = &root;
    child.m_parent = &folder;
    grandChild.m_parent = &child;
    other.m_parent = &root;

    EXPECT_TRUE (MediaLibEditRules::wouldMakeCycle (&folder, &folder));
    EXPECT_TRUE (MediaLibEditRules::wouldMakeCycle (&folder, &child));
    EXPECT_TRUE (MediaLibEditRules::wouldMakeCycle (&folder, &grandChild));
    EXPECT_FALSE (MediaLibEditRules::wouldMakeCycle (&folder, &other));
    EXPECT_FALSE (MediaLibEditRules::wouldMakeCycle (&child, &root));
    EXPECT_FALSE (MediaLibEditRules::wouldMakeCycle (&grandChild, &folder));
    EXPECT_FALSE (MediaLibEditRules::wouldMakeCycle (nullptr, &folder));

    // A chain that already loops is refused rather than walked for ever.
    VTMediaLibFile a, b, moved;
    a.m_parent = &b;
    b.m_parent = &a;
    // The moved item is not part of the loop between a and b, so the refusal can only come from
    // noticing the loop.
    EXPECT_TRUE (MediaLibEditRules::wouldMakeCycle (&moved, &a));
}

TEST (MediaLibEditRules, ChildrenOfListedParentsAreCovered)
{
    VTMediaLibFile folder, inFolder, deeper, loose, otherChild, otherParent;
    inFolder.m_parent = &folder;
    deeper.m_parent = &inFolder;
    otherChild.m_parent = &otherParent;

    // Each item whose direct parent is listed goes; the walk runs from the last item to the first.
    const auto kept = MediaLibEditRules::withoutCoveredChildren ({ &folder, &inFolder, &loose, &deeper, &otherChild });
    // Read from the end: otherChild stays because its parent is not listed, deeper goes because
    // inFolder is listed, loose stays, inFolder goes because of folder, and folder stays. A listed
    // parent covers its child even when that parent is itself dropped, and the result comes out in
    // reverse order.
    EXPECT_EQ (kept, (juce::Array<VTMediaLibFile*> { &otherChild, &loose, &folder }));

    const auto onlyDeeper = MediaLibEditRules::withoutCoveredChildren ({ &folder, &deeper });
    EXPECT_EQ (onlyDeeper, (juce::Array<VTMediaLibFile*> { &deeper, &folder })) << "a grandparent does not cover";
}

TEST (MediaLibEditRules, RequestArgumentsAndParameters)
{
    VTMediaLibFile local, cloud, folder, localFolder;
    local.m_local = true;
    local.m_id = 7;
    cloud.m_id = 100123;
    folder.m_id = 555;
    localFolder.m_local = true;
    localFolder.m_id = 3;

    using Texts = std::vector<juce::String>;
    // A cloud item is named by its own id, a local one by a negative number: local id 7 becomes
    // -107, and 3 becomes -103 below.
    EXPECT_EQ (MediaLibEditRules::rateArguments (local, 4.5), (Texts { "-107", "4.5" }));
    EXPECT_EQ (MediaLibEditRules::rateArguments (cloud, 3.0), (Texts { "100123", "3" }));

    using Entries = std::vector<std::pair<juce::String, juce::String>>;
    EXPECT_EQ (entries (MediaLibEditRules::singleParameter ("tempo", "128")), (Entries { { "tempo", "128" } }));

    // A parent id of 0 is still sent, while an empty style list leaves no entry at all.
    EXPECT_EQ (entries (MediaLibEditRules::createFolderParameters ("Drums", 0, {})),
               (Entries { { "folder_id", "0" }, { "name", "Drums" } }));
    EXPECT_EQ (entries (MediaLibEditRules::createFolderParameters ("Kit", 555, { 9, -4, 2 })),
               (Entries { { "folder_id", "555" },
                          { "name", "Kit" },
                          { "styles_id[]", "9" },
                          { "styles_id[]", "-4" },
                          { "styles_id[]", "2" } }));

    // The moved ids form one bracketed text without spaces, and the id of the target folder
    // follows as a second argument.
    EXPECT_EQ (MediaLibEditRules::folderMoveArguments ({ &cloud }, folder), (Texts { "[100123]", "555" }));
    EXPECT_EQ (MediaLibEditRules::folderMoveArguments ({ &cloud, &local }, localFolder), (Texts { "[100123,-107]", "-103" }));

    VTMediaLibFile wide;
    // This is 4294967301, which would shrink to 5 in 32 bits.
    wide.m_id = 4294967296LL + 5;
    EXPECT_EQ (MediaLibEditRules::folderMoveArguments ({ &wide, &cloud }, folder), (Texts { "[4294967301,100123]", "555" }))
        << "ids are not cut to 32 bits";
}

TEST (MediaLibEditRules, PacksAndIdOrderOfStoredItems)
{
    VTMediaLibFile a, b, c, none, local;
    a.m_id = 10;
    a.m_packId = 502;
    b.m_id = 11;
    b.m_packId = 501;
    c.m_id = 12;
    c.m_packId = 502;
    none.m_id = 13;
    local.m_local = true;
    local.m_id = 4;
    local.m_packId = 501;

    // Item a is passed twice and none has no pack set. Two groups must come out, so an item
    // without a pack lands in no group.
    const auto groups = MediaLibEditRules::wireIdsByPack ({ &a, &b, &c, &none, &a, &local });
    ASSERT_EQ (groups.size(), 2u);
    EXPECT_EQ (groups.begin()->first, 501);
    // Packs come in ascending order although an item of 502 was passed first. Within a pack the
    // ids keep the order of the list, with the local item 4 as -104.
    EXPECT_EQ (groups.at (501), (juce::Array<long long> { 11, -104 }));
    EXPECT_EQ (groups.at (502), (juce::Array<long long> { 10, 12 })) << "each wire id once per pack";

    VTMediaLibFile big, sameKey;
    big.m_id = 4294967296LL + 5; // cut to 32 bits: 5
    sameKey.m_id = 5;
    // Four items give three keys, since big and sameKey both end up at 5. The keys then run 5, 10,
    // 12, whatever the order of the list.
    const auto keyed = MediaLibEditRules::byTruncatedId ({ &c, &big, &a, &sameKey });
    ASSERT_EQ (keyed.size(), 3u);
    EXPECT_EQ (keyed.begin()->first, 5);
    EXPECT_EQ (keyed.begin()->second, &sameKey) << "the later of two equal keys";
    EXPECT_EQ (std::next (keyed.begin())->second, &a);
}

TEST (MediaLibEditRules, NothingOutsideTheFolderIsDeleted)
{
    // Outside is a sibling of the user's folder, so a path can reach it through "..", directly, or
    // through a link.
    const auto base = vt::test::makeTempFolder ("delete");
    const auto user = base.getChildFile ("User");
    const auto outside = base.getChildFile ("Outside");
    const auto write = [] (const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithText ("x"));
    };

    write (outside.getChildFile ("keep.wav"));
    write (outside.getChildFile ("Tree/keep too.wav"));
    write (user.getChildFile ("Loops/kick.wav"));
    write (user.getChildFile ("Full/a.wav"));
    ASSERT_TRUE (user.getChildFile ("Empty").createDirectory());
    ASSERT_TRUE (outside.getChildFile ("keep.wav").createSymbolicLink (user.getChildFile ("link.wav"), true));
    // This link gives Outside/Tree a path that lies below the user's folder. Deleting through it
    // must be refused, whereas deleting the link itself is allowed.
    ASSERT_TRUE (outside.getChildFile ("Tree").createSymbolicLink (user.getChildFile ("Tree link"), true));
    // The link inside Full makes the recursive deletion of Full meet a link on its way. It must
    // remove the link and leave the tree behind it alone.
    ASSERT_TRUE (outside.getChildFile ("Tree").createSymbolicLink (user.getChildFile ("Full/Tree link"), true));

    const auto userPath = user.getFullPathName();

    struct Case
    {
        juce::String path;
        bool recursively, deleted;
    };

    // The order matters. The path through "Tree link" is tried while that link still exists, and
    // Full is first refused without recursion, because it is not empty, before the last case
    // removes it with recursion. Empty needs no recursion, and the user's folder itself is refused
    // even with it.
    const Case cases[] = {
        { userPath + "/../Outside/keep.wav", false, false },
        { userPath + "/Loops/../../Outside/keep.wav", false, false },
        { outside.getFullPathName() + "/keep.wav", false, false },
        { outside.getFullPathName(), true, false },
        { userPath + "/Tree link/keep too.wav", false, false },
        { userPath, true, false },
        { userPath + "/Full", false, false },
        { userPath + "/Loops/kick.wav", false, true },
        { userPath + "/Empty", false, true },
        { userPath + "/link.wav", false, true },
        { userPath + "/Tree link", true, true },
        { userPath + "/Full", true, true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (MediaLibEditRules::deleteInside (juce::File (c.path), user, c.recursively), c.deleted) << c.path;

    EXPECT_TRUE (outside.getChildFile ("keep.wav").existsAsFile());
    EXPECT_TRUE (outside.getChildFile ("Tree/keep too.wav").existsAsFile()) << "links were removed, not followed";
    EXPECT_TRUE (user.isDirectory());
    EXPECT_FALSE (user.getChildFile ("Full").exists());
}

TEST (MediaLibEditRules, TheLibrarysFixedFoldersAndWhatHoldsThemAreNeverDeleted)
{
    // This folder does not exist yet; the first write creates it along with the parent directories
    // of its file.
    const auto user = vt::test::makeTempFolder ("fixed").getChildFile ("someone_example");
    const auto write = [] (const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithText ("x"));
    };

    // A file in each fixed folder makes sure that the folder exists and has content that could be
    // lost.
    for (const auto& [type, relative] : FoldersManager::RELATIVE_PATH)
        write (user.getChildFile (relative.toString()).getChildFile ("keep.wav"));

    write (user.getChildFile ("User/Drums/Kicks/kick.wav"));
    // A link named like a fixed folder inside an item's folder is no fixed folder; one in the fixed folder's place is.
    ASSERT_TRUE (user.getChildFile ("User/Drums").createSymbolicLink (user.getChildFile ("User/Drums/Kicks/User"), true));

    struct Case
    {
        juce::String relative;
        bool recursively, deleted;
    };

    // Recursion is on for the refused folders, so it is their place that protects them and not
    // their content. "User", "User/" and "User/." are spellings of the same folder. The link goes
    // before Kicks, which would take it along, and the last case shows that a file inside a fixed
    // folder may still be deleted.
    const Case cases[] = {
        { "User", true, false },
        { "User/", true, false },
        { "User/.", true, false },
        { "Factory", true, false },
        { "Factory/Presets", true, false },
        { "Factory/Presets/OSC", true, false },
        { "Factory/Sources", true, false },
        { "User/Presets/Instruments", true, false },
        { "User/Sources", true, false },
        { ".misc", true, false },
        { ".misc/IMGSCACHE", true, false },
        { "User/Drums/Kicks/User", false, true },
        { "User/Drums/Kicks", true, true },
        { "User/Sources/keep.wav", false, true },
    };

    // The path is joined as text, so the trailing "/" and "/." go into the juce::File constructor
    // as written.
    for (const auto& c : cases)
        EXPECT_EQ (MediaLibEditRules::deleteInside (juce::File (user.getFullPathName() + "/" + c.relative), user, c.recursively),
                   c.deleted)
            << c.relative;

    for (const auto& [type, relative] : FoldersManager::RELATIVE_PATH)
        EXPECT_TRUE (user.getChildFile (relative.toString()).isDirectory()) << relative.toString();

    // A refused deletion must not have emptied the folder first. Drums must also survive, although
    // a link to it was deleted.
    EXPECT_TRUE (user.getChildFile ("User/Presets/Instruments/keep.wav").existsAsFile());
    EXPECT_TRUE (user.getChildFile ("User/Drums").isDirectory());
}
