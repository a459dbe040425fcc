/*
 * Opens, structures and closes the PostScript output and keeps the graphics state the drawing code
 * relies on. Callers open a file or stream, set resolution and paper offset while no page has
 * begun, begin the document, draw and start new pages, then close, which also ends a document
 * still open. Setters record their value in the shared record, and those for style, width and
 * colour also write to an open page. PostScript's state is restored at a page's end, so beginPage
 * resets the matching fields and has style and colour written again when next needed.
 */
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <locale.h>

#include "base/qvAtomicFile.h"
#include "toolkit/output/psWriterInternal.h"

// The PostScript writer's file, document structure, pages and graphics
// state.

namespace {

// PostScript's default unit is 1/72 inch and an inch is 25.4 mm, so a width of 210 mm is about 595
// points.
constexpr double pointsPerMM = 72.0 / 25.4;
constexpr double defaultOffset = 20.0 * pointsPerMM;

bool usable(qvPSFile ps)
{
    return ps != nullptr && ps->fp != nullptr;
}

double pageFactor(qvPSFile ps)
{
    return ps->half_size ? 0.5 : 1.0;
}

const char *yesNo(int flag)
{
    return flag ? "true" : "false";
}

// The destination must hold QV_PS_TEXT_SIZE bytes; longer text is cut and still terminated.
void copyText(char *to, const char *from)
{
    snprintf(to, QV_PS_TEXT_SIZE, "%s", from);
}

void writeHeader(qvPSFile ps)
{
    psPrint(ps, ps->eps ? "%%!PS-Adobe-2.0 EPSF-2.0\n" : "%%!PS-Adobe-2.0\n");
    psPrint(ps, "%%%%Creator: %s\n", ps->creator);
    psPrint(ps, "%%%%DocumentFonts: %s\n", ps->font_name);
    const double k = pageFactor(ps);
    // In landscape the rotated drawing takes its height across the paper, so the box swaps the
    // two.
    const double w = ps->landscape ? ps->height : ps->width;
    const double h = ps->landscape ? ps->width : ps->height;
    psPrint(ps, "%%%%BoundingBox: %.0f %.0f ", std::floor(ps->x_offset), std::floor(ps->y_offset));
    // The upper corner is the scaled size plus the offset: 100 by 50 mm at the default offset is
    // 283.46 + 56.69 and 141.73 + 56.69, giving 340 198.
    psPrint(ps, "%ld %ld\n", static_cast<long>(std::floor(w * k + ps->x_offset)),
            static_cast<long>(std::floor(h * k + ps->y_offset)));
    // The count is not known yet; qvPSEndDocument writes it in the trailer.
    if (!ps->eps) psPrint(ps, "%%%%Pages: (atend)\n");
    psPrint(ps, "%%%%EndComments\n");
    if (ps->duplex || ps->copies >= 2) {
        psPrint(ps, "<< ");
        if (ps->duplex) psPrint(ps, "/Duplex true /Tumble %s\n", yesNo(ps->tumble));
        if (ps->copies > 1) psPrint(ps, "    /NumCopies %d /Collate %s", ps->copies, yesNo(ps->collate));
        psPrint(ps, ">> setpagedevice\n");
    }
}

void writeProlog(qvPSFile ps)
{
    psPrint(ps, "/qvpsdict 50 dict def\nqvpsdict begin\n");
    psPrint(ps, "/Color %s def\n", yesNo(ps->color));
    // A width of 1 at a scale of 10 gives 5 device units, which is half a point when the
    // resolution factors are 1 and the size is not halved.
    psPrint(ps, "/qvpslinewidth %.3f def\n", ps->line_width * ps->scale * 0.5);
    psPrint(ps, "/Lshow { currentpoint stroke moveto\n    0 0 rmoveto show } def\n");
    psPrint(ps, "/Rshow { currentpoint stroke moveto\n    dup stringwidth pop neg 0 rmoveto show } def\n");
    psPrint(ps, "/Cshow { currentpoint stroke moveto\n    dup stringwidth pop -2 div 0 rmoveto show } def\n");
    // qvpslinewidth is looked up each time the procedure runs, so redefining it on a page is
    // enough to change the width. The stroke comes first so that pending lines keep their old
    // width.
    psPrint(ps, "/NL { stroke qvpslinewidth setlinewidth } def\n");
    // Dash lengths are in tenfold device units at a scale of 10, so "6 dashlen" leaves 60.
    psPrint(ps, "/dashlen {%ld mul} def\n", static_cast<long>(std::floor(ps->scale)));
    psPrint(ps, "/Lsolid { NL [] 0 setdash } def\n");
    psPrint(ps, "/Ldash { NL [6 dashlen 3 dashlen] 0 setdash } def\n");
    psPrint(ps, "/Ldot { NL [1 dashlen 3 dashlen] 0 setdash } def\n");
    psPrint(ps, "/Ldashdot { NL [1 dashlen 3 dashlen 6 dashlen 3 dashlen] 0 setdash } def\n");
    psPrint(ps, "/Ldashdotdot { NL [1 dashlen 3 dashlen 6 dashlen 3 dashlen 1 dashlen 3 dashlen] 0 setdash } def\n");
    psPrint(ps, "/BL { stroke qvpslinewidth 2 mul setlinewidth } def\n");
    psPrint(ps, "/Lborder { BL [] 0 setdash } def\n");
    psPrint(ps, "/GL { stroke qvpslinewidth 2 div setlinewidth } def\n");
    psPrint(ps, "/Lgrid { GL [1 dashlen 3 dashlen] 0 setdash } def\n");
    psPrint(ps, "end\n%%%%EndProlog\n");
}

void beginPage(qvPSFile ps)
{
    // Counting the page is also what makes psInPage true, so this is the step that allows drawing.
    ps->page_count++;
    if (!ps->eps) psPrint(ps, "%%%%Page: %d %d\n", ps->page_count, ps->page_count);
    psPrint(ps, "qvpsdict begin\ngsave\n");
    psPrint(ps, "%.0f %.0f translate\n", ps->x_offset, ps->y_offset);
    const double k = pageFactor(ps);
    // One device unit becomes a tenth of a point with a scale of 10 and no other factor. The
    // offset is translated before this, while units are still points.
    psPrint(ps, "%.3f %.3f scale\n", k * ps->x_factor / ps->scale, k * ps->y_factor / ps->scale);
    // After the turn the y axis points left, so moving back by the height puts the drawing to the
    // right of the offset point again.
    if (ps->landscape) psPrint(ps, "90 rotate\n0 %ld translate\n", static_cast<long>(-(ps->height * ps->scale)));
    psPrint(ps, "0 setgray\n");
    psWriteFontLine(ps);
    psPrint(ps, "newpath\n");
    // The previous page's grestore dropped its line width and dash pattern, so the style must be
    // run again.
    ps->style_applied = 0;
    ps->segment_count = 0;
    ps->path_open = 0;
    ps->last_x = ps->last_y = -5000;
    // The page starts in black: the first colour drawn on it is written
    // again even when the previous page ended in it.
    ps->red = ps->green = ps->blue = -1.0;
}

void endPage(qvPSFile ps)
{
    if (ps->defining) {
        // A definition left open would swallow the page end.
        psPrint(ps, "    closepath } def\n");
        ps->defining = 0;
    }
    if (ps->path_open) psPrint(ps, "stroke\n");
    // These undo beginPage in reverse: the graphics state first, then the dictionary.
    psPrint(ps, "grestore\nend\nshowpage\n");
    ps->segment_count = 0;
    ps->path_open = 0;
}

// A number not listed gives null, and writeStyle then names no procedure.
const char *styleProcedure(int style)
{
    switch (style) {
    case 0: return "Lsolid";
    case 1: return "Ldash";
    case 2: return "Ldot";
    case 3: return "Ldashdot";
    case 4: return "Ldashdotdot";
    case 10: return "Lborder";
    case 11: return "Lgrid";
    default: return nullptr;
    }
}

// Runs the current style's procedure, which strokes what is pending and
// sets the width; an open path keeps its current point.
void writeStyle(qvPSFile ps)
{
    // The procedure's stroke clears the current point, so its coordinates wait on the operand
    // stack until the moveto below takes them.
    if (ps->path_open) psPrint(ps, "currentpoint\n");
    const char *procedure = styleProcedure(ps->line_style);
    if (procedure != nullptr) psPrint(ps, "%s\n", procedure);
    if (ps->path_open) psPrint(ps, " moveto\n");
    // Clearing this makes the next line start with an absolute moveto.
    ps->path_open = 0;
    ps->style_applied = 1;
    ps->segment_count = 0;
}

// Ends the pending path where it is, so that what follows starts from its
// current point with new stroke parameters.
void strokeInPlace(qvPSFile ps)
{
    if (!ps->path_open) return;
    // path_open, last_x and last_y stay as they are, because the current point has not moved.
    psPrint(ps, "currentpoint stroke moveto\n");
    ps->segment_count = 0;
}

} // namespace

