#include "QVVclUtils.h"

#include "BaseFrm.h"
#include "QVBitmap.h"
#include "QVWinfn.h"

#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QIdentityProxyModel>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMessageBox>
#include <QStandardPaths>
#include <QWindow>

#include <algorithm>

namespace {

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

// A file's icon and type name told from whether it is a folder and from its suffix alone. Qt's own
// provider asks the MIME database and the icon theme for each file, and the dialog's file model asks it
// on the main thread for every file its folder watcher reports: typing a path stalled the dialog so. Asked
// for files on the model's own thread too, it hands out only the two icons it made when it was made.
class TFileKinds : public QAbstractFileIconProvider {
public:
    TFileKinds() : FFolder(FStandard.icon(Folder)), FFile(FStandard.icon(File)) {}

    // The dialog's places (computer, drives): on the main thread.
    QIcon icon(IconType AType) const override { return FStandard.icon(AType); }
    QIcon icon(const QFileInfo& AInfo) const override { return AInfo.isDir() ? FFolder : FFile; }
    QString type(const QFileInfo& AInfo) const override
    {
        if (AInfo.isDir())
            return QStringLiteral(u"文件夹");
        const QString Suffix = AInfo.suffix();
        return Suffix.isEmpty() ? QStringLiteral(u"文件") : Suffix.toUpper() + QStringLiteral(u" 文件");
    }

private:
    QFileIconProvider FStandard;
    QIcon FFolder;
    QIcon FFile;
};

// Qt's dialog with the create prompt, which it does not have.
class TFileDialog : public QFileDialog {
public:
    explicit TFileDialog(QWidget* AParent) : QFileDialog(AParent) {}

    void SetCreatePrompt(bool AValue) { FCreatePrompt = AValue; }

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

