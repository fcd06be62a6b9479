/*
 * Tests TQVWinfn's launching of programs and documents, its message boxes, its user folder lookup
 * and its restart. The shell fixture puts a folder of small shell scripts first on PATH. Each
 * recording script writes what it was started with into the calls folder, and TakeCall reads one
 * such file back and deletes it. This lets a test see exactly what was launched without opening a
 * real application. Message box tests arm AnswerNextBox before the blocking call, and its timer
 * answers the box from inside the box's own event loop.
 */
#include "QVWinfn.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

// Readable failure messages.
void PrintTo(const QString& AText, std::ostream* AStream)
{
    *AStream << '"' << AText.toStdString() << '"';
}

namespace {

// Returns the test application on the offscreen platform; every test calls this first, because
// widgets, timers and message boxes need it.
QApplication& App()
{
    return TestApplication("offscreen");
}


// True only when the file opens, every byte is written and the permissions are set. The
// permissions come last, so a script becomes executable only once it is complete.
bool WriteFile(const QString& APath, const QByteArray& ABytes, QFileDevice::Permissions APermissions)
{
    QFile File(APath);
    return File.open(QIODevice::WriteOnly) && File.write(ABytes) == ABytes.size() &&
           File.setPermissions(APermissions);
}

// Owner read and write for plain files; Runnable adds owner execute for scripts.
const QFileDevice::Permissions Readable = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
const QFileDevice::Permissions Runnable = Readable | QFileDevice::ExeOwner;

// A folder of stand-in programs ("tool" and "xdg-open") first on the search path; each run leaves one file
// in Calls: its name, its working folder, then its arguments, one per line.
class QVWinfnShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        // Saved before any change, so TearDown can restore PATH.
        FOldPath = qgetenv("PATH");
        ASSERT_TRUE(FRoot.isValid());
        for (const char* Folder : {"bin", "calls", "work"})
            ASSERT_TRUE(QDir(FRoot.path()).mkdir(QLatin1String(Folder)));
        Bin = FRoot.filePath("bin");
        Calls = FRoot.filePath("calls");
        Work = FRoot.filePath("work");
        for (const char* Name : {"tool", "xdg-open"})
            ASSERT_TRUE(WriteFile(Bin + '/' + QLatin1String(Name), Recorder(Name), Runnable));
        // The desktop's association: the application named in the file "default", none when it is empty.
        ASSERT_TRUE(WriteFile(Bin + "/xdg-mime",
                              "#!/bin/sh\n[ \"$1 $2\" = \"query default\" ] && cat \"" +
                                  QFile::encodeName(FRoot.filePath("default")) + "\"\n",
                              Runnable));
        // Documents have an associated application unless a test empties this file.
        SetDefaultApplication("viewer.desktop");
        // Put first on PATH, so these scripts are found before any installed program of the same
        // name.
        qputenv("PATH", QFile::encodeName(Bin) + ':' + FOldPath);
    }
    void TearDown() override { qputenv("PATH", FOldPath); }

    // Builds the script for AName. The script writes the name, pwd and each argument on its own
    // line into a hidden dot-file, then renames it to NAME.PID. It prints each argument with
    // printf '%s\n', which keeps backslashes and quotes as they are. Example: tool started in /w
    // with the two arguments "a b" and "c" leaves "tool\n/w\na b\nc\n". The PID suffix keeps
    // separate runs apart.
    QByteArray Recorder(const char* AName) const
    {
        const QByteArray Calls = QFile::encodeName(FRoot.filePath("calls"));
        const QByteArray Partial = Calls + "/." + AName + ".$$"; // hidden until complete
        return "#!/bin/sh\n{ echo " + QByteArray(AName) +
               "; pwd; for A in \"$@\"; do printf '%s\\n' \"$A\"; done; } > \"" + Partial + "\" && mv \"" +
               Partial + "\" \"" + Calls + '/' + AName + ".$$\"\n";
    }
    void SetDefaultApplication(const QByteArray& AName)
    {
        // An empty name leaves the file empty, so the query prints nothing, which the tests expect
        // to be treated as no association.
        ASSERT_TRUE(WriteFile(FRoot.filePath("default"), AName.isEmpty() ? AName : AName + '\n', Readable));
    }
    // QDir::Files leaves hidden files out, so a recording that is still being written is never
    // listed.
    QStringList CallFiles() const { return QDir(Calls).entryList(QDir::Files); }
    // The one call recorded since the last one taken; empty when none arrived in time.
    QStringList TakeCall()
    {
        // Waits for at least one file; if several have arrived, the first in the listing is taken.
        if (!WaitFor([&] { return !CallFiles().isEmpty(); }))
            return {};
        const QString Path = Calls + '/' + CallFiles().first();
        QFile File(Path);
        if (!File.open(QIODevice::ReadOnly))
            return {};
        QStringList Lines = QString::fromUtf8(File.readAll()).split(u'\n');
        // The last line ends in a newline, so split leaves one empty string at the end:
        // "tool\n/w\n" gives tool, /w and "".
        Lines.removeLast();
        // Deleted once read, so the next TakeCall and CallFiles see only later runs.
        File.remove();
        return Lines;
    }

    QString Bin, Calls, Work;

