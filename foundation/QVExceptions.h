#pragma once

#include <QString>

#include <exception>

// How errors travel, floor by floor:
// - platform/: a facility over a C library or the system (io, registry, http, trust, capture, encoder,
//   presentation) answers bool with an error text; graphics raises EGPLoadError carrying the GDI+ status
//   where GDI+ would refuse (GPCheck turns a status into it).
// - foundation/, app/, whiteboard/: these exceptions. Where they call platform/, a failed answer becomes
//   one of them (a file that cannot be read is EFOpenError), and EGPLoadError is caught as std::exception.
// - camera/: the renderer's window-control interfaces answer with result codes (THResult), as the
//   interfaces they stand for do; the codes stay inside the camera (its window makes only calls that
//   succeed once the renderer is connected).
// - Windows and worker threads are the borders: a window catches std::exception and shows its text, a
//   worker hands it to the main thread as a failure with text. Nothing escapes an event handler.

// Base of every error the system raises; carries a UTF-16 message.
class Exception : public std::exception {
public:
    explicit Exception(QString AMessage) : FMessage(std::move(AMessage)), FUtf8(FMessage.toUtf8()) {}
    const QString& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// "Cannot assign a %s to a %s" and other failed conversions.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// "Invalid property element: %s" from a set text.
class EPropertyConvertError : public Exception {
public:
    using Exception::Exception;
};

class EListError : public Exception {
public:
    using Exception::Exception;
};

// File and stream failures.
class EStreamError : public Exception {
public:
    using Exception::Exception;
};

class EFOpenError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

class EFCreateError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

class EReadError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

class EWriteError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

// A message that FreeImage reported for a load, save or conversion that failed: "<format>: <message>".
// Pictures that a stored image refuses (format, size) give one too.
class EFreeImageException : public Exception {
public:
    using Exception::Exception;
};

// A call at the wrong moment, such as showing a visible window modally.
class EInvalidOperation : public Exception {
public:
    using Exception::Exception;
};
