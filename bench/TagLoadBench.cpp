// The media library manager's tag load as a sign-in runs it, against the service emulator: the service's answer asked
// for, read, stored as the tag file (saveTagsToFile) and compared with the known tags, which it then replaces; at
// 50,000 and 200,000 tags, for a load that changes nothing, one that gives 10 % of the tags other aliases and one that
// gives every tag other aliases. Each step of the load is also timed alone on the same answer: the request alone
// (the answer's text received), reading it (VTJson::parse) and storing it (saveTagsToFile). One JSON line per measure
// on stdout:
//
//   vt_tag_load_bench <environment file> <email> <password> <emulator's address> [runs]
#include "BenchSession.h"
#include "TagLoads.h"
#include "core/CurlRules.h"
#include "model/VTUser.h"

#include <curl/curl.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

/** The processor time the process has used so far (every thread, user and system). */
double processorMs()
{
    rusage usage {};
    ::getrusage (RUSAGE_SELF, &usage);
    return (double)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
        + (double)(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

/** A step's time on the clock and in processor time. */
struct Took
{
    double wall = 0, processor = 0;
};

/** Times `step` on the clock and in processor time. */
template <typename Step> Took timed (Step&& step)
{
    const auto wall = nowMs();
    const auto processor = processorMs();
    step();
    return { nowMs() - wall, processorMs() - processor };
}

double median (std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort (v.begin(), v.end());
    return v[v.size() / 2];
}

size_t discard (char*, size_t size, size_t count, void*)
{
    return size * count;
}

/** Has the emulator answer the next request for the tag list with the text (its fault rule "body", once). */
bool answerNextTagListWith (const juce::String& emulator, const juce::String& answer)
{
    auto* rule = new juce::DynamicObject();
    rule->setProperty ("path", "/api/v3/sounds/styles");
    rule->setProperty ("body", answer);
    rule->setProperty ("times", 1);
    const auto body = juce::JSON::toString (juce::var (rule), true);

    auto* curl = CurlRules::newEasyHandle();
    if (curl == nullptr)
        return false;
    curl_slist* headers = curl_slist_append (nullptr, "Content-Type: application/json");
    const auto url = emulator + "_test/faults";
    curl_easy_setopt (curl, CURLOPT_URL, url.toRawUTF8());
    curl_easy_setopt (curl, CURLOPT_TIMEOUT, 120L);
    curl_easy_setopt (curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt (curl, CURLOPT_POSTFIELDS, body.toRawUTF8());
    curl_easy_setopt (curl, CURLOPT_WRITEFUNCTION, discard);
    long status = 0;
    if (curl_easy_perform (curl) == CURLE_OK)
        curl_easy_getinfo (curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all (headers);
    curl_easy_cleanup (curl);
    return status == 200;
}

/** The manager's tag load with the service's answer, as at a sign-in: from the task's start to the end of its thread, on
    the clock and in the process's processor time; a negative time when it took over ten minutes or the answer could
    not be given. */
Took signInLoad (MediaLibManager& manager, const juce::String& emulator, const juce::String& answer)
{
    if (!answerNextTagListWith (emulator, answer))
        return { -1, -1 };
    bool ended = false;
    const auto took = timed (
        [&]
        {
            manager.m_loadTagsTask->start();
            ended = bench::runUntil (
                [&] { return !manager.m_loadTagsTask->isThreadRunning() && manager.m_loadTagsTask->m_ended; }, 600000);
        });
    return ended ? took : Took { -1, -1 };
}

/** The figures of one measure: per step, the median on the clock and in processor time (the load's maximum too). */
struct Steps
{
    std::vector<double> load, loadProcessor, request, requestProcessor, reading, readingProcessor, storing, storingProcessor;

    static void add (std::vector<double>& wall, std::vector<double>& processor, const Took& took)
    {
        wall.push_back (took.wall);
        processor.push_back (took.processor);
    }
};

void report (const juce::String& measure, const Steps& s)
{
    std::printf ("{\"measure\": \"%s\", \"runs\": %d, \"load\": [%.1f, %.1f, %.1f], \"request\": [%.1f, %.1f], "
                 "\"reading\": [%.1f, %.1f], \"storing\": [%.1f, %.1f]}\n",
                 measure.toRawUTF8(), (int)s.load.size(), median (s.load), *std::max_element (s.load.begin(), s.load.end()),
                 median (s.loadProcessor), median (s.request), median (s.requestProcessor), median (s.reading),
                 median (s.readingProcessor), median (s.storing), median (s.storingProcessor));
    std::fflush (stdout);
}

int fail (const char* what)
{
    std::fprintf (stderr, "vt_tag_load_bench: %s\n", what);
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 5)
        return fail ("usage: vt_tag_load_bench <environment file> <email> <password> <emulator's address> [runs]");

    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File environment (juce::String::fromUTF8 (argv[1]));
    const auto email = juce::String::fromUTF8 (argv[2]);
    const auto emulator = juce::String::fromUTF8 (argv[4]);
    const int runs = argc > 5 ? juce::jmax (1, juce::String (argv[5]).getIntValue()) : 5;
    const auto counts
        = juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("COUNTS", "50000 200000"), false);

    std::unique_ptr<juce::PropertiesFile> settings;
    if (!bench::signIn (environment, email, juce::String::fromUTF8 (argv[3]), settings))
        return fail ("cannot sign in");
    VTUser::setSignedInUser (std::make_shared<VTUser>());

    using bench::TagLoadCase;
    const TagLoadCase same { "nothing changed", TagLoadCase::Change::none, 1 };

    for (const auto& countText : counts)
    {
        const auto count = countText.getIntValue();
        const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vt-tag-load", "");
        FoldersManager::getInstance()->setUserFolders (email, "LocalEnvironment", root.getFullPathName());
        const auto original = bench::tagListAnswer (count, same, 0);

        // The manager's first load, at its start, gets the list: the loads below change it or not.
        if (!answerNextTagListWith (emulator, original))
            return fail ("the emulator did not take the answer");
        auto* manager = MediaLibManager::getInstance();
        if (!bench::runUntil ([manager] { return bench::startupEnded (*manager); }, 600000))
            return fail ("the start-up loads did not end");
        std::fprintf (stderr, "tags listed: %d\n", manager->m_tagsModel->size());
        const auto label = juce::String (count / 1000) + "k";

        for (const char* name : { "nothing changed", "10 % other aliases", "every tag other aliases" })
        {
            const auto& loadCase = *std::find_if (bench::tagLoadCases().begin(), bench::tagLoadCases().end(),
                                                  [name] (const TagLoadCase& c) { return std::strcmp (c.name, name) == 0; });
            Steps steps;

            for (int run = 0; run < runs; ++run)
            {
                if (loadCase.change != TagLoadCase::Change::none && signInLoad (*manager, emulator, original).wall < 0)
                    return fail ("a load that puts the list back did not end");
                const auto answer = bench::tagListAnswer (count, loadCase, run + 1);
                const auto took = signInLoad (*manager, emulator, answer);
                if (took.wall < 0)
                    return fail ("a load did not end");
                Steps::add (steps.load, steps.loadProcessor, took);

                // Each step alone on the same answer: the request, reading the text, storing what was read.
                if (!answerNextTagListWith (emulator, answer))
                    return fail ("the emulator did not take the answer");
                VTAPI::Params parameters;
                parameters.insert ({ juce::String(), { juce::String(), TextPart } });
                juce::String text;
                bool received = true;
                Steps::add (steps.request, steps.requestProcessor,
                            timed (
                                [&]
                                {
                                    try
                                    {
                                        text = VTAPI::call (VTAPI::getStyles, {}, parameters, nullptr);
                                    }
                                    catch (const VTHttp::HttpException&)
                                    {
                                        received = false;
                                    }
                                }));
                if (!received)
                    return fail ("the request alone failed");
                juce::var parsed;
                Steps::add (steps.reading, steps.readingProcessor, timed ([&] { parsed = VTJson::parse (text); }));
                bool stored = false;
                Steps::add (steps.storing, steps.storingProcessor,
                            timed ([&] { stored = LocalFilesManager::saveTagsToFile (parsed); }));
                if (!stored)
                    return fail ("the answer was not stored");
            }

            report ("sign-in tag load, " + label + ", " + name, steps);
        }

        MediaLibManager::deleteInstance();
        root.deleteRecursively();
    }

    VTUser::setSignedInUser (nullptr);
    return 0;
}