private:
    QTemporaryDir FRoot;
    QByteArray FOldPath;
};

} // namespace

// With one string of parameters, quotes group words and are removed, and shell characters arrive
// as plain words. The empty Work folder afterwards shows that no command, substitution or
// redirection ran. Passed as a list, each argument arrives verbatim, the empty one included, and
// the bare name "tool" is found on PATH.
TEST_F(QVWinfnShellTest, ProgramGetsItsParametersAsArgumentsNeverThroughAShell)
{
    struct TCase {
        QString Parameters;
        QStringList Expected;
    };
    const TCase Cases[] = {
        {"", {}},
        {R"(plain "two words")", {"plain", "two words"}},
        {R"($(touch pwned) ;rm a* |cat `id` > out)",
         {"$(touch", "pwned)", ";rm", "a*", "|cat", "`id`", ">", "out"}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Parameters.toStdString());
        EXPECT_EQ(TQVWinfn::ShellExecute(0, "", Bin + "/tool", Case.Parameters, Work, 5),
                  TQVWinfn::seSuccess);
        EXPECT_EQ(TakeCall(), QStringList({"tool", Work}) + Case.Expected);
    }
    EXPECT_EQ(QDir(Work).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());

    const QStringList Verbatim{R"(say "hi")", R"(C:\back\slash)", "two words", ""};
    EXPECT_EQ(TQVWinfn::ShellExecute(0, "open", "tool", Verbatim, Work, 5), TQVWinfn::seSuccess);
    EXPECT_EQ(TakeCall(), QStringList({"tool", Work}) + Verbatim);
}

// Each target reaches xdg-open as its only argument, so the recording holds three lines: name,
// folder, target. Relative names are resolved against the folder, and the parameters are dropped.
// An executable bit alone does not make a file a program. A space in a web link is encoded, so "a
// b" becomes "a%20b".
TEST_F(QVWinfnShellTest, DocumentsFoldersAndWebLinksGoToTheDesktopOpener)
{
    ASSERT_TRUE(WriteFile(Work + "/notes.txt", "text", Readable));
    // Executable bit without a binary or an interpreter line, as on a FAT stick.
    ASSERT_TRUE(WriteFile(Work + "/slides.odp", "not a program", Runnable));
    ASSERT_TRUE(QDir(Work).mkdir("folder"));
    struct TCase {
        QString File;
        QString Folder;
        QString Target;
    };
    const TCase Cases[] = {
        {"notes.txt", Work, Work + "/notes.txt"},
        {Work + "/notes.txt", "", Work + "/notes.txt"},
        {"slides.odp", Work, Work + "/slides.odp"},
        {Work + "/folder", "", Work + "/folder"},
        {"https://example.org/a b?x=1", "", "https://example.org/a%20b?x=1"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.File.toStdString());
        EXPECT_EQ(TQVWinfn::ShellExecute(0, "", Case.File, QString("ignored"), Case.Folder, 5),
                  TQVWinfn::seSuccess);
        const QStringList Call = TakeCall();
        ASSERT_EQ(Call.size(), 3);
        EXPECT_EQ(Call[0], "xdg-open");
        EXPECT_EQ(Call[2], Case.Target);
    }
}

