/*
 * Moves files into a trash folder on their own volume by rename, so no contents are copied.
 * moveToTrash asks getTrashFor for a folder, which compares device numbers and makes the folders;
 * claimName then reserves a free name by writing the info file, and the rename comes last. If that
 * rename fails, the info file is deleted again. No state is shared between calls: the environment
 * and the file system are read afresh each time.
 */
#include "core/Trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace
{
juce::String userIdText()
{
    return juce::String ((juce::uint64)::getuid());
}

bool lstatOf (const juce::File& file, struct stat& info)
{
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0;
}

/** The top of the file's volume: the highest folder above it on the same device. */
juce::File volumeTop (const juce::File& file)
{
    struct stat info;

    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return {};

    const auto device = info.st_dev;
    auto top = file.isDirectory() ? file : file.getParentDirectory();

    for (;;)
    {
        const auto parent = top.getParentDirectory();

        // The root is its own parent, which ends the climb there. With a drive mounted at
        // /media/usb, the file /media/usb/a/b.txt climbs from a to /media/usb and stops, since
        // /media has another st_dev.
        if (parent == top || ::stat (parent.getFullPathName().toRawUTF8(), &info) != 0 || info.st_dev != device)
            return top;

        top = parent;
    }
}

// Looks at the entry itself, so a link to a folder does not pass, and a folder owned by another
// user does not either.
bool isPrivateFolder (const juce::File& folder)
{
    struct stat info;
    return lstatOf (folder, info) && S_ISDIR (info.st_mode) && info.st_uid == ::getuid();
}

/** Makes the folder (mode 0700) and its "files" and "info" sub-folders; true when all three are usable. */
bool prepareTrash (const juce::File& trash)
{
    // The trash folder comes first because mkdir makes one level only. An entry that already
    // exists is accepted here and then judged by isPrivateFolder.
    for (const auto& folder : { trash, trash.getChildFile ("files"), trash.getChildFile ("info") })
    {
        if (::mkdir (folder.getFullPathName().toRawUTF8(), 0700) != 0 && errno != EEXIST)
            return false;

        if (!isPrivateFolder (folder))
            return false;
    }

    return true;
}

juce::File homeTrashPrepared()
{
    const auto trash = Trash::getHomeTrash();
    // mkdir in prepareTrash needs an existing parent, which a new account may lack.
    trash.getParentDirectory().createDirectory();
    return prepareTrash (trash) ? trash : juce::File();
}

/** Every byte outside the unreserved set and "/" percent-escaped, as the trash info file wants. */
juce::String escapePath (const juce::String& path)
{
    juce::String escaped;
    const auto* utf8 = path.toRawUTF8();

    for (size_t i = 0; utf8[i] != 0; ++i)
    {
        // Unsigned, so that bytes from 0x80 up do not turn into negative numbers with eight hex
        // digits: é, stored as C3 A9, becomes %C3%A9, and a space %20.
        const auto c = (unsigned char)utf8[i];

        if (juce::CharacterFunctions::isLetterOrDigit ((char)c) && c < 0x80)
            escaped << (char)c;
        else if (c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
            escaped << (char)c;
        else
            escaped << "%" << juce::String::toHexString ((int)c).paddedLeft ('0', 2).toUpperCase();
    }

    return escaped;
}

juce::String localTimeText()
{
    const auto now = std::time (nullptr);
    struct tm parts;
    ::localtime_r (&now, &parts);
    char text[32];
    std::strftime (text, sizeof (text), "%Y-%m-%dT%H:%M:%S", &parts);
    return text;
}

/** Claims a name in the trash by creating its info file exclusively, so two programs never take one name. */
bool claimName (const juce::File& trash, const juce::String& wanted, const juce::String& infoText, juce::String& name)
{
    // A dot at position 0 starts no extension, so .profile is numbered as ".profile 2", while
    // a.tar.gz becomes "a.tar 2.gz".
    const auto dot = wanted.lastIndexOfChar ('.');
    const auto stem = dot > 0 ? wanted.substring (0, dot) : wanted;
    const auto extension = dot > 0 ? wanted.substring (dot) : juce::String();

    for (int attempt = 1; attempt < 10000; ++attempt)
    {
        name = attempt == 1 ? wanted : stem + " " + juce::String (attempt) + extension;
        const auto info = trash.getChildFile ("info").getChildFile (name + ".trashinfo");

        // An item may sit in "files" without an info file, and the later rename would replace an
        // existing file of that name.
        if (trash.getChildFile ("files").getChildFile (name).existsAsFile()
            || trash.getChildFile ("files").getChildFile (name).isDirectory())
            continue;

        const int fd = ::open (info.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);

        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;

            return false;
        }

        const auto* bytes = infoText.toRawUTF8();
        const auto size = strlen (bytes);
        // A short write counts as failure too, and the info file is then removed so that the name
        // is free again.
        const bool written = ::write (fd, bytes, size) == (ssize_t)size;
        ::close (fd);

        if (written)
            return true;

        info.deleteFile();
        return false;
    }

    return false;
}
} // namespace

