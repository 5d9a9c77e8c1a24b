// A downloader for the crash test: fetches a batch from the service emulator the way the application
// stores files. Each transfer writes to the sibling "<target>.vtdown" and is renamed into place only when it
// succeeded, so a killed process leaves finished targets and temporary files, never a partial target.
//
//   vt_download_batch_helper <folder> <list file>
//
// Each line of the list is "<name> <url>": the file at the URL is stored as <folder>/<name>.bin. Targets
// already present are kept. Exits with the number of failures.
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
    if (argc != 3)
        return 100;

    const juce::File folder (juce::String::fromUTF8 (argv[1]));
    juce::StringArray lines;
    juce::File (juce::String::fromUTF8 (argv[2])).readLines (lines);

    DownloadManager manager (nullptr, 16);
    std::vector<std::unique_ptr<FileDownload>> downloads;

    for (const auto& line : lines)
    {
        if (line.trim().isEmpty())
            continue;

        const auto target = folder.getChildFile (line.upToFirstOccurrenceOf (" ", false, false) + ".bin");

        if (target.existsAsFile())
            continue;

        downloads.push_back (std::make_unique<FileDownload> (line.fromFirstOccurrenceOf (" ", false, false), target));
        manager.addToQueue (downloads.back().get(), false);
    }

    manager.runAndWait();

    int failures = 0;

    for (const auto& download : downloads)
        failures += download->m_succeeded ? 0 : 1;

    return failures;
}