TEST_F(QVWinfnShellTest, FailuresStartNothing)
{
    ASSERT_TRUE(WriteFile(Work + "/notes.txt", "text", Readable));
    struct TCase {
        QString Verb;
        QString File;
        QString Folder;
        int Expected;
    };
    // Missing files, an unknown program name and an empty name give seFileNotFound, and a missing
    // working folder gives sePathNotFound. An unsupported verb and file, javascript and mailto
    // links give seNoAssociation.
    const TCase Cases[] = {
        {"", "", "", TQVWinfn::seFileNotFound},
        {"", "/nonexistent/program", "", TQVWinfn::seFileNotFound},
        {"", "velora-no-such-program", "", TQVWinfn::seFileNotFound},
        {"", "missing.txt", Work, TQVWinfn::seFileNotFound},
        {"", Bin + "/tool", Work + "/no-such-folder", TQVWinfn::sePathNotFound},
        {"print", Work + "/notes.txt", "", TQVWinfn::seNoAssociation},
        {"runas", "tool", "", TQVWinfn::seNoAssociation},
        {"", "file:///etc/passwd", "", TQVWinfn::seNoAssociation},
        {"", "javascript:alert(1)", "", TQVWinfn::seNoAssociation},
        {"", "mailto:someone@example.org", "", TQVWinfn::seNoAssociation},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.File.toStdString());
        EXPECT_EQ(TQVWinfn::ShellExecute(0, Case.Verb, Case.File, QString(), Case.Folder, 5), Case.Expected);
    }
    // Detached programs are not awaited; one that is started afterwards must be the only one that ran.
    ASSERT_EQ(TQVWinfn::ShellOpen(Work + "/notes.txt"), TQVWinfn::seSuccess);
    ASSERT_EQ(TakeCall().value(2), Work + "/notes.txt");
    EXPECT_TRUE(CallFiles().isEmpty());
}

TEST_F(QVWinfnShellTest, DocumentWithoutADesktopOpenerHasNoAssociation)
{
    ASSERT_TRUE(WriteFile(Work + "/notes.txt", "text", Readable));
    // With xdg-open removed from Bin and PATH reduced to Bin alone, no desktop opener can be
    // found; TearDown restores PATH.
    ASSERT_TRUE(QFile::remove(Bin + "/xdg-open"));
    qputenv("PATH", QFile::encodeName(Bin));
    EXPECT_EQ(TQVWinfn::ShellOpen(Work + "/notes.txt"), TQVWinfn::seNoAssociation);
    EXPECT_EQ(TQVWinfn::OpenURL("https://example.org/"), TQVWinfn::seNoAssociation);
}

TEST_F(QVWinfnShellTest, DocumentThatNoApplicationOpensHasNoAssociationAndStartsNothing)
{
    ASSERT_TRUE(WriteFile(Work + "/talk.mp4", "video", Readable));
    // The desktop now names no application for this file type.
    SetDefaultApplication("");
    EXPECT_EQ(TQVWinfn::ShellOpen(Work + "/talk.mp4"), TQVWinfn::seNoAssociation);
    EXPECT_TRUE(CallFiles().isEmpty());
    // Web links have no file type to ask about; the desktop opener takes them.
    EXPECT_EQ(TQVWinfn::OpenURL("https://example.org/"), TQVWinfn::seSuccess);
    EXPECT_EQ(TakeCall().value(0), "xdg-open");
}