juce::File Trash::getHomeTrash()
{
    const auto* dataHome = std::getenv ("XDG_DATA_HOME");

    if (dataHome != nullptr && dataHome[0] == '/')
        return juce::File (juce::String::fromUTF8 (dataHome)).getChildFile ("Trash");

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Trash");
}

bool Trash::isInTrash (const juce::File& file)
{
    const auto path = file.getFullPathName();

    if (path.isEmpty())
        return false;

    const auto home = getHomeTrash();

    if (file == home || file.isAChildOf (home))
        return true;

    const auto uid = userIdText();
    juce::StringArray parts;
    // Whole path components are compared, at whatever depth: with uid 1000,
    // /mnt/.Trash-1000/files/a matches and /mnt/.Trash-10001 does not.
    parts.addTokens (path, "/", {});
    parts.removeEmptyStrings();

    for (int i = 0; i < parts.size(); ++i)
    {
        if (parts[i] == ".Trash-" + uid)
            return true;

        if (parts[i] == ".Trash" && i + 1 < parts.size() && parts[i + 1] == uid)
            return true;
    }

    return false;
}

juce::File Trash::getTrashFor (const juce::File& file)
{
    struct stat fileInfo, homeInfo;

    if (::lstat (file.getFullPathName().toRawUTF8(), &fileInfo) != 0)
        return {};

    const auto home = getHomeTrash();
    // The home trash may not exist yet, so its nearest existing ancestor tells which device it
    // would be made on.
    auto homeVolumeProbe = home;

    while (!homeVolumeProbe.exists() && homeVolumeProbe.getParentDirectory() != homeVolumeProbe)
        homeVolumeProbe = homeVolumeProbe.getParentDirectory();

    if (::stat (homeVolumeProbe.getFullPathName().toRawUTF8(), &homeInfo) == 0 && homeInfo.st_dev == fileInfo.st_dev)
        return homeTrashPrepared();

    const auto top = volumeTop (file);

    if (top == juce::File())
        return {};

    // A shared ".Trash" at the top is used only when it is a real, sticky folder; a link there would let
    // another user redirect what is trashed.
    const auto shared = top.getChildFile (".Trash");
    struct stat sharedInfo;

    if (lstatOf (shared, sharedInfo) && S_ISDIR (sharedInfo.st_mode) && (sharedInfo.st_mode & S_ISVTX) != 0)
    {
        const auto mine = shared.getChildFile (userIdText());

        if (prepareTrash (mine))
            return mine;
    }

    // Reached also when the shared folder exists but the user's own one in it could not be
    // prepared.
    const auto own = top.getChildFile (".Trash-" + userIdText());
    return prepareTrash (own) ? own : juce::File();
}

bool Trash::moveToTrash (const juce::File& file, juce::File* trashedAs)
{
    struct stat info;

    if (file.getFullPathName().isEmpty() || !lstatOf (file, info))
        return false;

    const auto trash = getTrashFor (file);

    // A folder that holds the trash cannot be moved into itself, and an item already in a trash
    // stays where it is.
    if (trash == juce::File() || file == trash || trash.isAChildOf (file) || isInTrash (file))
        return false;

    // The home trash records absolute paths; a volume's trash records paths from the volume's top.
    auto recorded = file.getFullPathName();

    if (!(trash == getHomeTrash()))
    {
        // The top is two levels above .Trash/1000 but one above .Trash-1000: with
        // /media/usb/.Trash-1000, the file /media/usb/docs/a.txt is recorded as docs/a.txt.
        const auto top = trash.getFileName() == userIdText() && trash.getParentDirectory().getFileName() == ".Trash"
            ? trash.getParentDirectory().getParentDirectory()
            : trash.getParentDirectory();
        recorded = file.getRelativePathFrom (top);
    }

    const auto infoText = "[Trash Info]\nPath=" + escapePath (recorded) + "\nDeletionDate=" + localTimeText() + "\n";
    juce::String name;

    if (!claimName (trash, file.getFileName(), infoText, name))
        return false;

    const auto target = trash.getChildFile ("files").getChildFile (name);

    if (::rename (file.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        trash.getChildFile ("info").getChildFile (name + ".trashinfo").deleteFile();
        return false;
    }

    if (trashedAs != nullptr)
        *trashedAs = target;

    return true;
}
