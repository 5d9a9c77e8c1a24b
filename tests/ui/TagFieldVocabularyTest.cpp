// The tag field's vocabulary kept across changes of the tag list: after any change it equals what reading the list
// afresh gives (each value once, in code-point order, with its lower-cased text), and a vocabulary handed out is
// never changed afterwards.
#include "ui/dialogs/TagFieldVocabulary.h"
#include "model/TagsListModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace
{
using TagList = juce::Array<std::shared_ptr<VTMediaLibTag>>;

std::shared_ptr<VTMediaLibTag> tagOf (const juce::String& value)
{
    static int nextId = 1;
    return std::make_shared<VTMediaLibTag> (nextId++, (TagType)1, value, juce::StringArray(), 0);
}

/** What the vocabulary should hold, worked out plainly from the list. */
struct Expected
{
    std::vector<std::string> texts, lowerTexts;
};

Expected expectedOf (const TagList& tags)
{
    std::vector<std::string> values;
    for (const auto& tag : tags)
        if (tag != nullptr)
            values.push_back (tag->value.toStdString());
    std::sort (values.begin(), values.end()); // std::string compares bytes as unsigned: code-point order in UTF-8
    values.erase (std::unique (values.begin(), values.end()), values.end());
    Expected expected;
    expected.texts = values;
    for (const auto& value : values)
        expected.lowerTexts.push_back (juce::String::fromUTF8 (value.c_str()).toLowerCase().toStdString());
    return expected;
}

Expected heldBy (const TagFieldVocabulary::Vocabulary& vocabulary)
{
    Expected held;
    for (const auto& text : vocabulary.texts)
        held.texts.push_back (text.toStdString());
    held.lowerTexts = vocabulary.lowerTexts;
    return held;
}

void expectMatches (TagFieldVocabulary& kept, TagsListModel& list, const std::string& step)
{
    list.markChanged(); // as the list's writers do after each write, then their update
    kept.update (list);
    const auto vocabulary = kept.of (&list);
    ASSERT_NE (vocabulary, nullptr) << step;
    const auto expected = expectedOf (list.m_items);
    const auto held = heldBy (*vocabulary);
    EXPECT_EQ (held.texts, expected.texts) << step;
    EXPECT_EQ (held.lowerTexts, expected.lowerTexts) << step;

    TagFieldVocabulary fresh;
    const auto read = fresh.of (&list);
    EXPECT_EQ (read->texts, vocabulary->texts) << step << ": the same as a first reading";
    EXPECT_EQ (read->lowerTexts, vocabulary->lowerTexts) << step;
}
} // namespace

TEST (TagFieldVocabularyTest, FollowsEachChangeOfTheListAsAFirstReadingWould)
{
    TagsListModel list;
    for (const auto* value : { "Tape", "tape", "Dust", "Écho", "écho", "Tape", "", "Zither", "ßass", "Vinyl" })
        list.m_items.add (tagOf (juce::String::fromUTF8 (value)));
    list.m_items.insert (3, nullptr);

    TagFieldVocabulary kept;
    expectMatches (kept, list, "first reading");

    auto& tags = list.m_items;
    struct Step
    {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        { "a new value added at the end", [&] { tags.add (tagOf ("Marimba")); } },
        { "a value held already added", [&] { tags.add (tagOf ("Dust")); } },
        { "a new value added at the start", [&] { tags.insert (0, tagOf ("Anvil")); } },
        { "added in the middle", [&] { tags.insert (5, tagOf ("Kalimba")); } },
        { "a tag renamed to a new value", [&] { tags[2]->value = "Granular"; } },
        { "a tag renamed to a value held already", [&] { tags[1]->value = "Vinyl"; } },
        { "renamed to its own value again, in a new text", [&] { tags[1]->value = juce::String ("Vin") + "yl"; } },
        { "one of two holders of a value removed", [&] { tags.remove (tags.indexOf (tags.getLast())); } },
        { "the last holder of a value removed", [&] { tags.remove (0); } },
        { "a tag without an object inserted", [&] { tags.insert (4, nullptr); } },
        { "tags without objects removed", [&] { tags.removeAllInstancesOf (nullptr); } },
        { "two tags swapped", [&] { tags.swap (0, tags.size() - 1); } },
        { "the order reversed", [&] { std::reverse (tags.begin(), tags.end()); } },
        { "every tag renamed in place",
          [&]
          {
              for (auto& tag : tags)
                  tag->value = tag->value.toUpperCase() + " 2";
          } },
        { "every value again, each in a new text",
          [&]
          {
              for (auto& tag : tags)
                  tag->value = juce::String (tag->value.toStdString());
          } },
        { "then one renamed", [&] { tags[3]->value = "Reel"; } },
        { "the list emptied", [&] { tags.clear(); } },
        { "still empty", [] {} },
        { "a whole new list",
          [&]
          {
              for (const auto* value : { "b", "A", "a", "B", "a" })
                  tags.add (tagOf (value));
          } },
        { "the same tags in new objects",
          [&]
          {
              for (auto& tag : tags)
                  tag = tagOf (tag->value);
          } },
    };
    for (const auto& step : steps)
    {
        step.change();
        expectMatches (kept, list, step.what);
    }
}

