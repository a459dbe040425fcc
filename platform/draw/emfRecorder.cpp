/*
 * Turns drawing state into a stream of EMF records in a file. Each record is built in a buffer
 * between begin and end, which fills in its size and passes a full buffer on to the file. Pens,
 * brushes, fonts and modes are compared with what was last written, so a record goes out just when
 * something changed. The mapping is tracked beside its records to collect the drawing's bounds in
 * device units. finish has to come last: it adds the closing record, then seeks back and replaces
 * the blank header with the final sizes, counts and bounds.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "platform/draw/emfRecorder.h"
#include "platform/draw/emfWriter.h"

// The recorder: record building, the file and its header, the mapping, and
// the objects and modes written ahead of the shapes that use them.

namespace qv::draw {

namespace {

constexpr uint32_t headerSize = 108;
constexpr uint32_t eofSize = 20;
// Records are written in pieces of about this size.
constexpr size_t flushSize = 64 * 1024;

// Stock objects have the top bit set and are neither created nor deleted; replace tests that bit.
constexpr uint32_t stockNullBrush = 0x80000005;
constexpr uint32_t stockNullPen = 0x80000008;
constexpr uint32_t bkTransparent = 1;
constexpr uint32_t fillWinding = 2;

// Overwrites four bytes that must already exist, low byte first whatever the machine's order:
// 0x464D4520 becomes 20 45 4D 46.
void put32(std::vector<unsigned char> *out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++) (*out)[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

int32_t narrow(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The clamp comes before the cast because converting a double outside the int64_t range is
// undefined. The limit lies just below 2⁵³, where doubles still hold each whole number.
int64_t floorOf(double v)
{
    return static_cast<int64_t>(std::floor(std::clamp(v, -9.0e15, 9.0e15)));
}

int64_t ceilOf(double v)
{
    return static_cast<int64_t>(std::ceil(std::clamp(v, -9.0e15, 9.0e15)));
}

uint32_t ropCode(int rop)
{
    switch (rop) {
    case QV_ROP_XOR:
        return 7; // R2_XORPEN
    case QV_ROP_NOTCOPY:
        return 4; // R2_NOTCOPYPEN
    case QV_ROP_MASK:
        return 9; // R2_MASKPEN
    case QV_ROP_MERGE:
        return 15; // R2_MERGEPEN
    default:
        return 13; // R2_COPYPEN
    }
}

// UTF-16 code units of a text, at most max of them.
std::vector<uint16_t> utf16(const char *text, size_t max)
{
    std::vector<uint16_t> units;
    glong n = 0;
    // Ill-formed UTF-8 makes GLib return null; the result is then empty, and g_free accepts the
    // null.
    gunichar2 *w = g_utf8_to_utf16(text != nullptr ? text : "", -1, nullptr, &n, nullptr);
    if (w != nullptr) units.assign(w, w + std::min<size_t>(static_cast<size_t>(n), max));
    g_free(w);
    return units;
}

} // namespace

// The stream's position is kept as the header's place, so a picture may begin in the middle of a
// file. A stream that cannot tell its position gives -1, and finish then fails.
EmfRecorder::EmfRecorder(std::FILE *file, const qvEmfReference &reference)
    : file_(file), origin_(std::ftell(file)), reference_(reference)
{
    out_.reserve(flushSize + 4096);
    // The header's place; its final content is written at the end.
    begin(EMR_HEADER);
    // begin wrote 8 of the 108 bytes. Sending the blank header through begin and end counts it
    // among the records and bytes.
    out_.resize(out_.size() + headerSize - 8);
    end();
    single(EMR_SETBKMODE, bkTransparent);
    single(EMR_SETPOLYFILLMODE, fillWinding);
}

EmfRecorder::~EmfRecorder()
{
    if (fontDescription_ != nullptr) pango_font_description_free(fontDescription_);
}

// Records cannot nest, since recordStart_ remembers one start. The size goes in as 0 until end
// knows it.
void EmfRecorder::begin(EmfRecordType type)
{
    recordStart_ = out_.size();
    u32(type);
    u32(0);
}

void EmfRecorder::u32(uint32_t v)
{
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    out_.insert(out_.end(), b, b + 4);
}

// Values beyond 32 bits are held at the limits instead of wrapping round.
void EmfRecorder::i32(int64_t v)
{
    u32(static_cast<uint32_t>(narrow(v)));
}

void EmfRecorder::f32(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    u32(bits);
}

void EmfRecorder::bytes(const void *data, size_t size)
{
    const auto *p = static_cast<const unsigned char *>(data);
    out_.insert(out_.end(), p, p + size);
    // Pads with zeros to a multiple of four, as the format demands of records: 5 bytes get 3 more,
    // 8 get none.
    out_.resize(out_.size() + (4 - size % 4) % 4, 0);
}

void EmfRecorder::end()
{
    const size_t size = out_.size() - recordStart_;
    put32(&out_, recordStart_ + 4, static_cast<uint32_t>(size));
    records_++;
    bytes_ += size;
    // Flushing waits for the end of a record, because it empties the buffer and recordStart_ would
    // no longer point at the size field.
    if (out_.size() >= flushSize) flush();
}

void EmfRecorder::single(EmfRecordType type, uint32_t value)
{
    begin(type);
    u32(value);
    end();
}

void EmfRecorder::flush()
{
    // After the first failed write nothing more is written, but the buffer is still emptied so
    // that it does not grow; finish reports the failure.
    if (ok_ && !out_.empty() && std::fwrite(out_.data(), 1, out_.size(), file_) != out_.size()) ok_ = false;
    out_.clear();
}

bool EmfRecorder::setMapMode(int mode)
{
    if (mode != QV_MM_TEXT && mode != QV_MM_ANISOTROPIC) return false;
    mapMode_ = mode;
    return true;
}

// With window origin 10, window extent 100, viewport extent 200 and viewport origin 5, x = 60 maps
// to (60 - 10) * 2 + 5 = 105.
void EmfRecorder::toDevice(double x, double y, double *dx, double *dy) const
{
    *dx = (x - static_cast<double>(windowOrg_[0])) * scaleX() + static_cast<double>(viewportOrg_[0]);
    *dy = (y - static_cast<double>(windowOrg_[1])) * scaleY() + static_cast<double>(viewportOrg_[1]);
}

double EmfRecorder::scaleX() const
{
    // recordWindowExt refuses a zero extent, which keeps the division defined. Extents of opposite
    // sign give a negative scale and flip the axis.
    return mapMode_ == QV_MM_ANISOTROPIC ? static_cast<double>(viewportExt_[0]) / static_cast<double>(windowExt_[0]) : 1.0;
}

double EmfRecorder::scaleY() const
{
    return mapMode_ == QV_MM_ANISOTROPIC ? static_cast<double>(viewportExt_[1]) / static_cast<double>(windowExt_[1]) : 1.0;
}

// The extremes are taken after mapping, since a negative scale swaps them, and rounded outwards. A
// count of 0 gives a box of zeros.
DeviceBox EmfRecorder::boxOf(const double *xs, const double *ys, int count) const
{
    double lx = 0, ly = 0, hx = 0, hy = 0;
    for (int i = 0; i < count; i++) {
        double dx, dy;
        toDevice(xs[i], ys[i], &dx, &dy);
        if (i == 0 || dx < lx) lx = dx;
        if (i == 0 || dx > hx) hx = dx;
        if (i == 0 || dy < ly) ly = dy;
        if (i == 0 || dy > hy) hy = dy;
    }
    return {floorOf(lx), floorOf(ly), ceilOf(hx), ceilOf(hy)};
}

// The margin is in device units, so it is added after mapping. The first point sets the bounds
// outright; merging it with a zero box would pull the origin in.
void EmfRecorder::cover(double x, double y, double margin)
{
    double dx, dy;
    toDevice(x, y, &dx, &dy);
    const DeviceBox b = {floorOf(dx - margin), floorOf(dy - margin), ceilOf(dx + margin), ceilOf(dy + margin)};
    if (!drawn_) {
        bounds_ = b;
        drawn_ = true;
        return;
    }
    bounds_ = {std::min(bounds_.left, b.left), std::min(bounds_.top, b.top), std::max(bounds_.right, b.right),
               std::max(bounds_.bottom, b.bottom)};
}

// Slot 0 stays taken because 0 means "none" in replace. The lowest free number is reused: with 1
// to 3 in use and 2 released, the next is 2, otherwise 4. This keeps the table short.
uint32_t EmfRecorder::allocHandle()
{
    if (handles_.empty()) handles_.push_back(true);
    for (size_t i = 1; i < handles_.size(); i++) {
        if (!handles_[i]) {
            handles_[i] = true;
            return static_cast<uint32_t>(i);
        }
    }
    handles_.push_back(true);
    return static_cast<uint32_t>(handles_.size() - 1);
}

// Selects the new object (a handle or a stock object) and deletes the one it
// replaces.
void EmfRecorder::replace(uint32_t *current, uint32_t created)
{
    // The new object is selected first, so that the old one is no longer in use when it is
    // deleted.
    single(EMR_SELECTOBJECT, created);
    if (*current != 0 && (*current & 0x80000000u) == 0) {
        single(EMR_DELETEOBJECT, *current);
        handles_[*current] = false;
    }
    *current = created;
}

void EmfRecorder::syncPen(const qvDrawContext *dc)
{
    const qvDrawPen &p = dc->pen;
    if (penKnown_ && p.style == pen_.style && p.width == pen_.width && p.pixel == pen_.pixel) return;
    pen_ = p;
    penKnown_ = true;
    // A style outside the range means no outline and needs no created object.
    if (p.style < QV_PEN_SOLID || p.style > QV_PEN_DASHDOTDOT) {
        replace(&penHandle_, stockNullPen);
        return;
    }
    // The old pen still holds its handle here, so the new one gets a different number.
    const uint32_t h = allocHandle();
    begin(EMR_CREATEPEN);
    u32(h);
    u32(static_cast<uint32_t>(p.style)); // the pen styles share the format's values
    i32(p.width > 1 ? p.width : 0);       // 0: one device pixel whatever the mapping
    i32(0);
    u32(static_cast<uint32_t>(p.pixel & 0xFFFFFF));
    end();
    replace(&penHandle_, h);
}

void EmfRecorder::syncBrush(const qvDrawContext *dc)
{
    const qvDrawBrush &b = dc->brush;
    // Two null brushes count as equal whatever their colours.
    if (brushKnown_ && (b.null != 0) == (brush_.null != 0) && (b.null != 0 || b.pixel == brush_.pixel)) return;
    brush_ = b;
    brushKnown_ = true;
    if (b.null) {
        replace(&brushHandle_, stockNullBrush);
        return;
    }
    const uint32_t h = allocHandle();
    begin(EMR_CREATEBRUSHINDIRECT);
    u32(h);
    u32(0); // BS_SOLID
    u32(static_cast<uint32_t>(b.pixel & 0xFFFFFF));
    u32(0);
    end();
    replace(&brushHandle_, h);
}

void EmfRecorder::syncFont(const qvDrawContext *dc)
{
    const qvDrawFont &f = dc->font;
    // fontKnown_ is tested first, so the descriptions are not compared before one has been kept.
    if (fontKnown_ && f.escapement == font_.escapement && f.weight == font_.weight && f.italic == font_.italic &&
        pango_font_description_equal(f.description, fontDescription_))
        return;
    font_ = f;
    fontKnown_ = true;
    if (fontDescription_ != nullptr) pango_font_description_free(fontDescription_);
    // A copy of its own for later comparisons, since the caller may free or change the selected
    // description in the meantime.
    fontDescription_ = pango_font_description_copy(f.description);
    double size = static_cast<double>(pango_font_description_get_size(f.description)) / PANGO_SCALE;
    // Sizes in points become pixels of the reference device: 12 points at 96 dpi give 16.
    if (!pango_font_description_get_size_is_absolute(f.description))
        size = size * static_cast<double>(reference_.dpi_y) / 72.0;
    // The first face of the family list, at most 31 units and a terminator.
    const char *families = pango_font_description_get_family(f.description);
    std::string face = families != nullptr ? families : "";
    face = face.substr(0, face.find(','));
    std::vector<uint16_t> name = utf16(face.c_str(), 31);
    name.resize(32, 0);

    const uint32_t h = allocHandle();
    begin(EMR_EXTCREATEFONTINDIRECTW);
    u32(h);
    i32(-std::lround(size)); // a character height
    i32(0);
    i32(f.escapement);
    i32(f.escapement);
    i32(f.weight);
    const unsigned char flags[8] = {static_cast<unsigned char>(f.italic ? 1 : 0), 0, 0, 1 /* DEFAULT_CHARSET */, 0, 0, 0, 0};
    bytes(flags, sizeof flags);
    std::vector<unsigned char> le(name.size() * 2);
    for (size_t i = 0; i < name.size(); i++) {
        le[2 * i] = static_cast<unsigned char>(name[i]);
        le[2 * i + 1] = static_cast<unsigned char>(name[i] >> 8);
    }
    // These 64 bytes, after five 32-bit values (20) and the flags (8), complete the 92 bytes that
    // the padding below subtracts.
    bytes(le.data(), le.size());
    // The panose extension (full name, style, version, size, match, vendor,
    // culture, classification) left empty, as the format allows.
    out_.resize(out_.size() + 320 - 92, 0);
    end();
    replace(&fontHandle_, h);
}

