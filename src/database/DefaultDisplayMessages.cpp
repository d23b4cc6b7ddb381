// The 40 factory display lines a new installation starts with, each exactly 24 characters.

#include "database/DefaultDisplayMessages.h"

// Gives the text of each display line by its position: the index in the array is the line number,
// so an entry inserted or moved renumbers those behind it. Several messages run over neighbouring
// entries, as 8 and 9 do, and entry 17 is blank. Entries 34 to 38 hold just their own index. The
// compiler checks neither the padding nor a missing entry, which would become a null pointer.
const char* const g_astrDefaultDisplayMessages[40] = {
    " VELTOR ACCESS          ", "TELEPHONE ENTRY         ", "HOLD # IN TO            ",
    "SEE DIRECTORY           ", "# TO GO FORWARD         ", "* TO GO BACKWARD        ",
    "OR ENTER CODE ON        ", " KEYPAD TO DIAL         ", "PRESS * IF BUSY         ",
    "  OR NO ANSWER          ", "    SYSTEM              ", "  IS DIALING            ",
    "THANKS FOR USING        ", " VELTOR SYSTEMS         ", " ACCESS GRANTED         ",
    "PLEASE ENTER NOW        ", " SYSTEM IN USE          ", "                        ",
    "    INVALID             ", "     CODE               ", " LINE NOW FREE          ",
    "PRESS # TO DIAL         ", " LINE IS IN USE         ", "TRY AGAIN LATER         ",
    "    LINE IS             ", "  STILL BUSY            ", "  PLEASE TRY            ",
    "  AGAIN LATER           ", "      NOW               ", "   TRY AGAIN            ",
    "    WAITING             ", "  FOR ANSWER            ", "      SORRY             ",
    "CANNOT DIAL NUMBER      ", "34                      ", "35                      ",
    "36                      ", "37                      ", "38                      ",
    "ENTER CODE:             ",
};
