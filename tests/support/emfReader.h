/*
 * Loads a whole metafile into memory and cuts it into records, each with its own copy of its
 * bytes. Fields are then decoded on demand by byte offset within a record, so tests can check
 * single values, the order of record types or the records of one type. Parsing stops at the first
 * malformed record, and the result's valid flag tells whether the file was read through to its
 * end.
 */
#ifndef QV_TESTS_SUPPORT_EMF_READER_H
#define QV_TESTS_SUPPORT_EMF_READER_H

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// A small reader of enhanced metafiles for the tests: the file's records
// (type, size and 32-bit fields), checked only for what any reader needs
// (each record at least 8 bytes, a multiple of 4, inside the file).

namespace qvtest {

// Record types of the format.
enum EmfType : uint32_t {
    EMF_HEADER = 1,
    EMF_POLYGON = 3,
    EMF_SETWINDOWEXTEX = 9,
    EMF_SETVIEWPORTEXTEX = 11,
    EMF_SETVIEWPORTORGEX = 12,
    EMF_EOF = 14,
    EMF_SETPIXELV = 15,
    EMF_SETMAPMODE = 17,
    EMF_SETBKMODE = 18,
    EMF_SETPOLYFILLMODE = 19,
    EMF_SETROP2 = 20,
    EMF_SETTEXTCOLOR = 24,
    EMF_MOVETOEX = 27,
    EMF_SELECTOBJECT = 37,
    EMF_CREATEPEN = 38,
    EMF_CREATEBRUSH = 39,
    EMF_DELETEOBJECT = 40,
    EMF_RECTANGLE = 43,
    EMF_ARC = 45,
    EMF_PIE = 47,
    EMF_LINETO = 54,
    EMF_STRETCHDIBITS = 81,
    EMF_CREATEFONT = 82,
    EMF_EXTTEXTOUTW = 84,
};

struct EmfRecord {
    uint32_t type = 0;
    uint32_t size = 0;
    size_t offset = 0;                   // in the file
    std::vector<unsigned char> bytes;    // the whole record

    // Offsets count from the start of the record, type and size included. Bytes are joined low
    // first, and a read past the end yields 0xDEADBEEF rather than touching memory outside the
    // record.
    uint32_t u32(size_t at) const
    {
        if (at + 4 > bytes.size()) return 0xDEADBEEF;
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    }
    int32_t i32(size_t at) const { return static_cast<int32_t>(u32(at)); }
    // The 32-bit fields after type and size.
    std::vector<int32_t> fields(size_t count) const
    {
        std::vector<int32_t> v;
        for (size_t i = 0; i < count; i++) v.push_back(i32(8 + 4 * i));
        return v;
    }
};

// The header accessors index records[0] unchecked, so check valid before calling them.
struct EmfFile {
    bool valid = false;
    std::vector<unsigned char> data;
    std::vector<EmfRecord> records;

    // Header fields.
    int32_t bound(int i) const { return records[0].i32(8 + 4 * i); }  // left, top, right, bottom
    int32_t frame(int i) const { return records[0].i32(24 + 4 * i); }
    uint32_t signature() const { return records[0].u32(40); }
    uint32_t bytesField() const { return records[0].u32(48); }
    uint32_t recordsField() const { return records[0].u32(52); }
    // The handle count is a 16-bit field; the mask removes the reserved half above it.
    uint32_t handles() const { return records[0].u32(56) & 0xFFFF; }
    int32_t device(int i) const { return records[0].i32(72 + 4 * i); }
    int32_t millimetres(int i) const { return records[0].i32(80 + 4 * i); }

    // The pointers lead into records, so they last only while this object lives and records is
    // unchanged.
    std::vector<const EmfRecord *> ofType(uint32_t type) const
    {
        std::vector<const EmfRecord *> v;
        for (const EmfRecord &r : records)
            if (r.type == type) v.push_back(&r);
        return v;
    }
    std::vector<uint32_t> types() const
    {
        std::vector<uint32_t> v;
        for (const EmfRecord &r : records) v.push_back(r.type);
        return v;
    }
};

inline EmfFile readEmf(const std::string &path)
{
    EmfFile f;
    std::ifstream in(path, std::ios::binary);
    f.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    size_t at = 0;
    while (at + 8 <= f.data.size()) {
        EmfRecord r;
        r.offset = at;
        // The first 8 bytes are loaded alone, because the size they contain must be checked before
        // the whole record is copied.
        r.bytes.assign(f.data.begin() + static_cast<long>(at), f.data.begin() + static_cast<long>(at + 8));
        r.type = r.u32(0);
        r.size = r.u32(4);
        // A size of 0 would keep the loop in place for ever. On this return valid stays false, but
        // the records read so far remain.
        if (r.size < 8 || r.size % 4 != 0 || at + r.size > f.data.size()) return f;
        r.bytes.assign(f.data.begin() + static_cast<long>(at), f.data.begin() + static_cast<long>(at + r.size));
        f.records.push_back(std::move(r));
        at += f.records.back().size;
    }
    // Up to 7 leftover bytes end the loop but fail the first test. The 88 bytes cover the furthest
    // header field read above, millimetres(1) at 84 to 87. A file that cannot be opened gives no
    // records and so is not valid.
    f.valid = at == f.data.size() && !f.records.empty() && f.records[0].type == 1 && f.records[0].size >= 88;
    return f;
}

} // namespace qvtest

#endif
