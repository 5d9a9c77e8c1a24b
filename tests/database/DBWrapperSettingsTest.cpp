/*
 * Checks how DBWrapper stores and returns client settings, local sound paths, offline tags and
 * untracked files in the raw SQLite file. Each test constructs a DBWrapper on the fixture's new
 * library folder and compares it with a RawFile connection to the same file, which either reads
 * what the wrapper wrote or plants rows for it to read. The wrapper has to come first, because the
 * raw statements name tables that the tests do not create themselves.
 */
#include "DatabaseFixture.h"

using vt::test::RawFile;

namespace
{
using DBWrapperSettingsTest = vt::test::DatabaseFixture;
}

TEST_F (DBWrapperSettingsTest, SettingsStoreTextForms)
{
    DBWrapper db;

    const auto unset = db.getSetting (DBUserSetting::UPLOAD_MEDIA, false);
    EXPECT_TRUE (unset.isBool());
    EXPECT_FALSE (static_cast<bool> (unset));

    EXPECT_TRUE (db.setSetting (DBUserSetting::UPLOAD_MEDIA, true));
    EXPECT_EQ (db.getSetting (DBUserSetting::UPLOAD_MEDIA, false), juce::var ("1"));
    // The equality above is not enough: juce::var compares loosely across types, so a bool true
    // would also equal "1".
    EXPECT_TRUE (db.getSetting (DBUserSetting::UPLOAD_MEDIA, false).isString());

    EXPECT_TRUE (db.setSetting (DBUserSetting::IMPORT_FOLDER_OPTION, 2));
    // A second write under the same name replaces the first, so one row with 3 is expected below.
    EXPECT_TRUE (db.setSetting (DBUserSetting::IMPORT_FOLDER_OPTION, 3));
    EXPECT_TRUE (db.setSetting (DBUserSetting::OPEN_GL_ENABLED, "it's on"));

    RawFile raw (rawFile());
    EXPECT_EQ (raw.rows ("SELECT * FROM CLIENT_SETTINGS ORDER BY name"),
               (std::vector<std::string> { "importFolderOption|3", "openGlEnabled|it's on", "uploadMedia|1" }));

    const std::pair<DBUserSetting, const char*> names[] = { { DBUserSetting::AUTO_LOGIN, "autoLogin" },
                                                            { DBUserSetting::UPLOAD_MEDIA, "uploadMedia" },
                                                            { DBUserSetting::IMPORT_FOLDER_OPTION, "importFolderOption" },
                                                            { DBUserSetting::ROOT_PATH, "rootPath" },
                                                            { DBUserSetting::LAST_SOUND_LIB_UPDATE, "lastSoundLibUpdate" },
                                                            { DBUserSetting::OPEN_GL_ENABLED, "openGlEnabled" } };
    EXPECT_EQ (DB_SETTINGS.size(), 6u);

    for (const auto& [setting, name] : names)
        EXPECT_EQ (DB_SETTINGS.at (setting), name);

    // The value is 7 although the map has six entries, so the enum values are not positions in the
    // list.
    EXPECT_EQ (static_cast<int> (DBUserSetting::OPEN_GL_ENABLED), 7);
}

TEST_F (DBWrapperSettingsTest, LocalPathsKeep64BitIdsAndOtherEntries)
{
    DBWrapper db;
    VTUnorderedMap<long long, juce::String> paths;
    paths.set (1, "/kept");

    db.getLocalPaths (paths);
    // Reading an empty table leaves the entry already in the caller's map.
    EXPECT_EQ (paths.getMap().size(), 1u);

    // Above 2^32: cut to 32 bits, this id would become 705032704.
    const long long big = 5000000000LL;
    db.addLocalPath (big, "/L/it's here.wav");
    db.addLocalPath (-107, "/L/local.wav");
    db.addLocalPath (-107, "/L/moved.wav");
    db.getLocalPaths (paths);

    EXPECT_EQ (paths.get (big, {}), "/L/it's here.wav");
    EXPECT_EQ (paths.get (-107, {}), "/L/moved.wav");
    EXPECT_EQ (paths.get (1, {}), "/kept");

    db.deleteLocalPath (big);
    // A new map is needed to see the deletion, since getLocalPaths() keeps entries that the table
    // does not have.
    VTUnorderedMap<long long, juce::String> fresh;
    db.getLocalPaths (fresh);
    EXPECT_EQ (fresh.getMap().size(), 1u);
}

TEST_F (DBWrapperSettingsTest, OfflineTagsAndUntrackedFilesReadBack)
{
    DBWrapper db;
    {
        RawFile raw (rawFile());
        raw.exec ("INSERT INTO TAGS_OFFLINE VALUES (12, '{\"id\": 5, \"value\": \"Dark\", \"offline\": 0}');"
                  "INSERT INTO TAGS_OFFLINE VALUES (13, 'not json');"
                  "INSERT INTO TAGS_OFFLINE VALUES (14, '[1, 2]');"
                  "INSERT INTO UNTRACKED_FILES VALUES (9, '/L/a.wav');"
                  "INSERT INTO UNTRACKED_FILES VALUES (9, '/L/b.wav');"
                  "INSERT INTO UNTRACKED_FILES VALUES (6000000000, '/L/c.wav');");
    }

    const auto tags = db.getOfflineTags();
    // Only row 12 holds a JSON object; the unparsable text of row 13 and the array of row 14 are
    // left out.
    ASSERT_EQ (tags.size(), 1);
    // The row's own key, 12, replaces the id 5 inside the JSON and is returned as text; likewise
    // offline 0 comes back as 1.
    EXPECT_EQ (tags[0]["id"], juce::var ("12"));
    EXPECT_TRUE (tags[0]["id"].isString());
    EXPECT_EQ (tags[0]["offline"], juce::var (1));
    EXPECT_EQ (tags[0]["value"], juce::var ("Dark"));

    std::unordered_map<long long, juce::File> files { { 1, juce::File ("/kept") } };
    db.getUntrackedFiles (files);
    // Three entries: the kept 1, the id 9 whose later row wins, and 6000000000.
    EXPECT_EQ (files.size(), 3u);
    EXPECT_EQ (files.at (9), juce::File ("/L/b.wav"));
    EXPECT_EQ (files.at (6000000000LL), juce::File ("/L/c.wav"));
}
