// The command numbers of the main window's menus, keys and toolbar, and the messages that carry
// them. Forms and tests find commands by these numbers.

#pragma once

// Command numbers of the main window's menus, keys and toolbar, and the window messages that carry a
// command or a close request to a window.
inline constexpr unsigned int WM_CLOSE = 0x0010;
inline constexpr unsigned int WM_COMMAND = 0x0111;

enum : int {
    ID_VIEW_MENU = 32889,
    ID_VIEW_NETWORK = 32816,
    ID_VIEW_MONITOR = 32806,
    ID_VIEW_MEDIA = 1036,
    ID_VIEW_CARDHOLDER_SETS = 1029,
    ID_VIEW_EVENT_LOG = 1040,
    ID_VIEW_GLOBAL_SETTINGS = 1408,
    ID_VIEW_REPORTS = 32880,
    ID_VIEW_BUTTON_32873 = 32873,
    ID_TEST_MODE = 32903,
    ID_BACKUP_WARNING = 32907,
    ID_SET_INSTALLATION_TIME = 32882,
    ID_PRIORITY_ACCESS = 32885,
    ID_DROPDOWN_REPORTS = 106,
    ID_DROPDOWN_BACKUP = 108,
    ID_DROPDOWN_SETUP = 110,
    ID_BACKUP = 32854,
    ID_RESTORE = 32855,
    ID_MIGRATE = 32906,
    ID_SETUP_CORVANE = 32808,
    ID_FILE_PRINT_SETUP = 57606,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
    ID_INDICATOR_CLOCK = 109,
    ID_APP_ABOUT = 57664,
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_MRU_FIRST = 57616,
    // Commands of the communication control form.
    ID_ONLINE_TOGGLE = 2500,
    ID_PROGRAM = 1323,
    ID_EVENT_LOG_COLLECT = 1635,
};
