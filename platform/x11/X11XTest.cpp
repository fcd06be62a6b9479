#include "X11XTest.h"

#include "X11Reply.h"
#include "X11fn.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace {

xcb_connection_t* TestConnection(xcb_connection_t* AConnection = nullptr)
{
    xcb_connection_t* C = AConnection ? AConnection : TX11fn::Connection();
    if (!C)
        return nullptr;
    const xcb_query_extension_reply_t* Extension = xcb_get_extension_data(C, &xcb_test_id);
    return Extension && Extension->present ? C : nullptr;
}

bool Fake(uint8_t AType, uint8_t ADetail, quint32 ARoot, QPoint APosition,
          xcb_connection_t* AConnection = nullptr)
{
    xcb_connection_t* C = TestConnection(AConnection);
    if (!C)
        return false;
    xcb_test_fake_input(C, AType, ADetail, XCB_CURRENT_TIME, ARoot, int16_t(APosition.x()),
                        int16_t(APosition.y()), 0);
    xcb_flush(C);
    return true;
}

// The first key code whose mapping holds the symbol; 0 when none does.
uint8_t KeyCodeOf(xcb_connection_t* AConnection, quint32 AKeySym)
{
    const xcb_setup_t* Setup = xcb_get_setup(AConnection);
    const uint8_t First = Setup->min_keycode;
    const int Count = Setup->max_keycode - First + 1;
    TReply<xcb_get_keyboard_mapping_reply_t> Reply(xcb_get_keyboard_mapping_reply(
        AConnection, xcb_get_keyboard_mapping(AConnection, First, uint8_t(Count)), nullptr));
    if (!Reply || Reply->keysyms_per_keycode == 0)
        return 0;
    const xcb_keysym_t* Symbols = xcb_get_keyboard_mapping_keysyms(Reply.get());
    const int Length = xcb_get_keyboard_mapping_keysyms_length(Reply.get());
    for (int I = 0; I < Length; ++I)
        if (Symbols[I] == AKeySym)
            return uint8_t(First + I / Reply->keysyms_per_keycode);
    return 0;
}

bool FakeKey(uint8_t AType, quint32 AKeySym)
{
    xcb_connection_t* C = TestConnection();
    const uint8_t Code = C ? KeyCodeOf(C, AKeySym) : 0;
    return Code != 0 && Fake(AType, Code, XCB_NONE, {});
}

} // namespace

bool TX11XTest::KeyDown(quint32 AKeySym)
{
    return FakeKey(XCB_KEY_PRESS, AKeySym);
}

bool TX11XTest::KeyUp(quint32 AKeySym)
{
    return FakeKey(XCB_KEY_RELEASE, AKeySym);
}

bool TX11XTest::Available()
{
    return TestConnection() != nullptr;
}

bool TX11XTest::MoveTo(QPoint APosition)
{
    return Fake(XCB_MOTION_NOTIFY, 0, TX11fn::RootWindow(), APosition);
}

bool TX11XTest::Press(int AButton, xcb_connection_t* AConnection)
{
    return Fake(XCB_BUTTON_PRESS, uint8_t(AButton), XCB_NONE, {}, AConnection);
}

bool TX11XTest::Release(int AButton, xcb_connection_t* AConnection)
{
    return Fake(XCB_BUTTON_RELEASE, uint8_t(AButton), XCB_NONE, {}, AConnection);
}

bool TX11XTest::Click(QPoint APosition, int AButton)
{
    return MoveTo(APosition) && Press(AButton) && Release(AButton);
}
