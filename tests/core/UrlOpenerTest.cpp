/*
 * Checks which addresses and files UrlOpener agrees to open or reveal, and which passwords and
 * records PasswordHash accepts. Most opener cases swap the launcher for a recorder, so a result is
 * judged both by the returned bool and by the exact command that would have run. The reveal cases
 * also swap the item shower, or put a file manager on a private session bus and let the real call
 * reach it. The launcher, the item shower and the FoldersManager singleton are shared by the whole
 * process, so the tests reset them when they finish. The last two tests change PATH instead and
 * let real processes be started.
 */
#include "core/UrlOpener.h"
#include "core/FoldersManager.h"
#include "core/PasswordHash.h"

#include "core/ThreadHandOff.h"
#include "support/PrivateBusName.h"
#include "support/ScopedEnvironment.h"
#include "support/TestEnvironment.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gio/gio.h>

#include <cstdlib>
#include <fstream>
#include <mutex>

#include <gtest/gtest.h>

namespace
{
/** Records what would have been started instead of starting it. */
struct RecordingLauncher
{
    // The lambda keeps a pointer to this object, so the recorder must stay at one address and
    // outlive every call that could launch something. Returning true plays the part of a
    // successful start.
    RecordingLauncher()
    {
        UrlOpener::setLauncher (
            [this] (const juce::StringArray& arguments)
            {
                started.add (arguments.joinIntoString ("|"));
                return true;
            });
    }
    // Runs before the list is destroyed, so no launcher is left pointing at a dead recorder.
    ~RecordingLauncher() { UrlOpener::setLauncher (nullptr); }
    juce::StringArray started;
};

/** A file manager on the test's private session bus: owns org.freedesktop.FileManager1 and records the URIs of
    every ShowItems call (answered on GDBus's worker thread, so no GLib main loop is needed). */
class FakeFileManager
{
public:
    // Tests assert this first: without the bus name, a reveal would take the folder fallback and
    // the test would examine the wrong path.
    bool isRunning() const { return bus.get() != nullptr; }

