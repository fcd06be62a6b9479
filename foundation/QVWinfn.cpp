#include "QVWinfn.h"

#include "QVFormfn.h"
#include "X11TopMost.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <algorithm>

namespace {

const char RestartedVariable[] = "VELORA_RESTARTED";
const char ElfMagic[] = {0x7f, 'E', 'L', 'F'};

bool IsWebLink(const QUrl& AUrl)
{
    const QString Scheme = AUrl.scheme();
    return AUrl.isValid() && (Scheme == u"http" || Scheme == u"https") && !AUrl.host().isEmpty();
}

// The executable bit alone says little (every file on a FAT stick has it): a program is also a binary
// or a script with an interpreter line; anything else is a document.
bool IsProgram(const QFileInfo& AFile)
{
    if (!AFile.isFile() || !AFile.isExecutable())
        return false;
    QFile File(AFile.absoluteFilePath());
    if (!File.open(QIODevice::ReadOnly))
        return false;
    const QByteArray Head = File.read(4);
    return Head == QByteArrayView(ElfMagic, sizeof(ElfMagic)) || Head.startsWith("#!");
}

int StartProgram(const QString& AProgram, const QStringList& AArguments, const QString& AFolder)
{
    return QProcess::startDetached(AProgram, AArguments, AFolder) ? TQVWinfn::seSuccess
                                                                  : TQVWinfn::seAccessDenied;
}

// xdg-open learns only after it was started, in the background, that nothing opens a document; the
// desktop's association answers at once, as "no association" does on Windows. Without xdg-mime, or when
// it cannot answer, xdg-open decides.
bool HasDefaultApplication(const QString& AFile)
{
    const QString Query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (Query.isEmpty())
        return true;
    QProcess Process;
    Process.start(Query, {QStringLiteral("query"), QStringLiteral("default"),
                          QMimeDatabase().mimeTypeForFile(AFile).name()});
    if (!Process.waitForFinished(5000)) {
        Process.kill();
        Process.waitForFinished();
        return true;
    }
    return Process.exitStatus() != QProcess::NormalExit || Process.exitCode() != 0 ||
           !Process.readAllStandardOutput().trimmed().isEmpty();
}

// Who hears that the desktop's opener failed after it started; nobody when Handler is empty.
struct TOpenFailure {
    QObject* Context = nullptr;
    std::function<void()> Handler;
};

// Started as startDetached starts it, but its exit code is heard. The process object lives as long as the
// program, not as long as the caller: xdg-open may wait for the browser it started, and is not killed.
bool StartWatched(const QString& AProgram, const QStringList& AArguments, const QString& AFolder,
                  const TOpenFailure& AFailure)
{
    auto* Process = new QProcess;
    Process->setProgram(AProgram);
    Process->setArguments(AArguments);
    Process->setWorkingDirectory(AFolder);
    Process->setProcessChannelMode(QProcess::ForwardedChannels);
    Process->setStandardInputFile(QProcess::nullDevice());
    QObject* Context = AFailure.Context ? AFailure.Context : QCoreApplication::instance();
    QObject::connect(Process, &QProcess::finished, Context,
                     [Context, Handler = AFailure.Handler](int AExitCode, QProcess::ExitStatus AStatus) {
                         // Out of the process's signal: the handler may well open a message box.
                         if (AStatus != QProcess::NormalExit || AExitCode != 0)
                             QTimer::singleShot(0, Context, Handler);
                     });
    QObject::connect(Process, &QProcess::finished, Process, &QObject::deleteLater);
    Process->start();
    if (Process->waitForStarted())
        return true;
    delete Process;
    return false;
}

// The desktop's default application; the target is always an absolute path or a web link, so it
// cannot be taken for an option.
int OpenWithDesktop(const QString& ATarget, const QString& AFolder, const TOpenFailure& AFailure)
{
    const QString Opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (Opener.isEmpty())
        return TQVWinfn::seNoAssociation;
    const bool Started = AFailure.Handler ? StartWatched(Opener, {ATarget}, AFolder, AFailure)
                                          : QProcess::startDetached(Opener, {ATarget}, AFolder);
    return Started ? TQVWinfn::seSuccess : TQVWinfn::seNoAssociation;
}

bool IsDefaultVerb(const QString& AVerb)
{
    return AVerb.isEmpty() || AVerb.compare(u"open", Qt::CaseInsensitive) == 0;
}

int Execute(const QString& AVerb, const QString& AFileName, const QStringList& AArguments,
            const QString& AFolder, const TOpenFailure& AFailure)
{
    using W = TQVWinfn;
    if (AFileName.isEmpty())
        return W::seFileNotFound;
    if (!AFolder.isEmpty() && !QFileInfo(AFolder).isDir())
        return W::sePathNotFound;
    const QDir Base(AFolder.isEmpty() ? QDir::currentPath() : AFolder);
    const QFileInfo Local(Base.absoluteFilePath(AFileName));
    if (Local.exists()) {
        if (!IsDefaultVerb(AVerb))
            return W::seNoAssociation;
        if (IsProgram(Local))
            return StartProgram(Local.absoluteFilePath(), AArguments, AFolder);
        if (!HasDefaultApplication(Local.absoluteFilePath()))
            return W::seNoAssociation;
        return OpenWithDesktop(Local.absoluteFilePath(), AFolder, AFailure);
    }
    const QUrl Url(AFileName);
    if (Url.scheme().size() > 1) {
        if (!IsDefaultVerb(AVerb) || !IsWebLink(Url))
            return W::seNoAssociation;
        return OpenWithDesktop(QString::fromUtf8(Url.toEncoded()), AFolder, AFailure);
    }
    // A bare name is a program on the search path, as a shell would find it.
    if (!AFileName.contains(u'/')) {
        const QString Program = QStandardPaths::findExecutable(AFileName);
        if (!Program.isEmpty())
            return IsDefaultVerb(AVerb) ? StartProgram(Program, AArguments, AFolder) : W::seNoAssociation;
    }
    return W::seFileNotFound;
}

// The arguments as the kernel holds them: QCoreApplication::arguments() lacks those Qt consumed.
QStringList OwnArguments()
{
    QFile CommandLine(QStringLiteral("/proc/self/cmdline"));
    if (!CommandLine.open(QIODevice::ReadOnly))
        return QCoreApplication::arguments().mid(1);
    QByteArray Bytes = CommandLine.readAll();
    if (Bytes.endsWith('\0'))
        Bytes.chop(1);
    const QList<QByteArray> Parts = Bytes.split('\0');
    QStringList Result;
    for (qsizetype I = 1; I < Parts.size(); ++I)
        Result.append(QFile::decodeName(Parts[I]));
    return Result;
}

QString OwnExecutable()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

struct TBoxButton {
    QMessageBox::StandardButton Standard;
    int Id;
    const char* Text = nullptr; // for the buttons Qt has no standard one of
};

QList<TBoxButton> BoxButtons(quint32 AType)
{
    using Q = QMessageBox;
    using W = TQVWinfn;
    switch (AType) {
    case W::mbOk: return {{Q::Ok, W::idOk}};
    case W::mbOkCancel: return {{Q::Ok, W::idOk}, {Q::Cancel, W::idCancel}};
    case W::mbAbortRetryIgnore:
        return {{Q::Abort, W::idAbort}, {Q::Retry, W::idRetry}, {Q::Ignore, W::idIgnore}};
    case W::mbYesNoCancel: return {{Q::Yes, W::idYes}, {Q::No, W::idNo}, {Q::Cancel, W::idCancel}};
    case W::mbYesNo: return {{Q::Yes, W::idYes}, {Q::No, W::idNo}};
    case W::mbRetryCancel: return {{Q::Retry, W::idRetry}, {Q::Cancel, W::idCancel}};
    case W::mbCancelTryContinue:
        return {{Q::Cancel, W::idCancel},
                {Q::NoButton, W::idTryAgain, QT_TRANSLATE_NOOP("TQVWinfn", "&Try Again")},
                {Q::NoButton, W::idContinue, QT_TRANSLATE_NOOP("TQVWinfn", "&Continue")}};
    default: return {};
    }
}

QMessageBox::Icon BoxIcon(quint32 AIcon)
{
    switch (AIcon) {
    case TQVWinfn::mbIconError: return QMessageBox::Critical;
    case TQVWinfn::mbIconQuestion: return QMessageBox::Question;
    case TQVWinfn::mbIconWarning: return QMessageBox::Warning;
    case TQVWinfn::mbIconInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// With a trailing '/'; empty when there is no such folder.
QString ExistingFolder(const QString& APath)
{
    if (APath.isEmpty() || !QFileInfo(APath).isDir())
        return {};
    return APath.endsWith(u'/') ? APath : APath + u'/';
}

QWidget* OwnWidget(quint32 AWindow)
{
    QWidget* Widget = AWindow ? QWidget::find(WId(AWindow)) : nullptr;
    return Widget ? Widget->window() : nullptr;
}

// A message box that opens in the middle of its owner's monitor rather than over the owner (the ring sits
// in a corner), and is never larger than the monitor's work area: a long text scrolls.
class TMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* AEvent) override
    {
        QMessageBox::showEvent(AEvent); // sizes the box to its text
        if (AEvent->spontaneous())
            return;
        const QRect Area = TQVFormfn::DialogWorkArea(parentWidget());
        if (!FScroller && height() > Area.height() / 2)
            ScrollText(Area);
        TQVFormfn::KeepInside(this, Area, TQVFormfn::CenterOnMonitor(Area, frameGeometry().size()));
    }

private:
    // The text moves into a scrolled area in the label's place, half the work area high at most.
    void ScrollText(const QRect& AArea)
    {
        auto* Label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        auto* Grid = qobject_cast<QGridLayout*>(layout());
        const int Index = Label && Grid ? Grid->indexOf(Label) : -1;
        if (Index < 0)
            return;
        int Row = 0, Column = 0, Rows = 0, Columns = 0;
        Grid->getItemPosition(Index, &Row, &Column, &Rows, &Columns);
        auto* Text = new QLabel(Label->text());
        Text->setObjectName(QStringLiteral("ScrolledText"));
        Text->setTextFormat(Qt::PlainText);
        Text->setWordWrap(true);
        Text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        Text->setTextInteractionFlags(Label->textInteractionFlags());
        FScroller = new QScrollArea(this);
        FScroller->setObjectName(QStringLiteral("TextScroller"));
        FScroller->setFrameShape(QFrame::NoFrame);
        FScroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        FScroller->setWidgetResizable(true);
        FScroller->setWidget(Text);
        const int Width = std::min(500, AArea.width() / 2);
        const int Bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, FScroller);
        FScroller->setMinimumSize(Width + Bar, std::min(Text->heightForWidth(Width), AArea.height() / 2));
        Label->hide();
        Grid->addWidget(FScroller, Row, Column, Rows, Columns);
        // The box sizes itself again around the scrolled text.
        QEvent Relayout(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(this, &Relayout);
    }

    QScrollArea* FScroller = nullptr;
};

} // namespace

