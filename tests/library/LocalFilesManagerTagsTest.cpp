#include "LibraryFixture.h"

#include "library/LocalFilesManager.h"
#include "model/TagsListModel.h"

#include <atomic>
#include <thread>

namespace
{
using vt::test::LibraryFixture;
using Tags = LibraryFixture;

std::shared_ptr<VTMediaLibTag> tag (int id, const juce::String& value, bool offline = false, const juce::String& aliases = {})
{
    return std::make_shared<VTMediaLibTag> (juce::JSON::parse ("{\"id\": " + juce::String (id) + ", \"value\": \"" + value
                                                               + "\", \"offline\": " + (offline ? "true" : "false")
                                                               + ", \"aliases\": \"" + aliases + "\"}"));
}

juce::String json (const juce::var& value)
{
    return juce::JSON::toString (value, true);
}

/** Counts the change notifications of a model. */
struct ChangeCounter : ListModelListener
{
    int changes = 0;
    void modelChanged() override { ++changes; }
};

juce::String read (const juce::File& file)
{
    return file.existsAsFile() ? file.loadFileAsString() : juce::String ("<none>");
}
} // namespace

TEST_F (Tags, NewTagsAreRegisteredOnce)
{
    LocalFilesManager manager;
    manager.m_tagsModel = std::make_shared<TagsListModel>();
    ChangeCounter counter;
    manager.m_tagsModel->addListener (&counter);

    const auto house = tag (5, "House", false, "warehouse;beat");
    const auto offlineFive = tag (5, "Garage", true);
    const auto renamed = tag (5, "Techno");

    manager.addNewTags ({ house, house, offlineFive, renamed });

    EXPECT_EQ (manager.m_tags.size(), 2);
    EXPECT_EQ (manager.m_tagsById.get (5, nullptr), house);
    EXPECT_EQ (manager.m_tagsById.get (-5, nullptr), offlineFive);
    EXPECT_EQ (manager.m_tagsModel->m_items, (juce::Array<std::shared_ptr<VTMediaLibTag>> { house, offlineFive }));

    // The analysis knows the value and the aliases of accepted tags only.
    EXPECT_EQ (manager.m_analyzer->extractTags ("Warehouse Beat Garage 01.wav"),
               juce::StringArray ({ "house", "warehouse", "beat", "garage" }));
    EXPECT_TRUE (manager.m_analyzer->extractTags ("Techno").isEmpty());

    // A tag still listed does not come back through addNewTags once its key is gone; addTagId brings it back.
    manager.removeTagId (house);
    EXPECT_EQ (manager.m_tagsById.get (5, nullptr), nullptr);
    manager.addNewTags ({ house });
    EXPECT_EQ (manager.m_tagsById.get (5, nullptr), nullptr);
    manager.addTagId (house);
    EXPECT_EQ (manager.m_tagsById.get (5, nullptr), house);

    // Only the first call changed the list, and only a change is told.
    manager.addNewTags ({});
    EXPECT_TRUE (vt::test::runMessageLoopUntil ([&] { return counter.changes == 1; }));
    vt::test::runMessageLoopFor (50);
    EXPECT_EQ (counter.changes, 1);
    EXPECT_EQ (manager.m_tags.size(), 2);
    manager.m_tagsModel->removeListener (&counter);
}

