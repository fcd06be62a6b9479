#pragma once

#include "WBController.h"

#include <QImage>
#include <QWidget>

// The control the board is drawn on: a thin widget around one controller, which holds the document and does
// the work. It keeps the back buffer the controller paints into and shows it.
class TWBCanvas : public QWidget, public IWBControllerHost {
    Q_OBJECT

public:
    explicit TWBCanvas(QWidget* AParent = nullptr);
    ~TWBCanvas() override;

    TWBController* Controller() const { return FController.get(); }

    // Forwarded to the controller.
    TGPColor GetBgColor() const { return FController->GetBgColor(); }
    void SetBgColor(TGPColor AValue) { FController->SetBgColor(AValue); }
    int GetEraserRadius() const { return FController->GetEraserRadius(); }
    void SetEraserRadius(int AValue) { FController->SetEraserRadius(AValue); }
    TGPColor GetPenColor() const { return FController->GetPenColor(); }
    void SetPenColor(TGPColor AValue) { FController->SetPenColor(AValue); }
    int GetPenWidth() const { return FController->GetPenWidth(); }
    void SetPenWidth(int AValue) { FController->SetPenWidth(AValue); }
    QString GetPicFile() const { return FController->GetPicFile(); }
    void SetPicFile(const QString& AValue) { FController->SetPicFile(AValue); }
    QMenu* GetPopupMenu() const { return FController->GetPopupMenu(); }
    void SetPopupMenu(QMenu* AValue) { FController->SetPopupMenu(AValue); }
    TWBTool GetTool() const { return FController->GetTool(); }
    void SetTool(TWBTool AValue) { FController->SetTool(AValue); }
    int GetPageIndex() const { return FController->GetPageIndex(); }
    void SetPageIndex(int AValue) { FController->SetPageIndex(AValue); }
    TWBFile* GetWBFile() const { return FController->GetWBFile(); }
    void SetWBFile(std::unique_ptr<TWBFile> AValue) { FController->SetWBFile(std::move(AValue)); }

    // Set straight into the controller.
    void SetOnPageContentChange(std::function<void(TWBController*, TWBPage*)> AEvent)
    {
        FController->OnPageContentChange = std::move(AEvent);
    }
    void SetOnPageIndexChange(std::function<void(TWBController*)> AEvent)
    {
        FController->OnPageIndexChange = std::move(AEvent);
    }

    // At a client point, fitted to this control's size.
    void InsertPictures(const QStringList& AFiles, const QPoint& APoint, TColor ATintColor);
    void AddPage() { FController->AddPage(); }
    void DeleteSelection() { FController->DeleteSelection(); }
    bool HasSelection() const { return FController->HasSelection(); }

    // The buffer as it stands, painted first when it is due.
    const QImage& BackBuffer();

protected:
    bool focusNextPrevChild(bool ANext) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;
    void leaveEvent(QEvent* AEvent) override;
    void paintEvent(QPaintEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    QImage* PaintTarget() override;
    void SetBoardCursor(TCursor ACursor) override;
    void Invalidate() override;
    void Repaint() override;
    void Flush(const QRect& ARect) override;
    QPoint ScreenOffset() override;

    void PaintBuffer();

    std::unique_ptr<TWBController> FController;
    QImage FBuffer;
    bool FBufferDirty = true;
    TCursor FCursor = crDefault;
};
