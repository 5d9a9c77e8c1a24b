#pragma once

// A signed-in user with an empty library folder, and a fresh connection cache, for each test.
#include "DatabaseTestSupport.h"
#include "core/FoldersManager.h"
#include "core/UserData.h"
#include "database/DBConnector.h"
#include "database/DBWrapper.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace vt::test
{
struct DatabaseFixture : ::testing::Test
{
    juce::File root;

    void SetUp() override
    {
        DBConnector::deleteInstance();
        FoldersManager::deleteInstance();
        UserData::setEncryptionKey ("a test key of the user data");
        signIn ("jo.doe@a.b");
    }

    void TearDown() override
    {
        DBConnector::deleteInstance();
        FoldersManager::deleteInstance();
        UserData::setEncryptionKey ({});
    }

    /** Points the folders at a new library root for the user. */
    void signIn (const juce::String& email)
    {
        root = makeTempFolder ("library");
        FoldersManager::getInstance()->setUserFolders (email, "DefaultEnvironment", root.getFullPathName());
    }

    static juce::File misc() { return FoldersManager::getFolder (FoldersManager::FolderType::MISC, false); }
    static juce::File rawFile() { return misc().getChildFile ("vantrelle.sqlite"); }
    static juce::File ormFile() { return misc().getChildFile ("orm.sqlite"); }
};
} // namespace vt::test