    bool FCreatePrompt = false;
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
    // The picture as the board would take it: the same decoder and bounds, upright.
    TQVBitmap Bitmap;
    QImage Image;
    if (!Bitmap.LoadPictureFile(AFileName, Side << 16) || !Bitmap.AssignToBitmap(Image)) {
        APreview->clear();
        return;
    }
    if (Image.width() > Side || Image.height() > Side)
        Image = Image.scaled(Side, Side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    APreview->setPixmap(QPixmap::fromImage(Image));
    // The picture's own size, as it stands.
    QImageReader Reader(AFileName);
    QSize Size = Reader.size();
    if (Reader.transformation() & QImageIOHandler::TransformationRotate90)
        Size.transpose();
    APreview->setToolTip(Size.isValid() ? QStringLiteral("(%1 x %2)").arg(Size.width()).arg(Size.height()) : QString());
}

// The list of completions below the dialog's file name box; null when it has none.
QAbstractItemView* CompletionList(QFileDialog* ADialog)
{
    auto* Name = ADialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    return Name && Name->completer() ? Name->completer()->popup() : nullptr;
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

int TQVVclfn::ShowModalTo(TBaseForm* AForm, QWidget* AOwner)
{
    return AForm->RunModal(AOwner);
}

void TQVVclfn::CloseModal(TBaseForm* AForm)
{
    AForm->CloseModal();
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

TQVCustomFileDialog::TQVCustomFileDialog(bool ASave) : FSave(ASave) {}

TQVCustomFileDialog::~TQVCustomFileDialog()
{
    delete FDialog.data();
}

QFileDialog* TQVCustomFileDialog::Built(QWidget* AOwner)
{
    const TBuiltFor For{AOwner, Title, Options};
    if (FDialog && FBuiltFor == For)
        return FDialog;
    delete FDialog.data();
    FBuiltFor = For;
    if (!FFileKinds)
        FFileKinds = std::make_unique<TFileKinds>();
    // On the heap: the owner may be closed while the dialog runs, and takes the dialog with it.
    auto* Dialog = new TFileDialog(AOwner);
    FDialog = Dialog;
    Dialog->SetCreatePrompt(FSave && (Options & ofCreatePrompt));
    Dialog->setOption(QFileDialog::DontUseNativeDialog);
    Dialog->setIconProvider(FFileKinds.get());
    Dialog->setProxyModel(new TLocalFileTexts(Dialog));
    // The filter combo shows the descriptions as given.
    Dialog->setOption(QFileDialog::HideNameFilterDetails);
    Dialog->setOption(QFileDialog::DontConfirmOverwrite, !(FSave && (Options & ofOverwritePrompt)));
    Dialog->setWindowModality(AOwner ? Qt::WindowModal : Qt::ApplicationModal);
    Dialog->setAcceptMode(FSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (FSave)
        Dialog->setFileMode(QFileDialog::AnyFile);
    else if (Options & ofAllowMultiSelect)
        Dialog->setFileMode(QFileDialog::ExistingFiles);
    else
        Dialog->setFileMode(Options & ofFileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!Title.isEmpty())
        Dialog->setWindowTitle(Title);
    // Typing a path lists the folder's files below it: rows of one height are laid out without measuring
    // each name.
    if (auto* List = qobject_cast<QListView*>(CompletionList(Dialog)))
        List->setUniformItemSizes(true);
    Prepare(Dialog);
    Dialog->installEventFilter(new TCenterOnShow(Dialog));
    return Dialog;
}

void TQVCustomFileDialog::Build(QWidget* AParentWnd)
{
    QFileDialog* Dialog = Built(AParentWnd ? AParentWnd->window() : nullptr);
    // Its files listed, its window made, its fonts and styles loaded, as a run would.
    if (!InitialDir.isEmpty())
        Dialog->setDirectory(InitialDir);
    Dialog->ensurePolished();
    Dialog->winId();
}

bool TQVCustomFileDialog::Execute(QWidget* AParentWnd)
{
    FParentWnd = AParentWnd;
    const QPointer<QFileDialog> Dialog = Built(AParentWnd ? AParentWnd->window() : nullptr);
    const QString Suffix = QString(DefaultExt).remove(u'*').remove(u'.');
    Dialog->setDefaultSuffix(Suffix);
    const QFileInfo Named(FileName);
    const QString Folder = !InitialDir.isEmpty() ? InitialDir
                           : FileName.isEmpty()  ? QString()
                                                 : Named.absolutePath();
    if (!Folder.isEmpty())
        Dialog->setDirectory(Folder);
    // The name typed in the last run goes.
    if (auto* Name = Dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        Name->clear();
    if (!FileName.isEmpty())
        Dialog->selectFile(Named.fileName());
    const QStringList Filters = NameFilters(RunFilter());
    if (!Filters.isEmpty()) {
        Dialog->setNameFilters(Filters);
        Dialog->selectNameFilter(Filters.value(FilterIndex - 1, Filters.first()));
    }

    const bool Confirmed = Dialog->exec() == QDialog::Accepted && Dialog;
    if (Confirmed) {
        Files = Dialog->selectedFiles();
        FileName = Files.value(0);
        if (!Filters.isEmpty())
            FilterIndex = FilterNumber(Filters, Dialog->selectedNameFilter());
    }
    // The kept window's list of completions is a window of its own: Enter on a name typed with the list
    // shown closes the dialog and would leave the list on the screen.
    if (QWidget* Completions = Dialog ? CompletionList(Dialog) : nullptr)
        Completions->hide();
    return Confirmed;
}

QString TQVOpenPictureDialog::DefaultFilter()
{
    QStringList Patterns;
    for (const QByteArray& Format : QImageReader::supportedImageFormats())
        Patterns.append(QStringLiteral("*.") + QString::fromLatin1(Format));
    QStringList Parts = {QStringLiteral(u"所有图片 (%1)").arg(Patterns.join(u';')), Patterns.join(u';')};
    for (const QString& Pattern : Patterns)
        Parts << QStringLiteral(u"%1 图片 (%2)").arg(Pattern.mid(2).toUpper(), Pattern) << Pattern;
    return Parts.join(u'|');
}

void TQVOpenPictureDialog::Prepare(QFileDialog* ADialog)
{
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
