#include "core/FoldersManager.h"

#include "core/DeletionGate.h"
#include "core/PathGuard.h"
#include "core/VTLogger.h"
#include "core/VTNotificationCenter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

JUCE_IMPLEMENT_SINGLETON (FoldersManager)

const juce::String FoldersManager::SOUND_LIB_DIR_NAME { "Velkora" };
const juce::String FoldersManager::MOVE_MARKER_NAME { ".unfinished-move" };
const juce::String FoldersManager::REMOVAL_NOTE_NAME { ".removing-old-root" };

const std::map<FoldersManager::FolderType, RelativePath> FoldersManager::RELATIVE_PATH {
    { FolderType::IMAGES_CACHE, ".misc/IMGSCACHE" },
    { FolderType::PLAYER_CACHE, ".misc/PLAYERCACHE" },
    { FolderType::OFFLINE_FILES, ".misc/OFFLINEFILES" },
    { FolderType::MISC, ".misc" },
    { FolderType::PLUGIN_UI, ".misc/PluginUI" },
    { FolderType::FACTORY, "Factory" },
    { FolderType::FACTORY_PRESETS_EFFECTS, "Factory/Presets/Effects" },
    { FolderType::FACTORY_PRESETS_INSTRUMENTS, "Factory/Presets/Instruments" },
    { FolderType::FACTORY_PRESETS_OSC_UNISON, "Factory/Presets/OSC/Unison" },
    { FolderType::FACTORY_PRESETS_MSEG, "Factory/Presets/Mseg" },
    { FolderType::FACTORY_PRESETS_DISPERSION, "Factory/Presets/Dispersion" },
    { FolderType::FACTORY_SOURCES, "Factory/Sources" },
    { FolderType::USER, "User" },
    { FolderType::USER_PRESETS_EFFECTS, "User/Presets/Effects" },
    { FolderType::USER_PRESETS_INSTRUMENTS, "User/Presets/Instruments" },
    { FolderType::USER_PRESETS_OSC_UNISON, "User/Presets/OSC/Unison" },
    { FolderType::USER_PRESETS_MSEG, "User/Presets/Mseg" },
    { FolderType::USER_PRESETS_DISPERSION, "User/Presets/Dispersion" },
    { FolderType::USER_SOURCES, "User/Sources" },
};

namespace
{
fs::path toPath (const juce::File& file)
{
    return fs::u8path (file.getFullPathName().toStdString());
}

juce::String toText (const fs::path& path)
{
    return juce::String::fromUTF8 (path.u8string().c_str());
}

/** Added to the hidden name that an old root takes while the new root is being stored ("." + name + this + hex). */
constexpr const char* asideSuffix = "-moving-";
/** Added to the hidden name that an old root takes while it is being removed. */
constexpr const char* removedSuffix = "-removed-";

/** The hidden name of a root's folder beside it, with a suffix and a random part. */
fs::path besideRoot (const fs::path& root, const char* suffix, const std::string& random)
{
    return root.parent_path() / ("." + root.filename().string() + suffix + random);
}

/** True for the name of an old root that a move put beside it ("." + its name + a suffix + the move's random hex
    part): only such folders are ever removed beside a root. With a root name, only that root's. */
bool isLeftoverName (const std::string& name, const std::string& rootName = {})
{
    for (const std::string suffix : { asideSuffix, removedSuffix })
    {
        size_t start = 0;

        if (!rootName.empty())
        {
            const auto prefix = "." + rootName + suffix;

            if (name.rfind (prefix, 0) != 0)
                continue;

            start = prefix.size();
        }
        else
        {
            const auto at = name.rfind (suffix);

            if (name.empty() || name[0] != '.' || at == std::string::npos || at < 2)
                continue;

            start = at + suffix.size();
        }

        const auto hex = name.substr (start);

        if (!hex.empty() && hex.size() <= 16 && hex.find_first_not_of ("0123456789abcdef") == std::string::npos)
            return true;
    }

    return false;
}

/** Removes an old root that a move left beside its place, through the deletion gate; false when it stays. */
bool removeLeftover (const fs::path& leftover)
{
    const juce::File entry (toText (leftover));
    const bool gone = DeletionGate::deleteInside (entry, entry.getParentDirectory(), true);

    VTLogger::writeToLog ((gone ? "FoldersManager: removed what a cut-off move left: " : "FoldersManager: could not remove what a cut-off move left: ")
                              + entry.getFullPathName(),
                          gone ? LogLevel::Info : LogLevel::Error);
    return gone;
}

/** Removes what cut-off moves left beside the root: old roots stepped aside or being removed. */
void sweepBeside (const fs::path& root)
{
    std::error_code ec;
    std::vector<fs::path> found;

    for (fs::directory_iterator it (root.parent_path(), ec), end; !ec && it != end; it.increment (ec))
        if (isLeftoverName (it->path().filename().string(), root.filename().string()))
            found.push_back (it->path());

    for (const auto& leftover : found)
        removeLeftover (leftover);
}

juce::File defaultRoot()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (FoldersManager::SOUND_LIB_DIR_NAME);
}

