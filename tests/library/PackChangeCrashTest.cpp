// A collection change killed while its request is out is sent again by the next start, so that the service and
// the library agree; a creation killed while its request is out, which the service carried out, is found on the
// service by the next start instead of being made a second time; and the edits made after a creation whose answer
// was lost reach the record it made, once (a deletion included), wherever the run is killed.
#include "support/DevService.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <set>

using vt::test::DevService;

namespace
{
juce::var rule (const juce::String& path, const juce::String& method, int delayMs, bool reset)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("path", path);
    object->setProperty ("method", method);
    object->setProperty ("delay_ms", delayMs);
    object->setProperty ("times", 1);

    if (reset)
        object->setProperty ("reset", true);

    return juce::var (object);
}

/** How far the helpers and the emulator (both started by this process) have come: a wait lasts while they work. */
juce::String helpersAndServiceWork()
{
    return juce::String (vt::test::processorTicksOfDescendants());
}

/** The answer of the next creation at the path is cut short, after the service has made the record. */
juce::var cutAnswer (const juce::String& path)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("path", path);
    object->setProperty ("method", "POST");
    object->setProperty ("truncate", true);
    object->setProperty ("times", 1);
    return juce::var (object);
}

class Account
{
public:
    explicit Account (const DevService& s, const juce::String& email = DevService::demoEmail,
                      const juce::String& password = DevService::demoPassword)
        : service (s), token (s.signIn (email, password))
    {
    }

    juce::var get (const juce::String& path) const
    {
        return juce::JSON::parse (service.send ("GET", path, {}, { "Authorization: Bearer " + token }).body);
    }

    /** The records of the kind ("packs" or "collections", the user's own) whose name is one of the names. */
    juce::Array<juce::var> named (const juce::String& kind, const juce::StringArray& names) const
    {
        juce::Array<juce::var> found;
        const auto answer = post ("api/v3/sounds/content/" + kind, "type=user&page=1&num_per_page=100");

        if (const auto* results = answer["results"].getArray())
            for (const auto& pack : *results)
                if (names.contains (pack["name"].toString()))
                    found.add (pack);

        return found;
    }

    std::set<juce::int64> packSounds (int id) const
    {
        std::set<juce::int64> ids;
        const auto answer = post ("api/v3/sounds/pack/content/" + juce::String (id), "page=1&num_per_page=100&all=1");

        if (const auto* results = answer["results"].getArray())
            for (const auto& sound : *results)
                if (sound.isObject())
                    ids.insert ((juce::int64)sound["id"]);

        return ids;
    }

    juce::var post (const juce::String& path, const juce::String& form) const
    {
        const auto answer = service.send (
            "POST", path, form, { "Authorization: Bearer " + token, "Content-Type: application/x-www-form-urlencoded" });
        return juce::JSON::parse (answer.body);
    }

    /** The user's own collections: id to name. */
    std::map<int, juce::String> collections() const
    {
        std::map<int, juce::String> found;

        const auto answer = post ("api/v3/sounds/content/collections", "type=user&page=1&num_per_page=100");

        if (const auto* results = answer["results"].getArray())
            for (const auto& pack : *results)
                found[(int)pack["id"]] = pack["name"].toString();

        return found;
    }

    std::set<juce::int64> collectionSounds (int id) const
    {
        std::set<juce::int64> ids;

        const auto answer = post ("api/v3/sounds/collection/content/" + juce::String (id), "page=1&num_per_page=100&all=1");

        if (const auto* results = answer["results"].getArray())
            for (const auto& sound : *results)
                if (sound.isObject())
                    ids.insert ((juce::int64)sound["id"]);

        return ids;
    }

    int named (const juce::String& name) const
    {
        int n = 0;

        for (const auto& [id, collectionName] : collections())
            n += collectionName == name ? 1 : 0;

        return n;
    }

private:
    const DevService& service;
    juce::String token;
};

juce::StringArray helperArguments (const DevService& service, const juce::File& root, const juce::StringArray& mode,
                                   bool editor = false)
{
    juce::StringArray arguments { VT_PACK_CHANGE_HELPER, service.environmentFile().getFullPathName(),
                                  editor ? DevService::editorEmail : DevService::demoEmail,
                                  editor ? DevService::editorPassword : DevService::demoPassword, root.getFullPathName() };
    arguments.addArray (mode);
    return arguments;
}