void EmfRecorder::syncRop(const qvDrawContext *dc)
{
    // Until the first mode is written the test fails, so the file states its mode even when it is
    // the usual one.
    if (ropKnown_ && dc->rop == rop_) return;
    rop_ = dc->rop;
    ropKnown_ = true;
    single(EMR_SETROP2, ropCode(rop_));
}

void EmfRecorder::syncTextColor(const qvDrawContext *dc)
{
    if (textKnown_ && dc->text_pixel == text_) return;
    text_ = dc->text_pixel;
    textKnown_ = true;
    single(EMR_SETTEXTCOLOR, static_cast<uint32_t>(text_ & 0xFFFFFF));
}

double EmfRecorder::penMargin(const qvDrawContext *dc) const
{
    // A one-pixel pen covers the pixels of its path and no more.
    if (dc->pen.style < QV_PEN_SOLID || dc->pen.style > QV_PEN_DASHDOTDOT || dc->pen.width <= 1) return 0.0;
    // Half the width lies on each side of the path, and the larger scale covers both axes: width
    // 10 at scales 0.5 and -2 gives 10.
    return dc->pen.width * std::max(std::fabs(scaleX()), std::fabs(scaleY())) / 2.0;
}

// Writes 27 fields of four bytes, 108 in all. Their order is the format's, so a field added or
// dropped would shift all that follow.
void EmfRecorder::writeHeader(std::vector<unsigned char> *out) const
{
    out->assign(headerSize, 0);
    size_t at = 0;
    auto put = [&](int64_t v) {
        put32(out, at, static_cast<uint32_t>(narrow(v)));
        at += 4;
    };
    const double mmX = 25.4 / reference_.dpi_x, mmY = 25.4 / reference_.dpi_y;
    put(EMR_HEADER);
    put(headerSize);
    put(bounds_.left);
    put(bounds_.top);
    put(bounds_.right);
    put(bounds_.bottom);
    // The frame: the bounds in hundredths of a millimetre, covering the last
    // pixel whole.
    if (drawn_) {
        put(floorOf(static_cast<double>(bounds_.left) * 100 * mmX));
        put(floorOf(static_cast<double>(bounds_.top) * 100 * mmY));
        // The edge is inclusive: at 254 dpi a right bound of 19 gives (19 + 1) * 100 * 0.1 - 1 =
        // 199.
        put(ceilOf(static_cast<double>(bounds_.right + 1) * 100 * mmX) - 1);
        put(ceilOf(static_cast<double>(bounds_.bottom + 1) * 100 * mmY) - 1);
    } else {
        // Right and bottom below left and top mark an empty frame.
        put(0), put(0), put(-1), put(-1);
    }
    put(0x464D4520); // " EMF"
    put(0x10000);
    put(static_cast<int64_t>(std::min<uint64_t>(bytes_, UINT32_MAX)));
    put(records_);
    // The size of the handle table, not the number of objects: slot 0 counts, so three handles
    // give 4, and none give 1.
    const uint32_t handles = static_cast<uint32_t>(std::max<size_t>(handles_.size(), 1));
    put(handles & 0xFFFF); // with the reserved half-word 0
    put(0);                // no description
    put(0);
    put(0); // no palette
    put(reference_.width);
    put(reference_.height);
    // The reference size in millimetres, as 1920 pixels at 96 dpi are 508; the last two fields
    // repeat it in micrometres.
    put(std::lround(reference_.width * mmX));
    put(std::lround(reference_.height * mmY));
    put(0); // no pixel format
    put(0);
    put(0); // no OpenGL records
    put(std::lround(reference_.width * mmX * 1000));
    put(std::lround(reference_.height * mmY * 1000));
}