juce::File childOrSelf (const juce::File& folder, const juce::String& name)
{
    return name.isEmpty() ? folder : folder.getChildFile (name);
}

// Two names that differ in case are two folders here; the same folder reached through a link or a
// case-insensitive volume is recognised by the file system itself.
bool isSameFolder (const juce::File& a, const juce::File& b)
{
    if (a == b)
        return true;

    std::error_code ec;
    return fs::equivalent (toPath (a), toPath (b), ec) && !ec;
}

juce::File resolved (const juce::File& file)
{
    std::error_code ec;
    const auto path = fs::weakly_canonical (toPath (file), ec);
    return ec ? file : juce::File (toText (path));
}

bool isInsideEitherWay (const juce::File& a, const juce::File& b)
{
    const auto realA = resolved (a);
    const auto realB = resolved (b);
    return realA.isAChildOf (realB) || realB.isAChildOf (realA);
}

/** The marker of an unfinished move: a journal in the target folder of every path the move is about to
    create there, each ended by a zero byte, written before the path is made (plain writes, which outlive a
    killed process). What an interrupted move left is read back from it and removed, and nothing else. */
class MoveJournal
{
public:
    explicit MoveJournal (const juce::File& file) : path (file.getFullPathName().toStdString()) { }

    ~MoveJournal() { close(); }

    /** Starts an empty journal; false when the target cannot be written. */
    bool open()
    {
        close();
        fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        return fd >= 0;
    }

    /** Notes a path before it is created; false when the note could not be written. */
    bool note (const fs::path& entry)
    {
        const auto text = entry.native();
        const auto* data = text.c_str();
        auto left = text.size() + 1; // with its zero byte

        while (fd >= 0 && left > 0)
        {
            const auto written = ::write (fd, data, left);

            if (written < 0 && errno == EINTR)
                continue;

            if (written <= 0)
                return false;

            data += written;
            left -= (size_t)written;
        }

        return fd >= 0;
    }

    /** Removes what the journal names inside the folder, newest first (a folder only when empty); the number of
        entries that stayed because they could not be removed. */
    static int takeBack (const juce::File& journal, const juce::File& folder)
    {
        juce::MemoryBlock bytes;

        if (!journal.loadFileAsData (bytes))
            return 0;

        std::vector<fs::path> entries;
        const auto* data = static_cast<const char*> (bytes.getData());

        for (size_t start = 0, i = 0; i < bytes.getSize(); ++i)
            if (data[i] == 0)
            {
                if (i > start)
                    entries.emplace_back (std::string (data + start, i - start));
                start = i + 1;
            }

        int stayed = 0;

        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        {
            // A journal is a file like any other: what it names is removed only inside the target.
            if (!it->is_absolute() || !PathGuard::isEntryInside (juce::File (toText (*it)), folder))
                continue;

            std::error_code ec;
            const auto status = fs::symlink_status (*it, ec);

            if (ec || !fs::exists (status))
                continue;

            if (!fs::remove (*it, ec) && !fs::is_directory (status))
                ++stayed;
        }

        return stayed;
    }

    void close()
    {
        if (fd >= 0)
            ::close (fd);

        fd = -1;
    }

private:
    std::string path;
    int fd = -1;
};

/** Copies a tree without ever replacing anything at the destination, and remembers what it has created,
    so that a failed move can take back exactly that and nothing else. */
class TreeCopy
{
public:
    explicit TreeCopy (MoveJournal* journalToUse = nullptr) : journal (journalToUse) { }

