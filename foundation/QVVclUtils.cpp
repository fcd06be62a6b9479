#include "QVVclUtils.h"

#include "BaseFrm.h"
#include "QVApplication.h"
#include "QVWinfn.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QIdentityProxyModel>
#include <QImageReader>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

QPointer<QWidget> MainFormPointer;

bool IsNestedWindow(const QObject* AObject)
{
    return AObject->inherits("TBaseForm") || AObject->inherits("TBaseFrame");
}

void CollectOwned(QObject* AParent, QList<QObject*>& AOwned)
{
    for (QObject* Child : AParent->children()) {
        AOwned.append(Child);
        if (!IsNestedWindow(Child))
            CollectOwned(Child, AOwned);
    }
}

template <typename F> void ForEachOwnedWidget(QObject* AOwner, F AAction)
{
    for (QObject* Component : TQVVclfn::OwnedComponents(AOwner)) {
        if (Component->isWidgetType())
            AAction(static_cast<QWidget*>(Component));
    }
}

quint32 WindowId(QWidget* AWidget)
{
    return AWidget ? quint32(AWidget->window()->winId()) : 0;
}

// Centres the dialog as it is shown, when its size is known.
class TCenterOnShow : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        if (AEvent->type() == QEvent::Show && AWatched->isWidgetType())
            TQVVclfn::CenterDialogOnMonitor(static_cast<QWidget*>(AWatched));
        return false;
    }
};

// Qt's dialog with the create prompt, which it does not have.
class TFileDialog : public QFileDialog {
public:
    TFileDialog(QWidget* AParent, bool ACreatePrompt) : QFileDialog(AParent), FCreatePrompt(ACreatePrompt) {}

    void accept() override
    {
        if (FCreatePrompt && acceptMode() == AcceptSave && !ConfirmCreate())
            return;
        QFileDialog::accept();
    }

private:
    bool ConfirmCreate()
    {
        const QStringList Chosen = selectedFiles();
        if (Chosen.isEmpty())
            return true;
        const QFileInfo Info(Chosen.first());
        // An existing folder is opened and an existing file gets the overwrite prompt.
        if (Info.exists())
            return true;
        QMessageBox Box(QMessageBox::Warning, windowTitle(),
                        QStringLiteral(u"%1\n该文件不存在。\n是否创建该文件？")
                            .arg(QDir::toNativeSeparators(Info.filePath())),
                        QMessageBox::Yes | QMessageBox::No, this);
        Box.setTextFormat(Qt::PlainText);
        // The user has just typed the new name: Enter creates it.
        Box.setDefaultButton(QMessageBox::Yes);
        return Box.exec() == QMessageBox::Yes;
    }

    bool FCreatePrompt;
};

// Qt's file model writes sizes and dates in the machine's locale and names folders in English; the
// program's dialogs speak the language of its texts (the default locale).
class TLocalFileTexts : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& AIndex, int ARole) const override
    {
        auto* Files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (ARole != Qt::DisplayRole || !Files || AIndex.column() == 0)
            return QIdentityProxyModel::data(AIndex, ARole);
        const QModelIndex Source = mapToSource(AIndex);
        const QFileInfo Info = Files->fileInfo(Source);
        switch (AIndex.column()) {
        case 1: return Info.isDir() ? QString() : QLocale().formattedDataSize(Info.size());
        case 2:
            return Info.isDir() ? QStringLiteral(u"文件夹") : QIdentityProxyModel::data(AIndex, ARole);
        case 3: return QLocale().toString(Files->lastModified(Source), QLocale::ShortFormat);
        default: return QIdentityProxyModel::data(AIndex, ARole);
        }
    }
};