// The closing record is written and flushed before the header is built, so that the header's
// counts include it. Afterwards the stream stands just behind the header, not at the picture's
// end.
bool EmfRecorder::finish()
{
    begin(EMR_EOF);
    u32(0);  // no palette entries
    u32(16); // where they would start
    // The record ends by repeating its own size: 8 bytes of type and size and three values of 4.
    u32(eofSize);
    end();
    flush();
    std::vector<unsigned char> header;
    writeHeader(&header);
    if (ok_ && (origin_ < 0 || std::fseek(file_, origin_, SEEK_SET) != 0 ||
                std::fwrite(header.data(), 1, header.size(), file_) != header.size()))
        ok_ = false;
    // The header's size field has 32 bits, so a longer picture is reported as failed.
    if (bytes_ > UINT32_MAX) ok_ = false;
    return std::fflush(file_) == 0 && std::ferror(file_) == 0 && ok_;
}

// Needs a recorder. The context outlives it without one and no longer counts as recording; the
// file is left open for its owner.
bool endRecording(qvDrawContext *dc)
{
    EmfRecorder *r = dc->recorder;
    dc->recorder = nullptr;
    const bool ok = r->finish();
    delete r;
    return ok;
}

} // namespace qv::draw

using qv::draw::EmfRecorder;

