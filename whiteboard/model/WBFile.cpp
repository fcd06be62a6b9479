#include "WBFile.h"

#include "QVExceptions.h"
#include "QVXmlUtils.h"

#include "AtomicFile.h"

#include <QBuffer>
#include <QFile>

TWBFile::TWBFile() : FPages(std::make_unique<TWBPageList>()) {}

TWBFile::~TWBFile() = default;

std::unique_ptr<TWBFile> TWBFile::ReadBoard(QIODevice* AStream, qint64 AMaxXmlSize)
{
    QBuffer Xml;
    Xml.open(QIODevice::ReadWrite);
    TQVSysfn::DecompressStream(AStream, &Xml, AMaxXmlSize);
    Xml.seek(0);
    TXmlDocument Document;
    Document.LoadFromStream(&Xml);
    // Text without an element, an empty file among them, is no board.
    if (!Document.Root())
        throw EXmlException();
    auto Result = std::make_unique<TWBFile>();
    Result->LoadFromNode(Document.Root());
    if (Result->FPages->Count() == 0)
        Result->FPages->Add(new TWBPage);
    return Result;
}

std::unique_ptr<TWBFile> TWBFile::ReadBoardFile(const QString& AFileName, qint64 AMaxXmlSize)
{
    QFile File(AFileName);
    if (!File.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(AFileName, File.errorString()));
    return ReadBoard(&File, AMaxXmlSize);
}

QByteArray TWBFile::BoardBytes() const
{
    QBuffer Xml;
    Xml.open(QIODevice::ReadWrite);
    SaveToStream(&Xml);
    QBuffer Packed;
    Packed.open(QIODevice::ReadWrite);
    TQVSysfn::CompressStream(&Xml, &Packed);
    return Packed.data();
}

void TWBFile::WriteBoardFile(const QString& AFileName) const
{
    QString Error;
    if (!TAtomicFile::Write(AFileName, BoardBytes(), Error))
        throw EWriteError(Error);
}
