/*
 * Checks how SoundFile reads three kinds of XML content: sound sources (.zbs), dispatch tables
 * (.zbd) and presets (.zbp). Each test writes small files into a fresh temporary folder, calls one
 * of the static parse functions and compares the names, paths and return values, mostly from a
 * table of cases. The cases pin down where letter case matters, which elements count and what
 * happens to output arrays that already hold entries. The last test turns to well-formed but
 * extremely deep files and to one of 2 GB, which have to be refused.
 */
#include "model/SoundFile.h"

#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace
{
// Creates the folder if needed and replaces earlier contents, then returns the file so that the
// call can stand inside an expression.
juce::File write (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text);
    return file;
}

// Attributes are pasted in as they are, so they have to be valid XML already. The tag name can be
// changed to test how its case is treated.
juce::String sourceXml (const juce::String& headerAttributes, const juce::String& headerTag = "fileHeader")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<soundSource version=\"3\">\n  <" + headerTag + " " + headerAttributes
        + "/>\n  <layers><layer gain=\"0.5\"/></layers>\n</soundSource>\n";
}

// Reduces files to their names in list order, duplicates included; the folders are checked
// separately.
juce::StringArray names (const juce::Array<juce::File>& files)
{
    juce::StringArray result;

    for (const auto& file : files)
        result.add (file.getFileName());

    return result;
}

// Gives the paths as text with their spelling kept, so a comparison also shows which of two
// spellings survived.
juce::StringArray texts (const juce::Array<RelativePath>& paths)
{
    juce::StringArray result;

    for (const auto& path : paths)
        result.add (path.toString());

    return result;
}
} // namespace

TEST (SoundFileReaders, SoundSourceNameAndType)
{
    const auto folder = vt::test::makeTempFolder ("sources");

    struct Case
    {
        const char* fileName;
        juce::String text;
        const char* name;
        SoundSourceType type;
    };

    // The extension and the header tag are matched in any case, but the attribute name and the
    // type value only as written: "attack" gives None while the name "Tail" is still read, and
    // "presetname" gives no name while the type is. "kick.zbs.bak" fails because only the last
    // extension counts. A header deeper than a direct child of the root is not found. Text that
    // isn't XML gives an empty name and None.
    const Case cases[] = {
        { "Kick.zbs", sourceXml ("PresetName=\"Deep Kick\" sourceType=\"Attack\""), "Deep Kick", SoundSourceType::Attack },
        { "KICK.ZBS", sourceXml ("PresetName=\"Deep Kick\" sourceType=\"Release\""), "Deep Kick", SoundSourceType::Release },
        { "lower.zbs", sourceXml ("PresetName=\"Tail\" sourceType=\"attack\""), "Tail", SoundSourceType::None },
        { "untyped.zbs", sourceXml ("PresetName=\"Plain\""), "Plain", SoundSourceType::None },
        { "caps.zbs", sourceXml ("PresetName=\"Upper\" sourceType=\"Attack\"", "FILEHEADER"), "Upper", SoundSourceType::Attack },
        { "name-case.zbs", sourceXml ("presetname=\"lower\" sourceType=\"Attack\""), "", SoundSourceType::Attack },
        { "kick.zbs.bak", sourceXml ("PresetName=\"Backup\" sourceType=\"Attack\""), "", SoundSourceType::None },
        { "kick.xml", sourceXml ("PresetName=\"Xml\" sourceType=\"Attack\""), "", SoundSourceType::None },
        { "nested.zbs", "<s><inner><fileHeader PresetName=\"Deep\" sourceType=\"Attack\"/></inner></s>", "",
          SoundSourceType::None },
        { "text.zbs", "this is not xml", "", SoundSourceType::None },
        { "empty.zbs", "", "", SoundSourceType::None },
    };

    for (const auto& c : cases)
    {
        // Written and read within the same turn, so the cases don't disturb each other even where
        // Kick.zbs and KICK.ZBS are one file.
        const auto file = write (folder.getChildFile (c.fileName), c.text);
        const auto [name, type] = SoundFile::parseSoundSourceNameAndType (file);
        EXPECT_EQ (name, juce::String (c.name)) << c.fileName;
        EXPECT_EQ (type, c.type) << c.fileName;
    }

    // A missing file gives the same answer as an unreadable one, so the caller can't tell the two
    // apart.
    const auto [name, type] = SoundFile::parseSoundSourceNameAndType (folder.getChildFile ("missing.zbs"));
    EXPECT_TRUE (name.isEmpty());
    EXPECT_EQ (type, SoundSourceType::None);
}