void psPrint(qvPSFile ps, const char *format, ...)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    // uselocale switches only the calling thread, and the previous locale is put back after the
    // output.
    const locale_t previous = uselocale(cLocale);
    va_list ap;
    va_start(ap, format);
    // A failed write is not reported here; the stream's error flag keeps it for qvPSCloseFile.
    vfprintf(ps->fp, format, ap);
    va_end(ap);
    uselocale(previous);
}

long psX(qvPSFile ps, long x)
{
    return static_cast<long>(std::floor(static_cast<double>(x) * ps->scale));
}

long psY(qvPSFile ps, long y)
{
    // The page height is taken in logical units before y is subtracted. At 100 mm, factor 1 and
    // scale 10, y = 10 gives (283.46 - 10) * 10, so 2734.
    const double v = ps->top_down ? ps->height / ps->y_factor - static_cast<double>(y) : static_cast<double>(y);
    return static_cast<long>(std::floor(v * ps->scale));
}

void psStrokePending(qvPSFile ps)
{
    if (ps->path_open) psPrint(ps, "stroke\n");
    ps->path_open = 0;
    ps->segment_count = 0;
}

void psWriteFontLine(qvPSFile ps)
{
    psPrint(ps, "/%s findfont %ld scalefont setfont\n", ps->font_name, ps->font_size_du);
}

