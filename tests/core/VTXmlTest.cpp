// The one XML reader of outside text: nesting measured before JUCE's recursive parser sees the text, deep or
// long texts refused, special files never read; and the update feed, which reads through it.
#include "core/VTXml.h"
#include "core/Appcast.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** Elements nested `depth` deep: about three bytes a level, as a hostile content file. */
juce::String nested (int depth)
{
    return juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth);
}

int depthOf (const juce::String& text)
{
    return VTXml::nestingDepth (text.toRawUTF8(), text.getNumBytesAsUTF8(), 1000);
}
} // namespace

TEST (VTXml, CountsElementNestingLikeTheParser)
{
    const std::pair<const char*, int> cases[] {
        { "", 0 },
        { "<a/>", 0 },
        { "<a></a>", 1 },
        { "<?xml version=\"1.0\"?><a><b x=\"1\"/><c><d></d></c></a>", 3 },
        { "<a><!-- <b><c><d> --></a>", 1 },
        { "<a><![CDATA[<b><c><d>]]></a>", 1 },
        { "<!DOCTYPE a [<!ENTITY e \"<b><c>\">]><a/>", 0 },
        { "<a x=\"></a>\" y='<b>'><b></b></a>", 2 },
        { "<a x=\"/\"><b/></a>", 1 },
        { "</a></a><a><b>", 2 },
        { "<a x=\"unterminated <b><c>", 1 },
    };

    for (const auto& [text, depth] : cases)
        EXPECT_EQ (depthOf (text), depth) << text;

    EXPECT_EQ (depthOf (nested (5000)), 1001) << "the count stops past the limit";
}

TEST (VTXml, DeepOrLongTextIsRefusedBeforeParsingAndTheRestParsedAsJuceDoes)
{
    juce::String error;
    EXPECT_EQ (VTXml::parse (nested (VTXml::maxDepth + 1), VTXml::maxDepth, &error), nullptr);
    EXPECT_TRUE (error.contains ("nested deeper")) << error;

    // About 60 KB nested 20,000 deep would overflow the stack of JUCE's parser; a far deeper one is refused too.
    for (const int depth : { 20000, 200000 })
        EXPECT_EQ (VTXml::parse (nested (depth)), nullptr) << depth;

    const auto accepted = VTXml::parse (nested (VTXml::maxDepth));
    ASSERT_NE (accepted, nullptr);
    EXPECT_TRUE (accepted->hasTagName ("a"));

    const auto root = VTXml::parse ("<root version=\"3\"><child name=\"x\"/></root>");
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getChildByName ("child")->getStringAttribute ("name"), "x");

    error = "previous";
    EXPECT_EQ (VTXml::parse ("not xml <", VTXml::maxDepth, &error), nullptr);
    EXPECT_NE (error, "previous");
}

TEST (VTXml, FilesAreReadOnlyWhenRegularAndSmallEnough)
{
    const auto folder = vt::test::makeTempFolder ("xml");
    vt::test::CapturingLogger log;

    const auto good = folder.getChildFile ("good.zbs");
    ASSERT_TRUE (good.replaceWithText ("<soundSource><fileHeader PresetName=\"P\"/></soundSource>"));
    const auto root = VTXml::parseFile (good);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getChildByName ("fileHeader")->getStringAttribute ("PresetName"), "P");

    const auto deep = folder.getChildFile ("deep.zbs");
    ASSERT_TRUE (deep.replaceWithText (nested (20000)));
    EXPECT_EQ (VTXml::parseFile (deep), nullptr);
    EXPECT_EQ (log.recordsContaining ("deep.zbs").size(), 1) << log.allText();

    // A sparse file past the limit is refused by its size: nothing of it is read.
    const auto huge = folder.getChildFile ("huge.zbs");
    {
        const int fd = ::open (huge.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE (fd, 0);
        ASSERT_EQ (::ftruncate (fd, (off_t)VTXml::maxBytes + 1), 0);
        ::close (fd);
    }
    juce::String error;
    EXPECT_EQ (VTXml::parseFile (huge, &error), nullptr);
    EXPECT_TRUE (error.contains ("bytes allowed")) << error;
    const auto sizeLines = log.recordsContaining ("huge.zbs");
    ASSERT_EQ (sizeLines.size(), 1) << log.allText();
    EXPECT_TRUE (sizeLines[0].contains (juce::String ((juce::int64)VTXml::maxBytes + 1) + " bytes")) << sizeLines[0];

    // A named pipe without a writer is refused at once: opening it does not wait for one.
    const auto pipe = folder.getChildFile ("pipe.zbs");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0644), 0);
    EXPECT_EQ (VTXml::parseFile (pipe), nullptr);
    EXPECT_EQ (VTXml::parseFile (juce::File ("/dev/null")), nullptr);
    EXPECT_EQ (VTXml::parseFile (folder.getChildFile ("missing.zbs")), nullptr);
    EXPECT_EQ (VTXml::parseFile (folder), nullptr);
}

