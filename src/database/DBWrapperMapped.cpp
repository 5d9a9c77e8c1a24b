// The operations of DBWrapper on the mapped file: sound-source records, pack files and encrypted user data.
#include "core/VTJson.h"
#include "core/VTLogger.h"
#include "database/DBWrapper.h"

using namespace orm;

namespace
{
void logError (const char* prefix, const std::system_error& error)
{
    // The exception text is decoded as UTF-8 since it may hold more than ASCII; the prefix goes
    // through the plain constructor, so keep prefixes ASCII.
    VTLogger::writeToLog (juce::String (prefix) + juce::String::fromUTF8 (error.what()), LogLevel::Error);
}

// Each key is shared by one setter and one getter below. Changing its text would leave a row
// already stored under the old key unfound.
const std::string featureFlagKey = "featureFlag";
const std::string userInfoKey = "userInfo";
} // namespace

bool DBWrapper::insertSoundSource (SoundFile& row, const juce::Array<juce::String>& componentNames)
{
    // Held over the whole transaction. The writing methods here take this lock, while the reading
    // ones do not.
    const juce::ScopedLock sl (ormLock());

    try
    {
        auto& storage = getOrmStorage();
        // Kept apart from the row until the outcome is known, so that a rolled back insert leaves
        // row.offlineId as it was.
        long long newId = 0;
        const auto stored = storage.transaction (
            [&]
            {
                // An error is caught inside the lambda and turned into false, which gives up the
                // transaction. The outer catch is for what throws outside it, such as getting the
                // storage or the transaction's own steps.
                try
                {
                    newId = storage.insert (row);

                    // The source and its links stand or fall together: three component names give
                    // one SoundFile row and three mapping rows, or nothing. An empty array stores
                    // the source alone.
                    for (const auto& name : componentNames)
                        storage.insert (SoundFileMapping { row.fileName, name.toStdString() });

                    return true;
                }
                catch (const std::system_error& error)
                {
                    logError ("", error);
                    return false;
                }
            });

        // Only a committed row has an id.
        if (stored)
            row.offlineId = newId;

        return stored;
    }
    catch (const std::system_error& error)
    {
        logError ("", error);
    }

    return false;
}

// A failure is only logged; the caller gets no sign of it.
void DBWrapper::updateSoundSource (const SoundFile& row)
{
    const juce::ScopedLock sl (ormLock());

    try
    {
        getOrmStorage().update (row);
    }
    catch (const std::system_error& error)
    {
        logError ("DBWrapper::updateSoundSource: ", error);
    }
}

bool DBWrapper::isSoundSourceExistByUuid (const std::string& fileName)
{
    try
    {
        // One row is enough to answer, hence the limit. False also comes back when the query
        // fails, so it does not prove that the row is absent.
        return !getOrmStorage().get_all<SoundFile> (where (c (&SoundFile::fileName) == fileName), limit (1)).empty();
    }
    catch (const std::system_error& error)
    {
        logError ("DBWrapper::isSoundSourceExistByUuid: ", error);
        return false;
    }
}

// Gives at most one record despite the vector; an empty result means either no match or a failed
// query.
std::vector<SoundFile> DBWrapper::getSoundSourcesByUuid (const std::string& fileName)
{
    try
    {
        return getOrmStorage().get_all<SoundFile> (where (c (&SoundFile::fileName) == fileName), limit (1));
    }
    catch (const std::system_error& error)
    {
        logError ("", error);
        return {};
    }
}

std::vector<SoundFile> DBWrapper::getSoundSources() const
{
    try
    {
        return getOrmStorage().get_all<SoundFile>();
    }
    catch (const std::system_error& error)
    {
        logError ("", error);
        return {};
    }
}

std::vector<SoundFileMapping> DBWrapper::getUnusedSoundComponentUuids (const juce::String& fileName) const
{
    try
    {
        // Keeps the components linked to exactly one sound source, that source being fileName.
        // With links A-x, A-y and B-y, asking for A gives x alone, as y has a count of 2. The test
        // on soundFileUuid relies on the count: a group of one row has just one source to compare,
        // while in a larger group SQLite would pick the row freely.
        return getOrmStorage().get_all<SoundFileMapping> (
            group_by (c (&SoundFileMapping::componentFileUuid)),
            having (count (c (&SoundFileMapping::componentFileUuid)) == 1
                    && c (&SoundFileMapping::soundFileUuid) == fileName.toStdString()));
    }
    catch (const std::system_error& error)
    {
        logError ("", error);
        return {};
    }
}

