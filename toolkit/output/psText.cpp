/*
 * Writes strings to the open page and turns font names into PostScript ones. The locale chooses
 * the path of a string: without a Japanese one its bytes become a single literal for a show
 * procedure of the prolog, otherwise fontMap cuts them into runs that carry their own fonts, and
 * PostScript loops measure and show the runs. A font name passes through parseFont and
 * postScriptFontName, and the result stays in font_name and font_size_du, which later strings and
 * new pages use.
 */
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <strings.h>

#include "base/qvLocale.h"
#include "toolkit/output/psWriterInternal.h"

// The PostScript writer's strings (plain, or in Latin and Japanese runs) and
// font names.

namespace {

enum class Kanji { none, euc, sjis, utf8 };

// Any locale other than these three gives none, which sends the text through writePlainString byte
// by byte.
Kanji kanjiOf(const char *locale)
{
    if (qvEqLocale(locale, "ja_JP.SJIS")) return Kanji::sjis;
    if (qvEqLocale(locale, "ja_JP.utf8")) return Kanji::utf8;
    if (qvEqLocale(locale, "ja_JP.eucJP")) return Kanji::euc;
    return Kanji::none;
}

// The comparison ignores case, and a text shorter than the prefix does not match.
bool beginsWith(const std::string &text, const char *prefix)
{
    const size_t n = strlen(prefix);
    return text.size() >= n && strncasecmp(text.c_str(), prefix, n) == 0;
}

// A byte of a string literal: the delimiters and the backslash escaped, and
// control bytes in octal so that no line break ends up in the file's text.
void appendStringByte(std::string &out, unsigned char c)
{
    if (c == '(' || c == ')' || c == '\\') {
        out += '\\';
        out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
        // Three digits are written even for small values, so a digit that follows in the text is
        // not read as part of the escape: a line feed, 0x0A, becomes \012.
        const char octal[] = {'\\', static_cast<char>('0' + (c >> 6)), static_cast<char>('0' + ((c >> 3) & 7)),
                              static_cast<char>('0' + (c & 7))};
        out.append(octal, sizeof octal);
    } else {
        // Bytes from 0x80 up also pass unchanged.
        out += static_cast<char>(c);
    }
}

void appendHex(std::string &out, unsigned char c)
{
    static const char digits[] = "0123456789abcdef";
    out += digits[c >> 4];
    out += digits[c & 15];
}

bool startsDoubleByte(Kanji code, unsigned char lead, unsigned char trail)
{
    // A zero trail is the end of the text, so a last lone byte goes into a single-byte run.
    if (trail == 0) return false;
    switch (code) {
    case Kanji::sjis:
        // Bytes 160 to 223 are not lead bytes here and end up in single-byte runs.
        return ((lead >= 129 && lead <= 159) || (lead >= 224 && lead <= 252)) &&
               ((trail >= 64 && trail <= 126) || (trail >= 128 && trail <= 252));
    case Kanji::utf8: return (lead & 0x80) != 0 && (trail & 0xC0) == 0x80;
    case Kanji::euc: return lead >= 142 && lead <= 254 && trail >= 161 && trail <= 254;
    case Kanji::none: break;
    }
    return false;
}

// Bytes after lead and trail in a UTF-8 sequence: the 1-bits after the top
// bit of the lead (at most 5), less one.
size_t utf8Further(unsigned char lead)
{
    // A lead of 0xE3 (1110 0011) has two such bits and gives 1, for three bytes in all; 0xC3 has
    // one and gives 0. A byte without any gives 0 too, rather than wrapping below zero.
    int ones = 0;
    for (int bit = 6; bit >= 0 && ones < 5 && (lead & (1 << bit)) != 0; bit--) ones++;
    return ones > 0 ? static_cast<size_t>(ones - 1) : 0;
}

const char *cmapFont(Kanji code, const char *font)
{
    // font is the PostScript name already chosen by qvPSSetFont, so bold and narrow Helvetica
    // names also select the gothic face. Other families get Ryumin.
    const bool gothic = strncasecmp(font, "Helvetica", 9) == 0;
    switch (code) {
    case Kanji::sjis: return gothic ? "GothicBBB-Medium-RKSJ-H" : "Ryumin-Light-RKSJ-H";
    case Kanji::utf8: return gothic ? "GothicBBB-Medium-UniJIS-UTF8-H" : "Ryumin-Light-UniJIS-UTF8-H";
    default: return gothic ? "GothicBBB-Medium-EUC-H" : "Ryumin-Light-EUC-H";
    }
}

// "/strfontmap [ (latin) /Font <hex hex> /CMap ... ] def": the text in runs
// of single-byte and double-byte characters, each with its font.
std::string fontMap(Kanji code, const char *font, const char *text)
{
    // The array alternates string and font name, so each run takes two elements. In EUC with
    // Helvetica, an "A" followed by the bytes A4 A2 gives "[ (A) /Helvetica <a4 a2>
    // /GothicBBB-Medium-EUC-H ]".
    enum class Run { none, singleByte, doubleByte } run = Run::none;
    const std::string latinEnd = std::string(") /") + font + " ";
    const std::string kanjiEnd = std::string("> /") + cmapFont(code, font) + " ";
    std::string out = "/strfontmap [ ";
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    const size_t n = strlen(text);
    size_t i = 0;
    while (i < n) {
        const unsigned char lead = p[i];
        const unsigned char trail = p[i + 1]; // the terminator at the end
        if (startsDoubleByte(code, lead, trail)) {
            // A change of kind first closes the open run with its font; a further double-byte
            // character only adds a space inside the same hex string.
            if (run == Run::singleByte) out += latinEnd;
            out += run == Run::doubleByte ? " " : "<";
            appendHex(out, lead);
            out += ' ';
            appendHex(out, trail);
            i += 2;
            // Lead and trail are already written, so only the rest of a longer sequence is added,
            // keeping the whole character in one hex string.
            if (code == Kanji::utf8) {
                // A sequence cut by the text's end stops there.
                for (size_t k = utf8Further(lead); k > 0 && i < n; k--, i++) {
                    out += ' ';
                    appendHex(out, p[i]);
                }
            }
            run = Run::doubleByte;
        } else {
            if (run == Run::doubleByte) out += kanjiEnd;
            if (run != Run::singleByte) out += '(';
            appendStringByte(out, lead);
            i++;
            run = Run::singleByte;
        }
    }
    if (run == Run::singleByte) out += latinEnd;
    if (run == Run::doubleByte) out += kanjiEnd;
    out += "] def\n";
    return out;
}

void writeKanjiString(qvPSFile ps, Kanji code, const char *text)
{
    const std::string map = fontMap(code, ps->font_name, text);
    fputs(map.c_str(), ps->fp);
    // n is the index of the last string: two runs make four elements, so n is 2 and the loops
    // visit 0 and 2, with each font at i + 1.
    psPrint(ps, "strfontmap length 2 sub /n exch def\n");
    if (ps->string_alignment == 1 || ps->string_alignment == 2) {
        // The runs differ in font, so the total width has to be summed in a pass of its own before
        // the start point can move left by half of it or all of it.
        psPrint(ps, "/totalstrwidth 0 def\n0 2 n {\n    /i exch def\n");
        psPrint(ps, "    i 1 add strfontmap exch get findfont %ld scalefont setfont\n", ps->font_size_du);
        psPrint(ps, "    strfontmap i get\n    stringwidth pop totalstrwidth add\n    /totalstrwidth exch def\n} for\n");
        psPrint(ps, ps->string_alignment == 1 ? "totalstrwidth -2 div 0 rmoveto\n" : "totalstrwidth neg 0 rmoveto\n");
    }
    psPrint(ps, "0 2 n {\n    /i exch def\n");
    psPrint(ps, "    i 1 add strfontmap exch get findfont %ld scalefont setfont\n", ps->font_size_du);
    psPrint(ps, "    strfontmap i get show\n} for\n");
}

void writePlainString(qvPSFile ps, const char *text)
{
    std::string out = "(";
    for (const char *c = text; *c != '\0'; c++) appendStringByte(out, static_cast<unsigned char>(*c));
    // Any alignment other than 1 and 2 draws from the left.
    out += ps->string_alignment == 1 ? ") Cshow\n" : ps->string_alignment == 2 ? ") Rshow\n" : ") Lshow\n";
    fputs(out.c_str(), ps->fp);
}

// What a font name asks for.
struct FontRequest {
    // The defaults ask for a regular face, and a size of 0 means that none was given, which leaves
    // the current size alone.
    std::string family;
    bool bold = false;
    bool italic = false;
    bool narrow = false;
    bool monospaced = false;
    long size = 0;
};

std::vector<std::string> splitFields(const char *text)
{
    std::vector<std::string> fields;
    const char *start = text;
    for (const char *c = text;; c++) {
        if (*c == '-' || *c == '\0') {
            // Empty fields are kept, because parseFont finds its values by position: "a--b" gives
            // "a", "" and "b".
            fields.emplace_back(start, c);
            if (*c == '\0') break;
            start = c + 1;
        }
    }
    return fields;
}

// Text without a leading number, such as "*", gives 0, as do negative values and those above
// INT_MAX, since qvPSSetFont stores the size in an int.
long decimal(const std::string &text)
{
    char *end = nullptr;
    const long value = strtol(text.c_str(), &end, 10);
    return end != text.c_str() && value > 0 && value <= INT_MAX ? value : 0;
}

// A family, or an X logical font description: after the foundry come
// family, weight, slant, set width, additional style, pixel size, point
// size, x and y resolution and spacing.
FontRequest parseFont(const char *name)
{
    FontRequest r;
    // Without the leading dash the whole name is the family, with no weight, slant or size taken
    // from it.
    if (name[0] != '-') {
        r.family = name;
        return r;
    }
    // "-x-times-bold-i-normal--14" splits into x, times, bold, i, normal, an empty field and 14,
    // which leads to Times-BoldItalic at size 14.
    const std::vector<std::string> f = splitFields(name + 1);
    // A description cut short reads as empty fields, which ask for nothing.
    auto field = [&f](size_t i) { return i < f.size() ? f[i] : std::string(); };
    r.family = field(1);
    const std::string weight = field(2);
    for (const char *bold : {"black", "ultrabold", "heavy", "extrabold", "bold", "semibold", "demibold"})
        r.bold = r.bold || beginsWith(weight, bold);
    r.italic = beginsWith(field(3), "i") || beginsWith(field(3), "o");
    r.narrow = strcasecmp(field(4).c_str(), "narrow") == 0;
    r.size = decimal(field(6));
    r.monospaced = beginsWith(field(10), "m");
    return r;
}

// Only characters that may stand in a PostScript name after "/": a family
// from a chooser, a setup file or data cannot add operators to the file.
std::string nameCharacters(const std::string &family)
{
    std::string out;
    for (unsigned char c : family) {
        // Spaces are dropped as well, so "My Font" becomes "MyFont".
        if (c > 0x20 && c < 0x7F && strchr("()<>[]{}/%", c) == nullptr) out += static_cast<char>(c);
    }
    return out;
}

std::string mappedFamily(const FontRequest &r)
{
    const std::string &f = r.family;
    if (f.empty()) return "Helvetica";
    // Spacing is tested before the families, so a monospaced request gives Courier whatever its
    // family.
    if (r.monospaced || beginsWith(f, "Courier")) return "Courier";
    if (beginsWith(f, "Century") || beginsWith(f, "NewCentury") || beginsWith(f, "new century"))
        return "NewCenturySchlbk";
    if (beginsWith(f, "Times")) return "Times";
    if (beginsWith(f, "Palatino")) return "Palatino";
    if (beginsWith(f, "Helvetica") || beginsWith(f, "gothic") || beginsWith(f, "Arial"))
        return r.narrow ? "Helvetica-Narrow" : "Helvetica";
    const std::string kept = nameCharacters(f);
    // A family written entirely in other characters leaves nothing, and a bare "/" would name no
    // font.
    return kept.empty() ? "Helvetica" : kept;
}

std::string postScriptFontName(const FontRequest &r)
{
    const std::string family = mappedFamily(r);
    // Comparing nine characters also catches Helvetica-Narrow. These families call their slanted
    // faces Oblique, the others Italic.
    const bool oblique = family.compare(0, 9, "Helvetica") == 0 || family == "Courier";
    if (r.bold && r.italic) return family + (oblique ? "-BoldOblique" : "-BoldItalic");
    if (r.bold) return family + "-Bold";
    if (r.italic) return family + (oblique ? "-Oblique" : "-Italic");
    // The regular faces of these three carry a suffix in their PostScript names, as in
    // Times-Roman.
    if (family == "Times" || family == "Palatino" || family == "NewCenturySchlbk") return family + "-Roman";
    return family;
}

} // namespace

