#include "X11RawMouse.h"

#include "X11Reply.h"
#include "X11XTest.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>

namespace {

// The request's mask list: one mask of one 32-bit word.
struct TRawButtonMask {
    xcb_input_event_mask_t Head;
    uint32_t Mask;
};

} // namespace

TX11RawMouse::TX11RawMouse(QObject* AParent) : QObject(AParent)
{
    FConnection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(FConnection))
        return;
    const xcb_query_extension_reply_t* Input = xcb_get_extension_data(FConnection, &xcb_input_id);
    if (!Input || !Input->present)
        return;
    // Raw events reach a client that is not grabbing from 2.1 on; 2.2 is what current servers speak.
    TReply<xcb_input_xi_query_version_reply_t> Version(xcb_input_xi_query_version_reply(
        FConnection, xcb_input_xi_query_version(FConnection, 2, 2), nullptr));
    if (!Version || Version->major_version < 2 || (Version->major_version == 2 && Version->minor_version < 1))
        return;
    FInputOpcode = Input->major_opcode;
    const xcb_window_t Root = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data->root;
    // The master pointer only: its slaves would report every event a second time.
    const TRawButtonMask Mask = {{XCB_INPUT_DEVICE_ALL_MASTER, 1},
                                 XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS |
                                     XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE};
    TReply<xcb_generic_error_t> Error(
        xcb_request_check(FConnection, xcb_input_xi_select_events_checked(FConnection, Root, 1, &Mask.Head)));
    if (Error)
        return;
    FNotifier = new QSocketNotifier(xcb_get_file_descriptor(FConnection), QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TX11RawMouse::ReadEvents);
}

TX11RawMouse::~TX11RawMouse()
{
    delete FNotifier;
    xcb_disconnect(FConnection);
}

bool TX11RawMouse::QueryPointer(QPoint& APosition)
{
    if (!Watching())
        return false;
    const xcb_window_t Root = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data->root;
    TReply<xcb_query_pointer_reply_t> Reply(
        xcb_query_pointer_reply(FConnection, xcb_query_pointer(FConnection, Root), nullptr));
    ReadQueuedLater();
    if (!Reply)
        return false;
    APosition = QPoint(Reply->root_x, Reply->root_y);
    return true;
}

int TX11RawMouse::LogicalButton(int APhysical)
{
    if (!Watching())
        return APhysical;
    TReply<xcb_get_pointer_mapping_reply_t> Reply(
        xcb_get_pointer_mapping_reply(FConnection, xcb_get_pointer_mapping(FConnection), nullptr));
    ReadQueuedLater();
    if (!Reply || APhysical < 1 || APhysical > xcb_get_pointer_mapping_map_length(Reply.get()))
        return APhysical;
    return xcb_get_pointer_mapping_map(Reply.get())[APhysical - 1];
}

bool TX11RawMouse::Synthesize(const QList<TX11ButtonEvent>& AEvents)
{
    if (!Watching())
        return false;
    // What an earlier synthesis left unmatched would only swallow the user's input.
    FOwnEvents.clear();
    for (const TX11ButtonEvent& Event : AEvents) {
        const bool Sent = Event.Press ? TX11XTest::Press(Event.Button, FConnection)
                                      : TX11XTest::Release(Event.Button, FConnection);
        if (!Sent)
            return false;
        FOwnEvents.append(Event);
    }
    // The server handles fake input before the next request, so after this round trip the raw events of
    // the synthesis wait in our queue: they are taken off now, the user's presses among them reported.
    std::free(xcb_get_input_focus_reply(FConnection, xcb_get_input_focus(FConnection), nullptr));
    ReadQueuedEvents();
    return true;
}

void TX11RawMouse::ReadEvents()
{
    while (xcb_generic_event_t* Event = xcb_poll_for_event(FConnection)) {
        HandleEvent(Event);
        std::free(Event);
    }
    if (xcb_connection_has_error(FConnection))
        FNotifier->setEnabled(false);
}

void TX11RawMouse::ReadQueuedEvents()
{
    while (xcb_generic_event_t* Event = xcb_poll_for_queued_event(FConnection)) {
        HandleEvent(Event);
        std::free(Event);
    }
}

void TX11RawMouse::ReadQueuedLater()
{
    QMetaObject::invokeMethod(this, &TX11RawMouse::ReadQueuedEvents, Qt::QueuedConnection);
}

void TX11RawMouse::HandleEvent(const void* AEvent)
{
    if ((static_cast<const xcb_generic_event_t*>(AEvent)->response_type & 0x7f) != XCB_GE_GENERIC)
        return;
    const auto* Raw = static_cast<const xcb_input_raw_button_press_event_t*>(AEvent);
    if (Raw->extension != FInputOpcode ||
        (Raw->event_type != XCB_INPUT_RAW_BUTTON_PRESS && Raw->event_type != XCB_INPUT_RAW_BUTTON_RELEASE))
        return;
    const TX11ButtonEvent Button{int(Raw->detail), Raw->event_type == XCB_INPUT_RAW_BUTTON_PRESS};
    if (!FOwnEvents.isEmpty() && FOwnEvents.first() == Button) {
        FOwnEvents.removeFirst();
        return;
    }
    emit ButtonChanged(Button);
}
