// What the user is told of the library database's files at an opening: each kind of failure in its own alert, and a
// file that could not be opened at all never told as one in use.
#include "app/VantrelleClientApplication.h"

#include <gtest/gtest.h>

// Runs each mix of unopened and read-only files through databaseFileAlerts, checks the titles and
// their order first, then checks that each text uses the wording of its own kind and names the
// files of that kind alone.
TEST (DatabaseFileAlerts, AFileThatCouldNotBeOpenedIsNotToldAsOneInUse)
{
    const juce::File raw ("/home/jo/Velkora/Env/jo/.misc/vantrelle.sqlite"), orm ("/home/jo/Velkora/Env/jo/.misc/orm.sqlite");
    const juce::String barred ("its folder cannot be made, as /home/jo/Velkora is a file, not a folder");
    // The last value is the `opened` flag, which decides below which alert must name the file.
    const DBConnector::Unwritable unopenedRaw { raw, barred, false }, unopenedOrm { orm, barred, false },
        readOnlyRaw { raw, "the file is write-protected", true }, readOnlyOrm { orm, "the file is write-protected", true };

    struct Case
    {
        const char* what;
        std::vector<DBConnector::Unwritable> files;
        juce::StringArray titles;
    };
    // In the mixed case the read-only file comes first, yet the unopened title is expected first:
    // alerts are ordered by kind, not by the order of the files.
    const Case cases[] = {
        { "neither file opened", { unopenedRaw, unopenedOrm }, { VantrelleClientApplication::databaseUnopenedTitle } },
        { "both in use for reading", { readOnlyRaw, readOnlyOrm }, { VantrelleClientApplication::databaseUnsavedTitle } },
        { "one of each",
          { readOnlyRaw, unopenedOrm },
          { VantrelleClientApplication::databaseUnopenedTitle, VantrelleClientApplication::databaseUnsavedTitle } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto alerts = VantrelleClientApplication::databaseFileAlerts ({}, c.files);
        juce::StringArray titles;
        for (const auto& [title, text] : alerts)
            titles.add (title);
        // Fatal, because the loop below takes every title other than the unopened one as the
        // unsaved one.
        ASSERT_EQ (titles, c.titles);

        for (const auto& [title, text] : alerts)
        {
            const bool unopened = title == VantrelleClientApplication::databaseUnopenedTitle;
            EXPECT_EQ (text.contains ("in use as it is"), !unopened) << text;
            EXPECT_EQ (text.contains ("could not be opened"), unopened) << text;
            // For "one of each", readOnlyRaw has opened = true, so its line must be missing where
            // unopened is true and present in the other alert.
            for (const auto& file : c.files)
                EXPECT_EQ (text.contains (file.file.getFullPathName() + ": " + file.reason + "."), file.opened != unopened)
                    << text;
        }
    }

    EXPECT_TRUE (VantrelleClientApplication::databaseFileAlerts ({}, {}).empty());
}