    bool copy (const fs::path& from, const fs::path& to)
    {
        std::error_code ec;
        const auto status = fs::symlink_status (from, ec);

        if (ec)
            return fail ("reading", from, ec);

        const auto existing = fs::symlink_status (to, ec);

        if (fs::is_directory (status))
        {
            if (!fs::exists (existing))
            {
                if (!noted (to))
                    return false;

                if (fs::create_directory (to, from, ec))
                    created.push_back (to);
                else if (ec)
                    return fail ("creating", to, ec);
            }
            else if (!fs::is_directory (existing))
            {
                return fail ("creating", to, std::make_error_code (std::errc::file_exists));
            }

            return copyContents (from, to);
        }

        if (fs::exists (existing))
            return fail ("copying", to, std::make_error_code (std::errc::file_exists));

        if ((fs::is_symlink (status) || fs::is_regular_file (status)) && !noted (to))
            return false;

        if (fs::is_symlink (status))
            fs::copy_symlink (from, to, ec);
        else if (fs::is_regular_file (status))
            fs::copy_file (from, to, fs::copy_options::none, ec);
        else
            return true; // sockets and pipes carry no content

        // A failed copy may have left a partial file behind, which is the move's own; a file that
        // appeared there meanwhile is not.
        std::error_code statusError;

        if (ec != std::errc::file_exists && fs::exists (fs::symlink_status (to, statusError)))
            created.push_back (to);

        if (ec)
            return fail ("copying", from, ec);

        if (fs::is_regular_file (status))
            fs::last_write_time (to, fs::last_write_time (from, ec), ec);

        return true;
    }

    /** Copies every item of the folder from (files, folders and links, hidden ones too) into the folder to;
        an item of that name directly in from is left out. */
    bool copyContents (const fs::path& from, const fs::path& to, const fs::path& leftOut = {})
    {
        std::error_code ec;

        for (fs::directory_iterator it (from, ec), end; !ec && it != end; it.increment (ec))
            if ((leftOut.empty() || it->path().filename() != leftOut) && !copy (it->path(), to / it->path().filename()))
                return false;

        return ec ? fail ("listing", from, ec) : true;
    }

    /** Removes what this copy has created, newest first; a folder that others have filled meanwhile stays. */
    void undo()
    {
        for (auto it = created.rbegin(); it != created.rend(); ++it)
        {
            std::error_code ec;
            fs::remove (*it, ec);
        }

        created.clear();
    }

private:
    bool noted (const fs::path& path)
    {
        return journal == nullptr || journal->note (path)
            || fail ("noting", path, std::error_code (errno, std::generic_category()));
    }

    static bool fail (const char* action, const fs::path& path, std::error_code ec)
    {
        VTLogger::writeToLog (
            { "FoldersManager::moveRootPath: failed ", action, " ", path.u8string().c_str(), ": ", ec.message().c_str() },
            LogLevel::Error);
        return false;
    }

    MoveJournal* journal = nullptr;
    std::vector<fs::path> created;
};
} // namespace

FoldersManager::~FoldersManager()
{
    clearSingletonInstance();
}

juce::File FoldersManager::Layout::get (FolderType type) const
{
    const auto found = folders.find (type);
    return found != folders.end() ? found->second : juce::File();
}

std::shared_ptr<const FoldersManager::Layout> FoldersManager::getLayout() const
{
    return std::atomic_load (&m_layout);
}

void FoldersManager::setLayout (std::shared_ptr<const Layout> layout)
{
    std::atomic_store (&m_layout, std::move (layout));
}

void FoldersManager::computeFolders (FolderMap& folders)
{
    const auto base = folders[FolderType::CURRENT_USER];
    const auto put = [&] (FolderType type)
    {
        const auto relative = RELATIVE_PATH.find (type);
        folders[type] = relative != RELATIVE_PATH.end() ? base.getChildFile (relative->second.toString()) : juce::File();
    };

    for (int type = (int)FolderType::FACTORY; type <= (int)FolderType::USER_SOURCES; ++type)
        put ((FolderType)type);

    for (auto type : { FolderType::MISC, FolderType::IMAGES_CACHE, FolderType::PLAYER_CACHE, FolderType::OFFLINE_FILES,
                       FolderType::PLUGIN_UI })
        put (type);
}

void FoldersManager::finishNotedRemovals (const juce::File& root)
{
    const auto note = root.getChildFile (REMOVAL_NOTE_NAME);

    if (!note.existsAsFile())
        return;

    bool left = false;

    // The note is a file like any other: only absolute paths of an old root's leftover name are taken from it.
    for (const auto& line : juce::StringArray::fromLines (note.loadFileAsString()))
    {
        if (!line.startsWithChar ('/'))
            continue;

        const auto path = fs::u8path (line.toStdString()).lexically_normal();

        if (!isLeftoverName (path.filename().string()))
            continue;

        std::error_code ec;

        if (fs::exists (fs::symlink_status (path, ec)) && !removeLeftover (path))
            left = true;
    }

    if (!left)
        note.deleteFile();
}