void DBWrapper::addPackSoundMapping (const juce::Array<PackSoundMapping>& rows)
{
    // Spares the lock and an empty transaction.
    if (rows.isEmpty())
        return;

    const juce::ScopedLock sl (ormLock());

    try
    {
        auto& storage = getOrmStorage();
        storage.transaction (
            [&]
            {
                try
                {
                    // All rows share one transaction, so an error on one of them leaves none of
                    // the batch stored.
                    storage.replaceAll (rows);
                    return true;
                }
                catch (const std::system_error& error)
                {
                    logError ("", error);
                    return false;
                }
            });
    }
    catch (const std::system_error& error)
    {
        logError ("", error);
    }
}

// The function is called while the query is still running, row by row. False means the iteration
// broke off with an error, and rows handed over before that are not taken back.
bool DBWrapper::forEachPackSoundMapping (juce::int64 packKey, const std::function<void (const PackSoundMapping&)>& function) const
{
    try
    {
        getOrmStorage().iterate<PackSoundMapping> (function, where (c (&PackSoundMapping::packId) == (long long)packKey));
        return true;
    }
    catch (const std::system_error& error)
    {
        logError ("", error);
        return false;
    }
}

bool DBWrapper::forEachPackSoundMapping (const std::function<void (const PackSoundMapping&)>& function) const
{
    try
    {
        getOrmStorage().iterate<PackSoundMapping> (function);
        return true;
    }
    catch (const std::system_error& error)
    {
        logError ("", error);
        return false;
    }
}

// Counts mapping rows; 0 stands for an empty table and for a failed query alike.
long long DBWrapper::numOfDownloadedSounds()
{
    try
    {
        return getOrmStorage().count<PackSoundMapping>();
    }
    catch (const std::system_error& error)
    {
        logError ("", error);
        return 0;
    }
}

//==============================================================================
void DBWrapper::writeUserData (const std::string& key, const juce::var& value)
{
    const juce::ScopedLock sl (ormLock());
    // Written on one line, with at most 15 decimal places for floating-point numbers.
    const auto text = juce::JSON::toString (value, true, 15);
    auto encrypted = UserData::encryptData (text.toStdString());

    // Without a cipher key the cipher gives nothing; an empty value would pass for data.
    if (encrypted.empty())
    {
        VTLogger::writeToLog ("DBWrapper: \"" + juce::String (key) + "\" could not be encrypted and is not stored",
                              LogLevel::Error);
        // Leaving here keeps whatever was stored under the key before.
        return;
    }

    try
    {
        // A replace rather than an insert, so that a later write under the same key takes the
        // place of the earlier one.
        getOrmStorage().replace (UserData { key, std::move (encrypted) });
    }
    catch (const std::system_error& error)
    {
        logError ("", error);
    }
}

void DBWrapper::setFeatureFlagData (const juce::var& data)
{
    writeUserData (featureFlagKey, data);
}

void DBWrapper::setUserInfo (const juce::var& user)
{
    writeUserData (userInfoKey, user);
}

juce::var DBWrapper::getFeatureFlagData() const
{
    return readUserData (featureFlagKey);
}

juce::var DBWrapper::getUserInfo() const
{
    return readUserData (userInfoKey);
}

// Reverses writeUserData: fetch by key, decrypt, parse. A missing row and a database error both
// give a void var, so callers cannot tell them apart by the result.
juce::var DBWrapper::readUserData (const std::string& key) const
{
    try
    {
        const auto row = getOrmStorage().get_optional<UserData> (key);

        if (!row)
            return {};

        // The length is passed along with the bytes, so the conversion does not depend on a
        // terminating zero.
        const auto plain = UserData::decryptData (row->value);
        return VTJson::fromString (juce::String::fromUTF8 (plain.data(), static_cast<int> (plain.size())));
    }
    catch (const std::system_error& error)
    {
        logError ("", error);
        return {};
    }
}