TEST_F (Tags, TagFileFallsBackToThePreviousOne)
{
    const juce::String valid = "{\"results\": [{\"id\": 1, \"value\": \"House\"}]}";
    const juce::String previous = "{\"results\": [{\"id\": 2, \"value\": \"Techno\"}]}";

    struct Case
    {
        const char* name;
        juce::String tags; // "<none>" for no file
        juce::String tagsB; // "<none>" for no file
        juce::String expected; // the value read, as JSON, or "unchanged"
        juce::String tagsAfter;
        juce::String tagsBAfter;
    };

    const Case cases[] = {
        { "valid tags", valid, previous, juce::JSON::toString (juce::JSON::parse (valid), true), valid, previous },
        { "tags missing", "<none>", previous, juce::JSON::toString (juce::JSON::parse (previous), true), previous, "<none>" },
        { "tags not JSON", "{broken", previous, juce::JSON::toString (juce::JSON::parse (previous), true), previous, "<none>" },
        { "tags null", "null", previous, juce::JSON::toString (juce::JSON::parse (previous), true), previous, "<none>" },
        { "tags empty", "", previous, juce::JSON::toString (juce::JSON::parse (previous), true), previous, "<none>" },
        { "both broken", "{broken", "also broken", "void", "{broken", "also broken" },
        { "neither", "<none>", "<none>", "unchanged", "<none>", "<none>" },
    };

    for (const auto& c : cases)
    {
        misc().getChildFile ("tags").deleteFile();
        misc().getChildFile ("tags_b").deleteFile();

        if (c.tags != "<none>")
            write (misc().getChildFile ("tags"), c.tags);

        if (c.tagsB != "<none>")
            write (misc().getChildFile ("tags_b"), c.tagsB);

        juce::var out ("unchanged");
        LocalFilesManager::loadTagsFromFile (out);

        if (c.expected == "unchanged")
            EXPECT_EQ (out, juce::var ("unchanged")) << c.name;
        else if (c.expected == "void")
            EXPECT_TRUE (out.isVoid()) << c.name;
        else
            EXPECT_EQ (juce::JSON::toString (out, true), c.expected) << c.name;

        EXPECT_EQ (read (misc().getChildFile ("tags")), c.tagsAfter) << c.name;
        EXPECT_EQ (read (misc().getChildFile ("tags_b")), c.tagsBAfter) << c.name;
    }
}

TEST_F (Tags, SavingRotatesOnlyAValidAnswer)
{
    const auto tags = misc().getChildFile ("tags");
    const auto tagsB = misc().getChildFile ("tags_b");

    const auto first = juce::JSON::parse ("{\"count\": 1, \"results\": [{\"id\": 1, \"value\": \"House\"}]}");
    ASSERT_TRUE (LocalFilesManager::saveTagsToFile (first));
    EXPECT_EQ (json (juce::JSON::parse (read (tags))), json (first));
    EXPECT_FALSE (tagsB.exists());

    const auto second = juce::JSON::parse ("{\"results\": [], \"ratio\": 0.123456789012345678}");
    ASSERT_TRUE (LocalFilesManager::saveTagsToFile (second));
    EXPECT_EQ (json (juce::JSON::parse (read (tagsB))), json (first));
    EXPECT_FALSE (read (tags).containsChar ('\n'));
    EXPECT_TRUE (juce::JSON::parse (read (tags)).isObject());

    // An answer that is no object is not written: both files stay as they were.
    const auto before = read (tags);
    for (const auto& answer : { juce::var(), juce::var ("not json"), juce::JSON::parse ("[1, 2]") })
    {
        EXPECT_FALSE (LocalFilesManager::saveTagsToFile (answer));
        EXPECT_EQ (read (tags), before);
        EXPECT_EQ (json (juce::JSON::parse (read (tagsB))), json (first));
    }

    juce::var out;
    LocalFilesManager::loadTagsFromFile (out);
    EXPECT_EQ (json (out), json (second));

    // No temporary file is left behind.
    EXPECT_EQ (misc().findChildFiles (juce::File::findFiles, false, "*tags*").size(), 2);
}