TEST (VTXml, TheUpdateFeedIsReadThroughIt)
{
    juce::String error;
    EXPECT_FALSE (Appcast::parse ("<rss><channel>" + nested (20000) + "</channel></rss>", error).has_value());
    EXPECT_EQ (error, "the feed is nested too deeply");

    EXPECT_FALSE (Appcast::parse ("<rss>" + nested (VTXml::maxDepth) + "</rss>", error).has_value());
    EXPECT_EQ (error, "the feed is nested too deeply") << "the feed's own, smaller limit";
}

namespace
{
/** The characters of the element's names, values and texts, and of every element below it. */
int expandedLength (const juce::XmlElement& element)
{
    int length = element.getTagName().length();

    for (int i = 0; i < element.getNumAttributes(); ++i)
        length += element.getAttributeName (i).length() + element.getAttributeValue (i).length();

    if (element.isTextElement())
        length += element.getText().length();

    for (const auto* child : element.getChildIterator())
        length += expandedLength (*child);

    return length;
}
} // namespace

TEST (VTXml, EntityHeavyTextIsRefusedBeforeParsingAndOrdinaryEntitiesPass)
{
    const auto many = [] (const char* reference, int count) { return juce::String::repeatedString (reference, count); };

    struct Case
    {
        const char* name;
        juce::String text;
        bool accepted;
    };
    const Case cases[] = {
        { "a few in a value", "<a v=\"" + many ("&amp;", 100) + "\">" + many ("&lt;&#65;", 100) + "</a>", true },
        { "values at the limit",
          "<a v=\"" + many ("&amp;", VTXml::maxEntityReferencesPerValue) + "\" w=\""
              + many ("&quot;", VTXml::maxEntityReferencesPerValue) + "\"/>",
          true },
        { "one value beyond it", "<a v='" + many ("&amp;", VTXml::maxEntityReferencesPerValue + 1) + "'/>", false },
        { "a text full of them", "<a>" + many ("&#65;", VTXml::maxEntityReferences + 1) + "</a>", false },
        { "own entities used a few times", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>" + many ("&e;", 100) + "</a>", true },
        { "own entities used too often",
          "<!DOCTYPE a [<!ENTITY e \"x\">]><a>" + many ("&e;", VTXml::maxDeclaredEntityReferences + 1) + "</a>", false },
        { "own entities built of others", "<!DOCTYPE a [<!ENTITY b \"xx\"><!ENTITY c \"&b;&b;\">]><a>&c;</a>", false },
        { "parameter entities", "<!DOCTYPE a [<!ENTITY % p \"x\">%p;]><a/>", false },
        { "a long definition", "<!DOCTYPE a [" + many ("<!ENTITY e \"x\">", 5000) + "]><a/>", false },
        { "entities in comments and CDATA cost nothing",
          "<a><!--" + many ("&amp;", VTXml::maxEntityReferences + 1) + "--><![CDATA["
              + many ("&e;", VTXml::maxDeclaredEntityReferences + 1) + "]]></a>",
          true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::String error;
        const auto root = VTXml::parse (c.text, VTXml::maxDepth, &error);
        EXPECT_EQ (root != nullptr, c.accepted) << error;
        // The work is bounded by the text: a refusal comes from the count made before the parse, which expands
        // nothing, and an accepted text expands to no more characters than it has.
        const auto utf8 = c.text.toStdString();
        juce::String reason;
        EXPECT_EQ (VTXml::areEntitiesWithinBounds (utf8.data(), utf8.size(), &reason), c.accepted) << reason;

        if (root != nullptr)
        {
            EXPECT_LE (expandedLength (*root), c.text.length());
        }

        if (!c.accepted)
        {
            EXPECT_TRUE (error.contains ("entit") || error.contains ("definitions")) << error;
        }
    }

    // A file says so in the log.
    const auto file = vt::test::makeTempFolder ("entities").getChildFile ("heavy.xml");
    ASSERT_TRUE (file.replaceWithText ("<a v=\"" + many ("&amp;", VTXml::maxEntityReferencesPerValue + 1) + "\"/>"));
    vt::test::CapturingLogger log;
    EXPECT_EQ (VTXml::parseFile (file), nullptr);
    EXPECT_EQ (log.recordsContaining ("heavy.xml").size(), 1);
}
