// The media list proxy against SQLite on the same 100,000 rows, in one run.
//
//   vt_proxy_bench [runs]
//
// Builds a library of 100,000 sounds with realistic names, tags, tempi, keys, dates and popularity, shows it
// through a MediaLibListProxyModel filtered by a name substring and two tags, and rebuilds it sorted by name,
// by date and by popularity. As the reference, the same rows sit in an in-memory SQLite database that answers
// the same filter and sort with one query: the fair form keeps the tags in an indexed table of their own
// (sound_tags (tag, id) WITHOUT ROWID, joined once per tag); the extra row keeps them as a text column searched
// with LIKE. Prints the median time of each (of `runs` runs, default 9), the ratios, the pages the rebuilds after a
// change touched for the first time, and the longest stall of the message thread while the source list changes
// under a shown proxy: the proxy's own reaction, the longest read of the shown rows and the longest turn of the
// message loop, with the shipped setting (large lists rebuilt off the message thread), with no change at all (the
// machine's noise) and with every rebuild on the message thread.
#include "SoundLibrary.h"
#include "model/MediaLibListProxyModel.h"

#include <juce_events/juce_events.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <sys/resource.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

/** The pages the process has touched for the first time so far (its minor faults): memory the system hands out
    afresh costs a fault on each page's first touch. */
