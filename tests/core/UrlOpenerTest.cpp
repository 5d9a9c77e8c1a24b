#include "core/FoldersManager.h"
#include "core/PasswordHash.h"
#include "core/UrlOpener.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

namespace
{
/** Records what would have been started instead of starting it. */
struct RecordingLauncher
{
    RecordingLauncher()
    {
        UrlOpener::setLauncher ([this] (const juce::StringArray& arguments)
                                {
                                    started.add (arguments.joinIntoString ("|"));
                                    return true;
                                });
    }
    ~RecordingLauncher() { UrlOpener::setLauncher (nullptr); }
    juce::StringArray started;
};
} // namespace

TEST (UrlOpener, OpensOnlyAllowedWebAddressesWithAnArgumentList)
{
    RecordingLauncher launcher;

    struct Case
    {
        const char* url;
        bool opened;
    };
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
        launcher.started.clear();
        EXPECT_EQ (UrlOpener::openUrl (c.url), c.opened) << c.url;
        EXPECT_EQ (launcher.started.size(), c.opened ? 1 : 0) << c.url;
        if (c.opened)
            EXPECT_EQ (launcher.started[0], juce::String ("xdg-open|") + c.url);
    }
}

TEST (UrlOpener, OpensOnlyFilesInsideTheUsersFolder)
{
    RecordingLauncher launcher;
    auto* folders = FoldersManager::getInstance();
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
    EXPECT_FALSE (UrlOpener::openFile (userFolder.getChildFile ("../outside.wav")));
    EXPECT_FALSE (UrlOpener::openFile (userFolder.getChildFile ("missing.wav")));
    EXPECT_EQ (launcher.started, juce::StringArray (juce::String ("xdg-open|") + inside.getFullPathName(), juce::String ("xdg-open|") + userFolder.getFullPathName()));

    FoldersManager::deleteInstance();
    root.deleteRecursively();
}

TEST (PasswordHash, IsSaltedSlowAndChecksOnlyTheRightPassword)
{
    const auto first = PasswordHash::make ("harbex-demo", 1000);
    const auto second = PasswordHash::make ("harbex-demo", 1000);

    EXPECT_TRUE (first.startsWith ("pbkdf2-sha256$1000$"));
    EXPECT_NE (first, second) << "every hash has its own salt";
    EXPECT_FALSE (first.containsIgnoreCase ("harbex-demo"));
    EXPECT_TRUE (PasswordHash::verify ("harbex-demo", first));
    EXPECT_TRUE (PasswordHash::verify ("harbex-demo", second));
    EXPECT_FALSE (PasswordHash::verify ("harbex-demO", first));
    EXPECT_FALSE (PasswordHash::verify ("", first));

    // Forms that are not ours never pass: a plain digest, a damaged record, an absurd iteration count.
    EXPECT_FALSE (PasswordHash::verify ("harbex-demo", juce::SHA256 (juce::String ("harbex-demo").toUTF8()).toHexString()));
    EXPECT_FALSE (PasswordHash::verify ("harbex-demo", first.replace ("$1000$", "$999999999$")));
    EXPECT_FALSE (PasswordHash::verify ("harbex-demo", first.dropLastCharacters (2)));
    EXPECT_FALSE (PasswordHash::verify ("harbex-demo", {}));
    EXPECT_GE (PasswordHash::defaultIterations, 600000);
}
