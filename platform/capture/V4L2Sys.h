#pragma once

#include <QStringList>

#include <cstddef>

// The system calls of V4L2 capture, so that tests run the real logic against a kernel of their own.
// Results follow the kernel's convention: 0 (or a descriptor) on success, -errno on failure.
class IV4L2Sys {
public:
    virtual ~IV4L2Sys() = default;

    // The device nodes to look at (/dev/video*), sorted by number.
    virtual QStringList ListNodes() = 0;
    virtual int Open(const QString& APath) = 0;
    virtual void Close(int AFd) = 0;
    virtual int Ioctl(int AFd, unsigned long ARequest, void* AArg) = 0;
    // Null on failure.
    virtual void* Map(int AFd, std::size_t ALength, long AOffset) = 0;
    virtual void Unmap(void* AAddress, std::size_t ALength) = 0;
    // 1 when a frame can be dequeued, 0 on time-out, -errno on failure (-ENODEV when the device is gone).
    virtual int Poll(int AFd, int ATimeoutMs) = 0;
};

// The running kernel's.
IV4L2Sys& SystemV4L2();