// The file-name analysis holds the value and aliases of each known tag and nothing else: a load that renames tags
// and gives them other aliases takes the old texts out, however many times the tags are renamed and back.
TEST_F (Tags, TheAnalysisHoldsTheTextsOfTheKnownTagsOnly)
{
    // A few tags are changed in place, many in a new list.
    for (const int count : { 20, 1000 })
    {
        LocalFilesManager manager;
        manager.m_tagsModel = std::make_shared<TagsListModel>();

        auto named = [] (int id, const juce::String& stem, int generation)
        {
            // Aliases are separated by blanks: an alias has none.
            const auto suffix = juce::String (generation) + "x" + juce::String (id);
            return tag (id, stem + " " + suffix, false, "alias" + suffix);
        };

        juce::Array<std::shared_ptr<VTMediaLibTag>> current;
        for (int id = 1; id <= count; ++id)
            current.add (named (id, "tag", 0));
        // "house" is one tag's value and another's alias.
        const auto house = tag (count + 1, "House");
        const auto deepHouse = tag (count + 2, "Deep House", false, "house");
        manager.addNewTags (current);
        manager.addNewTags ({ house, deepHouse });
        const auto texts = (size_t)(2 * count + 2);
        ASSERT_EQ (manager.m_analyzer->getNumKeywords(), texts) << count;

        for (int round = 1; round <= 20; ++round)
        {
            // Every tag renamed and given other aliases, then back to its first texts.
            for (const int generation : { round, 0 })
            {
                std::vector<std::pair<std::shared_ptr<VTMediaLibTag>, std::shared_ptr<VTMediaLibTag>>> changes;
                juce::Array<std::shared_ptr<VTMediaLibTag>> next;
                for (const auto& known : current)
                {
                    next.add (named (known->id, generation == 0 ? "tag" : "renamed", generation));
                    changes.emplace_back (known, next.getLast());
                }
                const auto before = current[7]->value + " " + current[7]->aliases[0];
                manager.replaceTags (changes);
                current = next;

                const auto now = current[7]->value + " " + current[7]->aliases[0];
                EXPECT_EQ (manager.m_analyzer->extractTags (now + ".wav"),
                           juce::StringArray (current[7]->value.toLowerCase(), current[7]->aliases[0]))
                    << count << " tags, round " << round;
                EXPECT_TRUE (manager.m_analyzer->extractTags (before + ".wav").isEmpty())
                    << before << ": held by no tag, " << count << " tags, round " << round;
                EXPECT_EQ (manager.m_analyzer->getNumKeywords(), texts) << count << " tags, round " << round;
            }
        }

        // A text stays while another tag holds it.
        manager.replaceTags ({ { house, tag (house->id, "Techno") } });
        EXPECT_EQ (manager.m_analyzer->extractTags ("House Techno.wav"), juce::StringArray ({ "house", "techno" }));
        manager.replaceTags ({ { deepHouse, tag (deepHouse->id, "Deep") } });
        EXPECT_EQ (manager.m_analyzer->extractTags ("Deep House Techno.wav"), juce::StringArray ({ "deep", "techno" }));
        EXPECT_EQ (manager.m_analyzer->getNumKeywords(), (size_t)(2 * count + 2));
    }
}

// A change of many tags makes the new list off the list's lock: a reader that takes the lock while the list is being
// made gets it at once and finds the whole old list.
TEST_F (Tags, ManyChangesAreMadeOffTheListsLock)
{
    constexpr int count = 3000;
    LocalFilesManager manager;
    manager.m_tagsModel = std::make_shared<TagsListModel>();
    juce::Array<std::shared_ptr<VTMediaLibTag>> first;
    for (int id = 1; id <= count; ++id)
        first.add (tag (id, "tag " + juce::String (id)));
    manager.addNewTags (first);

    juce::WaitableEvent building, read;
    std::atomic<int> hookCalls { 0 };
    bool tookTheLock = false;
    int rowsSeen = -1;
    std::thread reader (
        [&]
        {
            if (!building.wait (30000))
                return;
            auto& lock = manager.m_tagsModel->getLock();
            tookTheLock = lock.tryEnter();
            if (tookTheLock)
            {
                rowsSeen = manager.m_tagsModel->m_items.size();
                lock.exit();
            }
            read.signal();
        });
    // Called on the changing thread once the new rows are made: the reader looks at the lock meanwhile, and the change
    // goes on once it has looked (or gave up waiting for the change).
    manager.m_tagListBuildHook = [&]
    {
        ++hookCalls;
        building.signal();
        read.wait (30000);
    };

    // Every tag renamed and as many added.
    std::vector<std::pair<std::shared_ptr<VTMediaLibTag>, std::shared_ptr<VTMediaLibTag>>> changes;
    juce::Array<std::shared_ptr<VTMediaLibTag>> added;
    for (const auto& known : first)
        changes.emplace_back (known, tag (known->id, "renamed " + juce::String (known->id)));
    for (int id = count + 1; id <= 2 * count; ++id)
        added.add (tag (id, "added " + juce::String (id)));
    manager.replaceTags (changes, added);
    building.signal(); // a reader still waiting ends
    reader.join();
    manager.m_tagListBuildHook = nullptr;

    EXPECT_EQ (hookCalls.load(), 1);
    EXPECT_TRUE (tookTheLock) << "the list's lock was held while the new list was made";
    EXPECT_EQ (rowsSeen, count) << "the reader found a list being changed";
    EXPECT_EQ (manager.m_tagsModel->size(), 2 * count);
    EXPECT_EQ (manager.m_tagsModel->getDataPointer (0), changes[0].second);
}