void FoldersManager::setUserFolders (const juce::String& email, const juce::String& environmentFileName,
                                     const juce::String& rootPathSetting)
{
    const juce::ScopedLock sl (lock);

    auto layout = std::make_shared<Layout>();

    const auto isDefault
        = juce::File::createFileWithoutCheckingPath (environmentFileName).getFileNameWithoutExtension() == "DefaultEnvironment";
    layout->environment = isDefault ? juce::String() : environmentFileName;

    const auto root
        = rootPathSetting.isNotEmpty() ? juce::File::getCurrentWorkingDirectory().getChildFile (rootPathSetting) : defaultRoot();
    // A move killed after the old root stepped aside and before the new root was stored: the old root comes back.
    if (!root.exists())
    {
        const auto aside = "." + root.getFileName() + asideSuffix + "*";
        const auto removing = std::string (".") + root.getFileName().toStdString() + removedSuffix;

        // Only a folder that a move named so comes back (a folder the user named alike stays where it is).
        for (const auto& entry : juce::RangedDirectoryIterator (root.getParentDirectory(), false, aside, juce::File::findDirectories))
        {
            const auto name = entry.getFile().getFileName().toStdString();

            if (!isLeftoverName (name, root.getFileName().toStdString()) || name.rfind (removing, 0) == 0)
                continue;

            if (entry.getFile().moveFileTo (root))
                VTLogger::writeToLog ("FoldersManager: the library root of an interrupted move is back in its place", LogLevel::Info);

            break;
        }
    }

    root.createDirectory();

    layout->userName = email;

    for (auto c : juce::String ("\"#@,;:<>*^|?\\/."))
        layout->userName = layout->userName.replaceCharacter (c, '_');

    // A root in use was stored after its copy was complete: a marker left in it by a move killed just after
    // that means nothing any more.
    root.getChildFile (MOVE_MARKER_NAME).deleteFile();

    layout->folders[FolderType::ROOT] = root;
    layout->folders[FolderType::CURRENT_USER] = childOrSelf (root, layout->environment).getChildFile (layout->userName);
    computeFolders (layout->folders);

    setLayout (std::move (layout));
    ready = true;

    // A move killed while its old root was being removed: the rest of that old root goes now.
    finishNotedRemovals (root);
}

void FoldersManager::updateFolders()
{
    auto layout = std::make_shared<Layout> (*getLayout());
    computeFolders (layout->folders);
    setLayout (std::move (layout));
}

juce::File FoldersManager::getFolder (FolderType type, bool create)
{
    auto* manager = getInstance();

    if (!manager->ready)
        return {};

    auto layout = manager->getLayout();
    const auto root = layout->get (FolderType::ROOT);

    if (root.getFullPathName().isEmpty() || !root.exists())
    {
        manager->moveRootPath ({});
        VTNotificationCenter::displayMessage ("The location of the Velkora folder has been changed",
                                              "The default path will be used", {}, 0);
        layout = manager->getLayout();
    }

    const auto folder = layout->get (type);

    if (create && folder.getFullPathName().isNotEmpty() && !folder.exists())
        folder.createDirectory();

    return folder;
}

juce::File FoldersManager::targetOfMove (const juce::File& newRoot)
{
    if (newRoot.getFullPathName().isEmpty())
        return defaultRoot();

    return newRoot.getFileName() == SOUND_LIB_DIR_NAME ? newRoot : newRoot.getChildFile (SOUND_LIB_DIR_NAME);
}