// Each refused string gives seFileNotFound, whether it is another scheme, a link without a host,
// an empty string, a path or a bare name. The accepted link's scheme is matched regardless of case
// and passed on in lower case.
TEST_F(QVWinfnShellTest, OpenURLOpensWebLinksOnly)
{
    for (const char* Refused : {"file:///etc/passwd", "javascript:alert(1)", "mailto:a@example.org",
                                "ftp://example.org/x", "https://", "", "/etc/passwd", "notes.txt"}) {
        SCOPED_TRACE(Refused);
        EXPECT_EQ(TQVWinfn::OpenURL(QString::fromLatin1(Refused)), TQVWinfn::seFileNotFound);
    }
    EXPECT_EQ(TQVWinfn::OpenURL("HTTPS://example.org/about?lang=zh"), TQVWinfn::seSuccess);
    EXPECT_EQ(TakeCall().value(2), "https://example.org/about?lang=zh");
    // Only the accepted link was recorded, so none of the refused strings started the opener.
    EXPECT_TRUE(CallFiles().isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Message boxes

namespace {

// Button texts carry '&' before their shortcut letter; removing it turns "&Yes" into "Yes".
QString PlainText(const QAbstractButton* AButton)
{
    return AButton->text().remove(u'&');
}

// Runs AAnswer on the next message box once its own event loop shows it.
QPointer<QTimer> AnswerNextBox(std::function<void(QMessageBox*)> AAnswer)
{
    // Parented to the application, so it outlives this call. With an interval of 0 it fires on
    // every pass of any event loop, the box's nested one included. It does nothing until the
    // active modal widget is a visible QMessageBox.
    auto* Timer = new QTimer(&App());
    QObject::connect(Timer, &QTimer::timeout, [Timer, AAnswer] {
        auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!Box || !Box->isVisible())
            return;
        // Stopped and scheduled for deletion before AAnswer runs, so each box is answered once
        // even if AAnswer spins an event loop of its own.
        Timer->stop();
        Timer->deleteLater();
        AAnswer(Box);
    });
    Timer->start(0);
    // The QPointer turns null once the timer has deleted itself, so a caller can delete a timer
    // whose box never came.
    return Timer;
}

void Press(QMessageBox* ABox, const QString& AText)
{
    for (QAbstractButton* Button : ABox->buttons()) {
        if (PlainText(Button) == AText) {
            Button->click();
            return;
        }
    }
    // Closing the box keeps the blocking call from waiting forever when the button is missing.
    ADD_FAILURE() << "no button " << AText.toStdString();
    ABox->close();
}

} // namespace

TEST(QVWinfnTest, MessageBoxShowsTheFlaggedButtonsAndAnswersThePressedOnesId)
{
    App();
    struct TCase {
        quint32 Flags;
        QStringList Buttons;
        QMessageBox::Icon Icon;
        QString Press; // empty: close the box
        int Expected;
        QString Default;
    };
    // Closing a box returns the same id as OK for an OK-only box and the same as No for Yes/No.
    // For the Yes/No/Cancel box it returns 2, the id that Cancel gives in the OK/Cancel row.
    // Buttons are compared sorted, so their order on screen does not matter.
    const TCase Cases[] = {
        {0x40, {"OK"}, QMessageBox::Information, "OK", 1, ""},
        {0x40, {"OK"}, QMessageBox::Information, "", 1, ""},
        {0x24, {"Yes", "No"}, QMessageBox::Question, "Yes", 6, "Yes"},
        {0x24, {"Yes", "No"}, QMessageBox::Question, "No", 7, ""},
        {0x24, {"Yes", "No"}, QMessageBox::Question, "", 7, ""},
        {0x124, {"Yes", "No"}, QMessageBox::Question, "Yes", 6, "No"},
        {0x31, {"OK", "Cancel"}, QMessageBox::Warning, "Cancel", 2, ""},
        {0x13, {"Yes", "No", "Cancel"}, QMessageBox::Critical, "", 2, ""},
        {0x212, {"Abort", "Retry", "Ignore"}, QMessageBox::Critical, "Ignore", 5, "Ignore"},
        {0x05, {"Retry", "Cancel"}, QMessageBox::NoIcon, "Retry", 4, ""},
        {0x06, {"Cancel", "Try Again", "Continue"}, QMessageBox::NoIcon, "Try Again", 10, ""},
        {0x06, {"Cancel", "Try Again", "Continue"}, QMessageBox::NoIcon, "Continue", 11, ""},
    };
    // Markup and a line break that must reach the box unchanged, as plain text.
    const QString Text = "<b>not markup</b>\nsecond line";
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(QString("flags %1 press '%2'").arg(Case.Flags, 0, 16).arg(Case.Press).toStdString());
        AnswerNextBox([&](QMessageBox* ABox) {
            QStringList Shown;
            for (QAbstractButton* Button : ABox->buttons())
                Shown.append(PlainText(Button));
            Shown.sort();
            QStringList Wanted = Case.Buttons;
            Wanted.sort();
            EXPECT_EQ(Shown, Wanted);
            EXPECT_EQ(ABox->icon(), Case.Icon);
            EXPECT_EQ(ABox->textFormat(), Qt::PlainText);
            EXPECT_EQ(ABox->text(), Text);
            EXPECT_EQ(ABox->windowTitle(), "Caption");
            // The default button is checked only where the table names one.
            if (!Case.Default.isEmpty()) {
                EXPECT_EQ(ABox->defaultButton() ? PlainText(ABox->defaultButton()) : QString(), Case.Default);
            }
            if (Case.Press.isEmpty())
                ABox->close();
            else
                Press(ABox, Case.Press);
        });
        EXPECT_EQ(TQVWinfn::MessageBox(0, Text, "Caption", Case.Flags), Case.Expected);
    }
}

TEST(QVWinfnTest, MessageBoxWithUnknownButtonSetFailsWithoutShowing)
{
    App();
    bool Shown = false;
    QPointer<QTimer> Guard = AnswerNextBox([&](QMessageBox* ABox) {
        Shown = true;
        ABox->close();
    });
    EXPECT_EQ(TQVWinfn::MessageBox(0, "text", "caption", 0x07), 0);
    EXPECT_FALSE(Shown);
    // Deletes the timer that never fired, so it cannot answer a box in a later test.
    delete Guard.data();
}

