// The preview engine's start-up: the time from AudioPlayManager::play to the first audible block handed to
// the audio callback, for an Ogg preview in the preview cache and for one streamed from a local HTTP server,
// against libvorbisfile opening the same file and decoding its first block (for the streamed one also against
// a plain libcurl + libvorbisfile streaming client of the same server), in the same run; and the preview
// cache's eviction pass over a folder of sparse files. Run by bench/run-preview, which starts the server.
//
//   vt_preview_bench <work folder> <base URL of a server over that folder> <runs> <eviction files>
//
// Prints one line per measurement: "<name> <milliseconds>".
#include "audio/AudioPlayManager.h"
#include "audio/BlockPuller.h"
#include "audio/PrelistenManager.h"
#include "audio/PlayerCache.h"
#include "core/FoldersManager.h"

#include <juce_events/juce_events.h>
#include <curl/curl.h>
#include <vorbis/vorbisfile.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace
{
/** Pulls the player without pause and notes when the first audible block went by. */
class EagerOutput : public AbstractAudioSourcePlayer
{
public:
    EagerOutput() : m_puller ("Bench audio output", [this] (auto& b) { pull (b); }) { m_puller.start (2, 512, 44100.0, 0.0); }
    ~EagerOutput() override
    {
        m_puller.stop();
        setSource (nullptr);
    }

    void setSource (juce::AudioSource* source) override
    {
        if (source != nullptr)
            source->prepareToPlay (512, 44100.0);
        const juce::ScopedLock sl (m_lock);
        m_source = source;
    }

    void arm() { m_firstAudible = 0; }
    double firstAudible() const { return m_firstAudible; }

private:
    void pull (juce::AudioBuffer<float>& buffer)
    {
        const juce::ScopedLock sl (m_lock);
        if (m_source == nullptr)
            return;
        m_source->getNextAudioBlock (juce::AudioSourceChannelInfo (buffer));
        if (m_firstAudible == 0 && buffer.getMagnitude (0, buffer.getNumSamples()) > 0.0f)
            m_firstAudible = juce::Time::getMillisecondCounterHiRes();
    }

    juce::CriticalSection m_lock;
    juce::AudioSource* m_source = nullptr;
    BlockPuller m_puller;
    std::atomic<double> m_firstAudible { 0 };
};

bool writeOgg (const juce::File& file, double seconds)
{
    juce::OggVorbisAudioFormat ogg;
    file.deleteFile();
    auto out = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (ogg.createWriterFor (out.get(), 44100.0, 2, 16, {}, 4));
    if (writer == nullptr)
        return false;
    out.release();
    const int frames = (int)(seconds * 44100);
    juce::AudioBuffer<float> buffer (2, frames);
    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, i, 0.5f * (float)std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / 44100.0));
    return writer->writeFromAudioSampleBuffer (buffer, 0, frames);
}

/** Decodes the first 512 frames of an opened file. */
void decodeFirstBlock (OggVorbis_File& vf)
{
    int frames = 0, section = 0;
    float** pcm = nullptr;
    while (frames < 512)
    {
        const long got = ov_read_float (&vf, &pcm, 512 - frames, &section);
        if (got <= 0)
            break;
        frames += (int)got;
    }
}

/** libvorbisfile alone: open the file and decode its first 512 frames. */
double bareVorbis (const juce::File& file)
{
    const double start = juce::Time::getMillisecondCounterHiRes();
    OggVorbis_File vf;
    if (ov_fopen (file.getFullPathName().toRawUTF8(), &vf) != 0)
        return -1;
    decodeFirstBlock (vf);
    const double end = juce::Time::getMillisecondCounterHiRes();
    ov_clear (&vf);
    return end - start;
}

size_t appendBytes (char* data, size_t size, size_t count, void* target)
{
    static_cast<std::vector<char>*> (target)->insert (static_cast<std::vector<char>*> (target)->end(), data, data + size * count);
    return size * count;
}

/** A plain streaming client: libcurl fetches the file on this thread while libvorbisfile reads it through
    callbacks that drive the transfer whenever they run out of bytes (an unseekable stream, as a player that
    starts before the download ends reads it); open and decode 512 frames. */
struct CurlStream
{
    CURLM* multi = nullptr;
    std::vector<char> data;
    size_t position = 0;
    bool done = false;
};

size_t streamRead (void* destination, size_t size, size_t count, void* source)
{
    auto* s = static_cast<CurlStream*> (source);

    while (s->position == s->data.size() && !s->done)
    {
        int running = 0;
        curl_multi_perform (s->multi, &running);

        if (running == 0)
            s->done = true;
        else if (s->position == s->data.size())
            curl_multi_poll (s->multi, nullptr, 0, 5, nullptr);
    }

    const size_t n = std::min (size * count, s->data.size() - s->position);
    memcpy (destination, s->data.data() + s->position, n);
    s->position += n;
    return size > 0 ? n / size : 0;
}

