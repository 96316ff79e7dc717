#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sqlite3.h>

#include <atomic>

namespace talvor::test {

// Stands in for SQLite's default file system while it lives and makes one read, write or sync
// of the files under a path (or every one from then on) fail with a result code, as a full disk
// (SQLITE_FULL) or a failing drive (SQLITE_IOERR_READ, SQLITE_IOERR_WRITE, SQLITE_IOERR_FSYNC)
// does, or opens them read-only. Everything else goes to the real one.
class FaultingVfs {
public:
    enum class Call { Read, Write, Sync };

    FaultingVfs() : m_real(sqlite3_vfs_find(nullptr))
    {
        m_vfs = *m_real;
        m_vfs.zName = "talvor-test-faulting";
        m_vfs.szOsFile = int(sizeof(File)) + m_real->szOsFile;
        m_vfs.pAppData = this;
        m_vfs.xOpen = &FaultingVfs::open;
        m_methods = {};
        m_methods.iVersion = 3;
        m_methods.xClose = [](sqlite3_file *f) { return real(f)->pMethods->xClose(real(f)); };
        m_methods.xRead = [](sqlite3_file *f, void *data, int amount, sqlite3_int64 offset) {
            if (const int fault = owner(f)->fault(f, Call::Read))
                return fault;
            return real(f)->pMethods->xRead(real(f), data, amount, offset);
        };
        m_methods.xWrite = [](sqlite3_file *f, const void *data, int amount, sqlite3_int64 offset) {
            if (const int fault = owner(f)->fault(f, Call::Write))
                return fault;
            return real(f)->pMethods->xWrite(real(f), data, amount, offset);
        };
        m_methods.xTruncate = [](sqlite3_file *f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); };
        m_methods.xSync = [](sqlite3_file *f, int flags) {
            if (const int fault = owner(f)->fault(f, Call::Sync))
                return fault;
            return real(f)->pMethods->xSync(real(f), flags);
        };
        m_methods.xFileSize = [](sqlite3_file *f, sqlite3_int64 *size) { return real(f)->pMethods->xFileSize(real(f), size); };
        m_methods.xLock = [](sqlite3_file *f, int lock) { return real(f)->pMethods->xLock(real(f), lock); };
        m_methods.xUnlock = [](sqlite3_file *f, int lock) { return real(f)->pMethods->xUnlock(real(f), lock); };
        m_methods.xCheckReservedLock = [](sqlite3_file *f, int *out) {
            return real(f)->pMethods->xCheckReservedLock(real(f), out);
        };
        m_methods.xFileControl = [](sqlite3_file *f, int op, void *arg) {
            return real(f)->pMethods->xFileControl(real(f), op, arg);
        };
        m_methods.xSectorSize = [](sqlite3_file *f) { return real(f)->pMethods->xSectorSize(real(f)); };
        m_methods.xDeviceCharacteristics = [](sqlite3_file *f) {
            return real(f)->pMethods->xDeviceCharacteristics(real(f));
        };
        m_methods.xShmMap = [](sqlite3_file *f, int region, int size, int extend, void volatile **out) {
            return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
        };
        m_methods.xShmLock = [](sqlite3_file *f, int offset, int n, int flags) {
            return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
        };
        m_methods.xShmBarrier = [](sqlite3_file *f) { real(f)->pMethods->xShmBarrier(real(f)); };
        m_methods.xShmUnmap = [](sqlite3_file *f, int remove) { return real(f)->pMethods->xShmUnmap(real(f), remove); };
        m_methods.xFetch = [](sqlite3_file *f, sqlite3_int64 offset, int amount, void **out) {
            return real(f)->pMethods->xFetch(real(f), offset, amount, out);
        };
        m_methods.xUnfetch = [](sqlite3_file *f, sqlite3_int64 offset, void *page) {
            return real(f)->pMethods->xUnfetch(real(f), offset, page);
        };
        sqlite3_vfs_register(&m_vfs, 1);
    }

    ~FaultingVfs()
    {
        sqlite3_vfs_unregister(&m_vfs);
        sqlite3_vfs_register(m_real, 1);
    }

    FaultingVfs(const FaultingVfs &) = delete;
    FaultingVfs &operator=(const FaultingVfs &) = delete;

    // The `nth` call (from 1) of `call` on a file whose path begins with `path` ("-wal" and
    // "-journal" companions included) answers `code` instead of running.
    void failOnce(const QString &path, Call call, int nth, int code)
    {
        m_path = QFile::encodeName(path);
        m_call = call;
        m_remaining = nth;
        m_code = code;
        m_lasting = false;
    }

    // The same, for the `nth` call and every one after it.
    void failFrom(const QString &path, Call call, int nth, int code)
    {
        failOnce(path, call, nth, code);
        m_lasting = true;
    }

    // Files under `path` opened from now on are among those a failure armed later may hit (else
    // only files opened after it was armed are).
    void watch(const QString &path) { m_path = QFile::encodeName(path); }

    // Files under `path` opened from now on can only be read, as for a file without write
    // permission.
    void openReadOnly(const QString &path)
    {
        m_path = QFile::encodeName(path);
        m_readOnly = true;
    }

    // How many calls were failed.
    int hits() const { return m_hits; }
    // How many reads of the watched files were asked for, failed ones included.
    int reads() const { return m_reads; }

private:
    struct File {
        sqlite3_file base;
        FaultingVfs *owner;
        bool watched;
    };

    static File *wrapper(sqlite3_file *f) { return reinterpret_cast<File *>(f); }
    static FaultingVfs *owner(sqlite3_file *f) { return wrapper(f)->owner; }
    static sqlite3_file *real(sqlite3_file *f) { return reinterpret_cast<sqlite3_file *>(wrapper(f) + 1); }

    static int open(sqlite3_vfs *vfs, sqlite3_filename name, sqlite3_file *f, int flags, int *outFlags)
    {
        auto *self = static_cast<FaultingVfs *>(vfs->pAppData);
        File *file = wrapper(f);
        file->owner = self;
        file->watched = name && !self->m_path.isEmpty() && QByteArray(name).startsWith(self->m_path);
        sqlite3_file *inner = real(f);
        inner->pMethods = nullptr;
        if (file->watched && self->m_readOnly)
            flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        const int rc = self->m_real->xOpen(self->m_real, name, inner, flags, outFlags);
        // SQLite closes a file whose methods are set, even after a failed open.
        file->base.pMethods = inner->pMethods ? &self->m_methods : nullptr;
        return rc;
    }

    int fault(sqlite3_file *f, Call call)
    {
        if (wrapper(f)->watched && call == Call::Read)
            ++m_reads;
        if (!wrapper(f)->watched || call != m_call || m_remaining <= 0)
            return SQLITE_OK;
        if (m_remaining > 1) {
            --m_remaining;
            return SQLITE_OK;
        }
        if (!m_lasting)
            m_remaining = 0;
        ++m_hits;
        return m_code;
    }

    sqlite3_vfs *m_real;
    sqlite3_vfs m_vfs{};
    sqlite3_io_methods m_methods{};
    QByteArray m_path;
    Call m_call = Call::Write;
    int m_remaining = 0;
    int m_code = SQLITE_OK;
    bool m_lasting = false;
    bool m_readOnly = false;
    int m_hits = 0;
    std::atomic<int> m_reads = 0;
};

} // namespace talvor::test