TEST (TagFieldVocabularyTest, FollowsRandomChangesOfALargeList)
{
    // Few distinct values, so that values are often held by several tags and lose or regain their last holder.
    juce::Random random (20261217);
    const auto valueOf = [&random]
    {
        const auto n = random.nextInt (400);
        return (n % 3 == 0 ? juce::String ("Tag ") : juce::String ("tag ")) + juce::String (n);
    };
    TagsListModel list;
    auto& tags = list.m_items;
    for (int i = 0; i < 1000; ++i)
        tags.add (tagOf (valueOf()));

    TagFieldVocabulary kept;
    expectMatches (kept, list, "first reading");
    for (int step = 0; step < 300; ++step)
    {
        // One to four edits between two readings, of any kind, anywhere.
        for (int edits = 1 + random.nextInt (4); edits > 0; --edits)
        {
            const auto at = random.nextInt (tags.size() + 1);
            switch (random.nextInt (4))
            {
            case 0:
                tags.insert (at, tagOf (valueOf()));
                break;
            case 1:
                if (at < tags.size())
                    tags.remove (at);
                break;
            case 2:
                if (at < tags.size())
                    tags[at]->value = valueOf();
                break;
            default:
                if (at < tags.size())
                    tags.swap (at, random.nextInt (tags.size()));
                break;
            }
        }
        expectMatches (kept, list, "step " + std::to_string (step));
        if (testing::Test::HasFailure())
            break;
    }
}

TEST (TagFieldVocabularyTest, AChangeIsWhatTheListLostAndGainedWhereverItLies)
{
    // A list of 2,000 tags read once; then, as a tag load or an edit leaves it, the change found against that reading.
    // Tags the load gives again unchanged keep their objects; a renamed tag is a new object at the same row.
    const auto valueAt = [] (int i) { return "tag " + juce::String (i); };
    const auto renamedAt = [&] (TagList& tags, int row) { tags.set (row, tagOf ("renamed " + juce::String (row))); };
    struct Case
    {
        const char* what;
        std::function<void (TagList&)> change;
        std::vector<std::string> removed, added;
    };
    const std::vector<Case> cases {
        { "two tags far apart renamed",
          [&] (TagList& t)
          {
              renamedAt (t, 1);
              renamedAt (t, 1998);
          },
          { "tag 1", "tag 1998" },
          { "renamed 1", "renamed 1998" } },
        { "a tag removed in the middle and one renamed near the end",
          [&] (TagList& t)
          {
              t.remove (1000);
              renamedAt (t, 1990);
          },
          { "tag 1000", "tag 1991" },
          { "renamed 1990" } },
        { "a tag added at the start and one renamed at the end",
          [&] (TagList& t)
          {
              t.insert (0, tagOf ("added"));
              renamedAt (t, 2000);
          },
          { "tag 1999" },
          { "added", "renamed 2000" } },
        { "two tags far apart exchanged", [] (TagList& t) { t.swap (3, 1996); }, {}, {} },
        { "a tag given an equal value in another text",
          [] (TagList& t) { t.set (5, tagOf (juce::String ("tag 5").toStdString())); },
          {},
          {} },
        { "nothing", [] (TagList&) {}, {}, {} },
    };

    for (const auto& c : cases)
    {
        TagList tags;
        for (int i = 0; i < 2000; ++i)
            tags.add (tagOf (valueAt (i)));
        std::vector<juce::String> kept;
        const auto firstReading = TagFieldVocabulary::changeOf (kept, tags);
        ASSERT_EQ (firstReading.added.size(), 2000u) << c.what;

        c.change (tags);
        const auto change = TagFieldVocabulary::changeOf (kept, tags);
        const auto texts = [] (const std::vector<juce::String>& values)
        {
            std::vector<std::string> out;
            for (const auto& value : values)
                out.push_back (value.toStdString());
            return out;
        };
        EXPECT_EQ (texts (change.removed), c.removed) << c.what;
        EXPECT_EQ (texts (change.added), c.added) << c.what;

        std::vector<juce::String> now;
        for (const auto& tag : tags)
            now.push_back (tag->value);
        EXPECT_TRUE (kept == now) << c.what << ": the list's values are kept for the next reading";
    }
}

