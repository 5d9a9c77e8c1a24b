// A downloader for the crash test: fetches a batch from the service emulator the way the application
// stores files. Each transfer writes to the sibling "<target>.vtdown" and is renamed into place only when it
// succeeded, so a killed process leaves finished targets and temporary files, never a partial target.
//
//   vt_download_batch_helper <folder> <base url> <count> <size> <rate>
//
// File i is /files/gen/<size>/file<i>, throttled to rate × (1 + i % 4) bytes/s (rate 0: not throttled),
// stored as <folder>/file<i>.bin. Targets already present are kept. Exits with the number of failures.
#include "server/DownloadManager.h"

#include <fstream>
#include <memory>
#include <vector>

namespace
{
class FileDownload : public DownloadFileTask
{
public:
    FileDownload (const juce::String& url, const juce::File& target)
        : m_target (target), m_temporary (target.getSiblingFile (target.getFileName() + ".vtdown"))
    {
        m_url = url;
    }

    bool writeCallback (void* data, size_t size) override
    {
        m_stream.write (static_cast<const char*> (data), (std::streamsize)size);
        return m_stream.good();
    }

    bool cancelCallback() override { return false; }
    void progressCallback (double, double) override { }
    void headerCallback (char*, size_t) override { }

    void startCallback() override
    {
        m_stream.open (m_temporary.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
    }

    void finishCallback() override
    {
        m_stream.close();
        m_succeeded = !m_failed && !m_stream.fail() && m_temporary.moveFileTo (m_target);

        if (!m_succeeded)
            m_temporary.deleteFile();
    }

    bool m_succeeded = false;

private:
    juce::File m_target;
    juce::File m_temporary;
    std::ofstream m_stream;
};
} // namespace

int main (int argc, char** argv)
{
    if (argc != 6)
        return 100;

    const juce::File folder (juce::String::fromUTF8 (argv[1]));
    const juce::String baseUrl = juce::String::fromUTF8 (argv[2]);
    const int count = juce::String (argv[3]).getIntValue();
    const juce::String size (argv[4]);
    const auto rate = juce::String (argv[5]).getLargeIntValue();

    DownloadManager manager (nullptr, 16);
    std::vector<std::unique_ptr<FileDownload>> downloads;

    for (int i = 0; i < count; ++i)
    {
        const auto target = folder.getChildFile ("file" + juce::String (i) + ".bin");

        if (target.existsAsFile())
            continue;

        const auto url
            = baseUrl + "files/gen/" + size + "/file" + juce::String (i) + "?rate=" + juce::String (rate * (1 + i % 4));
        downloads.push_back (std::make_unique<FileDownload> (url, target));
        manager.addToQueue (downloads.back().get(), false);
    }

    manager.runAndWait();

    int failures = 0;

    for (const auto& download : downloads)
        failures += download->m_succeeded ? 0 : 1;

    return failures;
}
