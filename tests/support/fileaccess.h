#pragma once

// Ways to make file operations fail that hold also for root, who may write
// into any folder whatever its mode bits say.

// While alive, this thread checks file access as the unprivileged user
// "nobody" (Linux fsuid), so a folder of mode 0555 refuses writes. Does
// nothing when not running as root.
class AsUnprivilegedUser
{
public:
    AsUnprivilegedUser();
    ~AsUnprivilegedUser();
    AsUnprivilegedUser(const AsUnprivilegedUser &) = delete;
    AsUnprivilegedUser &operator=(const AsUnprivilegedUser &) = delete;

private:
    bool m_switched = false;
};

// While alive, no file of this process may grow beyond the given size: a
// write past it fails with EFBIG, as on a full disk.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    long m_previousSoft = -1;
    void (*m_previousHandler)(int) = nullptr;
};