void psApplyLineStyle(qvPSFile ps)
{
    // -1 means that no style was chosen; the first drawing then settles on solid.
    if (ps->line_style == -1)
        ps->line_style = 0;
    else if (ps->style_applied)
        return;
    // The width is defined before the style procedure runs, because the procedure reads it.
    psPrint(ps, "/qvpslinewidth %.3f def\n", ps->line_width * ps->scale * 0.5);
    writeStyle(ps);
}

qvPSFile qvPSOpenFile(const char *name, double width, double height, long options)
{
    auto *file = new qv::AtomicFile;
    // The record writes to a stream that belongs to file, so file has to live until qvPSCloseFile
    // commits and deletes it. If either step fails, file is deleted at once and null returned.
    qvPSFile ps = file->open(name, qvGetStdout()) ? qvPSOpenStream(file->stream(), width, height, options) : nullptr;
    if (ps == nullptr) {
        delete file;
        return nullptr;
    }
    ps->file = file;
    return ps;
}

// Only fills in the record, with sizes turned from millimetres into points; the first output comes
// from qvPSBeginDocument. The stream remains the caller's, as qvPSCloseFile flushes it without
// closing it.
qvPSFile qvPSOpenStream(FILE *stream, double width, double height, long options)
{
    if (stream == nullptr) return nullptr;
    auto *ps = new qvPSFileRec();
    ps->fp = stream;
    ps->color = (options & QV_PS_GRAY) ? 0 : 1;
    ps->landscape = (options & QV_PS_LANDSCAPE) != 0;
    ps->eps = (options & QV_PS_EPS) != 0;
    ps->half_size = (options & QV_PS_HALF_SIZE) != 0;
    ps->top_down = (options & QV_PS_TOP_DOWN) != 0;
    ps->duplex = (options & QV_PS_DUPLEX) != 0;
    // Tumble counts only together with duplex, so both bits must be set.
    ps->tumble = (options & (QV_PS_DUPLEX | QV_PS_TUMBLE)) == (QV_PS_DUPLEX | QV_PS_TUMBLE);
    ps->copies = 1;
    ps->collate = 1;
    ps->scale = 10.0;
    copyText(ps->creator, "qvPSFile");
    copyText(ps->locale, "C");
    copyText(ps->font_name, "Helvetica");
    ps->font_size = 14;
    ps->font_size_du = static_cast<long>(std::floor(ps->font_size * ps->scale));
    ps->x_offset = ps->y_offset = defaultOffset;
    ps->width = width * pointsPerMM;
    ps->height = height * pointsPerMM;
    ps->x_factor = ps->y_factor = 1.0;
    ps->line_width = 1;
    ps->line_style = -1;
    // No real colour lies near -1, so the first one set on a page is written.
    ps->red = ps->green = ps->blue = -1.0;
    return ps;
}

