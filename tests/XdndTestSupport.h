/*
 * Simulates a file manager dropping files on a window, using the XDND 5 protocol from a separate X
 * client. Drop turns the paths into a text/uri-list and runs the source on a worker thread with
 * its own connection. Meanwhile the calling thread keeps Qt's event loop turning, so the program
 * under test can answer. Run stamps a server time and takes XdndSelection. It sends Enter and
 * Position, answers Status with Drop or Leave, and serves the target's selection requests. It ends
 * on Finished, on a refusal or after 15 seconds.
 */
#pragma once

#include "TestSupport.h"

#include <QByteArray>
#include <QPoint>
#include <QStringList>
#include <QUrl>

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

// A drop of files as a file manager makes it: over XDND 5 from an X client of its own, on a thread of its
// own, so that the program's event loop serves the drop meanwhile as it would serve another program's.
class TXdndSource {
public:
    // Drops the files (text/uri-list) on the window at the root position; true once the window finished
    // the drop and took it.
    static bool Drop(quint32 AWindow, QPoint ARootPosition, const QStringList& AFiles)
    {
        QByteArray Uris;
        for (const QString& File : AFiles)
            Uris += QUrl::fromLocalFile(File).toEncoded() + "\r\n";
        // Minus one while the worker runs, then 1 for a drop the target took and 0 otherwise. It
        // is atomic because the worker writes it while this thread polls it.
        std::atomic<int> Result{-1};
        std::thread Source([&] { Result = TXdndSource(AWindow, Uris).Run(ARootPosition) ? 1 : 0; });
        // WaitFor processes this thread's events, which the target window needs to answer the
        // drop. The join waits for the worker even when the wait ran out.
        const bool Done = WaitFor([&] { return Result >= 0; }, 20000);
        Source.join();
        return Done && Result == 1;
    }

private:
    // Only stores the target and the list; the connection is opened in Run, on the worker thread.
    TXdndSource(xcb_window_t ATarget, const QByteArray& AUris) : FTarget(ATarget), FUris(AUris) {}
    ~TXdndSource()
    {
        // Run may never have connected. A connection that failed still has to be disconnected.
        if (FC)
            xcb_disconnect(FC);
    }

    xcb_atom_t Atom(const char* AName)
    {
        // Interns the name, creating the atom if the server lacks it; XCB_NONE when there is no
        // reply.
        auto* Reply = xcb_intern_atom_reply(FC, xcb_intern_atom(FC, 0, uint16_t(std::strlen(AName)), AName), nullptr);
        const xcb_atom_t Result = Reply ? Reply->atom : XCB_NONE;
        std::free(Reply);
        return Result;
    }