qvDrawContext *qvCreateEmfDrawContext(std::FILE *stream, const qvEmfReference *reference)
{
    if (stream == nullptr || reference == nullptr || reference->width < 1 || reference->height < 1 ||
        reference->dpi_x < 1 || reference->dpi_y < 1)
        return nullptr;
    auto *recorder = new (std::nothrow) EmfRecorder(stream, *reference);
    if (recorder == nullptr) return nullptr;
    // With no surface, a primitive must turn to the recorder before it touches cr or surface, as
    // qvCopyArea does.
    qvDrawContext *dc = qv::draw::newContext(nullptr);
    if (dc == nullptr) {
        delete recorder;
        return nullptr;
    }
    dc->recorder = recorder;
    dc->device = {reference->dpi_x, reference->dpi_y, 0, 0, reference->width, reference->height};
    return dc;
}

bool qvCloseEmfDrawContext(qvDrawContext *dc)
{
    if (!qvIsEmfDrawContext(dc)) return false;
    // Ended here so that the result can be returned; the recorder is then null, and freeing the
    // context does not end it again. A context that is not recording is refused and not freed.
    const bool ok = qv::draw::endRecording(dc);
    qvFreeDrawContext(dc);
    return ok;
}

bool qvIsEmfDrawContext(const qvDrawContext *dc)
{
    return dc != nullptr && dc->recorder != nullptr;
}

