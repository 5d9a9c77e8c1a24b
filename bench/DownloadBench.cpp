// Fetches a list of URLs with the download engine (16 parallel transfers) into a folder, one file per URL
// named after the URL's last path segment, the way bench/run-downloads compares it with the curl tool.
//
//   vt_download_bench <url list file> <output folder>
//
// VT_BENCH_CA_FILE names the PEM certificate of the benchmark's own local server; the engine trusts it in
// place of the system's certificates for this run only. Exits non-zero when any transfer failed.
#include "server/DownloadManager.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
class FileDownload : public DownloadFileTask
{
public:
    FileDownload (const juce::String& url, const juce::File& folder) : m_folder (folder) { m_url = url; }

    ~FileDownload() override
    {
        if (m_file != nullptr)
            std::fclose (m_file);
    }

    bool writeCallback (void* data, size_t size) override
    {
        return m_file != nullptr && std::fwrite (data, 1, size, m_file) == size;
    }

    bool cancelCallback() override { return false; }
    void progressCallback (double, double) override { }
    void headerCallback (char*, size_t) override { }

    // The target's name is made only now, so that a queued task holds no more than its URL.
    void startCallback() override
    {
        const auto target = m_folder.getChildFile (m_url.fromLastOccurrenceOf ("/", false, false));
        m_file = std::fopen (target.getFullPathName().toRawUTF8(), "wb");
    }

    void finishCallback() override
    {
        const bool closed = m_file != nullptr && std::fclose (m_file) == 0;
        m_file = nullptr;
        m_succeeded = closed && !m_failed;
    }

    bool m_succeeded = false;

private:
    juce::File m_folder; // shares the folder's path text
    std::FILE* m_file = nullptr;
};
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fputs ("usage: vt_download_bench <url list file> <output folder>\n", stderr);
        return 2;
    }

    juce::StringArray urls;
    urls.addLines (juce::File (juce::String::fromUTF8 (argv[1])).loadFileAsString());
    urls.removeEmptyStrings();
    const juce::File folder (juce::String::fromUTF8 (argv[2]));

    DownloadManager manager (nullptr, 16);

    if (const char* caFile = std::getenv ("VT_BENCH_CA_FILE"))
        manager.setCertificateAuthorities (juce::File (juce::String::fromUTF8 (caFile)));

    std::vector<std::unique_ptr<FileDownload>> downloads;
    downloads.reserve ((size_t)urls.size());

    for (const auto& url : urls)
    {
        downloads.push_back (std::make_unique<FileDownload> (url, folder));
        manager.addToQueue (downloads.back().get(), false);
    }

    urls.clear();
    manager.runAndWait();

    int failures = 0;

    for (const auto& download : downloads)
        failures += download->m_succeeded ? 0 : 1;

    if (failures > 0)
        std::fprintf (stderr, "%d of %d transfers failed\n", failures, (int)downloads.size());

    return failures == 0 ? 0 : 1;
}