TEST (SoundFileReaders, DispatchTableSamples)
{
    const auto folder = vt::test::makeTempFolder ("dispatch");

    struct Case
    {
        const char* fileName;
        juce::String text;
        // Separate from the samples, because a table that lists none is still a valid one.
        bool parsed;
        juce::StringArray samples;
    };

    const auto table = [] (const juce::String& profiles)
    { return "<?xml version=\"1.0\"?>\n<dispatch><profiles>" + profiles + "</profiles></dispatch>"; };

    // In "kick.zbd" the uuid a1 appears twice and is kept twice, SAMPLE counts as a sample and
    // <other> doesn't. An extension in the uuid is replaced, so "abc.wav" becomes "abc.zbw". Only
    // the first profile is read: the second one's d4 is not picked up even though the first is
    // empty. The file's own extension isn't checked. A uuid of ".." or with a slash or backslash
    // is dropped, and the rest of the list is still read.
    const Case cases[] = {
        { "kick.zbd",
          table ("<profile><samples><sample uuid=\"a1\" root=\"36\"/><SAMPLE uuid=\"b2\"/><other uuid=\"x\"/>"
                 "<sample uuid=\"a1\"/></samples></profile>"),
          true,
          { "a1.zbw", "b2.zbw", "a1.zbw" } },
        { "ext.zbd", table ("<profile><samples><sample uuid=\"abc.wav\"/></samples></profile>"), true, { "abc.zbw" } },
        { "skip.zbd",
          table ("<profile><samples><sample uuid=\"\"/><sample/><sample uuid=\"c3\"/></samples></profile>"),
          true,
          { "c3.zbw" } },
        { "second-profile.zbd", table ("<profile/><profile><samples><sample uuid=\"d4\"/></samples></profile>"), true, {} },
        { "no-samples.zbd", table ("<profile><layers/></profile>"), true, {} },
        { "any-extension.txt", table ("<profile><samples><sample uuid=\"e5\"/></samples></profile>"), true, { "e5.zbw" } },
        { "escape.zbd",
          table ("<profile><samples><sample uuid=\"../outside\"/><sample uuid=\"..\"/><sample uuid=\"sub/inner\"/>"
                 "<sample uuid=\"back\\slash\"/><sample uuid=\"f6\"/></samples></profile>"),
          true,
          { "f6.zbw" } },
        { "text.zbd", "plain text", false, {} },
    };

    for (const auto& c : cases)
    {
        const auto file = write (folder.getChildFile (c.fileName), c.text);
        // The array starts with one entry, to show that the parser appends and never clears, also
        // when it fails.
        juce::Array<juce::File> samples { folder.getChildFile ("kept.zbw") };

        EXPECT_EQ (SoundFile::parseDispatchFile (file, samples), c.parsed) << c.fileName;
        auto expected = c.samples;
        expected.insert (0, "kept.zbw");
        EXPECT_EQ (names (samples), expected) << c.fileName;

        // Samples are looked for beside the table itself, so none may end up in another folder,
        // whatever its uuid says.
        for (const auto& sample : samples)
            EXPECT_EQ (sample.getParentDirectory(), folder) << c.fileName;
    }

    juce::Array<juce::File> none;
    // A missing file is reported like one that can't be parsed, and the array stays empty.
    EXPECT_FALSE (SoundFile::parseDispatchFile (folder.getChildFile ("missing.zbd"), none));
    EXPECT_TRUE (none.isEmpty());
}

TEST (SoundFileReaders, PresetSources)
{
    const auto folder = vt::test::makeTempFolder ("presets");

    struct Case
    {
        const char* fileName;
        juce::String text;
        bool parsed;
        juce::StringArray sources;
        juce::StringArray releaseSources;
    };

    const auto preset = [] (const juce::String& slots) { return "<preset><oscSlots>" + slots + "</oscSlots></preset>"; };

    // In "two.zbp" the first slot gives Kick.zbs and, from its first releasePreset only,
    // KickTail.zbs. The second slot names the same source in other letters and is skipped as a
    // duplicate. The third gives Snare.zbs, but not its release, since the type must be exactly
    // "sample" and it says "Sample". A release counts even if its slot has no source, and oscSlots
    // must be a direct child of the root.
    const Case cases[] = {
        { "two.zbp",
          preset (
              "<oscSlot soundSource=\"Sources/Kick.zbs\" type=\"sample\"><releasePreset soundSource=\"Sources/KickTail.zbs\"/>"
              "<releasePreset soundSource=\"Sources/Other.zbs\"/></oscSlot>"
              "<OSCSLOT soundSource=\"sources/kick.ZBS\" type=\"wavetable\"/>"
              "<oscSlot soundSource=\"Sources/Snare.zbs\" type=\"Sample\"><releasePreset "
              "soundSource=\"Sources/SnareTail.zbs\"/></oscSlot>"),
          true,
          { "Sources/Kick.zbs", "Sources/Snare.zbs" },
          { "Sources/KickTail.zbs" } },
        { "empty-slot.zbp", preset ("<oscSlot type=\"sample\"/><oscSlot soundSource=\"\"/>"), true, {}, {} },
        { "release-only.zbp",
          preset ("<oscSlot type=\"sample\"><releasePreset soundSource=\"Tail.zbs\"/></oscSlot>"),
          true,
          {},
          { "Tail.zbs" } },
        { "no-slots.zbp", "<preset><fileHeader PresetName=\"Empty\"/></preset>", true, {}, {} },
        { "nested-slots.zbp",
          "<preset><group><oscSlots><oscSlot soundSource=\"A.zbs\"/></oscSlots></group></preset>",
          true,
          {},
          {} },
        { "text.zbp", "just some words", false, {}, {} },
    };

    for (const auto& c : cases)
    {
        const auto file = write (folder.getChildFile (c.fileName), c.text);
        juce::Array<RelativePath> sources, releaseSources;
        // A marker text rather than an empty string: it shows that the error is written only on
        // failure and left alone on success.
        juce::String error = "untouched";

        EXPECT_EQ (SoundFile::parsePresetFile (file, sources, releaseSources, error), c.parsed) << c.fileName;
        EXPECT_EQ (texts (sources), c.sources) << c.fileName;
        EXPECT_EQ (texts (releaseSources), c.releaseSources) << c.fileName;
        EXPECT_EQ (error, c.parsed ? juce::String ("untouched") : juce::String ("Invalid xml file")) << c.fileName;
    }
}

