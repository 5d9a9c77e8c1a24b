/*
 * Shows a dark tooltip above a component and composes the text that tells how much of a pack is
 * still to be downloaded. There is at most one panel: displayPanel() replaces it, fadeOutPanel()
 * hides it but keeps the object, and the destructor takes it down. The size text comes from
 * generateDownloadSizeString(), which subtracts the result of sumDownloadedBytes() from the pack's
 * size. That sum walks the pack's rows in the database and checks each file on disk before the
 * call returns, so its cost grows with the number of sounds.
 */
#include "ui/packs/VTSoundPackTooltipSupporter.h"

#include "app/VantrelleClientApplication.h"
#include "core/FoldersManager.h"
#include "core/PathGuard.h"
#include "core/VTLogger.h"
#include "database/DBWrapper.h"
#include "ui/lookandfeel/VTCallOutBoxLookAndFeels.h"
#include "ui/lookandfeel/VTFonts.h"
#include "ui/widgets/VTCallOutBox.h"

#include <sys/stat.h>

#include <string>
#include <unordered_map>

namespace
{
/** True for a path that may name something below a folder: relative, not beginning with "~", without "\\",
    NUL or a ".." element (the rule of VTMediaLibFile::isContainedRelativePath, on the database's own text). */
bool isContainedRelative (const std::string& path)
{
    if (path.empty() || path.front() == '/' || path.front() == '~' || path.find ('\\') != std::string::npos
        || path.find ('\0') != std::string::npos)
        return false;

    // Compares whole elements between slashes: "a/../b" is refused, while "a..b" and "..." are
    // ordinary names. After a trailing slash the last element is empty and passes.
    for (size_t start = 0;;)
    {
        const auto end = path.find ('/', start);
        if (path.compare (start, end == std::string::npos ? std::string::npos : end - start, "..") == 0)
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

/** Tells whether a mapped relative path names a regular file inside the user's folder. The usual case (no link
    below the folder) costs one lstat per file, the folders on the way being looked at once; a path with a link
    on the way is judged by PathGuard, which follows it. */
class MappedFileChecker
{
public:
    explicit MappedFileChecker (const juce::File& userFolder)
        : m_folder (userFolder), m_base (userFolder.getFullPathName().toStdString() + "/")
    {
    }

    /** The path is already known to be contained (isContainedRelative). */
    bool isFileInside (const std::string& path, bool& outside)
    {
        // Set to true only when the file exists but a link leads it out of the folder. A missing
        // file returns false with this still false, so the caller does not log it.
        outside = false;

        // Looks at each folder on the way: for "a/b/c.wav" first "a", then "a/b". The answers are
        // kept as long as the checker lives, so many files in one folder cost a single look at it.
        for (size_t slash = path.find ('/'); slash != std::string::npos; slash = path.find ('/', slash + 1))
        {
            m_folderName.assign (path, 0, slash);
            auto known = m_plainFolders.find (m_folderName);

            if (known == m_plainFolders.end())
            {
                struct stat status
                {
                };
                // lstat does not follow links, so a link to a folder is not a plain folder here. A
                // missing folder counts as not plain too, and followed() then finds that the file
                // does not exist.
                const bool plain = ::lstat ((m_base + m_folderName).c_str(), &status) == 0 && S_ISDIR (status.st_mode);
                known = m_plainFolders.emplace (m_folderName, plain).first;
            }

            if (!known->second)
                return followed (path, outside);
        }

        m_fullPath.assign (m_base).append (path);
        struct stat status
        {
        };

        if (::lstat (m_fullPath.c_str(), &status) != 0)
            return false;

        if (S_ISLNK (status.st_mode))
            return followed (path, outside);

        return S_ISREG (status.st_mode);
    }

private:
    bool followed (const std::string& path, bool& outside)
    {
        const auto file = m_folder.getChildFile (juce::String::fromUTF8 (path.c_str()));

        // exists() follows links, so a link whose target is gone counts as a missing file and not
        // as one outside the folder.
        if (!file.exists())
            return false;

        outside = !PathGuard::isContentInside (file, m_folder);
        return !outside && file.existsAsFile();
    }

    juce::File m_folder;
    // The two path strings are members so that their memory is reused from one row to the next.
    std::string m_base, m_folderName, m_fullPath;
    std::unordered_map<std::string, bool> m_plainFolders;
};

// Prefers the main window as the panel's parent, then the top-level component of the target; the
// result is null when there is neither.
juce::Component* panelParentFor (juce::Component* target)
{
    if (auto* app = VantrelleClientApplication::getApp())
        if (auto* window = app->getMainWindow())
            return window;
    return target != nullptr ? target->getTopLevelComponent() : nullptr;
}
} // namespace

VTSoundPackTooltipSupporter::VTSoundPackTooltipSupporter() : m_lookAndFeel (std::make_unique<VTDarkCallOutBoxLookAndFeel>())
{
}

VTSoundPackTooltipSupporter::~VTSoundPackTooltipSupporter()
{
    // The panel uses m_lookAndFeel through a plain pointer and may still be animated, so the
    // animation is stopped and the look detached before either object goes.
    if (m_currentPanel != nullptr)
    {
        juce::Desktop::getInstance().getAnimator().cancelAnimation (m_currentPanel.get(), false);
        m_currentPanel->setLookAndFeel (nullptr);
    }
    m_lookAndFeel = nullptr;
    m_currentPanel = nullptr;
}

void VTSoundPackTooltipSupporter::displayPanel (juce::Component* target, const juce::String& text)
{
    auto* parent = panelParentFor (target);
    if (target == nullptr || parent == nullptr)
        return;

    // A component's bounds are relative to its parent, so the conversion starts from the target's
    // parent and not from the target.
    const auto targetArea = parent->getLocalArea (target->getParentComponent(), target->getBounds()).translated (0, 5);

    auto label = std::make_unique<juce::Label> ("label", text);
    const auto font = VTFonts::getInstance()->getFont (VTFonts::SofiaProMedium).withHeight (18.0f);
    label->setFont (font);
    label->setColour (juce::Label::textColourId, juce::Colours::white);
    label->setJustificationType (juce::Justification::centred);
    label->setMinimumHorizontalScale (1.0f);
    // The text width is rounded up before the margin is added: 41.2 becomes 42 and the label 52
    // wide. Since the label may not squeeze its text, a width rounded down could cut it short.
    label->setSize ((int)std::ceil (font.getStringWidthFloat (text)) + 10, (int)font.getHeight());

    if (m_currentPanel != nullptr)
    {
        juce::Desktop::getInstance().getAnimator().cancelAnimation (m_currentPanel.get(), false);
        m_currentPanel->setLookAndFeel (nullptr);
        m_currentPanel = nullptr;
    }

    m_currentPanel = std::make_unique<VTCallOutBox> (std::move (label), targetArea, parent, VTCallOutBox::ABOVE);
    m_currentPanel->setArrowSize (3.0f);
    m_currentPanel->setLookAndFeel (m_lookAndFeel.get());
    m_currentPanel->setAlpha (0.0f);

    if (!(m_currentPanel->isVisible() && m_currentPanel->getAlpha() >= 1.0f))
    {
        m_currentPanel->setAlpha (0.0f);
        m_currentPanel->setVisible (true);
        // The target bounds are the present ones, so only the opacity changes, from 0 to 1 in 150
        // milliseconds.
        juce::Desktop::getInstance().getAnimator().animateComponent (m_currentPanel.get(), m_currentPanel->getBounds(), 1.0f, 150,
                                                                     false, 1.0, 1.0);
    }
}

void VTSoundPackTooltipSupporter::fadeOutPanel()
{
    if (m_currentPanel == nullptr)
        return;

    // The animator fades a snapshot of the panel, so the panel itself can be hidden at once below.
    // It must still be showing when the snapshot is taken, hence the order.
    if (m_currentPanel->isShowing())
        juce::Desktop::getInstance().getAnimator().fadeOut (m_currentPanel.get(), 150);
    m_currentPanel->setVisible (false);
}

juce::int64 VTSoundPackTooltipSupporter::sumDownloadedBytes (juce::int64 packKey)
{
    const auto userFolder = FoldersManager::getFolder (FoldersManager::FolderType::CURRENT_USER, false);
    juce::int64 sum = 0;

    try
    {
        DBWrapper database;
        MappedFileChecker checker (userFolder);
        database.forEachPackSoundMapping (
            packKey,
            [&] (const PackSoundMapping& row)
            {
                // Only a relative path inside the user's folder names a file of the pack.
                bool outside = userFolder == juce::File() || !isContainedRelative (row.relativePath);

                // Adds the size recorded in the database, not the one on disk; the disk only
                // decides whether the file counts.
                if (!outside && checker.isFileInside (row.relativePath, outside))
                    sum += row.fileSize;

                if (outside)
                    VTLogger::writeToLog ("Pack files: a mapped path is not inside the user's folder, not counted: "
                                              + juce::String::fromUTF8 (row.relativePath.c_str()),
                                          LogLevel::Info);
            });
    }
    catch (const std::system_error& error)
    {
        // After a failure the sum gathered so far is returned, so the remaining size may come out
        // too large, but the caller still gets a text.
        VTLogger::writeToLog (juce::String::fromUTF8 (error.what()), LogLevel::Error);
    }

    return sum;
}

juce::String VTSoundPackTooltipSupporter::generateDownloadSizeString (std::shared_ptr<VTSoundPack> pack)
{
    if (pack == nullptr || pack->items + pack->offlineItems <= 0)
        return "No sounds to download";

    // Checked before the sum, so a pack that is complete needs no walk through its rows.
    if (pack->isAllMediaFilesLocal (false) || pack->getProgress() == 1.0f)
        return "All sounds have been downloaded";

    const auto key = SoundPackId::keyOf (pack->id, pack->offline);
    // With a size of 50,000,000 and 20,000,000 bytes present, 30,000,000 remain. If the files add
    // up to more than the pack's size the result is held at 0, because a negative value would
    // become a huge number in the unsigned cast below.
    const auto remaining = juce::jmax ((juce::int64)0, pack->downloadSize - sumDownloadedBytes (key));
    return "Download " + VTMediaLibFile::formatFileSize ((juce::uint64)remaining, 0);
}
