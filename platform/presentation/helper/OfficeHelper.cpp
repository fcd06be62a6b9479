// The office helper: drives the presentation program over UNO for the main program, one JSON object per
// line on standard input, one answer per line on standard output. It runs apart from the program because
// a UNO call into a hung office cannot be cancelled; the program kills this process instead.

#include "OfficeHelperClient.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <com/sun/star/awt/AsyncCallback.hpp>
#include <com/sun/star/awt/XCallback.hpp>
#include <com/sun/star/awt/XWindow2.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/presentation/XPresentation2.hpp>
#include <com/sun/star/presentation/XPresentationSupplier.hpp>
#include <com/sun/star/presentation/XSlideShow.hpp>
#include <com/sun/star/presentation/XSlideShowController.hpp>
#include <com/sun/star/presentation/XSlideShowListener.hpp>
#include <com/sun/star/uno/Exception.hpp>
#include <com/sun/star/uno/RuntimeException.hpp>
#include <condition_variable>
#include <cppuhelper/bootstrap.hxx>
#include <cppuhelper/implbase1.hxx>
#include <cstdlib>
#include <exception>
#include <functional>
#include <iostream>
#include <mutex>
#include <rtl/ref.hxx>
#include <string>
#include <thread>

using namespace com::sun::star;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY;
using com::sun::star::uno::UNO_QUERY_THROW;
using rtl::OUString;

namespace {

// The default eraser of the office's engine is too small to hit a pen stroke.
constexpr sal_Int32 EraserSize = 400;
// How long the show's engine is kept going after the show came up: rounds and the pause before each, in ms.
constexpr int SettleRounds = 10;
constexpr int SettlePause = 100;

enum TMode { mArrow, mPen, mEraser };

struct TFailure {
    QString Error;
};

OUString ToOUString(const QString& AText)
{
    return OUString(reinterpret_cast<const sal_Unicode*>(AText.utf16()), AText.size());
}

QString ToQString(const OUString& AText)
{
    return QString(reinterpret_cast<const QChar*>(AText.getStr()), AText.getLength());
}

// A call that the office makes on its main thread. The show steps with timers of that thread; started from
// a remote call they wait until something else wakes the thread (with no user input: never), so the page
// commands run there as the show's own keys do.
class TMainThreadCall : public cppu::WeakImplHelper1<awt::XCallback> {
public:
    explicit TMainThreadCall(std::function<void()> ACall) : FCall(std::move(ACall)) {}

    void SAL_CALL notify(const uno::Any&) override
    {
        try {
            FCall();
        } catch (...) {
            FError = std::current_exception();
        }
        std::lock_guard Lock(FMutex);
        FDone = true;
        FCondition.notify_all();
    }
    // Until the office has made the call (for ever while it hangs: the program kills this helper).
    void Wait()
    {
        std::unique_lock Lock(FMutex);
        FCondition.wait(Lock, [this] { return FDone; });
        if (FError)
            std::rethrow_exception(FError);
    }

private:
    std::function<void()> FCall;
    std::mutex FMutex;
    std::condition_variable FCondition;
    bool FDone = false;
    std::exception_ptr FError;
};

// Hears what the show's engine tells of its slides while it is updated: the start and end of a slide's
// transition and of its animations.
class TSlideEvents : public cppu::WeakImplHelper1<presentation::XSlideShowListener> {
public:
    bool Heard() const { return FCount > 0; }

    void SAL_CALL paused() override {}
    void SAL_CALL resumed() override {}
    void SAL_CALL slideTransitionStarted() override { ++FCount; }
    void SAL_CALL slideTransitionEnded() override { ++FCount; }
    void SAL_CALL slideAnimationsEnded() override { ++FCount; }
    void SAL_CALL slideEnded(sal_Bool) override { ++FCount; }
    void SAL_CALL hyperLinkClicked(const OUString&) override {}
    void SAL_CALL beginEvent(const Reference<animations::XAnimationNode>&) override {}
    void SAL_CALL endEvent(const Reference<animations::XAnimationNode>&) override {}
    void SAL_CALL repeat(const Reference<animations::XAnimationNode>&, sal_Int32) override {}
    void SAL_CALL disposing(const lang::EventObject&) override {}

private:
    std::atomic<int> FCount = 0;
};

using TShow = Reference<presentation::XSlideShow>;
using TController = Reference<presentation::XSlideShowController>;

// Runs the show's engine until nothing is due soon. Its events (a slide's start, the effect of a click) are
// only handled in its updates, which the office's timer makes, when it fires: on a display without input
// it was seen not to, and then a step went unhandled until a later one.
void Update(const TShow& AShow)
{
    for (int Round = 0; Round < 100; ++Round) {
        double Next = 0;
        if (!AShow->update(Next) || Next > 0.1)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max(1, int(Next * 1000))));
    }
}