bool qvGetEmfReference(const qvDrawContext *dc, qvEmfReference *reference)
{
    if (!qvIsEmfDrawContext(dc) || reference == nullptr) return false;
    *reference = dc->recorder->reference();
    return true;
}

uint32_t qvEmfRecordCount(const qvDrawContext *dc)
{
    return qvIsEmfDrawContext(dc) ? dc->recorder->records() : 0;
}

namespace {

// A recorded pair of 32-bit values.
bool pair(qvDrawContext *dc, qv::draw::EmfRecordType type, long a, long b)
{
    EmfRecorder *r = dc->recorder;
    r->begin(type);
    r->i32(a);
    r->i32(b);
    r->end();
    return true;
}

// Origins beyond a 32-bit field are held at its edge, as written.
long held(long v)
{
    return std::clamp<long>(v, INT32_MIN, INT32_MAX);
}

bool extent(long cx, long cy)
{
    // A zero extent would make the scale undefined. Values beyond 32 bits are refused, not held,
    // since holding them would change the ratio.
    return cx != 0 && cy != 0 && cx >= INT32_MIN && cx <= INT32_MAX && cy >= INT32_MIN && cy <= INT32_MAX;
}

} // namespace

bool qv::draw::recordMapMode(qvDrawContext *dc, int mode)
{
    // The recorder checks the mode first, so a refused one leaves no record.
    if (!qvIsEmfDrawContext(dc) || !dc->recorder->setMapMode(mode)) return false;
    dc->recorder->single(qv::draw::EMR_SETMAPMODE, static_cast<uint32_t>(mode));
    return true;
}