// Frees the record even when writing failed, so ps must not be used afterwards. A result of 0
// means that the output is not complete.
qvBool qvPSCloseFile(qvPSFile ps)
{
    if (!usable(ps)) return 0;
    // A file never begun stays empty: a page end and trailer without the
    // header would not run.
    if (ps->page_count > 0 && !ps->ended) qvPSEndDocument(ps);
    // A file the disk could not take whole is not reported as written, and
    // does not replace the previous one.
    bool written = std::fflush(ps->fp) == 0 && std::ferror(ps->fp) == 0;
    if (ps->file != nullptr) written = written && ps->file->commit();
    delete ps->file;
    delete ps;
    return written ? 1 : 0;
}

qvBool qvPSBeginDocument(qvPSFile ps)
{
    // A document can begin only once, since the first page raises page_count and it does not go
    // back.
    if (!usable(ps) || ps->ended || ps->page_count > 0) return 0;
    writeHeader(ps);
    writeProlog(ps);
    beginPage(ps);
    return 1;
}

qvBool qvPSEndDocument(qvPSFile ps)
{
    if (!psInPage(ps)) return 0;
    endPage(ps);
    psPrint(ps, "%%%%Trailer\n");
    if (!ps->eps) psPrint(ps, "%%%%Pages: %d\n", ps->page_count);
    // From here on psInPage is false, so further drawing and pages are refused.
    ps->ended = 1;
    return 1;
}

qvBool qvPSNewPage(qvPSFile ps)
{
    if (!psInPage(ps)) return 0;
    endPage(ps);
    beginPage(ps);
    return 1;
}

qvBool qvPSSetLocale(qvPSFile ps, const char *name)
{
    if (!usable(ps) || name == nullptr) return 0;
    // Nothing is written, since the locale is read only when a string is drawn.
    copyText(ps->locale, name);
    return 1;
}

qvBool qvPSSetLineStyle(qvPSFile ps, int style)
{
    if (!usable(ps) || ps->defining) return 0;
    // Before the first page the style is only stored, and the first drawing that needs it writes
    // it.
    if (!psInPage(ps)) {
        ps->line_style = style;
        ps->style_applied = 0;
        return 1;
    }
    if (ps->style_applied && ps->line_style == style) return 1;
    ps->line_style = style;
    writeStyle(ps);
    return 1;
}

