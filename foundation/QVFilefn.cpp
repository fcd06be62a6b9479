#include "QVFilefn.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

QString WithTrailingSlash(const QString& APath)
{
    return APath.endsWith(u'/') ? APath : APath + u'/';
}

// Only '*' and '?' are wildcards in a mask; everything else, brackets included, is literal.
QRegularExpression MaskExpression(const QString& AMask)
{
    // "*.*" matches names without a dot too, as users of such masks expect.
    const QString Mask = AMask == u"*.*" ? QStringLiteral("*") : AMask;
    QString Pattern;
    qsizetype RunStart = 0;
    for (qsizetype I = 0; I < Mask.size(); ++I) {
        if (Mask[I] != u'*' && Mask[I] != u'?')
            continue;
        Pattern += QRegularExpression::escape(Mask.mid(RunStart, I - RunStart));
        Pattern += Mask[I] == u'*' ? QStringLiteral(".*") : QStringLiteral(".");
        RunStart = I + 1;
    }
    Pattern += QRegularExpression::escape(Mask.mid(RunStart));
    return QRegularExpression(QRegularExpression::anchoredPattern(Pattern),
                              QRegularExpression::CaseInsensitiveOption |
                                  QRegularExpression::DotMatchesEverythingOption);
}

void SearchFolder(const QString& AFolder, const QRegularExpression& AMask, bool ARecursive,
                  QStringList& AList)
{
    const QString Dir = WithTrailingSlash(AFolder);
    QFileInfoList Entries = QDir(Dir).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    // The directory's own order is arbitrary on Linux.
    std::sort(Entries.begin(), Entries.end(),
              [](const QFileInfo& A, const QFileInfo& B) { return A.fileName() < B.fileName(); });
    for (const QFileInfo& Entry : Entries) {
        const QString Name = Entry.fileName();
        if (!AMask.match(Name).hasMatch())
            continue;
        const QString Path = Dir + Name;
        // FIFOs, sockets and devices are no files: opening them could block.
        if (Entry.isFile())
            AList.append(Path);
        // Links to folders can loop back to an ancestor.
        else if (ARecursive && Entry.isDir() && !Entry.isSymLink())
            SearchFolder(Path, AMask, ARecursive, AList);
    }
}

} // namespace

void TQVFilefn::FindFiles(const QString& AFolder, const QString& AMask, bool ARecursive, QStringList& AList)
{
    SearchFolder(AFolder, MaskExpression(AMask), ARecursive, AList);
}

void TQVFilefn::ForceFileDir(const QString& AFileName)
{
    const QString Folder = AFileName.left(AFileName.lastIndexOf(u'/') + 1);
    if (!Folder.isEmpty() && !QFileInfo(Folder).isDir())
        QDir().mkpath(Folder);
}

QString TQVFilefn::AppPath()
{
    return ModulePath();
}

QString TQVFilefn::ModulePath(const QString& AModuleFile)
{
    QString ModuleFile = AModuleFile;
    if (ModuleFile.isEmpty())
        ModuleFile = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                  : QStringLiteral("/proc/self/exe");
    const QString LongName = LongPathName(ModuleFile);
    // A made-up "/" would send callers' files to the root folder.
    if (LongName.isEmpty())
        return {};
    return WithTrailingSlash(QFileInfo(LongName).path());
}

QString TQVFilefn::LongPathName(const QString& APath)
{
    if (APath.isEmpty())
        return {};
    return QFileInfo(APath).canonicalFilePath();
}

qint64 TQVFilefn::GetFileSize(const QString& AFileName)
{
    // The size comes from stat: no open, so no sharing conflict with a writer and no blocking on a FIFO.
    const QFileInfo Info(AFileName);
    return Info.isFile() ? Info.size() : 0;
}