class TOffice {
public:
    explicit TOffice(QString AConnection) : FConnection(std::move(AConnection)) {}

    QJsonObject Handle(const QJsonObject& ARequest);

private:
    QString FConnection;
    Reference<uno::XComponentContext> FLocal;
    Reference<uno::XComponentContext> FContext;
    Reference<frame::XDesktop2> FDesktop;
    // The eraser cannot be read back from the show: the mode last set, for the controller it was set on.
    Reference<presentation::XSlideShowController> FModeController;
    TMode FMode = mPen;
    // The show last seen to have drawn what it shows.
    Reference<presentation::XSlideShowController> FDrawnController;

    void Connect();
    void OnMainThread(std::function<void()> ACall);
    void Step(const std::function<void(const TShow&, const TController&)>& AStep);
    Reference<presentation::XPresentationSupplier> FindDocument();
    Reference<presentation::XPresentation2> FindPresentation();
    Reference<presentation::XPresentation2> ShowingPresentation();
    Reference<presentation::XSlideShowController> RunningShow();
    Reference<presentation::XSlideShowController> RequireShow();
    TMode ModeOf(const Reference<presentation::XSlideShowController>& AController);
    void SetMode(const Reference<presentation::XSlideShowController>& AController, TMode AMode);
    void Open(const QString& AFileName, bool AShow);
    // A running show is left as it is unless AAnew.
    void Start(const Reference<presentation::XPresentation2>& APresentation, bool AAnew);
    // The presentation in front is loaded (its controllers no longer locked by the import) and shown in its
    // frame's windows.
    bool DocumentReady();
    void End();
    bool AtEndScreen();
    bool Drawn();
    QJsonObject State();
    QJsonObject Run(const QString& ACommand, const QJsonObject& ARequest);
};

void TOffice::Connect()
{
    if (FDesktop.is())
        return;
    if (!FLocal.is())
        FLocal = cppu::defaultBootstrap_InitialComponentContext();
    Reference<bridge::XUnoUrlResolver> Resolver = bridge::UnoUrlResolver::create(FLocal);
    try {
        FContext.set(Resolver->resolve(ToOUString("uno:" + FConnection + ";StarOffice.ComponentContext")),
                     UNO_QUERY_THROW);
        FDesktop = frame::Desktop::create(FContext);
    } catch (const uno::Exception&) {
        throw TFailure{"not running"};
    }
}

void TOffice::OnMainThread(std::function<void()> ACall)
{
    rtl::Reference<TMainThreadCall> Call(new TMainThreadCall(std::move(ACall)));
    awt::AsyncCallback::create(FContext)->addCallback(Reference<awt::XCallback>(Call.get()), uno::Any());
    Call->Wait();
}

void TOffice::Step(const std::function<void(const TShow&, const TController&)>& AStep)
{
    OnMainThread([&] {
        const TController Controller = RequireShow();
        const TShow Show = Controller->getSlideShow();
        if (!Show.is())
            throw TFailure{"no show"};
        // Up to date first, so that the step acts on the slide as it is shown.
        Update(Show);
        AStep(Show, Controller);
        Update(Show);
    });
    // What the step posted to the office's main loop (going back a slide) comes after it.
    for (int I = 0; I < 3; ++I)
        OnMainThread([&] {
            const TShow Show = RequireShow()->getSlideShow();
            if (Show.is())
                Update(Show);
        });
}

Reference<presentation::XPresentationSupplier> TOffice::FindDocument()
{
    // The document in front first, then any presentation that is open.
    Reference<presentation::XPresentationSupplier> Current(FDesktop->getCurrentComponent(), UNO_QUERY);
    if (Current.is())
        return Current;
    Reference<container::XEnumeration> Components = FDesktop->getComponents()->createEnumeration();
    while (Components->hasMoreElements()) {
        Reference<presentation::XPresentationSupplier> Supplier(Components->nextElement(), UNO_QUERY);
        if (Supplier.is())
            return Supplier;
    }
    return {};
}

