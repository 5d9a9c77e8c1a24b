// The tag editor: how it changes items' tags in memory (without a library manager, the given tag objects are
// the ones bound), and, signed in against the service emulator, how an opening and a close apply the edits.
#include "ui/tags/VTTagsPanelEditor.h"
#include "support/TestEnvironment.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/TagsSupport.h"

using namespace vt::test;

namespace tagseditor_test
{
using Tags = juce::Array<std::shared_ptr<VTMediaLibTag>>;

struct ChangeLog : VTMediaLibFile::Listener
{
    void VTMediaLibFileChanged (VTMediaLibFile*) override { ++changes; }
    int changes = 0;
};

class TagsLocalBindingTest : public DrawingTest
{
protected:
    std::shared_ptr<VTMediaLibTag> bass = makeTag (1, 4, "Bass"), dark = makeTag (2, 2, "Dark"), warm = makeTag (3, 2, "Warm"),
                                   funk = makeTag (4, 1, "Funk"), offlineBass = makeTag (1, 4, "Bass offline", true),
                                   loop = makeTag (9, 3, "Loop");
};

TEST_F (TagsLocalBindingTest, ComparesByLookupIdAndChangesEveryItem)
{
    struct Case
    {
        const char* name;
        Tags itemA, itemB, oldTags, newTags;
        juce::StringArray added, removed, afterA, afterB;
    };

    const std::vector<Case> cases {
        { "removing the shared tag", { bass, dark }, { bass, warm }, { bass }, {}, {}, { "Bass" }, { "Dark" }, { "Warm" } },
        { "adding a tag to both",
          { bass, dark },
          { bass, warm },
          { bass },
          { bass, funk },
          { "Funk" },
          {},
          { "Bass", "Dark", "Funk" },
          { "Bass", "Warm", "Funk" } },
        { "no change", { bass, dark }, { bass, warm }, { bass }, { bass }, {}, {}, { "Bass", "Dark" }, { "Bass", "Warm" } },
        { "an offline tag is another tag",
          { bass },
          { bass },
          { bass },
          { offlineBass },
          { "Bass offline" },
          { "Bass" },
          { "Bass offline" },
          { "Bass offline" } },
        { "empty pointers are skipped",
          { dark },
          { warm },
          { nullptr },
          { nullptr, funk },
          { "Funk" },
          {},
          { "Dark", "Funk" },
          { "Warm", "Funk" } },
        { "ascending by id",
          {},
          {},
          {},
          { funk, bass, warm },
          { "Bass", "Warm", "Funk" },
          {},
          { "Bass", "Warm", "Funk" },
          { "Bass", "Warm", "Funk" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VTMediaLibFile a, b;
        for (auto& t : c.itemA)
            a.addTag (t);
        for (auto& t : c.itemB)
            b.addTag (t);

        Tags added, removed;
        VTTagsPanelEditor::bindUnbindTagsLocally (c.newTags, { &a, &b }, c.oldTags, added, removed);

        EXPECT_EQ (valuesOf (added), c.added);
        EXPECT_EQ (valuesOf (removed), c.removed);
        EXPECT_EQ (valuesOf (a.m_tags), c.afterA);
        EXPECT_EQ (valuesOf (b.m_tags), c.afterB);
    }
}

TEST_F (TagsLocalBindingTest, MainTypeTagSetsTheItemsMainTypeAndItemsHearLater)
{
    VTMediaLibFile a;
    a.m_mainType = MediaMainType::OneShots;
    ChangeLog log;
    a.addListener (&log);

    Tags added, removed;
    VTTagsPanelEditor::bindUnbindTagsLocally ({ loop, loop }, { &a, nullptr }, {}, added, removed);

    EXPECT_EQ (valuesOf (added), juce::StringArray ({ "Loop" }));
    EXPECT_EQ (a.m_mainType, MediaMainType::Loops);
    EXPECT_EQ (a.m_tags.size(), 1);
    EXPECT_EQ (log.changes, 0) << "told on the message thread afterwards, not during the call";
    EXPECT_TRUE (runMessageLoopUntil ([&] { return log.changes == 1; }));
    a.removeListener (&log);
}
} // namespace tagseditor_test