bool FoldersManager::moveRootPath (const juce::File& newRoot, const std::function<bool (const juce::File&)>& storeRoot)
{
    const juce::ScopedLock sl (lock);

    const auto layout = getLayout();
    const auto currentRoot = layout->get (FolderType::ROOT);

    const auto target = targetOfMove (newRoot);

    // Copying a tree into itself (or the old root's deletion taking the new one along) would destroy the library.
    if (currentRoot.exists() && !isSameFolder (target, currentRoot) && isInsideEitherWay (target, currentRoot))
    {
        VTLogger::writeToLog ("FoldersManager::moveRootPath: the new root and the current one lie inside each other",
                              LogLevel::Error);
        return false;
    }

    target.createDirectory();

    if (isSameFolder (target, currentRoot))
        return true;

    if (layout->userName.isEmpty())
        return false;

    // An earlier move into the current root that was cut off while its old root went: that goes first.
    finishNotedRemovals (currentRoot);

    std::error_code ec;
    const auto from = toPath (currentRoot);
    const auto to = toPath (target);
    const auto marker = target.getChildFile (MOVE_MARKER_NAME);

    // What an interrupted move left here is an incomplete copy of ours: exactly that goes, rather than block
    // every later move into this folder.
    if (marker.existsAsFile())
    {
        VTLogger::writeToLog ("FoldersManager::moveRootPath: removing what an interrupted move left in the target",
                              LogLevel::Info);

        if (const int stayed = MoveJournal::takeBack (marker, target); stayed > 0)
            VTLogger::writeToLog ("FoldersManager::moveRootPath: " + juce::String (stayed)
                                      + " item(s) of an interrupted move stayed",
                                  LogLevel::Error);
    }

    MoveJournal journal (marker);

    if (!journal.open())
    {
        VTLogger::writeToLog ("FoldersManager::moveRootPath: the target cannot be written: " + target.getFullPathName(),
                              LogLevel::Error);
        return false;
    }

    const auto takeBack = [&] (TreeCopy& copy)
    {
        copy.undo();
        journal.close();
        marker.deleteFile();
    };

    // Everything directly in the root moves, files as well as folders.
    TreeCopy copy (&journal);

    if (fs::exists (from, ec) && !copy.copyContents (from, to, toPath (marker).filename()))
    {
        takeBack (copy);
        return false;
    }

    journal.close();

    // The old root steps aside (one rename) before the new root is stored: killed in between, the next sign-in
    // finds the stored root missing and puts it back (setUserFolders); killed later, the next start finds the
    // library complete at the new root, and removes the old one from the note the new root holds.
    const auto random = juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()).toStdString();
    const auto aside = besideRoot (from, asideSuffix, random);
    // Renamed once more before it goes, so that nothing takes a half-removed root for one to put back.
    const auto removing = besideRoot (from, removedSuffix, random);
    const auto note = target.getChildFile (REMOVAL_NOTE_NAME);
    bool stepped = false;

    if (fs::exists (from, ec))
    {
        if (!note.replaceWithText (toText (aside) + "\n" + toText (removing) + "\n"))
            VTLogger::writeToLog ("FoldersManager::moveRootPath: the note of the old root's removal could not be written",
                                  LogLevel::Error);

        fs::rename (from, aside, ec);
        stepped = !ec;
    }

    if (storeRoot != nullptr && !storeRoot (target))
    {
        VTLogger::writeToLog ("FoldersManager::moveRootPath: the new root could not be stored; the library stays where it was",
                              LogLevel::Error);

        if (stepped)
            fs::rename (aside, from, ec);

        note.deleteFile();
        takeBack (copy);
        return false;
    }

    // The new root is the one in use from here on (also for the deletion gate, which keeps the folders in use).
    auto moved = std::make_shared<Layout> (*layout);
    moved->folders[FolderType::ROOT] = target;
    moved->folders[FolderType::CURRENT_USER] = childOrSelf (target, moved->environment).getChildFile (moved->userName);
    computeFolders (moved->folders);
    setLayout (std::move (moved));

    ec.clear();
    bool removed = true;

    if (stepped)
    {
        if (fs::rename (aside, removing, ec); !ec)
            removed = removeLeftover (removing);
        else
            removed = removeLeftover (aside);
    }
    else if (fs::exists (from, ec))
    {
        removed = DeletionGate::deleteInside (currentRoot, currentRoot.getParentDirectory(), true);
    }

    marker.deleteFile();

    if (removed)
        note.deleteFile();
    else
        VTLogger::writeToLog ("FoldersManager::moveRootPath: the old root was not removed completely", LogLevel::Error);

    // Remains of earlier cut-off moves beside the old root and beside the new one: none is in use any more.
    sweepBeside (from);
    sweepBeside (to);

    listeners.callAsync (&Listener::folderChanged, FolderType::ROOT);
    return true;
}

juce::var FoldersManager::getData()
{
    const auto layout = getLayout();

    // The names made once: each made from text looks itself up in the framework's locked string pool.
    static const juce::Identifier rootFolder ("rootFolder"), userName ("userName"), environment ("environment"),
        currentUserDir ("currentUserDir");

    auto* object = new juce::DynamicObject();
    object->setProperty (rootFolder, layout->get (FolderType::ROOT).getFullPathName());
    object->setProperty (userName, layout->userName);
    object->setProperty (environment, layout->environment);
    object->setProperty (currentUserDir, layout->get (FolderType::CURRENT_USER).getFullPathName());
    return juce::var (object);
}

void FoldersManager::addListener (Listener* listener)
{
    listeners.add (listener);
}

void FoldersManager::removeListenerWithoutCreating (Listener* listener)
{
    if (auto* manager = getInstanceWithoutCreating())
        manager->listeners.remove (listener);
}