Reference<presentation::XPresentation2> TOffice::FindPresentation()
{
    const Reference<presentation::XPresentationSupplier> Document = FindDocument();
    return Document.is() ? Reference<presentation::XPresentation2>(Document->getPresentation(), UNO_QUERY)
                         : Reference<presentation::XPresentation2>();
}

Reference<presentation::XPresentation2> TOffice::ShowingPresentation()
{
    Reference<container::XEnumeration> Components = FDesktop->getComponents()->createEnumeration();
    while (Components->hasMoreElements()) {
        Reference<presentation::XPresentationSupplier> Supplier(Components->nextElement(), UNO_QUERY);
        if (!Supplier.is())
            continue;
        Reference<presentation::XPresentation2> Presentation(Supplier->getPresentation(), UNO_QUERY);
        if (!Presentation.is())
            continue;
        Reference<presentation::XSlideShowController> Controller = Presentation->getController();
        if (Controller.is() && Controller->isRunning())
            return Presentation;
    }
    return {};
}

Reference<presentation::XSlideShowController> TOffice::RunningShow()
{
    Reference<presentation::XPresentation2> Presentation = ShowingPresentation();
    return Presentation.is() ? Presentation->getController()
                             : Reference<presentation::XSlideShowController>();
}

Reference<presentation::XSlideShowController> TOffice::RequireShow()
{
    Reference<presentation::XSlideShowController> Controller = RunningShow();
    if (!Controller.is())
        throw TFailure{"no show"};
    return Controller;
}

TMode TOffice::ModeOf(const Reference<presentation::XSlideShowController>& AController)
{
    if (!AController->getUsePen())
        return mArrow;
    return AController == FModeController && FMode == mEraser ? mEraser : mPen;
}

void TOffice::SetMode(const Reference<presentation::XSlideShowController>& AController, TMode AMode)
{
    switch (AMode) {
    case mArrow:
        AController->setUsePen(false);
        break;
    case mPen:
        // The controller switches the engine back from the eraser to the pen.
        AController->setUsePen(true);
        break;
    case mEraser: {
        // Not in the controller's interface: the engine itself has the mode.
        AController->setUsePen(true);
        Reference<presentation::XSlideShow> Show = AController->getSlideShow();
        if (!Show.is())
            throw TFailure{"no show"};
        Show->setProperty(
            beans::PropertyValue("SwitchEraserMode", -1, uno::Any(true), beans::PropertyState_DIRECT_VALUE));
        Show->setProperty(
            beans::PropertyValue("EraseInk", -1, uno::Any(EraserSize), beans::PropertyState_DIRECT_VALUE));
        break;
    }
    }
    FModeController = AController;
    FMode = AMode;
}

void TOffice::Start(const Reference<presentation::XPresentation2>& APresentation, bool AAnew)
{
    if (!APresentation.is())
        throw TFailure{"no presentation"};
    // start() ends a running show and starts it over: never so for the user's own show (F5 in the editor a
    // moment before). Asked on the office's main thread, where its keys are handled too.
    OnMainThread([&] {
        const TController Running = APresentation->getController();
        if (AAnew || !Running.is() || !Running->isRunning())
            APresentation->start();
    });
    // The show comes up a moment after start() returns; the program's time-out bounds the wait.
    TController Controller;
    for (;;) {
        Controller = APresentation->getController();
        if (Controller.is() && Controller->isRunning())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The first slide is drawn in an update of the engine, which the office's timer was seen not to make
    // with a document just opened: the show's window stayed full screen and blank on top of the editor. The
    // updates go on for a while, as the window manager sizes the new window.
    for (int Round = 0; Round < SettleRounds; ++Round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(SettlePause));
        OnMainThread([&] {
            const TShow Show = Controller->isRunning() ? Controller->getSlideShow() : TShow();
            if (Show.is())
                Update(Show);
        });
    }
}

