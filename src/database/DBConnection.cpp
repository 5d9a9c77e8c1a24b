#include "database/DBConnection.h"

#include "core/VTLogger.h"

DBConnection::~DBConnection()
{
    if (m_handle == nullptr)
        return;

    const juce::String file = juce::String::fromUTF8 (sqlite3_db_filename (m_handle, "main"));

    if (const auto rc = sqlite3_close_v2 (m_handle); rc != SQLITE_OK)
        VTLogger::writeToLog ("DBConnection: closing " + file + " failed: " + juce::String::fromUTF8 (sqlite3_errstr (rc)),
                              LogLevel::Error);
}