qvBool qvPSSetLineWidth(qvPSFile ps, int width)
{
    if (!usable(ps) || ps->defining) return 0;
    if (ps->line_width == width) return 1;
    ps->line_width = width;
    // The width reaches the page through the style procedure, which the
    // next drawing command runs again.
    ps->style_applied = 0;
    if (!psInPage(ps)) return 1;
    // Pending lines are stroked before the new width is defined, so they keep the old one.
    strokeInPlace(ps);
    psPrint(ps, "/qvpslinewidth %.3f def\n", width * ps->scale * 0.5);
    return 1;
}

qvBool qvPSSetColor(qvPSFile ps, double red, double green, double blue)
{
    if (!usable(ps) || ps->defining) return 0;
    // Outside a page there is nothing to keep: every page starts in black.
    if (!psInPage(ps)) return 1;
    constexpr double step = 1.0 / 256.0;
    // Differences below 1/256 in all three components count as the same colour and write nothing.
    if (std::fabs(red - ps->red) < step && std::fabs(green - ps->green) < step && std::fabs(blue - ps->blue) < step)
        return 1;
    // Lines already in the path keep the colour they were drawn in.
    strokeInPlace(ps);
    const double grey = 0.298912 * red + 0.586611 * green + 0.114478 * blue;
    // The choice is left to PostScript, which tests the prolog's Color: pure red shows as red or
    // as a grey of 0.299.
    psPrint(ps, "Color {%.3f %.3f %.3f setrgbcolor} {%.3f setgray} ifelse\n", red, green, blue, grey);
    ps->red = red;
    ps->green = green;
    ps->blue = blue;
    return 1;
}

// 1 centres and 2 right-aligns later strings at their point; other values start there.
qvBool qvPSSetTextAlignment(qvPSFile ps, int alignment)
{
    if (!usable(ps)) return 0;
    ps->string_alignment = alignment;
    return 1;
}

qvBool qvPSSetTextAngle(qvPSFile ps, int degrees)
{
    if (!usable(ps)) return 0;
    ps->string_rotation = degrees;
    return 1;
}

qvBool qvPSSetResolution(qvPSFile ps, double x_factor, double y_factor)
{
    // The negated tests also refuse NaN. After the first page the factors are fixed, because that
    // page's scale is already written.
    if (!usable(ps) || ps->page_count > 0 || !(x_factor > 0.0) || !(y_factor > 0.0)) return 0;
    ps->x_factor = x_factor;
    ps->y_factor = y_factor;
    return 1;
}

qvBool qvPSSetPaperOffset(qvPSFile ps, double x, double y)
{
    // The bounding box and the page's translate are built from the offset, so it cannot change
    // once a page exists.
    if (!usable(ps) || ps->page_count > 0) return 0;
    ps->x_offset = x * pointsPerMM;
    ps->y_offset = y * pointsPerMM;
    return 1;
}

// Reports the drawing area in logical units: 210 mm is 595 wide at a factor of 1 and 1190 at 0.5.
// Either pointer may be null.
qvBool qvPSGetSize(qvPSFile ps, long *width, long *height)
{
    if (!usable(ps)) return 0;
    if (width != nullptr) *width = static_cast<long>(std::floor(ps->width / ps->x_factor));
    if (height != nullptr) *height = static_cast<long>(std::floor(ps->height / ps->y_factor));
    return 1;
}

// Reports millimetres with half size applied, so 210 mm becomes 105; landscape does not swap the
// two values.
qvBool qvPSGetPaperSize(qvPSFile ps, double *width, double *height)
{
    if (!usable(ps)) return 0;
    const double k = pageFactor(ps);
    if (width != nullptr) *width = ps->width * k / pointsPerMM;
    if (height != nullptr) *height = ps->height * k / pointsPerMM;
    return 1;
}