bool TOffice::DocumentReady()
{
    Reference<frame::XModel> Model(FindDocument(), UNO_QUERY);
    if (!Model.is() || Model->hasControllersLocked())
        return false;
    const Reference<frame::XController> Controller = Model->getCurrentController();
    if (!Controller.is())
        return false;
    const Reference<frame::XFrame> Frame = Controller->getFrame();
    if (!Frame.is())
        return false;
    const Reference<awt::XWindow2> Component(Frame->getComponentWindow(), UNO_QUERY);
    const Reference<awt::XWindow2> Container(Frame->getContainerWindow(), UNO_QUERY);
    return Component.is() && Container.is() && Component->isVisible() && Container->isVisible();
}

void TOffice::Open(const QString& AFileName, bool AShow)
{
    Reference<frame::XComponentLoader> Loader(FDesktop, UNO_QUERY_THROW);
    // Read-only: a lock file left by a crash would otherwise ask a modal question that blocks the office.
    uno::Sequence<beans::PropertyValue> Arguments(1);
    Arguments.getArray()[0] =
        beans::PropertyValue("ReadOnly", -1, uno::Any(true), beans::PropertyState_DIRECT_VALUE);
    Reference<lang::XComponent> Document = Loader->loadComponentFromURL(
        ToOUString(QUrl::fromLocalFile(AFileName).toString(QUrl::FullyEncoded)), "_default", 0, Arguments);
    Reference<presentation::XPresentationSupplier> Supplier(Document, UNO_QUERY);
    if (!Supplier.is())
        throw TFailure{"not a presentation"};
    if (AShow)
        Start(Reference<presentation::XPresentation2>(Supplier->getPresentation(), UNO_QUERY), false);
}

void TOffice::End()
{
    Reference<presentation::XPresentation2> Presentation = ShowingPresentation();
    if (!Presentation.is())
        throw TFailure{"no show"};
    Presentation->end();
}

bool TOffice::AtEndScreen()
{
    // Past its last slide the show pauses with nothing to go on to. A show started from the editor (F5)
    // counts its next slide on past the last one.
    bool AtEnd = false;
    OnMainThread([&] {
        const TController Controller = RequireShow();
        const sal_Int32 Next = Controller->getNextSlideIndex();
        AtEnd = Controller->isPaused() && (Next < 0 || Next >= Controller->getSlideCount());
    });
    return AtEnd;
}

bool TOffice::Drawn()
{
    // The show's engine draws in the updates that the office's timer makes; for a show started as its
    // document came up (F5 at once) that timer was seen never to run, and the window stayed blank. This is
    // the update the office owes: a slide event it brings about was overdue, so the show had not drawn
    // what it shows. What was overdue is drawn now, and the next check finds nothing left.
    const TController Controller = RequireShow();
    rtl::Reference<TSlideEvents> Events(new TSlideEvents);
    const Reference<presentation::XSlideShowListener> Listener(Events.get());
    OnMainThread([&] {
        const TShow Show = Controller->getSlideShow();
        if (!Show.is())
            throw TFailure{"no show"};
        Show->addSlideShowListener(Listener);
        // What is due now, and what that makes due at once; an animation's next frame is left to its time.
        double Next = 0;
        for (int Round = 0; Round < 100 && Show->update(Next) && Next <= 0; ++Round) {
        }
        Show->removeSlideShowListener(Listener);
    });
    if (!Events->Heard())
        FDrawnController = Controller;
    else if (FDrawnController == Controller)
        FDrawnController.clear();
    return !Events->Heard();
}

QJsonObject TOffice::State()
{
    QJsonObject Answer{{"ok", true}, {"show", false}};
    Reference<presentation::XSlideShowController> Controller = RunningShow();
    if (!Controller.is())
        return Answer;
    static const char* const ModeNames[] = {"arrow", "pen", "eraser"};
    Answer["show"] = true;
    Answer["slide"] = int(Controller->getCurrentSlideIndex());
    Answer["slides"] = int(Controller->getSlideCount());
    Answer["mode"] = ModeNames[ModeOf(Controller)];
    Answer["colour"] = qint64(quint32(Controller->getPenColor()) & 0xFFFFFF);
    Answer["drawn"] = Controller == FDrawnController;
    return Answer;
}

