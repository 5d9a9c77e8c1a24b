/*
 * Checks which paths PathGuard counts as lying inside a folder, using real folders and symbolic
 * links in a temporary folder. The entry question asks where the directory entry itself sits, so
 * links among its parents are followed but not one at its end; the content question follows that
 * last link too. An InsideCheck answers the content question for one folder and many paths, and
 * has to agree with the plain function. The later tests resolve partly missing paths and join
 * single names to a folder.
 */
#include "core/PathGuard.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <iterator>
#include <unistd.h>
#include <utility>

TEST (PathGuard, EntriesAndContentInsideTheFolder)
{
    const auto base = vt::test::makeTempFolder ("guard");
    const auto user = base.getChildFile ("User");
    const auto outside = base.getChildFile ("Outside");
    ASSERT_TRUE (user.getChildFile ("Loops").createDirectory());
    ASSERT_TRUE (outside.createDirectory());
    ASSERT_TRUE (outside.getChildFile ("secret.txt").replaceWithText ("secret"));
    ASSERT_TRUE (user.getChildFile ("Loops/kick.wav").replaceWithText ("kick"));
    // A folder link inside that leads outside, and a file link inside that leads outside.
    ASSERT_TRUE (outside.createSymbolicLink (user.getChildFile ("Escape"), true));
    ASSERT_TRUE (outside.getChildFile ("secret.txt").createSymbolicLink (user.getChildFile ("secret link.txt"), true));
    // A link outside that leads inside.
    ASSERT_TRUE (user.getChildFile ("Loops").createSymbolicLink (base.getChildFile ("Way in"), true));
    // Links to what does not exist yet: writing through them would create their target.
    ASSERT_TRUE (outside.getChildFile ("new.wav").createSymbolicLink (user.getChildFile ("dangling out.wav"), true));
    // The link text is stored as given and read from the link's own folder: in User,
    // "../Outside/other.wav" means Outside/other.wav. createSymbolicLink stores a full path, so
    // relative links need the system call.
    ASSERT_EQ (::symlink ("../Outside/other.wav", user.getChildFile ("relative out.wav").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("Loops/new.wav", user.getChildFile ("dangling in.wav").getFullPathName().toRawUTF8()), 0);
    // Two links that lead to each other.
    ASSERT_EQ (::symlink ("loop b", user.getChildFile ("loop a").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("loop a", user.getChildFile ("loop b").getFullPathName().toRawUTF8()), 0);

    const auto userPath = user.getFullPathName();

    struct Case
    {
        juce::String path;
        // The two differ where the last component is itself a link that leads out or in circles:
        // User/Escape is an entry of User (true), but what it opens is Outside (false).
        bool entryInside, contentInside;
    };

    // The folder does not count as inside itself. A ".." after a missing name takes that name
    // away: Missing/../Loops/kick.wav is Loops/kick.wav, while Missing/../../Outside climbs to the
    // folder beside User. A loop is still an entry as the last component, but a path going through
    // it leads nowhere, so both answers are false.
    const Case cases[] = {
        { userPath + "/Loops/kick.wav", true, true },
        { userPath + "/Loops/not yet.wav", true, true },
        { userPath + "/Loops", true, true },
        { userPath, false, false },
        { userPath + "/", false, false },
        { userPath + "/Loops/../../Outside/secret.txt", false, false },
        { userPath + "/../Outside/secret.txt", false, false },
        { outside.getFullPathName() + "/secret.txt", false, false },
        { "/etc/passwd", false, false },
        { userPath + "/Escape/secret.txt", false, false },
        { userPath + "/Escape", true, false },
        { userPath + "/secret link.txt", true, false },
        { base.getFullPathName() + "/Way in/kick.wav", true, true },
        { userPath + "/Missing/../Loops/kick.wav", true, true },
        { userPath + "/Missing/../../Outside", false, false },
        { userPath + "/dangling out.wav", true, false },
        { userPath + "/relative out.wav", true, false },
        { userPath + "/dangling in.wav", true, true },
        { userPath + "/loop a", true, false },
        { userPath + "/loop a/x.wav", false, false },
    };

    // One check for every case, in their order and then backwards: the folders it has walked for one path are
    // taken for the next.
    PathGuard::InsideCheck check (user);

    for (const auto& c : cases)
    {
        // Raw paths: built without juce::File's own folding, as a path from outside would arrive.
        const juce::File file (c.path);
        EXPECT_EQ (PathGuard::isEntryInside (file, user), c.entryInside) << c.path;
        EXPECT_EQ (PathGuard::isContentInside (file, user), c.contentInside) << c.path;
        EXPECT_EQ (check.isContentInside (file), c.contentInside) << c.path;
    }

    for (auto c = std::rbegin (cases); c != std::rend (cases); ++c)
        EXPECT_EQ (check.isContentInside (juce::File (c->path)), c->contentInside) << c->path;

    // Through a link to the folder, and against a folder named through a link.
    EXPECT_TRUE (
        PathGuard::InsideCheck (base.getChildFile ("Way in")).isContentInside (juce::File (userPath + "/Loops/kick.wav")));
    // Without a folder nothing is inside, and an empty path is inside nothing: an empty juce::File
    // must not pass as a match.
    EXPECT_FALSE (PathGuard::InsideCheck (juce::File()).isContentInside (juce::File (userPath + "/Loops/kick.wav")));
    EXPECT_FALSE (check.isContentInside (juce::File()));

    EXPECT_FALSE (PathGuard::isEntryInside (juce::File(), user));
    EXPECT_FALSE (PathGuard::isEntryInside (user.getChildFile ("a"), juce::File()));
    EXPECT_FALSE (PathGuard::isContentInside (juce::File(), user));
}

TEST (PathGuard, ACheckOfManyPathsCountsTheLinksOfEachWholePath)
{
    // Forty links lead from "l0" to the folder "Real": a path through them may take no further link.
    const auto base = vt::test::makeTempFolder ("guard");
    const auto real = base.getChildFile ("Real");
    ASSERT_TRUE (real.createDirectory());
    ASSERT_TRUE (real.getChildFile ("kick.wav").replaceWithText ("kick"));
    // Reaching this link's target through l0 costs 41 links: forty from l0 to l39, and this one.
    ASSERT_EQ (::symlink ("kick.wav", real.getChildFile ("kick link.wav").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("Real", base.getChildFile ("l39").getFullPathName().toRawUTF8()), 0);

    for (int i = 38; i >= 0; --i)
        ASSERT_EQ (::symlink (("l" + juce::String (i + 1)).toRawUTF8(),
                              base.getChildFile ("l" + juce::String (i)).getFullPathName().toRawUTF8()),
                   0);

    const auto through = base.getFullPathName() + "/l0/";
    PathGuard::InsideCheck check (base);

    // kick.wav takes exactly forty links and is inside; kick link.wav needs one more and is
    // refused, though its target lies in Real; new.wav does not exist but adds no link. A check
    // that remembered where l0 leads, but not the links spent on the way, would accept kick
    // link.wav. The repeated kick.wav shows that a refusal does not spoil later answers.
    for (const auto& [name, inside] : { std::pair<const char*, bool> { "kick.wav", true },
                                        { "kick link.wav", false },
                                        { "new.wav", true },
                                        { "kick.wav", true } })
    {
        const juce::File file (through + name);
        EXPECT_EQ (PathGuard::isContentInside (file, base), inside) << name;
        EXPECT_EQ (check.isContentInside (file), inside) << name;
    }
}

TEST (PathGuard, ResolvesLinksAndDotsOfTheExistingPart)
{
    const auto base = vt::test::makeTempFolder ("guard");
    ASSERT_TRUE (base.getChildFile ("Real/Sub").createDirectory());
    ASSERT_TRUE (base.getChildFile ("Real").createSymbolicLink (base.getChildFile ("Link"), true));

    // The temporary folder may itself be reached through a link, so the expected paths start from
    // its resolved form.
    const auto real = PathGuard::resolve (base).getFullPathName();
    EXPECT_EQ (PathGuard::resolve (base.getChildFile ("Link/Sub")).getFullPathName(), real + "/Real/Sub");
    // Link becomes Real, the missing New is taken away by the "..", and the missing Other.wav is
    // kept as the last name.
    EXPECT_EQ (PathGuard::resolve (juce::File (base.getFullPathName() + "/Link/Sub/New/../Other.wav")).getFullPathName(),
               real + "/Real/Sub/Other.wav");
    EXPECT_EQ (PathGuard::resolve (juce::File()), juce::File());
}

TEST (PathGuard, NamesFromOutsideNeverBecomeHomeFolders)
{
    const auto folder = vt::test::makeTempFolder ("plain names");
    struct Case
    {
        const char* name;
        bool plain;
    };
    // juce::File reads a leading "~" as a home folder and such a name as an absolute path, so
    // getChildFile ("~root") would leave the folder; elsewhere in a name the character is
    // ordinary. "..x" merely begins with dots. The backslash is refused although Linux allows it
    // in a name.
    const Case cases[] = {
        { "kick.wav", true }, { "a~b.wav", true },  { "kick.wav~", true }, { "..x", true },     { "", false },
        { ".", false },       { "..", false },      { "a/b", false },      { "a\\b", false },   { "/etc/passwd", false },
        { "~", false },       { "~nobody", false }, { "~root", false },    { "~x.wav", false }, { "~/x.wav", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (PathGuard::isPlainName (c.name), c.plain);
        const auto child = PathGuard::plainChild (folder, c.name);
        EXPECT_EQ (child, c.plain ? folder.getChildFile (c.name) : juce::File());

        if (c.plain)
        {
            EXPECT_EQ (child.getParentDirectory(), folder);
        }
    }

    EXPECT_EQ (PathGuard::plainChild ({}, "kick.wav"), juce::File());

    // Through a link to a real folder, and in a folder whose links loop: the same answer as the entry rule.
    ASSERT_TRUE (folder.getChildFile ("Real").createDirectory());
    ASSERT_TRUE (folder.getChildFile ("Real").createSymbolicLink (folder.getChildFile ("Linked"), true));
    ASSERT_TRUE (folder.getChildFile ("LoopA").createSymbolicLink (folder.getChildFile ("LoopB"), true));
    ASSERT_TRUE (folder.getChildFile ("LoopB").createSymbolicLink (folder.getChildFile ("LoopA"), true));
    for (const auto* sub : { "Real", "Linked", "LoopA", "Missing" })
    {
        const auto inside = folder.getChildFile (sub);
        const auto child = PathGuard::plainChild (inside, "kick.wav");
        EXPECT_EQ (child != juce::File(), PathGuard::isEntryInside (inside.getChildFile ("kick.wav"), inside)) << sub;
        // Just the loop is refused, as it cannot be resolved to a place; a folder that is merely
        // missing still gets its child.
        EXPECT_EQ (child != juce::File(), juce::String (sub) != "LoopA") << sub;
    }

    // A name the folder's own listing gave is joined as it is.
    EXPECT_EQ (PathGuard::listedChild (folder, "~nobody").getFullPathName(), folder.getFullPathName() + "/~nobody");
    // Unlike plainChild, listedChild takes a leading "~", since an existing file may have such a
    // name. It still refuses the names below, which are not single entries of the folder.
    EXPECT_EQ (PathGuard::listedChild (folder, "~").getParentDirectory(), folder);
    for (const auto* name : { "", ".", "..", "a/b" })
        EXPECT_EQ (PathGuard::listedChild (folder, name), juce::File()) << name;
}