TEST(QVWinfnTest, MessageBoxIsOwnedByTheNamedWindowOfOurs)
{
    App();
    QWidget Owner;
    Owner.show();
    QWidget* Parent = nullptr;
    // Starts as NonModal, so a box that never shows fails the modality check.
    Qt::WindowModality Modality = Qt::NonModal;
    AnswerNextBox([&](QMessageBox* ABox) {
        Parent = ABox->parentWidget();
        Modality = ABox->windowModality();
        Press(ABox, "OK");
    });
    // The owner is given by its native window id; the box's Qt parent must be the widget with that
    // id.
    EXPECT_EQ(TQVWinfn::ShowInfo(quint32(Owner.winId()), "text", "caption"), TQVWinfn::idOk);
    EXPECT_EQ(Parent, &Owner);
    // Only the owner's window waits; other windows of the program stay usable.
    EXPECT_EQ(Modality, Qt::WindowModal);
}

// The ring sits in a corner of its monitor: its boxes open in the middle of that monitor, clear of the
// ring, and a long text scrolls inside a box that fits the monitor's work area.
TEST(QVWinfnTest, BoxesOpenInTheMiddleOfTheOwnersMonitorAndFitItsWorkArea)
{
    App();
    QWidget Ring(nullptr, Qt::FramelessWindowHint);
    const QRect Area = Ring.screen()->availableGeometry();
    // Sits in the bottom right corner of the work area: x runs from right - 220 to right - 17, and
    // y likewise.
    Ring.setGeometry(Area.right() - 220, Area.bottom() - 220, 204, 204);
    Ring.show();
    const struct {
        const char* Name;
        QString Text;
        bool Scrolls;
    } Cases[] = {
        {"a question", QStringLiteral(u"录制成功，您现在就要播放吗？"), false},
        {"a question of 20,000 lines", QStringList(20000, QStringLiteral(u"您所反馈的问题")).join(u'\n'), true},
        {"one line of 20,000 words", QStringList(20000, QStringLiteral("word")).join(u' '), true},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        QRect Frame;
        QString Text;
        bool Scrolled = false;
        AnswerNextBox([&](QMessageBox* ABox) {
            Frame = ABox->frameGeometry();
            Text = ABox->text();
            const auto* Scroller = ABox->findChild<QScrollArea*>();
            // Counts only when the scroll area is visible and its vertical bar has a nonzero
            // range.
            Scrolled = Scroller && Scroller->isVisible() && Scroller->verticalScrollBar()->maximum() > 0;
            Press(ABox, "Yes");
        });
        EXPECT_TRUE(TQVWinfn::Confirm(quint32(Ring.winId()), Case.Text, "caption"));
        EXPECT_TRUE(Area.contains(Frame)) << Frame.height();
        // A tolerance of one pixel allows for rounding when centring.
        EXPECT_LE(std::abs(Frame.center().x() - Area.center().x()), 1);
        // The box must not cover the ring it belongs to.
        EXPECT_FALSE(Frame.intersects(Ring.frameGeometry()));
        EXPECT_EQ(Scrolled, Case.Scrolls);
        EXPECT_EQ(Text, Case.Text);
    }
}

TEST(QVWinfnTest, ConfirmIsTrueForYesOnlyAndShowInfoAnswersOk)
{
    App();
    AnswerNextBox([](QMessageBox* ABox) { Press(ABox, "No"); });
    EXPECT_FALSE(TQVWinfn::Confirm(0, "Delete the page?", "Board"));
    AnswerNextBox([](QMessageBox* ABox) { Press(ABox, "Yes"); });
    EXPECT_TRUE(TQVWinfn::Confirm(0, "Delete the page?", "Board"));
    AnswerNextBox([](QMessageBox* ABox) {
        EXPECT_EQ(ABox->icon(), QMessageBox::Information);
        Press(ABox, "OK");
    });
    EXPECT_EQ(TQVWinfn::ShowInfo(0, "Saved.", "Board"), TQVWinfn::idOk);
}

// ---------------------------------------------------------------------------------------------
// Folders and restart