TEST (TagFieldVocabularyTest, AVocabularyGivenOutIsNeverChanged)
{
    TagsListModel list;
    for (const auto* value : { "Dust", "Tape", "Vinyl" })
        list.m_items.add (tagOf (value));

    TagFieldVocabulary kept;
    const auto first = kept.of (&list);
    EXPECT_EQ (kept.of (&list), first) << "the same list gives the same object";

    list.m_items.add (tagOf ("Anvil"));
    list.m_items[1]->value = "Reel";
    list.markChanged();
    kept.update (list);
    const auto second = kept.of (&list);
    EXPECT_NE (second, first);
    EXPECT_EQ (first->texts, juce::Array<juce::String> ("Dust", "Tape", "Vinyl")) << "the one held is left as it was";
    EXPECT_EQ (first->lowerTexts, (std::vector<std::string> { "dust", "tape", "vinyl" }));
    EXPECT_EQ (second->texts, juce::Array<juce::String> ("Anvil", "Dust", "Reel", "Vinyl"));

    // No list at all reads as an empty one.
    EXPECT_TRUE (kept.of (nullptr)->texts.isEmpty());
    EXPECT_EQ (second->texts.size(), 4) << "held still";
    EXPECT_EQ (kept.of (&list)->texts, second->texts);
}

TEST (TagFieldVocabularyTest, AnUnchangedCountGivesTheKeptVocabularyWithoutReadingTheList)
{
    TagsListModel list;
    for (const auto* value : { "Dust", "Tape", "Vinyl" })
        list.m_items.add (tagOf (value));
    TagFieldVocabulary kept;
    const auto first = kept.of (&list);

    // The rows' lock held by another thread: a reading of the rows would wait for it.
    juce::WaitableEvent held, release;
    std::thread holder (
        [&]
        {
            const juce::ScopedLock sl (list.getLock());
            held.signal();
            release.wait (10000);
        });
    ASSERT_TRUE (held.wait (10000));
    std::promise<std::shared_ptr<const TagFieldVocabulary::Vocabulary>> given;
    auto answer = given.get_future();
    std::thread reader ([&] { given.set_value (kept.of (&list)); });
    const auto ready = answer.wait_for (std::chrono::seconds (10)) == std::future_status::ready;
    release.signal();
    holder.join();
    reader.join();
    ASSERT_TRUE (ready) << "the list was read although its count is unchanged";
    EXPECT_EQ (answer.get(), first);
}

TEST (TagFieldVocabularyTest, EachWriteOfTheListGivesANewCompleteVocabulary)
{
    // Each write as the list's writers make it: the rows changed and the count bumped under the list's lock, then
    // the writer's update; the next reading gives a new vocabulary equal to a first reading, and that one again,
    // whether or not a vocabulary was read before the write.
    struct Write
    {
        const char* what;
        std::function<void (TagList&)> change;
    };
    const Write writes[] = {
        { "a tag added", [] (TagList& t) { t.add (tagOf ("Anvil")); } },
        { "a tag removed", [] (TagList& t) { t.remove (0); } },
        { "a tag replaced by a renamed one", [] (TagList& t) { t.set (1, tagOf ("Reel")); } },
        { "tags far apart replaced",
          [] (TagList& t)
          {
              t.set (0, tagOf ("Bell"));
              t.set (t.size() - 1, tagOf ("Zither"));
          } },
        { "the list replaced by another",
          [] (TagList& t)
          {
              TagList other;
              for (const auto* value : { "b", "A", "a" })
                  other.add (tagOf (value));
              t.swapWith (other);
          } },
        { "the list emptied", [] (TagList& t) { t.clear(); } },
    };
    for (const bool readBefore : { false, true })
    {
        for (const auto& write : writes)
        {
            TagsListModel list;
            for (const auto* value : { "Dust", "Tape", "Vinyl", "Tape" })
                list.m_items.add (tagOf (value));
            TagFieldVocabulary kept;
            if (!readBefore)
                kept.update (list);
            const auto before = kept.of (&list);
            const auto what = std::string (write.what) + (readBefore ? ", read before" : "");
            {
                const juce::ScopedLock sl (list.getLock());
                write.change (list.m_items);
                list.markChanged();
            }
            kept.update (list);
            const auto after = kept.of (&list);
            EXPECT_NE (after, before) << what;
            EXPECT_EQ (heldBy (*after).texts, expectedOf (list.m_items).texts) << what;
            EXPECT_EQ (heldBy (*after).lowerTexts, expectedOf (list.m_items).lowerTexts) << what;
            EXPECT_EQ (kept.of (&list), after) << what << ": the same object while the list stays the same";
        }
    }
}

