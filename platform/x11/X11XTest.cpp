#include "X11XTest.h"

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

} // namespace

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
