#include "QVVersionNote.h"

// An executable of another version than the program's, for the version reader's tests.
QV_VERSION_NOTE(u"VersionNoteProbe", u"velora", 2, 3, 4, 12)

int main()
{
    return 0;
}