void UpdatePreview(QLabel* APreview, const QString& AFileName)
{
    const int Side = 160;
    QImageReader Reader(AFileName);
    const QSize Size = Reader.size();
    // Dimensions first: a huge or broken picture is not decoded for a preview.
    if (!Size.isValid() || qint64(Size.width()) * Size.height() > 64 * 1024 * 1024) {
        APreview->clear();
        return;
    }
    if (Size.width() > Side || Size.height() > Side)
        Reader.setScaledSize(Size.scaled(Side, Side, Qt::KeepAspectRatio));
    const QImage Image = Reader.read();
    if (Image.isNull()) {
        APreview->clear();
        return;
    }
    APreview->setPixmap(QPixmap::fromImage(Image));
    APreview->setToolTip(QStringLiteral("(%1 x %2)").arg(Size.width()).arg(Size.height()));
}

// 1-based; the dialog names its filter by the description alone when it hides the patterns.
int FilterNumber(const QStringList& AFilters, const QString& ASelected)
{
    for (qsizetype I = 0; I < AFilters.size(); ++I) {
        const QString Description =
            AFilters[I].left(AFilters[I].lastIndexOf(QLatin1String(" ("))).simplified();
        if (AFilters[I] == ASelected || Description == ASelected)
            return int(I) + 1;
    }
    return 1;
}

} // namespace

QFont TQVVclfn::MenuFont()
{
    QFont Font = QApplication::font("QMenu");
    qreal Points = Font.pointSizeF();
    if (Points <= 0) {
        const QScreen* Screen = QGuiApplication::primaryScreen();
        Points = Font.pixelSize() * 72.0 / (Screen ? Screen->logicalDotsPerInchY() : 96.0);
    }
    Font.setPointSize(ScaleFontSize(Points, DpiScale()));
    return Font;
}

int TQVVclfn::ScaleFontSize(qreal APointSize, double AScale)
{
    // Font sizes are whole points before they are scaled.
    const double Size = std::round(APointSize) * AScale;
    return std::max(1, int(std::nearbyint(Size)));
}

double TQVVclfn::DpiScale()
{
    const QScreen* Screen = QGuiApplication::primaryScreen();
    return Screen && Screen->logicalDotsPerInchY() > 0 ? 96.0 / Screen->logicalDotsPerInchY() : 1.0;
}

QList<QObject*> TQVVclfn::OwnedComponents(QObject* AOwner)
{
    QList<QObject*> Result;
    if (AOwner)
        CollectOwned(AOwner, Result);
    return Result;
}

void TQVVclfn::SetParentFont(QObject* AOwner)
{
    // A font without set attributes is the parent's.
    ForEachOwnedWidget(AOwner, [](QWidget* AWidget) {
        if (AWidget->testAttribute(Qt::WA_SetFont))
            AWidget->setFont(QFont());
    });
}

void TQVVclfn::SetDoubleBuffered(QWidget* AControl)
{
    // Qt paints every widget through its window's back buffer unless it paints on the screen.
    AControl->setAttribute(Qt::WA_PaintOnScreen, false);
    ForEachOwnedWidget(AControl,
                       [](QWidget* AWidget) { AWidget->setAttribute(Qt::WA_PaintOnScreen, false); });
}

void TQVVclfn::InvalidateAll(QWidget* AControl)
{
    AControl->update();
    ForEachOwnedWidget(AControl, [](QWidget* AWidget) { AWidget->update(); });
}

void TQVVclfn::RepaintOnAltTab(QWidget* AControl, Qt::KeyboardModifiers AShift, int AKey)
{
    if ((AShift & Qt::AltModifier) || AKey == Qt::Key_Alt || AKey == Qt::Key_Tab || AKey == Qt::Key_Backtab)
        InvalidateAll(AControl);
}