TEST (SoundFileReaders, PresetReferencesGatherAcrossCallsWithoutDuplicates)
{
    const auto folder = vt::test::makeTempFolder ("presets");
    const auto file = write (folder.getChildFile ("pad.zbp"),
                             "<preset><oscSlots><oscSlot soundSource=\"Sources/Pad.zbs\" type=\"sample\">"
                             "<releasePreset soundSource=\"Sources/PadTail.zbs\"/></oscSlot></oscSlots></preset>");

    // One array for both lists, as the preset import passes it.
    juce::Array<RelativePath> all { RelativePath ("SOURCES/PAD.ZBS") };
    juce::String error;

    // Passing one array twice makes both parameters refer to the same list. Pad.zbs matches the
    // entry already there except for case, so the old spelling stays and only PadTail.zbs is
    // added. The second call finds both present and adds nothing.
    EXPECT_TRUE (SoundFile::parsePresetFile (file, all, all, error));
    EXPECT_TRUE (SoundFile::parsePresetFile (file, all, all, error));
    EXPECT_EQ (texts (all), juce::StringArray ({ "SOURCES/PAD.ZBS", "Sources/PadTail.zbs" }));
}

TEST (SoundFileReaders, DeepOrHugeFilesAreRefusedWithoutReadingThem)
{
    const auto folder = vt::test::makeTempFolder ("hostile");

    // Nested about 20,000 deep (60 KB), such a file would overflow the stack of the framework's XML parser; so would
    // a far deeper one.
    for (const int depth : { 20000, 200000 })
    {
        // Builds well-formed text, so a refusal can't be due to broken syntax. With depth 2, "a"
        // and "b" give <a><b><b></b></b></a>. The names passed below are elements the readers look
        // for.
        const auto deep = [depth] (const juce::String& outer, const juce::String& inner)
        {
            return "<" + outer + ">" + juce::String::repeatedString ("<" + inner + ">", depth)
                + juce::String::repeatedString ("</" + inner + ">", depth) + "</" + outer + ">";
        };

        const auto source = write (folder.getChildFile ("Deep.zbs"), deep ("soundSource", "fileHeader"));
        const auto table = write (folder.getChildFile ("Deep.zbd"), deep ("dispatch", "profiles"));
        const auto presetFile = write (folder.getChildFile ("Deep.zbp"), deep ("preset", "oscSlots"));

        // Refusal shows differently in each reader: type None here, false with no samples for the
        // table, and false with an error text for the preset, the same text as for a file that
        // isn't XML.
        EXPECT_EQ (SoundFile::parseSoundSourceNameAndType (source).second, SoundSourceType::None);

        juce::Array<juce::File> samples;
        EXPECT_FALSE (SoundFile::parseDispatchFile (table, samples));
        EXPECT_TRUE (samples.isEmpty());

        juce::Array<RelativePath> sources, releaseSources;
        juce::String error;
        EXPECT_FALSE (SoundFile::parsePresetFile (presetFile, sources, releaseSources, error));
        EXPECT_EQ (error, "Invalid xml file");
    }

    // A content file larger than any the instrument writes is not read into memory, and the log says why.
    const auto huge = folder.getChildFile ("Huge.zbd");
    {
        const int fd = ::open (huge.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE (fd, 0);
        // The cast comes first so that the product is computed as off_t: 2147483648 is one more
        // than a 32-bit int can hold.
        ASSERT_EQ (::ftruncate (fd, (off_t)2 * 1024 * 1024 * 1024), 0); // sparse: takes no room
        ::close (fd);
    }

    // Installed only now, so that messages about the deep files are not captured.
    vt::test::CapturingLogger log;
    juce::Array<juce::File> samples;
    EXPECT_FALSE (SoundFile::parseDispatchFile (huge, samples));
    const auto lines = log.recordsContaining ("Huge.zbd");
    // Exactly one record may name the file, and it has to give the actual size, so that a user's
    // log explains why the content is missing.
    ASSERT_EQ (lines.size(), 1) << log.allText();
    EXPECT_TRUE (lines[0].contains ("2147483648 bytes, more than the")) << lines[0];
}
