/*
 * Logs failures that lie in a database file and tells a handler about the first one in each
 * folder. The handler and the set of folders already told are shared by all threads under one
 * mutex. A note passes the result code filter, then the log, then the folder check, and reaches
 * the handler last.
 */
#include "database/WriteFailures.h"

#include "core/VTLogger.h"

#include <mutex>
#include <set>

namespace
{
struct State
{
    std::mutex lock;
    std::function<void (const WriteFailures::Failure&)> handler;
    std::set<std::string> toldFolders;
};

State& state()
{
    static State instance;
    return instance;
}

std::string folderOf (const std::string& file)
{
    // "/data/a.db" gives "/data"; names without a slash all share the empty folder.
    const auto slash = file.find_last_of ('/');
    return slash == std::string::npos ? std::string() : file.substr (0, slash);
}
} // namespace

namespace WriteFailures
{
void setHandler (std::function<void (const Failure&)> handler)
{
    auto& s = state();
    const std::scoped_lock sl (s.lock);
    s.handler = std::move (handler);
}

bool isOfTheFile (int resultCode)
{
    // Masking lets extended codes match their primary code.
    switch (resultCode & 0xff)
    {
    case SQLITE_READONLY:
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_NOLFS:
        return true;
    default:
        return false;
    }
}

void note (sqlite3* db, int resultCode)
{
    const char* file = db != nullptr ? sqlite3_db_filename (db, "main") : nullptr;
    note (file != nullptr ? file : "", resultCode, db != nullptr ? sqlite3_errmsg (db) : sqlite3_errstr (resultCode));
}

void note (const std::string& file, int resultCode, const std::string& reason)
{
    if (!isOfTheFile (resultCode))
        return;

    VTLogger::writeToLog ("A change was not saved to " + juce::String::fromUTF8 (file.c_str()) + ": "
                              + juce::String::fromUTF8 (reason.c_str()),
                          LogLevel::Error);

    std::function<void (const Failure&)> handler;
    {
        auto& s = state();
        const std::scoped_lock sl (s.lock);

        // The handler is tested first, so a folder is not marked as told while nobody is there to
        // hear of it.
        if (s.handler == nullptr || !s.toldFolders.insert (folderOf (file)).second)
            return;

        // Copied so that the call below runs without the mutex, which is not recursive: a handler
        // that calls markTold would otherwise lock itself out.
        handler = s.handler;
    }

    handler ({ file, reason, resultCode & 0xff });
}

void markTold (const std::string& file)
{
    auto& s = state();
    const std::scoped_lock sl (s.lock);
    s.toldFolders.insert (folderOf (file));
}

void forget()
{
    auto& s = state();
    const std::scoped_lock sl (s.lock);
    s.toldFolders.clear();
}
} // namespace WriteFailures