TEST(QVWinfnTest, DesktopPathEndsInASlashAndIsEmptyWhenTheFolderIsMissing)
{
    App();
    QTemporaryDir Root;
    ASSERT_TRUE(Root.isValid());
    const QString Desktop = Root.filePath("My Desk");
    ASSERT_TRUE(WriteFile(Root.filePath("user-dirs.dirs"),
                          "XDG_DESKTOP_DIR=\"" + QFile::encodeName(Desktop) + "\"\n", Readable));
    const QByteArray OldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(Root.path()));

    // Asked before and after the folder is made, so the answer follows whether the folder exists
    // at the time of each call.
    const QString Missing = TQVWinfn::DesktopPath();
    ASSERT_TRUE(QDir().mkdir(Desktop));
    const QString Present = TQVWinfn::DesktopPath();
    qputenv("XDG_CONFIG_HOME", OldConfig);

    EXPECT_EQ(Missing, QString());
    EXPECT_EQ(Present, Desktop + '/');
}

TEST(QVWinfnTest, UserFolderPathIsEmptyForAMissingFolderAndForTheHomeFolder)
{
    App();
    QTemporaryDir Root;
    ASSERT_TRUE(Root.isValid());
    const QString Videos = Root.filePath("Meine Videos");
    ASSERT_TRUE(QDir().mkdir(Videos));
    // Three entries: a folder that exists, one that does not, and one that is the home folder
    // itself through $HOME.
    ASSERT_TRUE(WriteFile(Root.filePath("user-dirs.dirs"),
                          "XDG_VIDEOS_DIR=\"" + QFile::encodeName(Videos) + "\"\nXDG_PICTURES_DIR=\"" +
                              QFile::encodeName(Root.filePath("gone")) + "\"\nXDG_DOCUMENTS_DIR=\"$HOME/\"\n",
                          Readable));
    const QByteArray OldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(Root.path()));
    struct TCase {
        const char* Name;
        QStandardPaths::StandardLocation Location;
        QString Expected;
    } const Cases[] = {
        {"present", QStandardPaths::MoviesLocation, Videos + '/'},
        {"missing", QStandardPaths::PicturesLocation, QString()},
        {"the home folder", QStandardPaths::DocumentsLocation, QString()},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        EXPECT_EQ(TQVWinfn::UserFolderPath(Case.Location), Case.Expected);
    }
    qputenv("XDG_CONFIG_HOME", OldConfig);
}

TEST(QVWinfnTest, RestartAppStartsTheSameProgramWithTheSameArgumentsInTheCallersFolder)
{
    App();
    // The test process was not started by RestartApp.
    EXPECT_FALSE(TQVWinfn::WasRestarted());
    QTemporaryDir Root;
    ASSERT_TRUE(Root.isValid());
    const QString Folder = Root.filePath("caller's folder");
    ASSERT_TRUE(QDir().mkdir(Folder));
    const QString Report = Root.filePath("report.json");
    // "-platform offscreen" is taken out by Qt before the program sees its arguments.
    const QStringList Arguments{
        Report, R"(say "hi")", R"(C:\back\slash\)", "two words", "", "-platform", "offscreen",
    };

    QProcess Probe;
    // The probe's first run calls RestartApp and exits with 0 when it succeeds and 3 when it
    // fails; only the restarted copy writes the report.
    Probe.setProgram(VELORA_PROBES "/QVWinfnRestartProbe");
    Probe.setArguments(Arguments);
    Probe.setWorkingDirectory(Folder);
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    // Removed so the probe's first run does not take itself for a restarted one.
    Environment.remove("VELORA_RESTARTED");
    Probe.setProcessEnvironment(Environment);
    // The restarted child inherits these; a pipe that closes with the first process would end it.
    Probe.setStandardOutputFile(QProcess::nullDevice());
    Probe.setStandardErrorFile(QProcess::nullDevice());
    Probe.start();
    // Waits only for the first process; the restarted copy runs on by itself, hence the wait for
    // the report below.
    ASSERT_TRUE(Probe.waitForFinished(10000));
    ASSERT_EQ(Probe.exitCode(), 0) << "the restart did not start";
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(Report); })) << "the restarted program wrote nothing";

    QFile File(Report);
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    const QJsonObject Written = QJsonDocument::fromJson(File.readAll()).object();
    // The restarted copy must receive every argument, including the quoted, backslashed, spaced
    // and empty ones, and also "-platform offscreen", which Qt took out of the first run's
    // arguments.
    EXPECT_EQ(Written["arguments"].toArray().toVariantList(), QVariant(Arguments).toList());
    // The caller's folder, apostrophe included, must be the restarted copy's working folder.
    EXPECT_EQ(Written["folder"].toString(), Folder);
    EXPECT_EQ(Written["restarted"].toString(), "1");
}