    // XDND puts the source window in the first data word; A1 to A4 fill the other four. With no
    // event mask, the event goes to the client that created the target window. The flush is needed
    // because nothing else flushes before the next poll.
    void Send(xcb_atom_t AType, uint32_t A1, uint32_t A2, uint32_t A3, uint32_t A4)
    {
        xcb_client_message_event_t Message{};
        Message.response_type = XCB_CLIENT_MESSAGE;
        Message.format = 32;
        Message.window = FTarget;
        Message.type = AType;
        Message.data.data32[0] = FWindow;
        Message.data.data32[1] = A1;
        Message.data.data32[2] = A2;
        Message.data.data32[3] = A3;
        Message.data.data32[4] = A4;
        xcb_send_event(FC, 0, FTarget, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&Message));
        xcb_flush(FC);
    }

    // Hands the list to the target when it asks for it.
    void Answer(const xcb_selection_request_event_t* ARequest, xcb_atom_t AUriList, xcb_atom_t ATargets)
    {
        // The notify copies the request's fields. Its property stays None for any target other
        // than the two offered, which tells the requester that the conversion failed.
        xcb_selection_notify_event_t Notify{};
        Notify.response_type = XCB_SELECTION_NOTIFY;
        Notify.requestor = ARequest->requestor;
        Notify.selection = ARequest->selection;
        Notify.target = ARequest->target;
        Notify.time = ARequest->time;
        if (ARequest->target == AUriList) {
            xcb_change_property(FC, XCB_PROP_MODE_REPLACE, ARequest->requestor, ARequest->property, AUriList, 8,
                                uint32_t(FUris.size()), FUris.constData());
            Notify.property = ARequest->property;
        } else if (ARequest->target == ATargets) {
            // Answers TARGETS with the two atoms this source can convert to.
            const xcb_atom_t Offered[] = {AUriList, ATargets};
            xcb_change_property(FC, XCB_PROP_MODE_REPLACE, ARequest->requestor, ARequest->property, XCB_ATOM_ATOM,
                                32, 2, Offered);
            Notify.property = ARequest->property;
        }
        xcb_send_event(FC, 0, ARequest->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&Notify));
        xcb_flush(FC);
    }

    bool Run(QPoint AAt)
    {
        FC = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(FC))
            return false;
        const xcb_screen_t* Screen = xcb_setup_roots_iterator(xcb_get_setup(FC)).data;
        FWindow = xcb_generate_id(FC);
        const uint32_t Events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        // A 1x1 window that is never mapped. It only selects property changes, so its own property
        // write reports a server time.
        xcb_create_window(FC, XCB_COPY_FROM_PARENT, FWindow, Screen->root, -10, -10, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, Screen->root_visual, XCB_CW_EVENT_MASK, &Events);
        const xcb_atom_t Selection = Atom("XdndSelection"), Enter = Atom("XdndEnter"), Position = Atom("XdndPosition"),
                         Status = Atom("XdndStatus"), DropAtom = Atom("XdndDrop"), Finished = Atom("XdndFinished"),
                         Leave = Atom("XdndLeave"), Copy = Atom("XdndActionCopy"), UriList = Atom("text/uri-list"),
                         Targets = Atom("TARGETS"), Stamp = Atom("VELORA_XDND_TIME");
        // The selection wants a server time: that of a change of our own.
        xcb_change_property(FC, XCB_PROP_MODE_REPLACE, FWindow, Stamp, XCB_ATOM_STRING, 8, 1, "x");
        xcb_flush(FC);
        xcb_timestamp_t Time = XCB_CURRENT_TIME;
        // Masking off the sent-event bit, waits for that PropertyNotify and takes its time; other
        // events are dropped.
        while (xcb_generic_event_t* Event = xcb_wait_for_event(FC)) {
            const bool Changed = (Event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY;
            if (Changed)
                Time = reinterpret_cast<xcb_property_notify_event_t*>(Event)->time;
            std::free(Event);
            if (Changed)
                break;
        }
        // The target fetches the list by converting XdndSelection, which this window owns from
        // that time on.
        xcb_set_selection_owner(FC, FWindow, Selection, Time);
        // The protocol version, 5, sits in the top byte. Bit 0 is clear, so the types are those in
        // the last three words: only text/uri-list.
        Send(Enter, 5u << 24, UriList, XCB_NONE, XCB_NONE);
        // The root position is packed x high, y low; e.g. (300, 200) gives 0x012C00C8. Then come
        // the time and the copy action.
        Send(Position, 0, uint32_t(AAt.x()) << 16 | uint32_t(AAt.y()), Time, Copy);
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        bool Dropped = false;
        // Polls with short sleeps rather than blocking, so the deadline is checked even when no
        // event arrives.
        while (std::chrono::steady_clock::now() < Deadline) {
            xcb_generic_event_t* Event = xcb_poll_for_event(FC);
            if (!Event) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            std::optional<bool> Outcome;
            const int Type = Event->response_type & 0x7F;
            if (Type == XCB_CLIENT_MESSAGE) {
                const auto* Message = reinterpret_cast<xcb_client_message_event_t*>(Event);
                // Only the first Status counts. Bit 0 of its second word says whether the target
                // would accept. If it would, Drop follows; if not, Leave ends the drop as refused.
                if (Message->type == Status && !Dropped) {
                    Dropped = true;
                    if (Message->data.data32[1] & 1) {
                        Send(DropAtom, 0, Time, 0, 0);
                    } else {
                        Send(Leave, 0, 0, 0, 0);
                        Outcome = false;
                    }
                } else if (Message->type == Finished) {
                    // Bit 0 of Finished's second word tells whether the target took the drop.
                    Outcome = (Message->data.data32[1] & 1) != 0;
                }
            } else if (Type == XCB_SELECTION_REQUEST) {
                // Selection requests are served at any point of the loop, since the target asks
                // for the data between Drop and Finished.
                Answer(reinterpret_cast<xcb_selection_request_event_t*>(Event), UriList, Targets);
            }
            std::free(Event);
            if (Outcome)
                return *Outcome;
        }
        // The deadline passed without Finished or a refusal.
        return false;
    }

    xcb_connection_t* FC = nullptr;
    xcb_window_t FWindow = XCB_NONE;
    xcb_window_t FTarget;
    QByteArray FUris;
};