bool qv::draw::recordWindowExt(qvDrawContext *dc, long cx, long cy)
{
    if (!qvIsEmfDrawContext(dc) || !extent(cx, cy)) return false;
    // Kept in either mode, but the scale uses the extents in QV_MM_ANISOTROPIC alone.
    dc->recorder->setWindowExt(cx, cy);
    return pair(dc, qv::draw::EMR_SETWINDOWEXTEX, cx, cy);
}

bool qv::draw::recordViewportExt(qvDrawContext *dc, long cx, long cy)
{
    if (!qvIsEmfDrawContext(dc) || !extent(cx, cy)) return false;
    dc->recorder->setViewportExt(cx, cy);
    return pair(dc, qv::draw::EMR_SETVIEWPORTEXTEX, cx, cy);
}

bool qv::draw::recordWindowOrg(qvDrawContext *dc, long x, long y)
{
    if (!qvIsEmfDrawContext(dc)) return false;
    // Held before both uses, so that the tracked mapping and the record carry the same numbers.
    x = held(x), y = held(y);
    dc->recorder->setWindowOrg(x, y);
    return pair(dc, qv::draw::EMR_SETWINDOWORGEX, x, y);
}

bool qv::draw::recordViewportOrg(qvDrawContext *dc, long x, long y)
{
    if (!qvIsEmfDrawContext(dc)) return false;
    x = held(x), y = held(y);
    // Unlike the extents, the origins shift coordinates in both mapping modes.
    dc->recorder->setViewportOrg(x, y);
    return pair(dc, qv::draw::EMR_SETVIEWPORTORGEX, x, y);
}