TEST (TagFieldVocabularyTest, AReadingWhileAWriteIsOnItsWayGivesTheLastCompleteVocabulary)
{
    // Between a writer's write of the list and its update of the vocabulary, a dialog takes the vocabulary its last
    // update made, at once and without reading the list (whose lock another thread holds here); the update then
    // gives the new one.
    TagsListModel list;
    for (const auto* value : { "Dust", "Tape", "Vinyl" })
        list.m_items.add (tagOf (value));
    TagFieldVocabulary kept;
    kept.update (list);
    const auto made = kept.of (&list);
    const auto readings = kept.getReadingsByReaders();

    {
        const juce::ScopedLock sl (list.getLock());
        list.m_items.set (1, tagOf ("Reel"));
        list.markChanged();
    }
    juce::WaitableEvent held, release;
    std::thread holder (
        [&]
        {
            const juce::ScopedLock sl (list.getLock());
            held.signal();
            release.wait (10000);
        });
    ASSERT_TRUE (held.wait (10000));
    std::promise<std::shared_ptr<const TagFieldVocabulary::Vocabulary>> given;
    auto answer = given.get_future();
    std::thread reader ([&] { given.set_value (kept.of (&list)); });
    const auto ready = answer.wait_for (std::chrono::seconds (10)) == std::future_status::ready;
    release.signal();
    holder.join();
    reader.join();
    ASSERT_TRUE (ready) << "the reading waited for the list";
    EXPECT_EQ (answer.get(), made);
    EXPECT_EQ (kept.getReadingsByReaders(), readings);

    kept.update (list);
    EXPECT_EQ (kept.of (&list)->texts, juce::Array<juce::String> ("Dust", "Reel", "Vinyl"));
    EXPECT_EQ (kept.getReadingsByReaders(), readings) << "the writer made it";
}

TEST (TagFieldVocabularyTest, AChangeIsMadeInPlaceInAVocabularyNobodyHolds)
{
    // Tags added one by one, each write followed by its update: while nobody holds the vocabulary before the one
    // now, the change is made in it rather than in a copy of the whole; one that a dialog holds stays as it was.
    TagsListModel list;
    for (int i = 0; i < 2000; ++i)
        list.m_items.add (tagOf ("tag " + juce::String (i)));
    TagFieldVocabulary kept;
    kept.update (list);
    const auto addOne = [&] (const juce::String& value)
    {
        {
            const juce::ScopedLock sl (list.getLock());
            list.m_items.add (tagOf (value));
            list.markChanged();
        }
        kept.update (list);
    };

    for (int i = 0; i < 6; ++i)
    {
        addOne ("added " + juce::String (i));
        expectMatches (kept, list, "added " + std::to_string (i));
    }
    EXPECT_LE (kept.getWholeCopies(), 1) << "one copy to have a second vocabulary, then each change in place";

    const auto held = kept.of (&list);
    const auto heldTexts = held->texts;
    const auto copies = kept.getWholeCopies();
    for (int i = 0; i < 3; ++i)
    {
        addOne ("while held " + juce::String (i));
        expectMatches (kept, list, "while held " + std::to_string (i));
    }
    EXPECT_EQ (held->texts, heldTexts) << "the one held is left as it was";
    EXPECT_LE (kept.getWholeCopies(), copies + 2);
}
