#pragma once

// The program entry: guards, application, main form, message loop. Gives the exit code.
int VeloraMain(int argc, char* argv[]);

// Qt's own texts (the standard buttons of message boxes and the like) in the program's language,
// Chinese. False when Qt's translation is not installed: they stay in English then.
bool InstallQtTranslations();

// The program's widgets in the language of its texts, whatever the machine's locale: Chinese numbers,
// dates and sizes (the default locale) and Qt's own texts (InstallQtTranslations).
bool UseProgramLocale();