long freshPages()
{
    struct rusage usage
    {
    };
    ::getrusage (RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

using bench::build;
using bench::Library;
using bench::numItems;

/** Items whose tags change before each timed first rebuild after a change. */
constexpr int changedItems = 16;

//==============================================================================
struct Sort
{
    const char* name;
    MediaLibListProxyModel::Sorter sorter;
    const char* orderBy;
};

const Sort sorts[] = {
    { "name", &VTMediaLibFile::SorterByName::compareElements, "title COLLATE NOCASE" },
    { "date", &VTMediaLibFile::SorterByLastUpdated::compareElements, "modified DESC, sounds.id DESC, title COLLATE NOCASE" },
    { "popularity", &VTMediaLibFile::SorterByPopularity::compareElements, "popularity DESC, title COLLATE NOCASE" },
};

struct Query
{
    juce::String text;
    std::shared_ptr<VTMediaLibTag> first, second;
};

class SqliteReference
{
public:
    explicit SqliteReference (const Library& library)
    {
        sqlite3_open (":memory:", &db);
        exec ("CREATE TABLE sounds (id INTEGER PRIMARY KEY, title TEXT NOT NULL, tags TEXT NOT NULL, tempo INTEGER NOT NULL, "
              "key TEXT NOT NULL, modified INTEGER NOT NULL, popularity REAL NOT NULL, state INTEGER NOT NULL)");
        exec ("BEGIN");
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2 (db, "INSERT INTO sounds VALUES (?, ?, ?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);

        for (auto& entry : library.items)
        {
            const auto& item = *entry;
            juce::String tags (",");

            for (auto& tag : item.m_tags)
                tags << tag->getLookupId() << ",";

            sqlite3_bind_int64 (insert, 1, item.m_id);
            sqlite3_bind_text (insert, 2, item.m_title.toRawUTF8(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text (insert, 3, tags.toRawUTF8(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int (insert, 4, item.m_tempo);
            sqlite3_bind_text (insert, 5, item.m_key.toRawUTF8(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64 (insert, 6, item.m_modified.time);
            sqlite3_bind_double (insert, 7, item.m_popularity);
            sqlite3_bind_int (insert, 8, (int)item.m_fileState.load());
            sqlite3_step (insert);
            sqlite3_reset (insert);
        }

        sqlite3_finalize (insert);

        // The fair form: the tags in a table of their own, keyed by tag then sound, as a tag index holds them.
        exec ("CREATE TABLE sound_tags (tag INTEGER NOT NULL, id INTEGER NOT NULL, PRIMARY KEY (tag, id)) WITHOUT ROWID");
        sqlite3_prepare_v2 (db, "INSERT OR IGNORE INTO sound_tags VALUES (?, ?)", -1, &insert, nullptr);

        for (auto& entry : library.items)
            for (auto& tag : entry->m_tags)
            {
                sqlite3_bind_int (insert, 1, tag->getLookupId());
                sqlite3_bind_int64 (insert, 2, entry->m_id);
                sqlite3_step (insert);
                sqlite3_reset (insert);
            }

        sqlite3_finalize (insert);
        exec ("COMMIT");
        exec ("ANALYZE");
    }

    ~SqliteReference() { sqlite3_close (db); }

    /** Runs the one query and returns the ids in order: with the tags in the indexed table (the fair
        reference), or with LIKE over the text column. */
    std::vector<juce::int64> run (const Query& query, const Sort& sort, bool indexed)
    {
        const auto sql
            = juce::String (indexed ? "SELECT sounds.id FROM sound_tags AS a JOIN sound_tags AS b ON b.tag = ?3 AND b.id = a.id "
                                      "JOIN sounds ON sounds.id = a.id WHERE a.tag = ?2 AND title LIKE '%' || ?1 || '%' "
                                      "ORDER BY state, "
                                    : "SELECT id FROM sounds WHERE title LIKE '%' || ?1 || '%' AND tags LIKE '%,' || ?2 || ',%' "
                                      "AND tags LIKE '%,' || ?3 || ',%' ORDER BY state, ")
            + sort.orderBy;
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2 (db, sql.toRawUTF8(), -1, &statement, nullptr);
        sqlite3_bind_text (statement, 1, query.text.toRawUTF8(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int (statement, 2, query.first->getLookupId());
        sqlite3_bind_int (statement, 3, query.second->getLookupId());

        std::vector<juce::int64> ids;

        while (sqlite3_step (statement) == SQLITE_ROW)
            ids.push_back (sqlite3_column_int64 (statement, 0));

        sqlite3_finalize (statement);
        return ids;
    }

private:
    void exec (const char* sql) { sqlite3_exec (db, sql, nullptr, nullptr, nullptr); }

    sqlite3* db = nullptr;
};

std::vector<juce::int64> proxyIds (MediaLibListProxyModel& proxy)
{
    std::vector<juce::int64> ids;

    for (int i = 0; i < proxy.size(); ++i)
        ids.push_back (proxy.getDataPointer (i)->m_id);

    return ids;
}

bool sameSet (std::vector<juce::int64> a, std::vector<juce::int64> b)
{
    std::sort (a.begin(), a.end());
    std::sort (b.begin(), b.end());
    return a == b;
}

//==============================================================================
/** Times how long the proxy takes to react to a source change on the message thread: one listener of the
    source is called just before the proxy and one just after (listeners are called from the last added). */
struct ReactionTimer
{
    struct Before : ListModelListener
    {
        void modelChanged (VTAbstractListModelBase*) override { start = Clock::now(); }
        Clock::time_point start;
    };

    struct After : ListModelListener
    {
        explicit After (Before& b) : before (b) { }
        void modelChanged (VTAbstractListModelBase*) override { longest = std::max (longest, millisecondsSince (before.start)); }
        Before& before;
        double longest = 0;
    };

    Before before;
    After after { before };
};

struct Stalls
{
    double reaction = 0; // the proxy's own reaction to the change, on the message thread
    double heartbeat = 0; // the longest turn of the message loop, row reads included
    double read = 0; // the longest time the row reads took
};

/** Changes the source `changes` times under the shown proxy and waits for each new map. The message loop
    runs in turns of 1 ms; after each turn, like a view that paints, the row count and the first rows are
    read. A turn that takes longer means that the message thread was held up (or the machine did not run
    it). With no changes at all it gives the machine's own noise. */
Stalls measureStalls (Library& library, MediaLibListProxyModel& proxy, ReactionTimer& reaction, int changes, int idleMs)
{
    struct ChangeCounter : ListModelListener
    {
        void modelChanged (VTAbstractListModelBase*) override { ++count; }
        int count = 0;
    };

    Stalls stalls;
    juce::int64 checksum = 0;

    const auto turn = [&]
    {
        const auto start = Clock::now();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        const auto readStart = Clock::now();
        const int rows = proxy.size();

        for (int i = 0; i < std::min (rows, 30); ++i)
            checksum += proxy.getDataPointer (i)->m_id;

        stalls.read = std::max (stalls.read, millisecondsSince (readStart));
        stalls.heartbeat = std::max (stalls.heartbeat, millisecondsSince (start) - 1.0);
    };

    ChangeCounter counter;
    proxy.addListener (&counter);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    reaction.after.longest = 0;

    for (int change = 0; change < changes; ++change)
    {
        // The manager moves two items of the list and tells the list that it changed.
        {
            const juce::ScopedLock sl (library.model->getLock());
            library.model->m_items.swap (change, numItems - 1 - change);
        }

        const int before = counter.count;
        library.model->notifyModelChanged (true);

        const auto deadline = Clock::now() + std::chrono::seconds (20);

        while (counter.count == before && Clock::now() < deadline)
            turn();

        for (int i = 0; i < 20; ++i)
            turn();
    }

    for (const auto end = Clock::now() + std::chrono::milliseconds (idleMs); Clock::now() < end;)
        turn();

    proxy.removeListener (&counter);
    stalls.reaction = reaction.after.longest;
    juce::ignoreUnused (checksum);
    return stalls;
}
} // namespace

int main (int argc, char** argv)
{
    const int runs = argc > 1 ? std::max (1, std::atoi (argv[1])) : 9;
    juce::ScopedJuceInitialiser_GUI juce;

    std::printf ("Building %d items...\n", numItems);
    Library library;
    build (library);
    SqliteReference sqlite (library);

    // A name substring and two tags: a genre and a mood.
    const Query query { "loop", library.genres[0], library.moods[0] };

    ReactionTimer reaction;
    library.model->addListener (&reaction.after);

    MediaLibListProxyModel proxy;
    proxy.m_serverBacked = false;
    proxy.m_sortAll = true;
    proxy.m_name = query.text;
    proxy.m_filterModel = std::make_shared<MediaLibFilterModel> (
        "", juce::Array<std::shared_ptr<VTMediaLibTag>> { query.first, query.second }, 0, false, 0u, 40, 300, false);
    proxy.setModel (library.model);
    library.model->addListener (&reaction.before);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

    // Each side is timed the same way, in this process: from the call until the rows are there in order
    // (the proxy's new map, the query's ids; the query is prepared inside the time, as it would be per filter).
    double proxyTotal = 0, indexedTotal = 0, likeTotal = 0, changedTotal = 0, fullTotal = 0;
    std::vector<double> changedRatios; // per run: the rebuild after a change against that run's indexed query
    std::vector<double> changedPages, fullPages; // per run: the pages those rebuilds touched afresh
    bool allSame = true;

    std::printf ("\n%-12s %10s %12s %8s %10s %8s %8s %11s %8s %12s %8s\n", "sort", "proxy ms", "indexed ms", "ratio", "LIKE ms",
                 "ratio", "rows", "changed ms", "ratio", "full pass ms", "ratio");

    auto range = [] (const std::vector<double>& values)
    {
        return juce::String (*std::min_element (values.begin(), values.end()), 2) + "-"
            + juce::String (*std::max_element (values.begin(), values.end()), 2);
    };

    for (auto& sort : sorts)
    {
        proxy.m_sorter = sort.sorter;
        std::vector<double> proxyTimes, indexedTimes, likeTimes, changedTimes, fullTimes;
        std::vector<juce::int64> fromIndexed, fromLike;

        for (int run = 0; run < runs; ++run)
        {
            // The order of the three turns from run to run.
            for (int turn = 0; turn < 3; ++turn)
            {
                const int which = (turn + run) % 3;
                const auto start = Clock::now();

                if (which == 0)
                    proxy.filterChanged();
                else if (which == 1)
                    fromIndexed = sqlite.run (query, sort, true);
                else
                    fromLike = sqlite.run (query, sort, false);

                (which == 0 ? proxyTimes : which == 1 ? indexedTimes : likeTimes).push_back (millisecondsSince (start));
            }

            // The first rebuild after a few items' tags changed (as a user tags sounds): each of 16 items spread
            // over the list loses one of its tags and takes it again, so that the rows found stay the same.
            for (int k = 0; k < changedItems; ++k)
            {
                auto& item = *library.items[(size_t)((run * 7919 + k * 6151 + sort.orderBy[0]) % numItems)];
                auto tag = item.m_tags[1];
                item.removeTag (tag);
                item.addTag (tag);
            }

            const auto pages = freshPages();
            auto start = Clock::now();
            proxy.filterChanged();
            changedTimes.push_back (millisecondsSince (start));
            changedPages.push_back ((double)(freshPages() - pages));

            // A change noted without its items (code that changed tags directly): every row is tested again
            // (and the rows of each tag noted for the next rebuilds).
            VTMediaLibFile::noteTagsChanged();
            const auto fullPassPages = freshPages();
            start = Clock::now();
            proxy.filterChanged();
            fullTimes.push_back (millisecondsSince (start));
            fullPages.push_back ((double)(freshPages() - fullPassPages));
        }

        const auto ids = proxyIds (proxy);
        allSame = allSame && sameSet (ids, fromIndexed) && sameSet (ids, fromLike);

        for (size_t run = 0; run < changedTimes.size(); ++run)
            changedRatios.push_back (changedTimes[run] / indexedTimes[run]);

        const auto p = median (proxyTimes);
        const auto x = median (indexedTimes);
        const auto l = median (likeTimes);
        const auto c = median (changedTimes);
        const auto f = median (fullTimes);
        proxyTotal += p;
        indexedTotal += x;
        likeTotal += l;
        changedTotal += c;
        fullTotal += f;
        std::printf ("%-12s %10.2f %12.2f %8.2f %10.2f %8.2f %8zu %11.2f %8.2f %12.2f %8.2f\n", sort.name, p, x, p / x, l, p / l,
                     ids.size(), c, c / x, f, f / x);
        std::printf ("%-12s %10s %12s %8s %10s %8s %8s %11s %8s %12s\n", "", range (proxyTimes).toRawUTF8(),
                     range (indexedTimes).toRawUTF8(), "", range (likeTimes).toRawUTF8(), "", "",
                     range (changedTimes).toRawUTF8(), "", range (fullTimes).toRawUTF8());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    std::printf ("%-12s %10.2f %12.2f %8.2f %10.2f %8.2f %8s %11.2f %8.2f %12.2f %8.2f\n", "all three", proxyTotal, indexedTotal,
                 proxyTotal / indexedTotal, likeTotal, proxyTotal / likeTotal, "", changedTotal, changedTotal / indexedTotal,
                 fullTotal, fullTotal / indexedTotal);
    std::printf ("(the second line of each sort: lowest to highest run; \"changed\": the first rebuild after %d items' tags "
                 "changed; \"full pass\": the first rebuild after a change noted without its items, which tests every row)\n",
                 changedItems);
    std::printf ("first rebuild after a change / indexed query, per run: lowest %.2f, highest %.2f (target: at most 2)\n",
                 *std::min_element (changedRatios.begin(), changedRatios.end()),
                 *std::max_element (changedRatios.begin(), changedRatios.end()));
    std::printf ("pages the first rebuild after a change touched afresh, per run: median %.0f, highest %.0f (the first: %.0f)\n",
                 median (changedPages), *std::max_element (changedPages.begin(), changedPages.end()), changedPages.front());
    std::printf ("pages a full pass touched afresh, per run: median %.0f, highest %.0f\n", median (fullPages),
                 *std::max_element (fullPages.begin(), fullPages.end()));
    std::printf ("same rows from all three: %s\n", allSame ? "yes" : "NO");

    // The source changes under the shown proxy: the unfiltered list of all rows, sorted by name.
    proxy.m_name = {};
    proxy.m_filterModel.reset();
    proxy.m_sorter = &VTMediaLibFile::SorterByName::compareElements;
    proxy.filterChanged();

    const auto shipped = measureStalls (library, proxy, reaction, runs, 0);
    const auto idle = measureStalls (library, proxy, reaction, 0, 2000);
    proxy.m_asyncRebuildThreshold = std::numeric_limits<int>::max();
    const auto onThread = measureStalls (library, proxy, reaction, runs, 0);

    std::printf ("\nmessage thread while the %d-row source changes %d times (all rows shown, sorted by name):\n", numItems, runs);
    std::printf ("  %-44s %12s %14s %15s\n", "", "reaction ms", "row reads ms", "longest turn ms");
    std::printf ("  %-44s %12.2f %14.2f %14.2f\n", "rebuilt off the message thread (shipped)", shipped.reaction, shipped.read,
                 shipped.heartbeat);
    std::printf ("  %-44s %12s %14.2f %14.2f\n", "no change at all (the machine's own noise)", "-", idle.read, idle.heartbeat);
    std::printf ("  %-44s %12.2f %14.2f %14.2f\n", "rebuilt on the message thread", onThread.reaction, onThread.read,
                 onThread.heartbeat);

    library.model->removeListener (&reaction.before);
    library.model->removeListener (&reaction.after);
    proxy.setModel (nullptr);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    return allSame ? 0 : 1;
}
