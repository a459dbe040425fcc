#ifndef QV_PLATFORM_DRAW_EMF_WRITER_H
#define QV_PLATFORM_DRAW_EMF_WRITER_H

#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/draw/drawInternal.h"
#include "platform/draw/qvEmfRecorder.h"

namespace qv::draw {

// Record types of the file format.
enum EmfRecordType : uint32_t {
    EMR_HEADER = 1,
    EMR_POLYGON = 3,
    EMR_SETWINDOWEXTEX = 9,
    EMR_SETWINDOWORGEX = 10,
    EMR_SETVIEWPORTEXTEX = 11,
    EMR_SETVIEWPORTORGEX = 12,
    EMR_EOF = 14,
    EMR_SETPIXELV = 15,
    EMR_SETMAPMODE = 17,
    EMR_SETBKMODE = 18,
    EMR_SETPOLYFILLMODE = 19,
    EMR_SETROP2 = 20,
    EMR_SETTEXTCOLOR = 24,
    EMR_MOVETOEX = 27,
    EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40,
    EMR_RECTANGLE = 43,
    EMR_ARC = 45,
    EMR_PIE = 47,
    EMR_LINETO = 54,
    EMR_STRETCHDIBITS = 81,
    EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTW = 84,
};

// A rectangle in reference-device pixels, both corners included.
struct DeviceBox {
    int64_t left, top, right, bottom;
};

// The recorder behind a recording context: the caller's stream, the record being
// built, the counts and bounds for the header, the mapping, and the objects
// and modes already written.
class EmfRecorder {
public:
    EmfRecorder(std::FILE *file, const qvEmfReference &reference);
    ~EmfRecorder();
    EmfRecorder(const EmfRecorder &) = delete;
    EmfRecorder &operator=(const EmfRecorder &) = delete;

    const qvEmfReference &reference() const { return reference_; }
    uint32_t records() const { return records_; }

    // Building one record: begin, the fields, end (which fills in its size).
    void begin(EmfRecordType type);
    void u32(uint32_t v);
    void i32(int64_t v); // held to the 32-bit range
    void f32(float v);
    void bytes(const void *data, size_t size); // padded to four bytes
    void end();
    // A record of one 32-bit value.
    void single(EmfRecordType type, uint32_t value);

    // Mapping (recorded by the caller).
    bool setMapMode(int mode);
    void setWindowExt(int64_t cx, int64_t cy) { windowExt_[0] = cx, windowExt_[1] = cy; }
    void setWindowOrg(int64_t x, int64_t y) { windowOrg_[0] = x, windowOrg_[1] = y; }
    void setViewportExt(int64_t cx, int64_t cy) { viewportExt_[0] = cx, viewportExt_[1] = cy; }
    void setViewportOrg(int64_t x, int64_t y) { viewportOrg_[0] = x, viewportOrg_[1] = y; }
    // Logical to device, and the device size of a logical length on each axis.
    void toDevice(double x, double y, double *dx, double *dy) const;
    double scaleX() const;
    double scaleY() const;

    // Extends the bounds by a logical point, grown by a device margin.
    void cover(double x, double y, double margin = 0.0);
    // The device box of logical points (for a record's own bounds).
    DeviceBox boxOf(const double *xs, const double *ys, int count) const;

    // Writes what differs between the context's selections and the file's.
    void syncPen(const qvDrawContext *dc);
    void syncBrush(const qvDrawContext *dc);
    void syncFont(const qvDrawContext *dc);
    void syncRop(const qvDrawContext *dc);
    void syncTextColor(const qvDrawContext *dc);
    // Half a wide pen's width in device pixels (0 for a thin pen or none).
    double penMargin(const qvDrawContext *dc) const;

    // Writes the end record and the header; closes the file.
    bool finish();

private:
    void flush();
    void writeHeader(std::vector<unsigned char> *out) const;
    uint32_t allocHandle();
    void replace(uint32_t *current, uint32_t created);

    std::FILE *file_;
    long origin_; // where the header goes: the stream's place at the start
    qvEmfReference reference_;
    bool ok_ = true;
    std::vector<unsigned char> out_;     // records waiting to be written
    size_t recordStart_ = 0;
    uint32_t records_ = 0;
    uint64_t bytes_ = 0;
    bool drawn_ = false;
    DeviceBox bounds_ = {0, 0, -1, -1};

    int mapMode_ = QV_MM_TEXT;
    int64_t windowExt_[2] = {1, 1}, windowOrg_[2] = {0, 0};
    int64_t viewportExt_[2] = {1, 1}, viewportOrg_[2] = {0, 0};

    std::vector<bool> handles_;          // index 0 is the file's own
    uint32_t penHandle_ = 0, brushHandle_ = 0, fontHandle_ = 0;
    bool penKnown_ = false, brushKnown_ = false, fontKnown_ = false, ropKnown_ = false, textKnown_ = false;
    qvDrawPen pen_{};
    qvDrawBrush brush_{};
    qvDrawFont font_{};
    PangoFontDescription *fontDescription_ = nullptr; // a copy of the recorded one
    int rop_ = 0;
    unsigned long text_ = 0;
};

} // namespace qv::draw

#endif