int TQVVclfn::ShowModalTo(TBaseForm* AForm, QWidget* AOwner)
{
    QWidget* Top = AOwner ? AOwner->window() : nullptr;
    // For the run the form's window is owned by the owner's top-level window: Qt blocks the windows a
    // window-modal one is owned by.
    AForm->winId();
    const QPointer<QWindow> Window = AForm->windowHandle();
    const QPointer<QWindow> OldParent = Window->transientParent();
    if (Top) {
        Top->winId();
        Window->setTransientParent(Top->windowHandle());
    }
    const auto RestoreParent = qScopeGuard([&] {
        if (Window)
            Window->setTransientParent(OldParent);
    });
    if (AForm->isVisible() || !AForm->isEnabled() || AForm->FModalRun)
        throw EInvalidOperation(QStringLiteral("Cannot make a visible window modal"));

    if (QWidget* Grabber = QWidget::mouseGrabber())
        Grabber->releaseMouse();
    const QPointer<TBaseForm> Form = AForm;
    QPointer<QWidget> Active = QApplication::activeWindow();
    const bool CursorSet = QGuiApplication::overrideCursor() != nullptr;
    if (CursorSet)
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    const Qt::WindowModality OldModality = AForm->windowModality();
    QEventLoop Loop;
    AForm->FModalRun = true;
    AForm->FModalLoop = &Loop;
    AForm->FModalResult = 0;
    AForm->setWindowModality(Top ? Qt::WindowModal : Qt::ApplicationModal);
    const auto Release = qScopeGuard([&] {
        if (Form) {
            Form->hide();
            Form->setWindowModality(OldModality);
            Form->FModalLoop = nullptr;
            Form->FModalRun = false;
        }
        if (CursorSet)
            QGuiApplication::restoreOverrideCursor();
        if (Active)
            Active->activateWindow();
    });
    AForm->show();

    for (;;) {
        if (Form->FModalResult == 0) {
            Loop.exec(QEventLoop::DialogExec);
            if (!Form)
                break;
            // Only an ending program leaves the loop without a result.
            if (Form->FModalResult == 0) {
                Form->FModalResult = 2;
                break;
            }
        }
        CloseModal(Form);
        if (!Form || Form->FModalResult != 0)
            break;
    }
    if (!Form || QApplication::activeWindow() != Form)
        Active = nullptr;
    return Form ? Form->FModalResult : 2;
}

void TQVVclfn::CloseModal(TBaseForm* AForm)
{
    try {
        TCloseAction Action = caNone;
        if (AForm->CloseQuery()) {
            Action = caHide;
            AForm->DoClose(Action);
        }
        if (Action == caNone)
            AForm->FModalResult = 0;
        else if (Action == caFree)
            AForm->deleteLater();
    } catch (const std::exception& E) {
        // The form stays open and the run goes on.
        AForm->FModalResult = 0;
        TQVApplication::HandleException(E);
    }
}

void TQVVclfn::ShowInfo(QWidget* AOwner, const QString& AText)
{
    TQVWinfn::ShowInfo(WindowId(AOwner), AText, ApplicationTitle());
}

bool TQVVclfn::Confirm(QWidget* AOwner, const QString& AText)
{
    return TQVWinfn::Confirm(WindowId(AOwner), AText, ApplicationTitle());
}

bool TQVVclfn::SelectDirectory(QWidget* AOwner, const QString& ACaption, QString& APath)
{
    TQVPathDialog Dialog;
    Dialog.Caption = ACaption;
    Dialog.Path = APath;
    if (!Dialog.Execute(AOwner))
        return false;
    APath = Dialog.Path;
    return true;
}

TBaseForm* TQVVclfn::FindForm(const QMetaObject& AClass)
{
    const QList<TBaseForm*>& Forms = TBaseForm::Forms();
    for (qsizetype I = Forms.size() - 1; I >= 0; --I) {
        if (Forms[I]->metaObject() == &AClass)
            return Forms[I];
    }
    return nullptr;
}

QString TQVVclfn::ApplicationTitle()
{
    return QGuiApplication::applicationDisplayName();
}

QWidget* TQVVclfn::MainForm()
{
    return MainFormPointer;
}

void TQVVclfn::SetMainForm(QWidget* AForm)
{
    MainFormPointer = AForm;
}

QPoint TQVVclfn::CenterOnMonitor(const QRect& AMonitor, const QSize& ASize)
{
    return {AMonitor.left() + (AMonitor.width() - ASize.width()) / 2,
            AMonitor.top() + (AMonitor.height() - ASize.height()) / 3};
}

