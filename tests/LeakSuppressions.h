#pragma once

// Fontconfig keeps the caches that text drawing fills until the program ends; a sanitizer build would
// report them as leaks. Include in one source file of a program that draws text.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