void TQVWinfn::SetTopMost(quint32 AWnd, bool ATopMost)
{
    // The window manager's "above" state yields to the active full-screen window; a kept window does not.
    if (ATopMost && TX11TopMost::Keep(AWnd))
        return;
    TX11TopMost::Release(AWnd);
    TX11fn::SetAbove(AWnd, ATopMost);
}

int TQVWinfn::ShellExecute(quint32 AWindow, const QString& AVerb, const QString& AFileName,
                           const QString& AParameters, const QString& AFolder, int AShowCmd)
{
    return ShellExecute(AWindow, AVerb, AFileName, QProcess::splitCommand(AParameters), AFolder, AShowCmd);
}

// The owner window and the show command have no counterpart when starting a process on X11.
int TQVWinfn::ShellExecute(quint32, const QString& AVerb, const QString& AFileName,
                           const QStringList& AArguments, const QString& AFolder, int)
{
    return Execute(AVerb, AFileName, AArguments, AFolder, {});
}

int TQVWinfn::ShellOpen(const QString& AFileName)
{
    return ShellExecute(0, QString(), AFileName, QStringList(), QString(), 5);
}

int TQVWinfn::ShellOpen(const QString& AFileName, QObject* AContext, std::function<void()> AOnFailed)
{
    return Execute(QString(), AFileName, QStringList(), QString(), {AContext, std::move(AOnFailed)});
}

