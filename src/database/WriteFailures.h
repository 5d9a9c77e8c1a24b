#pragma once

#include <sqlite3.h>

#include <functional>
#include <string>

/** Changes that the user's database files did not take. Every write that fails for a reason of the file (it is
    read-only, its folder or disk is, the disk is full, an I/O error, another program holds it locked) is logged,
    and the handler hears of the first one in each folder of database files, so that the user is told once that
    changes are not being saved, and why. A failure of the statement itself (a constraint, an SQL error) is its
    caller's to handle and is not noted here. Any thread. */
namespace WriteFailures
{
struct Failure
{
    /** The database file that did not take the change. */
    std::string file;
    /** SQLite's words for the failure, or the cause found in the file system. */
    std::string reason;
    /** SQLite's primary result code. */
    int resultCode = 0;
};

/** Sets the handler; null leaves the failures logged only. It is called on the failing thread, so it must not block
    nor use the database. */
void setHandler (std::function<void (const Failure&)> handler);

/** Whether a failure with this result code lies in the file rather than in the statement. */
bool isOfTheFile (int resultCode);

/** A write on the connection failed with the result code. */
void note (sqlite3* db, int resultCode);

/** A write to the file failed with the result code, for the reason given. */
void note (const std::string& file, int resultCode, const std::string& reason);

/** The user has been told that the file's folder does not take changes: later failures there are only logged. */
void markTold (const std::string& file);

/** Forgets what was told, so that the next failure in any folder is told again (a new sign-in). */
void forget();
} // namespace WriteFailures
