#pragma once

#include <QString>
#include <QStringList>

// Files and folders. Folder results end in '/'; nothing here raises for a missing file or folder.
class TQVFilefn {
public:
    TQVFilefn() = delete;

    // Appends to AList the full paths of the regular files in AFolder whose names match AMask ('*' and
    // '?', any letter case), in name order. With ARecursive, sub-folders whose names match AMask are
    // searched the same way; symbolic links to folders are not entered.
    static void FindFiles(const QString& AFolder, const QString& AMask, bool ARecursive, QStringList& AList);
    // Creates the folder part of AFileName with all missing parents.
    static void ForceFileDir(const QString& AFileName);
    // The folder of the running program.
    static QString AppPath();
    // The real folder of the executable or library AModuleFile; empty means the running program.
    static QString ModulePath(const QString& AModuleFile = QString());
    // The canonical form of APath (links and "." / ".." resolved), or empty when it does not exist.
    static QString LongPathName(const QString& APath);
    // Size in bytes of a regular file, also while another handle writes it; 0 for anything else.
    static qint64 GetFileSize(const QString& AFileName);
};
