#ifndef QV_TESTS_SUPPORT_UEMF_CHECK_H
#define QV_TESTS_SUPPORT_UEMF_CHECK_H

#include <string>

#include "tests/support/emfReader.h"

#ifdef QV_HAVE_UEMF
#include <uemf_endian.h>
#include <uemf_safe.h>
#endif

// An independent reader's verdict on a metafile: every record's size and
// contents checked by the system's EMF library. Empty when it accepts the
// whole file; the records it refuses otherwise.

namespace qvtest {

inline bool haveUemf()
{
#ifdef QV_HAVE_UEMF
    return true;
#else
    return false;
#endif
}

inline std::string uemfRejects(const std::string &path)
{
    std::string refused;
#ifdef QV_HAVE_UEMF
    EmfFile f = readEmf(path);
    if (!f.valid) return "not a metafile";
    const char *limit = reinterpret_cast<const char *>(f.data.data() + f.data.size());
    for (const EmfRecord &r : f.records) {
        const char *record = reinterpret_cast<const char *>(f.data.data() + r.offset);
        uint32_t size = 0, type = 0;
        // 1: the flag under which the library takes a little-endian record
        // as it stands on this (little-endian) host.
        if (!U_emf_record_sizeok(record, limit, &size, &type, 1) || !U_emf_record_safe(record))
            refused += "record " + std::to_string(r.type) + " at " + std::to_string(r.offset) + "; ";
    }
#else
    (void)path;
#endif
    return refused;
}

} // namespace qvtest

#endif
