#include "QVOneApp.h"

#include "QVClasses.h"
#include "X11fn.h"

#include <QCoreApplication>
#include <QFile>
#include <QtEndian>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// The one block holder of the process; freed (view unmapped, descriptors closed) when the program ends.
std::unique_ptr<TQVShareMem> OneAppBlock;

uchar* BlockMemory()
{
    return OneAppBlock ? static_cast<uchar*>(OneAppBlock->Memory()) : nullptr;
}

// The program hands over before it makes its application object; the kernel still has the command line.
QStringList ProcessArguments()
{
    if (QCoreApplication::instance())
        return QCoreApplication::arguments();
    QFile File(QStringLiteral("/proc/self/cmdline"));
    if (!File.open(QIODevice::ReadOnly))
        return QStringList();
    QList<QByteArray> Parts = File.readAll().split('\0');
    if (!Parts.isEmpty() && Parts.last().isEmpty())
        Parts.removeLast(); // every argument ends in a zero, the last one too
    QStringList Arguments;
    for (const QByteArray& Part : Parts)
        Arguments.append(QFile::decodeName(Part));
    return Arguments;
}

} // namespace

quint32 TOneAppBlock::MainWindow(const void* ABlock)
{
    return qFromLittleEndian<quint32>(ABlock);
}

void TOneAppBlock::SetMainWindow(void* ABlock, quint32 AWindow)
{
    qToLittleEndian<quint32>(AWindow, ABlock);
}

QString TOneAppBlock::ParamText(const void* ABlock)
{
    const uchar* Text = static_cast<const uchar*>(ABlock) + ParamTextOffset;
    qsizetype Length = 0;
    while (Length <= MaxParamChars && qFromLittleEndian<quint16>(Text + 2 * Length) != 0)
        ++Length;
    QString Result(Length, Qt::Uninitialized);
    for (qsizetype I = 0; I < Length; ++I)
        Result[I] = QChar(qFromLittleEndian<quint16>(Text + 2 * I));
    return Result;
}

void TOneAppBlock::SetParamText(void* ABlock, QStringView AText)
{
    qsizetype Length = qMin(AText.size(), MaxParamChars);
    // Half a surrogate pair would reach the first instance as a broken character.
    if (Length < AText.size() && Length > 0 && AText[Length - 1].isHighSurrogate())
        --Length;
    uchar* Text = static_cast<uchar*>(ABlock) + ParamTextOffset;
    for (qsizetype I = 0; I < Length; ++I)
        qToLittleEndian<quint16>(AText[I].unicode(), Text + 2 * I);
    qToLittleEndian<quint16>(0, Text + 2 * Length);
}

QString TOneAppBlock::ParamsToText(const QStringList& AParams)
{
    QString Text;
    for (const QString& Param : AParams)
        Text += Param + QStringLiteral("\r\n");
    qsizetype First = 0;
    qsizetype Last = Text.size();
    while (First < Last && Text[First].unicode() <= u' ')
        ++First;
    while (Last > First && Text[Last - 1].unicode() <= u' ')
        --Last;
    return Text.mid(First, Last - First);
}

QStringList TOneAppBlock::TextToParams(QStringView AText)
{
    QStringList Lines;
    qsizetype Position = 0;
    while (Position < AText.size()) {
        const qsizetype Start = Position;
        while (Position < AText.size() && AText[Position] != u'\r' && AText[Position] != u'\n')
            ++Position;
        Lines.append(AText.mid(Start, Position - Start).toString());
        if (Position < AText.size() && AText[Position] == u'\r')
            ++Position;
        if (Position < AText.size() && AText[Position] == u'\n')
            ++Position;
    }
    return Lines;
}

bool TQVOneApp::CheckInstance(const QString& AName)
{
    // The lock file that decides who made the block also stands in for the named mutex.
    QString MutexName = AName;
    MutexName.remove(u'\\');
    if (!OneAppBlock)
        OneAppBlock = std::make_unique<TQVShareMem>(MutexName + MutexName, false, TOneAppBlock::Size);
    if (OneAppBlock->State() == ssFailed)
        std::_Exit(0);
    return OneAppBlock->State() == ssExisted;
}

void TQVOneApp::SendParams()
{
    QStringList Params = ProcessArguments();
    if (!Params.isEmpty())
        Params.removeFirst();
    SendParams(Params);
}

void TQVOneApp::SendParams(const QStringList& AParams)
{
    uchar* Block = BlockMemory();
    if (!Block)
        return;
    const quint32 Window = TOneAppBlock::MainWindow(Block);
    if (Window == 0)
        return;
    // The text is in place before the message leaves; the first instance reads it when the message comes.
    TOneAppBlock::SetParamText(Block, TOneAppBlock::ParamsToText(AParams));
    TX11fn::PostMessage(Window, WM_ONEAPP_PARAMS, 0, 0);
}

void TQVOneApp::GetParams(QStringList& AStrings)
{
    if (const uchar* Block = BlockMemory())
        AStrings = TOneAppBlock::TextToParams(TOneAppBlock::ParamText(Block));
}

void TQVOneApp::SetMainWindow(quint32 AWindow)
{
    if (uchar* Block = BlockMemory())
        TOneAppBlock::SetMainWindow(Block, AWindow);
}