void TQVVclfn::CenterDialogOnMonitor(QWidget* ADialog)
{
    const QWidget* Active = QApplication::activeWindow();
    const QWidget* Reference = Active && Active != ADialog ? Active : MainForm();
    const QScreen* Screen = Reference ? Reference->screen() : QGuiApplication::primaryScreen();
    if (Screen)
        KeepInside(ADialog, Screen->availableGeometry(),
                   CenterOnMonitor(Screen->geometry(), ADialog->frameGeometry().size()));
}

QRect TQVVclfn::DialogWorkArea(const QWidget* AOwner)
{
    const QWidget* Active = QApplication::activeWindow();
    const QWidget* Reference = AOwner ? AOwner->window() : Active ? Active : MainForm();
    const QScreen* Screen = Reference ? Reference->screen() : QGuiApplication::primaryScreen();
    return Screen ? Screen->availableGeometry() : QRect();
}

void TQVVclfn::KeepInside(QWidget* AWindow, const QRect& AArea, QPoint APos)
{
    if (AArea.isEmpty())
        return;
    // The window manager's frame is known once a window was shown; until then the title bar is guessed.
    const QSize Frame = AWindow->frameGeometry().size() - AWindow->size();
    const QSize Border = Frame.isEmpty() ? QSize(8, 32) : Frame;
    const QSize Room = AArea.size() - Border;
    if (AWindow->width() > Room.width() || AWindow->height() > Room.height()) {
        const QSize Smaller = AWindow->size().boundedTo(Room);
        AWindow->setMinimumSize(AWindow->minimumSize().boundedTo(Smaller));
        AWindow->resize(Smaller);
    }
    const QSize Size = AWindow->size() + Border;
    APos.setX(std::clamp(APos.x(), AArea.left(), std::max(AArea.left(), AArea.right() + 1 - Size.width())));
    APos.setY(std::clamp(APos.y(), AArea.top(), std::max(AArea.top(), AArea.bottom() + 1 - Size.height())));
    AWindow->move(APos);
}

QStringList TQVCustomFileDialog::NameFilters(const QString& AFilter)
{
    QStringList Result;
    const QStringList Parts = AFilter.split(u'|');
    for (qsizetype I = 0; I + 1 < Parts.size(); I += 2) {
        QStringList Patterns;
        for (const QString& Pattern : Parts[I + 1].split(u';', Qt::SkipEmptyParts)) {
            const QString Trimmed = Pattern.trimmed();
            if (!Trimmed.isEmpty())
                Patterns.append(Trimmed == u"*.*" ? QStringLiteral("*") : Trimmed);
        }
        if (!Patterns.isEmpty())
            Result.append(Parts[I] + QStringLiteral(" (") + Patterns.join(u' ') + u')');
    }
    return Result;
}