bool runToTheEnd (const juce::StringArray& arguments, juce::String* outputCopy = nullptr)
{
    juce::ChildProcess helper;

    if (!helper.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return false;

    const auto output = helper.readAllProcessOutput();
    EXPECT_TRUE (helper.waitForProcessToFinish (120000));
    // A sanitizer's report, stacks and all, runs to many kilobytes: its head must not be cut off.
    EXPECT_EQ (helper.getExitCode(), 0u) << output.getLastCharacters (40000);

    if (outputCopy != nullptr)
        *outputCopy = output;

    return helper.getExitCode() == 0;
}

bool received (const DevService& service, const juce::String& pathPart, const juce::String& method)
{
    for (const auto& request : service.recentRequests())
        if (request["method"].toString() == method
            && juce::URL::removeEscapeChars (request["path"].toString()).contains (pathPart))
            return true;

    return false;
}

/** Starts the helper, waits until the service has its request, lets a random part of the time the request is
    held pass and kills the helper; true when it was still running then. */
bool killWhileOut (const DevService& service, const juce::StringArray& arguments, const juce::String& pathPart,
                   const juce::String& method, juce::Random& random)
{
    service.forgetRequests();
    juce::ChildProcess helper;
    EXPECT_TRUE (helper.start (arguments, 0));
    EXPECT_TRUE (vt::test::waitWhileProgressing ([&] { return !helper.isRunning() || received (service, pathPart, method); },
                                                 helpersAndServiceWork));
    vt::test::waitUntil ([&] { return !helper.isRunning(); }, random.nextInt (1000));
    const bool running = helper.isRunning();
    helper.kill(); // SIGKILL
    EXPECT_TRUE (helper.waitForProcessToFinish (10000));
    return running;
}
} // namespace

TEST (PackChangeCrash, ChangesKilledWhileTheirRequestIsOutReachTheServiceOnceAtTheNextStart)
{
    DevService service;
    const Account account (service);
    ASSERT_FALSE (account.collections().empty());
    const auto collection = account.collections().begin()->first;

    // A sound that the collection does not hold: one of a fresh pack.
    const auto created = juce::JSON::parse (service.send ("POST", "/_test/library/pack", "{\"sounds\": 1}").body);
    const auto content
        = account.post ("api/v3/sounds/pack/content/" + juce::String ((int)created["pack"]), "page=1&num_per_page=10&all=1");
    ASSERT_TRUE (content["results"].isArray()) << created.toString();
    const auto sound = (juce::int64)content["results"][0]["id"];
    ASSERT_GT (sound, 0);
    ASSERT_EQ (account.collectionSounds (collection).count (sound), 0u);

    const auto seed = juce::Random::getSystemRandom().nextInt64();
    juce::Random random (seed);
    SCOPED_TRACE ("random seed " + juce::String (seed));
    const auto root = vt::test::makeTempFolder ("packs");
    const auto soundPath = "sounds/collection/" + juce::String (collection) + "/sound/";
    int cutOff = 0;

    // Added, removed, added again, removed again: each time killed while the service holds the request (which
    // it then drops unanswered), then started again.
    for (int round = 0; round < 4; ++round)
    {
        const bool add = round % 2 == 0;
        const auto method = add ? "POST" : "DELETE";
        service.injectFault (rule ("/api/v3/" + soundPath + "*", method, 4000, true));
        cutOff += killWhileOut (service,
                                helperArguments (service, root,
                                                 { add ? "add" : "remove", juce::String (collection), juce::String (sound) }),
                                soundPath, method, random)
            ? 1
            : 0;
        service.clearFaults();

        EXPECT_TRUE (runToTheEnd (helperArguments (service, root, { "sync", juce::String (sound) })));
        EXPECT_EQ (account.collectionSounds (collection).count (sound), add ? 1u : 0u)
            << "round " << round << (add ? " (added)" : " (removed)");
    }

    // Created offline and sent; killed while the service, which carries the creation out, still holds it.
    service.injectFault (rule ("/api/v3/sounds/collection", "POST", 3000, false));
    cutOff += killWhileOut (service, helperArguments (service, root, { "create", "Interrupted Box" }), "sounds/collection",
                            "POST", random)
        ? 1
        : 0;
    ASSERT_TRUE (vt::test::waitWhileProgressing ([&] { return account.named ("Interrupted Box") == 1; }, helpersAndServiceWork));
    service.clearFaults();

    // Started again (twice): the collection is taken from the service, never made again.
    EXPECT_TRUE (runToTheEnd (helperArguments (service, root, { "sync", juce::String (sound) })));
    EXPECT_TRUE (runToTheEnd (helperArguments (service, root, { "sync", juce::String (sound) })));
    EXPECT_EQ (account.named ("Interrupted Box"), 1);

    EXPECT_GT (cutOff, 0) << "every helper ended before its kill";
}