// No fallback to a browser by name: xdg-open already is the user's browser, and other schemes stay closed.
int TQVWinfn::OpenURL(const QString& AURL)
{
    const QUrl Url(AURL);
    if (!IsWebLink(Url))
        return seFileNotFound;
    return OpenWithDesktop(QString::fromUtf8(Url.toEncoded()), QString(), {});
}

int TQVWinfn::MessageBox(quint32 AWindow, const QString& AText, const QString& ACaption, quint32 AFlags)
{
    const QList<TBoxButton> Buttons = BoxButtons(AFlags & 0xF);
    if (Buttons.isEmpty() || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return 0;
    QWidget* Owner = OwnWidget(AWindow);
    TMessageBox Box(Owner);
    // With an owner only its window waits for the answer; the ring and the tool bars stay usable.
    if (Owner)
        Box.setWindowModality(Qt::WindowModal);
    Box.setTextFormat(Qt::PlainText);
    Box.setText(AText);
    Box.setWindowTitle(ACaption);
    Box.setIcon(BoxIcon(AFlags & 0xF0));
    QHash<QAbstractButton*, int> Ids;
    QList<QPushButton*> Order;
    for (const TBoxButton& Button : Buttons) {
        QPushButton* Added = Button.Text ? Box.addButton(QCoreApplication::translate("TQVWinfn", Button.Text),
                                                         QMessageBox::AcceptRole)
                                         : Box.addButton(Button.Standard);
        Ids.insert(Added, Button.Id);
        Order.append(Added);
    }
    const qsizetype Default = (AFlags >> 8) & 0xF;
    if (Default < Order.size())
        Box.setDefaultButton(Order[Default]);
    if (AFlags & mbTopMost)
        Box.setWindowFlag(Qt::WindowStaysOnTopHint);
    Box.exec();
    // Closing the box counts as its escape button (Cancel, else No, else the only button).
    return Ids.value(Box.clickedButton(), idCancel);
}

int TQVWinfn::ShowInfo(quint32 AWindow, const QString& AText, const QString& ACaption)
{
    return MessageBox(AWindow, AText, ACaption, mbOk | mbIconInformation);
}

bool TQVWinfn::Confirm(quint32 AWindow, const QString& AText, const QString& ACaption)
{
    return MessageBox(AWindow, AText, ACaption, mbYesNo | mbIconQuestion) == idYes;
}

// X11 has no window classes to register: the class name becomes the window's WM_CLASS, and each window
// keeps its own method.
quint32 TQVWinfn::CreateUtilWindow(quint32 AParent, const QString& AClassName, TWndMethod AMethod)
{
    const QString Name = AClassName.isEmpty() ? QStringLiteral("TPUtilWindow") : AClassName;
    const quint32 Wnd = TX11fn::CreateMessageWindow(AParent, Name);
    if (Wnd && AMethod)
        TX11MessageHub::Register(Wnd, std::move(AMethod));
    return Wnd;
}

void TQVWinfn::DestroyUtilWindow(quint32 AWnd)
{
    TX11fn::DestroyWindow(AWnd);
}

// Nothing to register on X11: Qt delivers touch events to every window itself.
void TQVWinfn::RegisterTouchWindow(quint32) {}

QString TQVWinfn::DesktopPath()
{
    return ExistingFolder(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

QString TQVWinfn::UserFolderPath(QStandardPaths::StandardLocation ALocation)
{
    const QString Path = QStandardPaths::writableLocation(ALocation);
    return Path.isEmpty() || QDir(Path) == QDir::home() ? QString() : ExistingFolder(Path);
}

QString TQVWinfn::GetWindowClassName(quint32 AWnd)
{
    return TX11fn::WindowClassName(AWnd);
}

QString TQVWinfn::WindowExeName(quint32 AWnd)
{
    return TX11fn::WindowExePath(AWnd);
}

// The caller's working folder stays, so relative paths among the arguments keep their meaning. The child
// is marked, so a start-up step that restarts cannot loop when its own flag fails to stick.
bool TQVWinfn::RestartApp()
{
    const QString Executable = OwnExecutable();
    if (Executable.isEmpty())
        return false;
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert(QString::fromLatin1(RestartedVariable), QStringLiteral("1"));
    QProcess Process;
    Process.setProgram(Executable);
    Process.setArguments(OwnArguments());
    Process.setWorkingDirectory(QDir::currentPath());
    Process.setProcessEnvironment(Environment);
    return Process.startDetached();
}

bool TQVWinfn::WasRestarted()
{
    return qEnvironmentVariable(RestartedVariable) == u"1";
}
