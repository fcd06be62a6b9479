#pragma once

#include <QByteArray>
#include <QString>

class QFile;

enum class TBoundedRead { brRead, brMissing, brUnreadable, brNotRegular, brTooLarge };

// Reads a file of the program's own (settings, the registry store) without trusting what lies at its
// path: only a regular file up to a size cap is read, and nothing blocks. A named pipe would block
// the open, and a link to a device would never end.
class TBoundedFile {
public:
    TBoundedFile() = delete;

    // brRead fills ABytes; any other result leaves them empty, and AError says why unless the file is
    // missing.
    static TBoundedRead Read(const QString& AFileName, qint64 AMaxSize, QByteArray& ABytes, QString& AError);
    // The same checks, for a file too large to hold at once: brRead leaves AFile open for reading (it must
    // not be open yet) and the caller reads it in pieces.
    static TBoundedRead Open(const QString& AFileName, qint64 AMaxSize, QFile& AFile, QString& AError);
};