TEST (PackChangeCrash, EditsAfterALostCreationAnswerReachTheRecordItMadeWhereverTheRunIsKilled)
{
    DevService service;
    const Account editor (service, DevService::editorEmail, DevService::editorPassword);
    const auto editorId = (int)editor.get ("api/v3/users/auth/me")["id"];
    ASSERT_GT (editorId, 0);
    const auto newSound = [&] (const juce::String& name)
    {
        const auto body = "{\"filename\": \"" + name + ".wav\", \"kind\": \"sound\", \"filetype\": \"sound\", "
                          "\"factory\": false, \"owner\": " + juce::String (editorId) + "}";
        return (juce::int64)juce::JSON::parse (service.send ("POST", "/_test/library/sound", body).body)["id"];
    };

    const auto seed = juce::Random::getSystemRandom().nextInt64();
    juce::Random random (seed);
    SCOPED_TRACE ("random seed " + juce::String (seed));
    int scenarioMs = 0, cutOff = 0;

    // Round 0 runs to its end and times the steps; each later round is killed at a random point of that time.
    for (int round = 0; round < 7; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round));
        const auto tag = juce::String (round) + "-" + juce::String::toHexString (random.nextInt());
        const auto collectionSound = newSound ("Box Filler " + tag), packSound = newSound ("Pack Filler " + tag);
        ASSERT_TRUE (collectionSound > 0 && packSound > 0);
        const auto root = vt::test::makeTempFolder ("scenario");
        const auto marksFile = root.getSiblingFile (root.getFileName() + "-marks.txt");

        // The creations are made by the service and their answers cut off.
        service.injectFault (cutAnswer ("/api/v3/sounds/collection"));
        service.injectFault (cutAnswer ("/api/v3/sounds/collection"));
        service.injectFault (cutAnswer ("/api/v3/sounds/pack"));
        const auto arguments = helperArguments (service, root,
                                                { "scenario", tag, juce::String (collectionSound), juce::String (packSound),
                                                  marksFile.getFullPathName() },
                                                true);

        if (round == 0)
        {
            // Timed from the helper's "start" mark, as the kills are: its start-up before the mark would stretch
            // the span past the steps, and most kills would come after a helper that had already ended.
            std::atomic<bool> ended { false };
            bool ranWhole = false;
            std::thread runner ([&] { ranWhole = runToTheEnd (arguments); ended = true; });
            vt::test::waitWhileProgressing ([&] { return ended.load() || marksFile.loadFileAsString().contains ("start"); },
                                            helpersAndServiceWork);
            const auto started = juce::Time::getMillisecondCounter();
            runner.join();
            ASSERT_TRUE (ranWhole);
            scenarioMs = (int)(juce::Time::getMillisecondCounter() - started);
        }
        else
        {
            juce::ChildProcess helper;
            ASSERT_TRUE (helper.start (arguments, 0));
            EXPECT_TRUE (vt::test::waitWhileProgressing (
                [&] { return !helper.isRunning() || marksFile.loadFileAsString().contains ("start"); }, helpersAndServiceWork));
            vt::test::waitUntil ([&] { return !helper.isRunning(); }, random.nextInt (juce::jmax (1, scenarioMs)));
            cutOff += helper.isRunning() ? 1 : 0;
            helper.kill(); // SIGKILL
            EXPECT_TRUE (helper.waitForProcessToFinish (10000));
        }

        service.clearFaults();
        const auto marks = juce::StringArray::fromLines (marksFile.loadFileAsString());

        // Started again, twice: everything the user was told is done reaches its record, nothing is made twice,
        // and nothing is left to send.
        for (int start = 0; start < 2; ++start)
        {
            juce::String output;
            EXPECT_TRUE (runToTheEnd (helperArguments (service, root, { "sync", juce::String (collectionSound), juce::String (packSound) }, true),
                                      &output));
            EXPECT_TRUE (output.contains ("pending 0")) << output.getLastCharacters (2000) << "\nsteps: " << marks.joinIntoString (", ");
        }

        const auto steps = marks.joinIntoString (", ");
        const auto boxes = editor.named ("collections", { "Box " + tag, "Box " + tag + " renamed" });
        ASSERT_LE (boxes.size(), 1) << juce::JSON::toString (boxes) << "\nsteps: " << steps;

        if (marks.contains ("created"))
        {
            ASSERT_EQ (boxes.size(), 1) << steps;
        }

        if (marks.contains ("renamed"))
        {
            EXPECT_EQ (boxes[0]["name"].toString(), "Box " + tag + " renamed") << steps;
        }

        if (marks.contains ("filled"))
        {
            EXPECT_EQ (editor.collectionSounds ((int)boxes[0]["id"]), std::set<juce::int64> { collectionSound }) << steps;
        }

        const auto packs = editor.named ("packs", { "Pack " + tag });
        ASSERT_LE (packs.size(), 1) << juce::JSON::toString (packs) << "\nsteps: " << steps;

        if (marks.contains ("pack"))
        {
            ASSERT_EQ (packs.size(), 1) << steps;
        }

        if (marks.contains ("described"))
        {
            EXPECT_EQ (packs[0]["description"].toString(), "Described " + tag) << steps;
        }

        if (marks.contains ("packfilled"))
        {
            EXPECT_EQ (editor.packSounds ((int)packs[0]["id"]), std::set<juce::int64> { packSound }) << steps;
        }

        // The collection deleted after its lost creation is deleted on the service too.
        const auto gone = editor.named ("collections", { "Gone " + tag });
        EXPECT_LE (gone.size(), 1) << juce::JSON::toString (gone) << "\nsteps: " << steps;

        if (marks.contains ("gonedeleted"))
        {
            EXPECT_EQ (gone.size(), 0) << juce::JSON::toString (gone) << "\nsteps: " << steps;
        }
    }

    EXPECT_GT (cutOff, 0) << "every helper ended before its kill";
}
