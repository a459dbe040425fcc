#ifndef QV_TOOLKIT_BUILTIN_STRINGS_H
#define QV_TOOLKIT_BUILTIN_STRINGS_H

#include "toolkit/core/qvLanguage.h"

// The toolkit's own source tables: English, and Japanese in UTF-8.
extern const qvStringTableRec qvEnglishStringTable[];
extern const qvStringTableRec qvJapaneseStringTable[];

#endif