qvBool qvPSDrawString(qvPSFile ps, long x, long y, const char *text)
{
    if (!psCanDraw(ps) || text == nullptr || text[0] == '\0') return 0;
    psStrokePending(ps);
    psPrint(ps, "%ld %ld moveto\n", psX(ps, x), psY(ps, y));
    // The origin moves to the text's start so that the rotation turns about that point; the
    // grestore below undoes both.
    if (ps->string_rotation != 0) psPrint(ps, "currentpoint gsave translate %d rotate 0 0 moveto\n", ps->string_rotation);
    const Kanji code = kanjiOf(ps->locale);
    if (code == Kanji::none)
        writePlainString(ps, text);
    else
        writeKanjiString(ps, code, text);
    if (ps->string_rotation != 0) psPrint(ps, "grestore\n");
    return 1;
}

qvBool qvPSSetFont(qvPSFile ps, const char *name)
{
    // A font line written during a polygon definition would land inside the polygon's procedure.
    if (ps == nullptr || ps->fp == nullptr || ps->defining || name == nullptr || name[0] == '\0') return 0;
    const FontRequest request = parseFont(name);
    const std::string font = postScriptFontName(request);
    char next[QV_PS_TEXT_SIZE];
    // The name is cut to the field's size before the comparison, so setting the same overlong name
    // again counts as unchanged.
    snprintf(next, sizeof next, "%s", font.c_str());
    const bool renamed = strcmp(next, ps->font_name) != 0;
    memcpy(ps->font_name, next, sizeof next);
    const bool resized = request.size >= 1 && request.size != ps->font_size;
    if (resized) {
        ps->font_size = static_cast<int>(request.size);
        // A size of 12 at a scale of 10 gives 120, the number that scalefont receives in device
        // units.
        ps->font_size_du = static_cast<long>(std::floor(static_cast<double>(request.size) * ps->scale));
    }
    // Text drawn next on this page uses the new font at once.
    if ((renamed || resized) && psInPage(ps)) psWriteFontLine(ps);
    return 1;
}
