#include "QVVersionNote.h"

// VELORA_VERSION is the project version, given by the build.
QV_VERSION_NOTE(u"velora", u"velora", VELORA_VERSION)