    // Called from the test's thread while the filter may be appending on the worker thread, so the
    // copy is made under the lock.
    juce::StringArray shown() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return received;
    }

private:
    // GDBus hands the filter ownership of the message. Returning it passes it on for normal
    // handling; returning null means it was consumed here.
    static GDBusMessage* filter (GDBusConnection* connection, GDBusMessage* message, gboolean incoming, gpointer self)
    {
        const ThreadHandOff::Scope handOff (self);
        // A filter also sees outgoing traffic, including the reply sent below, so everything
        // except an incoming ShowItems call goes through unchanged.
        if (!incoming || g_dbus_message_get_message_type (message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL
            || g_strcmp0 (g_dbus_message_get_interface (message), "org.freedesktop.FileManager1") != 0
            || g_strcmp0 (g_dbus_message_get_member (message), "ShowItems") != 0)
            return message;

        auto* body = g_dbus_message_get_body (message);
        // The type is checked first because g_variant_get requires a format that matches the
        // value. A call with another body records nothing but is still answered.
        if (body != nullptr && g_variant_is_of_type (body, G_VARIANT_TYPE ("(ass)")))
        {
            // "as" allocates an iterator that must be freed, while "&s" only borrows text from the
            // message body. That is why each URI is copied into a juce::String before the message
            // is released.
            GVariantIter* uris = nullptr;
            const gchar* startup = nullptr;
            g_variant_get (body, "(as&s)", &uris, &startup);
            const gchar* uri = nullptr;
            auto* manager = static_cast<FakeFileManager*> (self);
            const std::lock_guard<std::mutex> lock (manager->mutex);
            while (g_variant_iter_next (uris, "&s", &uri))
                manager->received.add (juce::String::fromUTF8 (uri));
            g_variant_iter_free (uris);
        }

        // An empty reply is enough to end the caller's wait. The URIs are recorded before it is
        // sent, so a caller that has its answer can read shown() at once.
        auto* reply = g_dbus_message_new_method_reply (message);
        g_dbus_connection_send_message (connection, reply, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
        g_object_unref (reply);
        // The message was consumed, so the reference the filter was given is dropped here, after
        // the reply has been built from it.
        g_object_unref (message);
        return nullptr;
    }

    // Mutable so that the const shown() can lock it.
    mutable std::mutex mutex;
    juce::StringArray received;
    // Being last also means being built last: the mutex and the list exist before the filter can
    // receive its first call.
    vt::test::PrivateBusName bus { "org.freedesktop.FileManager1", filter, this }; // last: closed first
};

/** The state letter of a process ("Z" for one that has ended and not been waited for); empty when there is no
    such process any more. */
juce::String openerProcessState (int pid)
{
    // If the process is gone the stream does not open, the line stays empty and the search below
    // finds nothing, which gives the empty result.
    std::ifstream in ("/proc/" + std::to_string (pid) + "/stat");
    std::string stat;
    std::getline (in, stat);
    // "pid (name) S ...": the state follows the name's last closing parenthesis.
    const auto afterName = stat.rfind (") ");
    // For "4242 (xdg-open) Z 1" the match is at index 14, so the letter is read at index 16.
    // Searching from the end keeps a name that itself contains ") " from shifting the result.
    return afterName == std::string::npos ? juce::String() : juce::String (stat.substr (afterName + 2, 1));
}

// Builds the expected URI with GLib's own escaping. The path must be absolute, and the returned
// text is allocated by GLib, so it is copied before being freed.
juce::String uriOf (const juce::File& file)
{
    auto* uri = g_filename_to_uri (file.getFullPathName().toRawUTF8(), nullptr, nullptr);
    const auto text = juce::String::fromUTF8 (uri);
    g_free (uri);
    return text;
}
} // namespace

TEST (UrlOpener, OpensOnlyAllowedWebAddressesWithAnArgumentList)
{
    RecordingLauncher launcher;

    struct Case
    {
        const char* url;
        bool opened;
    };
    // The rows with a space inside and a space in front are separate because trimming would rescue
    // only the second; both must be refused. "-h" is text that a command would take for an option.
    const Case cases[] = {
        { "https://www.velkora.example/how-it-works/#faqs-desktop-app", true },
        { "http://127.0.0.1:8080/page", true },
        { "http://www.velkora.example/", false }, // plain http off this machine
        { "file:///etc/passwd", false },
        { "www.velkora.example", false }, // no scheme written out
        { "https://x.example/a?b=c&d=e", true }, // passed as one argument, never to a shell
        { "https://x.example/a b", false },
        { " https://x.example/", false },
        { "-h", false },
        { "javascript:alert(1)", false },
    };

    for (const auto& c : cases)
    {
        // Cleared for each row, so entry 0 below can only come from this row and a refused address
        // must leave the list empty.
        launcher.started.clear();
        EXPECT_EQ (UrlOpener::openUrl (c.url), c.opened) << c.url;
        EXPECT_EQ (launcher.started.size(), c.opened ? 1 : 0) << c.url;
        if (c.opened)
        {
            EXPECT_EQ (launcher.started[0], juce::String ("xdg-open|") + c.url);
        }
    }
}

TEST (UrlOpener, OpensOnlyFilesInsideTheUsersFolder)
{
    RecordingLauncher launcher;
    auto* folders = FoldersManager::getInstance();
    // createTempFile only picks an unused name and makes nothing on disk, so the name is free to
    // become a folder.
    const auto root = juce::File::createTempFile ("opener-root");
    folders->setUserFolders ("opener@velkora.example", "DefaultEnvironment", root.getFullPathName());

    const auto userFolder = FoldersManager::getFolder (FoldersManager::FolderType::CURRENT_USER, true);
    const auto inside = userFolder.getChildFile ("sound.wav");
    inside.replaceWithText ("x");
    const auto outside = root.getChildFile ("outside.wav");
    outside.replaceWithText ("x");

    EXPECT_TRUE (UrlOpener::openFile (inside));
    EXPECT_TRUE (UrlOpener::openFile (userFolder));
    EXPECT_FALSE (UrlOpener::openFile (outside));
    // getChildFile resolves the ".." itself, so the path handed over no longer lies below the
    // user's folder.
    EXPECT_FALSE (UrlOpener::openFile (userFolder.getChildFile ("../outside.wav")));
    EXPECT_FALSE (UrlOpener::openFile (userFolder.getChildFile ("missing.wav")));
    // Comparing the whole list checks order and number as well: the three refused calls must have
    // added nothing.
    EXPECT_EQ (launcher.started,
               juce::StringArray (juce::String ("xdg-open|") + inside.getFullPathName(),
                                  juce::String ("xdg-open|") + userFolder.getFullPathName()));

    // The singleton was pointed at this root, so it is dropped before the folder is deleted and
    // cannot carry the path into a later test.
    FoldersManager::deleteInstance();
    root.deleteRecursively();
}

TEST (PasswordHash, IsSaltedSlowAndChecksOnlyTheRightPassword)
{
    // A count of 1000 keeps the test quick. The count is written into the record, and the much
    // higher default is checked separately at the end.
    const auto first = PasswordHash::make ("harbex-demo", 1000);
    const auto second = PasswordHash::make ("harbex-demo", 1000);

    EXPECT_TRUE (first.startsWith ("pbkdf2-sha256$1000$"));
    EXPECT_NE (first, second) << "every hash has its own salt";
    EXPECT_FALSE (first.containsIgnoreCase ("harbex-demo"));
    // Both records pass although they differ, so the salt has to come from the record being
    // checked.
    EXPECT_TRUE (PasswordHash::verify ("harbex-demo", first));
    EXPECT_TRUE (PasswordHash::verify ("harbex-demo", second));
    EXPECT_FALSE (PasswordHash::verify ("harbex-demO", first));
    EXPECT_FALSE (PasswordHash::verify ("", first));

    // Forms that are not ours never pass: a plain digest, a damaged record, an absurd iteration count.
    EXPECT_FALSE (PasswordHash::verify ("harbex-demo", juce::SHA256 (juce::String ("harbex-demo").toUTF8()).toHexString()));
    // Only the count is altered; the salt and digest stay as they were made.
    EXPECT_FALSE (PasswordHash::verify ("harbex-demo", first.replace ("$1000$", "$999999999$")));
    // The prefix and count are still intact here, so the refusal must come from the shortened end
    // of the record.
    EXPECT_FALSE (PasswordHash::verify ("harbex-demo", first.dropLastCharacters (2)));
    EXPECT_FALSE (PasswordHash::verify ("harbex-demo", {}));
    EXPECT_GE (PasswordHash::defaultIterations, 600000);
}

TEST (UrlOpener, RevealsOnlyLibraryFilesThroughTheFileManagerOrElseTheirFolder)
{
    RecordingLauncher launcher;
    juce::StringArray asked;
    bool managerAnswers = true;
    // The lambda refers to locals of this test, so the shower has to be reset before they go out
    // of scope. managerAnswers is set for each row and decides whether the file manager appears to
    // be there.
    UrlOpener::setItemShower (
        [&] (const juce::String& uri)
        {
            asked.add (uri);
            return managerAnswers;
        });

    auto* folders = FoldersManager::getInstance();
    const auto root = juce::File::createTempFile ("reveal-root");
    folders->setUserFolders ("reveal@velkora.example", "DefaultEnvironment", root.getFullPathName());
    const auto user = FoldersManager::getFolder (FoldersManager::FolderType::CURRENT_USER, true);
    const auto inside = user.getChildFile ("User/kick.wav");
    // create() also makes the missing "User" folder.
    ASSERT_TRUE (inside.create());
    // A name a shell would run: it only ever travels as one argument or one escaped URI.
    const auto shelly = user.getChildFile ("User/$(touch pwned) `id`.wav");
    ASSERT_TRUE (shelly.create());
    const auto outside = root.getChildFile ("outside.wav");
    ASSERT_TRUE (outside.create());
    // The link itself lies in the library while its target does not, so comparing the path text
    // alone would let it through.
    const auto leaking = user.getChildFile ("User/leak.wav");
    ASSERT_TRUE (outside.createSymbolicLink (leaking, true));

    // uris is what the shower must have been asked and started what the launcher must have
    // recorded. Both are empty for a refused file, so a refusal has to come before either route is
    // tried.
    struct Case
    {
        const char* what;
        juce::File file;
        bool managerAnswers, revealed;
        juce::StringArray uris, started;
    };
    // In the second row the shower is asked, answers false, and the parent folder is then opened,
    // so the call still counts as revealed.
    const Case cases[] = {
        { "shown by the file manager", inside, true, true, { uriOf (inside) }, {} },
        { "no file manager: the folder opens",
          inside,
          false,
          true,
          { uriOf (inside) },
          { "xdg-open|" + inside.getParentDirectory().getFullPathName() } },
        { "a name with shell text", shelly, true, true, { uriOf (shelly) }, {} },
        { "outside the library", outside, true, false, {}, {} },
        { "a link leading outside", leaking, true, false, {}, {} },
        { "a path climbing out", user.getChildFile ("User/../../outside.wav"), true, false, {}, {} },
        { "missing", user.getChildFile ("User/missing.wav"), true, false, {}, {} },
        { "no file", juce::File(), true, false, {}, {} },
    };

    for (const auto& c : cases)
    {
        asked.clear();
        launcher.started.clear();
        managerAnswers = c.managerAnswers;
        EXPECT_EQ (UrlOpener::revealFile (c.file), c.revealed) << c.what;
        EXPECT_EQ (asked, c.uris) << c.what;
        EXPECT_EQ (launcher.started, c.started) << c.what;
    }
    // Spaces and backticks travel escaped.
    EXPECT_FALSE (uriOf (shelly).containsAnyOf (" `"));

    UrlOpener::setItemShower (nullptr);
    FoldersManager::deleteInstance();
    root.deleteRecursively();
}

TEST (UrlOpener, RevealAsksTheSessionBusFileManagerAndFallsBackWithoutOne)
{
    // Only the launcher is replaced here, not the item shower, so the reveal goes out over the
    // session bus.
    RecordingLauncher launcher;
    auto* folders = FoldersManager::getInstance();
    const auto root = juce::File::createTempFile ("reveal-bus");
    folders->setUserFolders ("bus@velkora.example", "DefaultEnvironment", root.getFullPathName());
    const auto user = FoldersManager::getFolder (FoldersManager::FolderType::CURRENT_USER, true);
    const auto inside = user.getChildFile ("User/snare.wav");
    ASSERT_TRUE (inside.create());

    {
        // The inner block sets how long the bus name is owned: it is released at the closing
        // brace, before the second reveal.
        FakeFileManager manager;
        ASSERT_TRUE (manager.isRunning());
        EXPECT_TRUE (UrlOpener::revealFile (inside));
        EXPECT_EQ (manager.shown(), juce::StringArray (uriOf (inside)));
        EXPECT_TRUE (launcher.started.isEmpty());
    }

    // Nobody owns the name on this bus now: the folder is opened instead.
    EXPECT_TRUE (UrlOpener::revealFile (inside));
    // The list has exactly one entry, which also shows that the first reveal started nothing.
    EXPECT_EQ (launcher.started, juce::StringArray ("xdg-open|" + inside.getParentDirectory().getFullPathName()));

    FoldersManager::deleteInstance();
    root.deleteRecursively();
}

TEST (UrlOpener, LeavesNoEndedOpenerBehind)
{
    // A stand-in for the desktop's opener, found first on the path: it notes its process id and ends at once.
    const auto bin = juce::File::createTempFile ("opener-bin");
    ASSERT_TRUE (bin.createDirectory());
    const auto started = bin.getChildFile ("started");
    const auto opener = bin.getChildFile ("xdg-open");
    // Appending with ">>" gives one line per run, and $$ is the shell's own process id. The line
    // ending is passed explicitly because a carriage return after "#!/bin/sh" would become part of
    // the interpreter's name.
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\necho $$ >> '" + started.getFullPathName() + "'\n", false, false, "\n"));
    ASSERT_TRUE (opener.setExecutePermission (true));

    vt::test::ScopedEnvironment environment;
    const auto* path = std::getenv ("PATH");
    // The new value is put together before set() runs, while the pointer from getenv still refers
    // to the old one.
    environment.set ("PATH", bin.getFullPathName().toStdString() + ":" + (path != nullptr ? path : "/usr/bin:/bin"));

    // One opener per click of a link, of a library file and of a folder shown.
    auto* folders = FoldersManager::getInstance();
    const auto root = juce::File::createTempFile ("opener-reaped");
    // A destructor does the cleaning so that it also happens when a later ASSERT leaves the test
    // early.
    const struct CleanUp
    {
        juce::File root, bin;
        ~CleanUp()
        {
            UrlOpener::setItemShower (nullptr);
            FoldersManager::deleteInstance();
            root.deleteRecursively();
            bin.deleteRecursively();
        }
    } cleanUp { root, bin };
    folders->setUserFolders ("reaped@velkora.example", "DefaultEnvironment", root.getFullPathName());
    const auto user = FoldersManager::getFolder (FoldersManager::FolderType::CURRENT_USER, true);
    const auto sound = user.getChildFile ("User/kick.wav");
    ASSERT_TRUE (sound.create());
    // Answering false forces the folder fallback, so revealing the file starts an opener too.
    UrlOpener::setItemShower ([] (const juce::String&) { return false; });

    // Two addresses, one file and one revealed folder make the four process ids awaited below.
    EXPECT_TRUE (UrlOpener::openUrl ("https://x.example/forgot"));
    EXPECT_TRUE (UrlOpener::openUrl ("https://x.example/get-started"));
    EXPECT_TRUE (UrlOpener::openFile (sound));
    EXPECT_TRUE (UrlOpener::revealFile (sound));

    juce::StringArray pids;
    // The scripts write on their own time, so the file is read afresh on each try until all four
    // lines are there.
    ASSERT_TRUE (vt::test::waitUntil (
        [&]
        {
            pids.clear();
            pids.addLines (started.loadFileAsString());
            pids.removeEmptyStrings();
            return pids.size() == 4;
        },
        20000))
        << pids.joinIntoString (" ");

    // Each one ends at once: it must then have been waited for, not be left as a zombie of this process.
    const auto states = [&]
    {
        // An ended process keeps its /proc entry, with state Z, until its parent waits for it. An
        // entry such as "4242 Z" therefore means it was not reaped, and an empty list means all
        // four were.
        juce::StringArray left;
        for (const auto& pid : pids)
            if (const auto state = openerProcessState (pid.getIntValue()); state.isNotEmpty())
                left.add (pid + " " + state);
        return left.joinIntoString (", ");
    };
    EXPECT_TRUE (vt::test::waitUntil ([&] { return states().isEmpty(); }, 20000)) << "openers left: " << states();
}

TEST (UrlOpener, AnOpenerThatCannotBeStartedIsAFailure)
{
    const auto empty = juce::File::createTempFile ("opener-none");
    ASSERT_TRUE (empty.createDirectory());
    vt::test::ScopedEnvironment environment;
    // PATH holds nothing but an empty folder, so no xdg-open can be found. The address has an
    // accepted form, so false must come from the failed start.
    environment.set ("PATH", empty.getFullPathName().toStdString());

    EXPECT_FALSE (UrlOpener::openUrl ("https://x.example/page"));
    empty.deleteRecursively();
}
