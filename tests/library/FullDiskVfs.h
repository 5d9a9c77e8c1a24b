#pragma once

// A full disk for SQLite alone: while it is installed, it is SQLite's default file layer (a thin layer over
// the one it replaces), and while it is armed every write of a database file opened through it fails as a
// write to a full disk does (SQLITE_FULL). Files of the tests and downloads are written as usual.
#include <sqlite3.h>

#include <atomic>

namespace vt::test
{
class FullDiskVfs
{
public:
    /** Installs the layer as the default for the files opened from now on. */
    FullDiskVfs()
    {
        if (base == nullptr)
            base = sqlite3_vfs_find (nullptr);

        layer = *base;
        layer.zName = "vt-test-full-disk";
        layer.szOsFile = (int)sizeof (File) + base->szOsFile;
        layer.pAppData = base;
        layer.xOpen = open;
        installed = sqlite3_vfs_register (&layer, 1) == SQLITE_OK;
    }

    /** Puts the former default back. A file still open through the layer keeps working through it. */
    ~FullDiskVfs()
    {
        armed = false;

        if (installed)
        {
            sqlite3_vfs_unregister (&layer);
            sqlite3_vfs_register (base, 1);
        }
    }

    bool isInstalled() const noexcept { return installed; }

    /** From now on, writes fail (true) or pass (false). */
    static void setFull (bool full) { armed = full; }

private:
    struct File
    {
        sqlite3_file file;
        sqlite3_file* real;
    };

    static sqlite3_file* real (sqlite3_file* f) { return reinterpret_cast<File*> (f)->real; }

    static int open (sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* outFlags)
    {
        auto* base = static_cast<sqlite3_vfs*> (vfs->pAppData);
        auto* file = reinterpret_cast<File*> (f);
        file->real = reinterpret_cast<sqlite3_file*> (file + 1);
        file->real->pMethods = nullptr;
        const int rc = base->xOpen (base, name, file->real, flags, outFlags);
        file->file.pMethods = file->real->pMethods != nullptr ? &methods : nullptr;
        return rc;
    }

    static int close (sqlite3_file* f) { return real (f)->pMethods->xClose (real (f)); }
    static int read (sqlite3_file* f, void* data, int size, sqlite3_int64 offset)
    {
        return real (f)->pMethods->xRead (real (f), data, size, offset);
    }
    static int write (sqlite3_file* f, const void* data, int size, sqlite3_int64 offset)
    {
        return armed ? SQLITE_FULL : real (f)->pMethods->xWrite (real (f), data, size, offset);
    }
    static int truncate (sqlite3_file* f, sqlite3_int64 size) { return real (f)->pMethods->xTruncate (real (f), size); }
    static int sync (sqlite3_file* f, int flags) { return real (f)->pMethods->xSync (real (f), flags); }
    static int fileSize (sqlite3_file* f, sqlite3_int64* size) { return real (f)->pMethods->xFileSize (real (f), size); }
    static int lock (sqlite3_file* f, int level) { return real (f)->pMethods->xLock (real (f), level); }
    static int unlock (sqlite3_file* f, int level) { return real (f)->pMethods->xUnlock (real (f), level); }
    static int checkReservedLock (sqlite3_file* f, int* out) { return real (f)->pMethods->xCheckReservedLock (real (f), out); }
    static int fileControl (sqlite3_file* f, int op, void* arg) { return real (f)->pMethods->xFileControl (real (f), op, arg); }
    static int sectorSize (sqlite3_file* f) { return real (f)->pMethods->xSectorSize (real (f)); }
    static int deviceCharacteristics (sqlite3_file* f) { return real (f)->pMethods->xDeviceCharacteristics (real (f)); }
    static int shmMap (sqlite3_file* f, int region, int size, int extend, void volatile** out)
    {
        return real (f)->pMethods->xShmMap (real (f), region, size, extend, out);
    }
    static int shmLock (sqlite3_file* f, int offset, int n, int flags) { return real (f)->pMethods->xShmLock (real (f), offset, n, flags); }
    static void shmBarrier (sqlite3_file* f) { real (f)->pMethods->xShmBarrier (real (f)); }
    static int shmUnmap (sqlite3_file* f, int deleteFlag) { return real (f)->pMethods->xShmUnmap (real (f), deleteFlag); }
    static int fetch (sqlite3_file* f, sqlite3_int64 offset, int size, void** out)
    {
        return real (f)->pMethods->xFetch (real (f), offset, size, out);
    }
    static int unfetch (sqlite3_file* f, sqlite3_int64 offset, void* data) { return real (f)->pMethods->xUnfetch (real (f), offset, data); }

    static inline const sqlite3_io_methods methods {
        3,         close,        read,        write,     truncate, sync,  fileSize,
        lock,      unlock,       checkReservedLock, fileControl, sectorSize, deviceCharacteristics, shmMap,
        shmLock,   shmBarrier,   shmUnmap,    fetch,     unfetch,
    };

    // Static: a connection still open when the layer is uninstalled keeps pointing at them.
    static inline std::atomic<bool> armed { false };
    static inline sqlite3_vfs* base = nullptr;
    static inline sqlite3_vfs layer {};
    bool installed = false;
};
} // namespace vt::test
