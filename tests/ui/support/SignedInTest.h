#pragma once

// Fixtures of the tests of the main window's content: a settings file of the test's own, and the demo user
// signed in against the emulator for each test, with what the views made while signed in gone afterwards.
// Also the packs of a category as the packs manager loads them from the service.
#include "audio/PrelistenManager.h"
#include "core/FoldersManager.h"
#include "library/SoundPacksManager.h"
#include "model/PackFilterModel.h"
#include "model/PackListModel.h"
#include "model/VTFavoritesModel.h"
#include "server/OnlineChecker.h"
#include "support/TestEnvironment.h"
#include "ui/support/DrawingTest.h"
#include "ui/support/Screens.h"
#include "ui/widgets/TaskPanel.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>

namespace vt::test
{
/** A drawing test with a settings file of its own: `settings` over a temporary file, saved only when asked, and
    makeSettings() the same file opened anew, as another reader would see it. The file goes after each test. */
struct SettingsFileTest : DrawingTest
{
    void SetUp() override
    {
        settingsFile = juce::File::createTempFile ("settings");
        settings = makeSettings();
    }

    void TearDown() override
    {
        closeSettings();
        DrawingTest::TearDown();
    }

    std::unique_ptr<juce::PropertiesFile> makeSettings() const
    {
        juce::PropertiesFile::Options options;
        options.millisecondsBeforeSaving = -1;
        return std::make_unique<juce::PropertiesFile> (settingsFile, options);
    }

    /** Closes the settings and deletes their file. */
    void closeSettings()
    {
        settings.reset();
        settingsFile.deleteFile();
    }

    juce::File settingsFile;
    std::unique_ptr<juce::PropertiesFile> settings;
};

/** A settings file test with the demo user signed in against the emulator, as the main window's content needs
    it. What the views made while the user was signed in (the task panel, the preview player, the connectivity
    checker, the folders) goes with the sign-in. */
struct SignedInTest : SettingsFileTest
{
    void SetUp() override
    {
        demo = std::make_unique<SignedInDemo>();
        ASSERT_TRUE (demo->isSignedIn());
        SettingsFileTest::SetUp();
    }

    void TearDown() override
    {
        closeSettings();
        TaskPanel::deleteInstance();
        PrelistenManager::deleteInstance();
        demo.reset();
        OnlineChecker::deleteInstance();
        FoldersManager::deleteInstance();
        DrawingTest::TearDown();
    }

    std::unique_ptr<SignedInDemo> demo;
};

/** The packs of a category as the packs manager loads them from the service (loaded now when it has none). */
inline std::shared_ptr<PackListModel> loadedPacks (MediaType type)
{
    auto* packs = SoundPacksManager::getInstance();
    auto model = packs->getModel (type);
    if (model == nullptr)
        return nullptr;
    if (model->size() == 0)
        packs->loadPacksAsync (type, std::make_shared<PackFilterModel>());
    runMessageLoopUntil ([&] { return model->size() > 0 && !model->isLoading(); }, 15000);
    return model;
}

/** The first loaded pack of the category that the predicate wants. */
inline std::shared_ptr<VTSoundPack> firstLoadedPack (MediaType type, const std::function<bool (const VTSoundPack&)>& wanted)
{
    auto model = loadedPacks (type);
    for (int i = 0; model != nullptr && i < model->size(); ++i)
        if (auto pack = model->getDataPointer (i); pack != nullptr && wanted (*pack))
            return pack;
    return nullptr;
}

/** A favourites list entry. */
inline FavoriteItem favEntry (juce::int64 id, int kind, const juce::String& name)
{
    return { id, kind, name };
}
} // namespace vt::test
