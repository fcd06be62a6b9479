#pragma once

#include <QString>

// Special-folder ids (CSIDL numbers) that SpecialFolderPath knows.
const int CSIDL_DESKTOP = 0;
const int CSIDL_PERSONAL = 5;
const int CSIDL_DESKTOPDIRECTORY = 16;
const int CSIDL_APPDATA = 26;
const int CSIDL_LOCAL_APPDATA = 28;
const int CSIDL_MYPICTURES = 39;

// Registry and special folders. Folder results end in '/'.
class TQVRegfn {
public:
    TQVRegfn() = delete;

    // $XDG_DATA_HOME, or ~/.local/share when it is unset or relative.
    static QString AppDataPath();
    // Empty for an id without a counterpart here.
    static QString SpecialFolderPath(int AFolderId);
    // From the pointer mapping when there is one, else from the registry store.
    static bool IsLeftButtonPrimary();
    // Where the pointer mapping comes from: false when there is none. The X display's unless replaced;
    // null puts that back.
    using TPointerMappingSource = bool (*)(bool& ALeftIsPrimary);
    static void SetPointerMappingSource(TPointerMappingSource ASource);

    // The flag that keeps desktop composition away from this executable, stored under its full path.
    static bool IsDisableDWM();
    // False when the flag could not be stored, so that the caller need not restart for nothing.
    static bool SetDisableDWM();
};
