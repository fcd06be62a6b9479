/*
 * Builds the log window as a read-only editor that fills the form, and appends lines with the view
 * kept at the bottom. One instance is made on first use and freed explicitly.
 */
#include "LogFrm.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

TLogForm* GLogForm = nullptr;

} // namespace

TLogForm::TLogForm(QObject* AOwner) : TBaseForm(AOwner)
{
    setWindowTitle(QStringLiteral(u"日志"));
    resize(640, 400);
    memLog = new QPlainTextEdit(this);
    memLog->setObjectName(QStringLiteral("memLog"));
    memLog->setReadOnly(true);
    memLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->addWidget(memLog);
}

void TLogForm::AddLog(const QString& AText)
{
    // An empty editor already holds one empty line: the first line takes its place, even an empty one.
    QTextCursor Cursor(memLog->document());
    Cursor.movePosition(QTextCursor::End);
    if (FHasLines)
        Cursor.insertBlock();
    Cursor.insertText(AText);
    FHasLines = true;
    // Scrolled after every append so the newest line stays in view.
    memLog->verticalScrollBar()->setValue(memLog->verticalScrollBar()->maximum());
}

void TLogForm::ShowLog()
{
    // show() alone leaves a minimized window minimized.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

TLogForm* LogForm()
{
    if (!GLogForm)
        GLogForm = QVCreate<TLogForm>(nullptr);
    return GLogForm;
}

void FreeLogForm()
{
    // Reset so that a later LogForm() makes a new window instead of returning a freed one.
    delete GLogForm;
    GLogForm = nullptr;
}
