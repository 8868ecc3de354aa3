#pragma once

// QScintilla's headers declare their signals and slots with the bare keywords, which this project
// turns off (QT_NO_SIGNALS_SLOTS_KEYWORDS); they stand for the macros while these are read.
#define signals Q_SIGNALS
#define slots Q_SLOTS
#include <Qsci/qscilexerxml.h>
#include <Qsci/qsciscintilla.h>
#undef signals
#undef slots