double curlStreamingVorbis (const juce::String& url)
{
    const double start = juce::Time::getMillisecondCounterHiRes();
    CurlStream stream;
    stream.multi = curl_multi_init();
    CURL* curl = curl_easy_init();
    curl_easy_setopt (curl, CURLOPT_URL, url.toRawUTF8());
    curl_easy_setopt (curl, CURLOPT_WRITEFUNCTION, appendBytes);
    curl_easy_setopt (curl, CURLOPT_WRITEDATA, &stream.data);
    curl_multi_add_handle (stream.multi, curl);

    OggVorbis_File vf;
    double end = -1;

    if (ov_open_callbacks (&stream, &vf, nullptr, 0, ov_callbacks { streamRead, nullptr, nullptr, nullptr }) == 0)
    {
        decodeFirstBlock (vf);
        end = juce::Time::getMillisecondCounterHiRes();
        ov_clear (&vf);
    }

    curl_multi_remove_handle (stream.multi, curl);
    curl_easy_cleanup (curl);
    curl_multi_cleanup (stream.multi);
    return end > 0 ? end - start : -1;
}

/** Plays the entity and waits (running the message loop) for the first audible block; its delay in ms. */
double firstBlock (AudioPlayManager& manager, EagerOutput& output, VTPrelistenEntity entity)
{
    // The previous preview is stopped first (a description with nothing to play), so that none of its
    // blocks counts.
    VTPrelistenEntity nothing;
    manager.play (nothing);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    output.arm();
    const double start = juce::Time::getMillisecondCounterHiRes();
    manager.play (entity);
    while (output.firstAudible() == 0 && juce::Time::getMillisecondCounterHiRes() - start < 10000)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    return output.firstAudible() > 0 ? output.firstAudible() - start : -1;
}

void report (const char* name, double ms)
{
    printf ("%s %.3f\n", name, ms);
    fflush (stdout);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 5)
    {
        fprintf (stderr, "usage: %s <work folder> <base URL> <runs> <eviction files>\n", argv[0]);
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File work { juce::String (argv[1]) };
    const juce::String baseUrl (argv[2]);
    const int runs = juce::jmax (1, atoi (argv[3]));
    const int evictionFiles = juce::jmax (0, atoi (argv[4]));

    FoldersManager::getInstance()->setUserFolders ("bench@velkora.example", "DefaultEnvironment", work.getChildFile ("library").getFullPathName());
    const auto preview = work.getChildFile ("served").getChildFile ("preview.ogg");
    preview.getParentDirectory().createDirectory();
    if (!writeOgg (preview, 10.0))
        return 1;

    const juce::String key = juce::String::repeatedString ("c", 32);
    if (!preview.copyFileTo (PlayerCache::fileForKey (key)))
        return 1;

    {
        EagerOutput output;
        AudioPlayManager manager;
        manager.setOutput (&output);
        manager.setAlertHandler ([] (const juce::String&, const juce::String& message) { fprintf (stderr, "alert: %s\n", message.toRawUTF8()); });

        for (int run = 0; run < runs + 1; ++run)
        {
            // The first round warms the caches and the libraries up and is not reported.
            const bool counted = run > 0;

            VTPrelistenEntity cached;
            cached.setData ("cached.ogg", "http://127.0.0.1:9/cached/" + juce::String (run), {}, key, ".ogg", nullptr, nullptr, nullptr, 441000);
            const double local = firstBlock (manager, output, cached);
            const double bareLocal = bareVorbis (PlayerCache::fileForKey (key));

            VTPrelistenEntity streamed;
            streamed.setData ("streamed.ogg", baseUrl + "preview.ogg?run=" + juce::String (run) + "-" + juce::String (juce::Random::getSystemRandom().nextInt()),
                              {}, {}, ".ogg", nullptr, nullptr, nullptr, 441000);
            const double stream = firstBlock (manager, output, streamed);
            const double bareStream = bareVorbis (preview);
            const double curlStream = curlStreamingVorbis (baseUrl + "preview.ogg?curl=" + juce::String (run));

            if (counted)
            {
                report ("cached", local);
                report ("bare-cached", bareLocal);
                report ("streamed", stream);
                report ("bare-streamed", bareStream);
                report ("curl-streamed", curlStream);
            }
        }
    }

    // The eviction pass over a folder of sparse files that together pass the limit.
    if (evictionFiles > 0)
    {
        const auto folder = PlayerCache::getFolder();
        const juce::int64 size = PlayerCache::highWaterMark / evictionFiles + 100000;
        const auto now = juce::Time::getCurrentTime();

        for (int i = 0; i < evictionFiles; ++i)
        {
            const auto file = folder.getChildFile (juce::String::toHexString (i + 1).paddedLeft ('0', 32));
            file.create();
            if (::truncate (file.getFullPathName().toRawUTF8(), (off_t)size) != 0)
                return 1;
            file.setLastAccessTime (now - juce::RelativeTime::seconds ((i * 7919) % evictionFiles));
        }

        const double scanStart = juce::Time::getMillisecondCounterHiRes();
        juce::SharedResourcePointer<PlayerCache> cache; // counts what the folder holds
        const double scanEnd = juce::Time::getMillisecondCounterHiRes();
        const int before = cache->getNumFiles();
        cache->timerCallback();
        const double passEnd = juce::Time::getMillisecondCounterHiRes();
        report ("rescan", scanEnd - scanStart);
        report ("eviction", passEnd - scanEnd);
        printf ("evicted %d of %d files, %lld bytes left\n", before - cache->getNumFiles(), before, (long long)cache->getTotalBytes());
    }

    FoldersManager::deleteInstance();
    return 0;
}