QJsonObject TOffice::Run(const QString& ACommand, const QJsonObject& ARequest)
{
    Connect();
    if (ACommand == "state")
        return State();
    if (ACommand == "drawn") {
        Drawn();
        return State();
    }
    if (ACommand == "document") {
        QJsonObject Answer = State();
        Answer["ready"] = DocumentReady();
        return Answer;
    }
    if (ACommand == "open")
        Open(ARequest["path"].toString(), ARequest["show"].toBool());
    else if (ACommand == "start")
        Start(FindPresentation(), ARequest["anew"].toBool());
    else if (ACommand == "end")
        End();
    else if (ACommand == "first")
        Step([](const TShow&, const TController& AController) { AController->gotoFirstSlide(); });
    else if (ACommand == "next") {
        // What Page Down does in the show: the next on-click effect, else the next slide; on the end screen
        // the end of the show, which the show's window does by itself (the controller would go back to the
        // last slide).
        if (AtEndScreen())
            End();
        else
            Step([](const TShow& AShow, const TController&) { AShow->nextEffect(); });
    } else if (ACommand == "previous") {
        // What Page Up does: the effect undone, else the previous slide; on the end screen back to the last
        // slide, as it was left (the engine itself stands paused there and would do nothing).
        if (AtEndScreen())
            Step([](const TShow&, const TController& AController) { AController->gotoLastSlide(); });
        else
            Step([](const TShow& AShow, const TController&) { AShow->previousEffect(); });
    } else if (ACommand == "arrow")
        SetMode(RequireShow(), mArrow);
    else if (ACommand == "pen")
        SetMode(RequireShow(), mPen);
    else if (ACommand == "eraser")
        SetMode(RequireShow(), mEraser);
    else if (ACommand == "colour") {
        Reference<presentation::XSlideShowController> Controller = RequireShow();
        const TMode Mode = ModeOf(Controller);
        // Writing the colour switches the pen on; the mode the user had comes back after it.
        Controller->setPenColor(sal_Int32(ARequest["value"].toInteger() & 0xFFFFFF));
        if (Mode != mPen)
            SetMode(Controller, Mode);
    } else
        throw TFailure{"unknown command"};
    // The program shows what the last answer says.
    return State();
}

QJsonObject TOffice::Handle(const QJsonObject& ARequest)
{
    QJsonObject Answer;
    try {
        Answer = Run(ARequest["cmd"].toString(), ARequest);
    } catch (const TFailure& AFailure) {
        Answer = QJsonObject{{"ok", false}, {"error", AFailure.Error}};
    } catch (const uno::RuntimeException& AError) {
        // Mostly the office going away (the bridge is disposed): the next request connects anew.
        FDesktop.clear();
        FContext.clear();
        FModeController.clear();
        FDrawnController.clear();
        Answer = QJsonObject{{"ok", false}, {"error", ToQString(AError.Message)}};
    } catch (const uno::Exception& AError) {
        Answer = QJsonObject{{"ok", false}, {"error", ToQString(AError.Message)}};
    }
    if (ARequest.contains("id"))
        Answer["id"] = ARequest["id"];
    return Answer;
}

// One line of at most AMax bytes without its newline; a longer one is read to its end and dropped
// (ATooLong), so that no request can make the helper hold more than that. False at the end of the input.
bool ReadLine(std::istream& AIn, std::string& ALine, std::size_t AMax, bool& ATooLong)
{
    ALine.clear();
    ATooLong = false;
    std::streambuf& Input = *AIn.rdbuf();
    for (;;) {
        const int Char = Input.sbumpc();
        if (Char == std::char_traits<char>::eof())
            return !ALine.empty() || ATooLong;
        if (Char == '\n')
            return true;
        if (ALine.size() < AMax)
            ALine.push_back(char(Char));
        else
            ATooLong = true;
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The UNO runtime finds its types and services through this file of the office's installation.
    setenv("URE_BOOTSTRAP", "vnd.sun.star.pathname:" OFFICE_PROGRAM_DIR "/fundamentalrc", 0);
    TOffice Office(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("pipe,name=velora;urp"));
    std::string Line;
    bool TooLong = false;
    while (ReadLine(std::cin, Line, std::size_t(TOfficeHelperClient::MaxLineLength), TooLong)) {
        const QJsonDocument Request =
            TooLong ? QJsonDocument() : QJsonDocument::fromJson(QByteArray::fromStdString(Line));
        const QJsonObject Answer =
            Request.isObject() ? Office.Handle(Request.object())
                               : QJsonObject{{"ok", false}, {"error", TooLong ? "request too long" : "bad request"}};
        std::cout << QJsonDocument(Answer).toJson(QJsonDocument::Compact).toStdString() << std::endl;
    }
    return 0;
}
