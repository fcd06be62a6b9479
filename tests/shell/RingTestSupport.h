#pragma once

#include "MainFrm.h"
#include "RingTargets.h"
#include "Velorafn.h"
#include "camera/slideshow/ScriptedPresentation.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

class QTimer;
class TFFEncoderProxy;

// The ring's timers and the states that tests set up where no event of the user's leads.
struct TMainFormTestAccess {
    static QTimer* CheckUI(TMainForm& ARing) { return ARing.tmCheckUI; }
    static QTimer* CheckWnd(TMainForm& ARing) { return ARing.tmCheckWnd; }
    static QTimer* CheckAndPlayPPT(TMainForm& ARing) { return ARing.tmCheckAndPlayPPT; }
    static int& CheckAndPlayPPTTag(TMainForm& ARing) { return ARing.tmCheckAndPlayPPTTag; }
    static bool Pressed(const TMainForm& ARing) { return ARing.Pressed; }
    static void SetSideBar(TMainForm& ARing, QWidget* ABar) { ARing.SideBar = ABar; }
    static void SetRecordFileName(TMainForm& ARing, const QString& AName) { ARing.RecordFileName = AName; }
    // Null until the encoder is loaded.
    static TFFEncoderProxy* Encoder(TMainForm& ARing) { return ARing.FFEncoder; }
};

// Stand-ins for the windows the ring acts on: real widgets that record what the ring asks of them.

// What the ring set, in order ("tool 3", "color ffff0000").
template <typename TTarget> class TToolRecorder : public TTarget {
public:
    int GetTool() const override { return Tool; }
    quint32 GetPenColor() const override { return PenColor; }
    void SetTool(int ATool) override
    {
        Tool = ATool;
        Calls << QStringLiteral("tool %1").arg(ATool);
    }
    void SetPenColor(quint32 AColor) override
    {
        PenColor = AColor;
        Calls << QStringLiteral("color %1").arg(AColor, 8, 16, QLatin1Char('0'));
    }

    int Tool = 0;
    quint32 PenColor = 0;
    QStringList Calls;
};

// A board or camera window with two tool-bar windows; the widgets are freed with it, or closed by a test.
class TFakeToolWindow : public TToolRecorder<IRingToolWindow> {
public:
    TFakeToolWindow() : Window(new QWidget)
    {
        Window->setAttribute(Qt::WA_DeleteOnClose);
        Window->resize(300, 200);
        for (int I = 0; I < 2; ++I) {
            ToolBars[I] = new QWidget(Window, Qt::Tool);
            ToolBars[I]->resize(40, 120);
        }
    }
    ~TFakeToolWindow() override { delete Window.data(); }

    bool Exists() const override { return Window; }
    quint32 WindowId() const override { return Window ? quint32(Window->winId()) : 0; }
    QWidget* Widget() const override { return Window; }
    bool IsToolBar(quint32 AWindow) const override
    {
        for (const auto& Bar : ToolBars)
            if (Bar && quint32(Bar->winId()) == AWindow)
                return true;
        return false;
    }
    void Hide() override
    {
        Window->hide();
        ++Hidden;
    }
    void BringToFront() override
    {
        TVelorafn::BringToFront(Window);
        ++Fronted;
    }
    void SetToolBarAlpha(quint8 AValue) override { ToolBarAlpha = AValue; }
    // KeepOpen: the user answered the question about unsaved changes with cancel.
    bool Close() override { return !KeepOpen && (!Window || Window->close()); }
    bool KeepUnsaved(const QString& AFileName) override
    {
        Kept << AFileName;
        return true;
    }

    QPointer<QWidget> Window;
    QPointer<QWidget> ToolBars[2];
    int Hidden = 0;
    int Fronted = 0;
    int ToolBarAlpha = -1;
    bool KeepOpen = false;
    QStringList Kept;
};

class TFakeSlideShowBar : public TToolRecorder<IRingSlideShowBar> {
public:
    explicit TFakeSlideShowBar(int ASide) : Side(ASide) { Window.resize(40, 200); }
    quint32 WindowId() const override { return quint32(Window.winId()); }
    void SetOwnerWindow(quint32 AWindow) override { Owner = AWindow; }

    QWidget Window;
    int Side;
    quint32 Owner = 0xFFFFFFFF;
};

// The presentation program as a set of recognised windows; opening or showing it starts nothing, so it
// runs only when a test says so.
class TFakePresentation : public TScriptedPresentation {
public:
    TFakePresentation() { Running = false; }
    bool BringToFront() override
    {
        ++Shown;
        return true;
    }
    bool Open(const QString& AFileName) override
    {
        Opened << AFileName;
        return true;
    }

    int Shown = 0;
    QStringList Opened;
};

// Makes the windows of the ring's sectors with the fakes and keeps the last ones made; the fake presentation
// program is behind TPPTInfo while they live.
struct TFakeRingParts {
    TScriptedPPTOf<TFakePresentation> Program;
    TFakePresentation* const PPT = Program.Script;
    TFakeToolWindow* Board = nullptr;
    TFakeToolWindow* Camera = nullptr;
    TFakeSlideShowBar* Bars[2] = {nullptr, nullptr};
    int BoardsMade = 0;
    int BarsMade = 0;

    TRingParts Parts(std::shared_ptr<IRingDesktop> ADesktop = nullptr)
    {
        TRingParts Result;
        Result.NewBoardForm = [this](QWidget*) {
            auto Form = std::make_unique<TFakeToolWindow>();
            Board = Form.get();
            ++BoardsMade;
            return std::unique_ptr<IRingToolWindow>(std::move(Form));
        };
        Result.NewVideoCapForm = [this](QWidget*) {
            auto Form = std::make_unique<TFakeToolWindow>();
            Camera = Form.get();
            return std::unique_ptr<IRingToolWindow>(std::move(Form));
        };
        Result.NewPPTToolBar = [this](QWidget*, int ASide) {
            auto Bar = std::make_unique<TFakeSlideShowBar>(ASide);
            Bars[ASide] = Bar.get();
            ++BarsMade;
            return std::unique_ptr<IRingSlideShowBar>(std::move(Bar));
        };
        if (ADesktop)
            Result.Desktop = ADesktop;
        return Result;
    }
};
