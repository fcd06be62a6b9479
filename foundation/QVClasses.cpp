/*
 * Gives the block a TSharedMemory named AName without backslashes, prefixed "Global\" when AGlobal
 * is set.
 */
#include "QVClasses.h"

TQVShareMem::TQVShareMem(const QString& AName, bool AGlobal, qsizetype ASize)
    : FBlock(BlockName(AName, AGlobal), ASize)
{
}

QString TQVShareMem::BlockName(const QString& AName, bool AGlobal)
{
    QString Name = AName;
    Name.remove(u'\\');
    return AGlobal ? QStringLiteral("Global\\") + Name : Name;
}