bool TQVCustomFileDialog::Execute(QWidget* AParentWnd)
{
    FParentWnd = AParentWnd;
    QWidget* Owner = AParentWnd ? AParentWnd->window() : nullptr;
    // On the heap: the owner may be closed while the dialog runs, and takes the dialog with it.
    const QPointer<TFileDialog> Dialog = new TFileDialog(Owner, FSave && (Options & ofCreatePrompt));
    const auto Free = qScopeGuard([&] { delete Dialog.data(); });
    Dialog->setOption(QFileDialog::DontUseNativeDialog);
    Dialog->setProxyModel(new TLocalFileTexts(Dialog));
    // The filter combo shows the descriptions as given.
    Dialog->setOption(QFileDialog::HideNameFilterDetails);
    Dialog->setOption(QFileDialog::DontConfirmOverwrite, !(FSave && (Options & ofOverwritePrompt)));
    Dialog->setWindowModality(Owner ? Qt::WindowModal : Qt::ApplicationModal);
    Dialog->setAcceptMode(FSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (FSave)
        Dialog->setFileMode(QFileDialog::AnyFile);
    else if (Options & ofAllowMultiSelect)
        Dialog->setFileMode(QFileDialog::ExistingFiles);
    else
        Dialog->setFileMode(Options & ofFileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!Title.isEmpty())
        Dialog->setWindowTitle(Title);
    const QString Suffix = QString(DefaultExt).remove(u'*').remove(u'.');
    Dialog->setDefaultSuffix(Suffix);
    const QFileInfo Named(FileName);
    const QString Folder = !InitialDir.isEmpty() ? InitialDir
                           : FileName.isEmpty()  ? QString()
                                                 : Named.absolutePath();
    if (!Folder.isEmpty())
        Dialog->setDirectory(Folder);
    if (!FileName.isEmpty())
        Dialog->selectFile(Named.fileName());
    const QStringList Filters = NameFilters(Filter);
    if (!Filters.isEmpty()) {
        Dialog->setNameFilters(Filters);
        Dialog->selectNameFilter(Filters.value(FilterIndex - 1, Filters.first()));
    }
    Prepare(Dialog);
    Dialog->installEventFilter(new TCenterOnShow(Dialog));

    const bool Confirmed = Dialog->exec() == QDialog::Accepted && Dialog;
    if (Confirmed) {
        Files = Dialog->selectedFiles();
        FileName = Files.value(0);
        if (!Filters.isEmpty())
            FilterIndex = FilterNumber(Filters, Dialog->selectedNameFilter());
    }
    return Confirmed;
}

QString TQVOpenPictureDialog::DefaultFilter()
{
    QStringList Patterns;
    for (const QByteArray& Format : QImageReader::supportedImageFormats())
        Patterns.append(QStringLiteral("*.") + QString::fromLatin1(Format));
    QStringList Parts = {QStringLiteral("All (%1)").arg(Patterns.join(u';')), Patterns.join(u';')};
    for (const QString& Pattern : Patterns)
        Parts << QStringLiteral("%1 (%2)").arg(Pattern.mid(2).toUpper(), Pattern) << Pattern;
    return Parts.join(u'|');
}

void TQVOpenPictureDialog::Prepare(QFileDialog* ADialog)
{
    if (Filter.isEmpty()) {
        const QStringList Filters = NameFilters(DefaultFilter());
        ADialog->setNameFilters(Filters);
        ADialog->selectNameFilter(Filters.value(FilterIndex - 1, Filters.first()));
    }
    auto* Grid = qobject_cast<QGridLayout*>(ADialog->layout());
    if (!Grid)
        return;
    auto* Preview = new QLabel(ADialog);
    Preview->setObjectName(QStringLiteral("Preview"));
    Preview->setFixedSize(170, 170);
    Preview->setAlignment(Qt::AlignCenter);
    Preview->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    Grid->addWidget(Preview, 0, Grid->columnCount(), Grid->rowCount(), 1, Qt::AlignTop);
    QObject::connect(ADialog, &QFileDialog::currentChanged, Preview,
                     [Preview](const QString& AFileName) { UpdatePreview(Preview, AFileName); });
}

bool TQVPathDialog::Execute(QWidget* AParentWnd)
{
    if (!QFileInfo(Path).isDir())
        Path.clear();
    QWidget* Owner = AParentWnd ? AParentWnd->window() : nullptr;
    const QPointer<QFileDialog> Dialog = new QFileDialog(Owner);
    const auto Free = qScopeGuard([&] { delete Dialog.data(); });
    Dialog->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ShowDirsOnly);
    Dialog->setProxyModel(new TLocalFileTexts(Dialog));
    Dialog->setFileMode(QFileDialog::Directory);
    Dialog->setWindowModality(Owner ? Qt::WindowModal : Qt::ApplicationModal);
    if (!Caption.isEmpty())
        Dialog->setWindowTitle(Caption);
    QString Start = Path;
    if (Start.isEmpty())
        Start = !Root.isEmpty() ? Root : QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    Dialog->setDirectory(Start);
    Dialog->installEventFilter(new TCenterOnShow(Dialog));
    if (Dialog->exec() != QDialog::Accepted || !Dialog || Dialog->selectedFiles().isEmpty())
        return false;
    Path = QDir::cleanPath(Dialog->selectedFiles().first());
    if (!Path.endsWith(u'/'))
        Path += u'/';
    return true;
}
