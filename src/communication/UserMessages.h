// The program's own numbered messages between the communication form, its two I/O threads, the
// links, the communication dialogs and the working views. Only WM_RECEIVED_PACKET, WM_COMMAND_SENT
// and WM_COMM_THREAD_FAILED are posted from an I/O thread to the user-interface thread, and only
// WM_SEND_COMMAND goes the other way (to the write thread's own queue); every other message stays on
// the user-interface thread.

#pragma once

#include "platform/WindowMessage.h"

enum : unsigned int {
    WM_LOAD_NODE = WM_USER + 4,              // wParam the controller's TarvikID
    WM_ADD_MONITOR_DOOR = WM_USER + 5,       // wParam net << 16 | node << 8 | door; lParam the door's text
    WM_RECEIVED_EVENT = WM_USER + 6,         // lParam a live event, valid during the call
    WM_RECEIVED_PACKET = WM_USER + 7,        // wParam LEN; lParam the frame from its address byte
    WM_RECEIVED_STATUS = WM_USER + 8,        // wParam LEN; lParam the status frame, valid during the call
    WM_SELECT_CARDHOLDER = WM_USER + 9,      // wParam the cardholder's UserID
    WM_RECEIVED_MEMORY = WM_USER + 10,       // wParam LEN; lParam the memory-data frame
    WM_SELECT_CARDHOLDER_SET = WM_USER + 11, // wParam the set's UserGroupeID
    WM_FOCUS_FIRST_FIELD = WM_USER + 12,
    WM_RECEIVED_LOG = WM_USER + 14,       // wParam LEN or 0; lParam the event-log frame or 0 (see below)
    WM_COMM_STATUS = WM_USER + 15,        // wParam a link or line state; lParam port, text or 0
    WM_COMMAND_ACKED = WM_USER + 16,      // neither parameter may be read
    WM_COMM_CONNECT = WM_USER + 17,       // open the port or dial (again)
    WM_COMMAND_NAK = WM_USER + 18,        // wParam the NAK reason: 1 checksum, 2 password, 3 time-out
    WM_NET_ERROR = WM_USER + 19,          // wParam NET_ERROR_TIMEOUT, NET_ERROR_OPEN_PORT or a line error
    WM_COMM_THREAD_FAILED = WM_USER + 20, // wParam 2
    WM_SEND_COMMAND = WM_USER + 21,       // to the write thread: write g_lastCmdSent now
    WM_NET_CHANGED = WM_USER + 22,        // wParam the selected network, or 0
    WM_FOCUS_DIRECTORY_CODE = WM_USER + 23,
    WM_START_PROG_NETWORK = WM_USER + 24,
    WM_START_ONOFF_LINE = WM_USER + 25,
    WM_START_GET_EVENT_LOG = WM_USER + 26,
    WM_SET_NET_TIME = WM_USER + 27,
    WM_START_BACKUP = WM_USER + 28,
    // From the write thread, before the bytes go: wParam the serial of the command whose frame goes
    // on the line, lParam the connection. A reply read after it is posted after it.
    WM_COMMAND_SENT = WM_USER + 29,
};

// What the poll window answers to WM_RECEIVED_LOG once the reply's records are committed: only then is
// the reply acknowledged, so the controller keeps records the database could not take.
inline constexpr LRESULT LOG_REPLY_STORED = 2;

// wParam of WM_NET_ERROR.
enum : unsigned int {
    NET_ERROR_TIMEOUT = 1,
    NET_ERROR_OPEN_PORT = 14,
};

// wParam of WM_COMM_THREAD_FAILED.
inline constexpr unsigned int COMM_THREAD_FAILED = 2;

// wParam of WM_COMM_STATUS: link and line states.
enum : unsigned int {
    OPEN_COMM_HANDLE_PORT = 0,
    POLL_NET = 3,
    CONNECTION_ERROR = 5,
    RS_LINECALLSTATE_IDLE = 6,
    RS_LINECALLSTATE_DIALTONE = 7,
    RS_LINECALLSTATE_DIALING = 8,
    RS_LINECALLSTATE_BUSY = 9,
    RS_LINECALLSTATE_PROCEEDING = 10,
    RS_LINECALLSTATE_CONNECTED = 11,
    RS_LINECALLSTATE_DISCONNECTED = 12,
    TEXT_TO_DISPLAY = 13,
};
