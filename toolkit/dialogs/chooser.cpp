/*
 * Runs the colour, font, file and folder choosers and hands each result back as a fresh string, or
 * null when the dialog object could not be made or nothing was chosen. A chooser first creates a
 * temporary Dialog component, which turns the argument list into fields, then fills a
 * qvWinDialogRequest from those fields and passes it to the backend's runDialog. The colour and
 * font choosers start from static state and write the accepted answer back to it, so a later call
 * opens where the last one ended. The file chooser repeats the dialog until the path passes the
 * caller's rules or the user gives up.
 */
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/qvMemory.h"
#include "toolkit/core/componentInternal.h"
#include "toolkit/core/qvColor.h"
#include "toolkit/core/qvFont.h"
#include "toolkit/core/qvLanguage.h"
#include "toolkit/core/qvMainLoop.h"
#include "toolkit/dialogs/qvChooser.h"
#include "toolkit/qvDialog.h"

// The colour, font, file and folder choosers. The custom colours, the last
// colour and the last font live for the process; the chosen paths keep all
// their bytes.

using qv::toolkit::backend;

namespace {

// Colours are packed with red in the low byte, then green, then blue, so pure red is 0x0000FF and
// pure blue is 0xFF0000.
struct ColorState {
    bool initialized = false;
    unsigned custom[16];
    unsigned last = 0;
};

// The dpi is kept beside the font because the height goes from points to pixels before the dialog
// and back afterwards; both steps must use the same value or the size would drift from call to
// call.
struct FontState {
    bool first = true;
    int dpi = 96;
    qvLOGFONT font{}; // height in points
};

// The state is built on first use and returned by reference, so what a chooser writes is there for
// the next call.
ColorState &colorState()
{
    static ColorState state;
    return state;
}

FontState &fontState()
{
    static FontState state;
    return state;
}

bool empty(const char *text)
{
    return text == nullptr || text[0] == '\0';
}

// A Dialog of the type that carries the caller's parameters; freed on every
// path.
struct DialogObject {
    qvComponent dialog;
    DialogObject(qvComponent parent, const char *type, const char *name, const qvArg *args, int count)
        : dialog(qvCreateComponentArg(reinterpret_cast<qvComponentClass>(&qvDialogClassRecord), type, name, parent, args, count))
    {
    }
    ~DialogObject()
    {
        if (dialog != nullptr) qvDestroyComponent(dialog, 0);
    }
    // Valid only when dialog is not null; the choosers return before their first call to it if
    // creation failed.
    qvDialogPart &part() { return qvDialogOf(dialog); }
};

// Finds the native window that the dialog belongs to. A parent inside a window gives that window's
// handle; a null parent, or one whose handle is still 0, falls back to the active window.
qvWinHandle ownerOf(qvComponent parent)
{
    if (parent == nullptr) return backend().activeWindow();
    qvComponent window = qvComponentOf(parent).window;
    const qvWinHandle handle = qvGetWindowHandle(window != nullptr ? window : parent);
    return handle != 0 ? handle : backend().activeWindow();
}

// A chooser's title: the caller's STitle, else the name the program gave
// the chooser (a program that wants a fixed title passes it as the name),
// else the toolkit's title of the chooser's kind (key) in the user's
// language.
const char *titleOf(qvComponent dialog, const char *key)
{
    const char *title = qvGetComponentTitle(dialog);
    return !empty(title) ? title : qvGetString(key);
}

// Takes ownership of the backend's answer, which is released with free, and gives the caller an
// xqvStrClone copy instead. Null passes through as null.
char *taken(char *answer)
{
    if (answer == nullptr) return nullptr;
    char *copy = xqvStrClone(answer);
    free(answer);
    return copy;
}

// Without directory, an entry of any kind counts, a folder too. stat follows symbolic links, so a
// link with no target counts as missing.
bool exists(const std::string &path, bool directory)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return false;
    return !directory || S_ISDIR(info.st_mode);
}

// The result can be given to stat as it is: "/tmp/a.ps" gives "/tmp", "/a.ps" gives "/" and a bare
// "a.ps" gives ".".
std::string folderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const char *path)
{
    if (path == nullptr) return "";
    const char *slash = strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// A chosen save name without a suffix takes the chosen filter's ("*.ps"
// gives .ps, "*" none).
std::string withFilterSuffix(const std::string &path, const char *pattern)
{
    // The dot is looked for in the last path part only, so "/a.b/c" with "*.ps" becomes
    // "/a.b/c.ps", while "c.txt" and ".profile" stay as they are.
    if (pattern == nullptr || baseOf(path.c_str()).find('.') != std::string::npos) return path;
    const char *dot = strrchr(pattern, '.');
    // A wildcard after the last dot, as in "*.*", names no single suffix, and a dot at the very
    // end has nothing to add.
    if (dot == nullptr || strpbrk(dot, "*?") != nullptr || dot[1] == '\0') return path;
    return path + dot;
}

// A face cut to the description's room at a character boundary.
void copyFace(char (&to)[QV_FACE_NAME_SIZE], const char *from)
{
    size_t n = strnlen(from, sizeof to - 1);
    // A non-zero byte here means the name was too long. If it is a UTF-8 continuation byte (binary
    // 10xxxxxx), the cut falls inside a character, so n steps back to its lead byte and the whole
    // character is dropped.
    if (from[n] != '\0') {
        while (n > 0 && (static_cast<unsigned char>(from[n]) & 0xC0) == 0x80) n--;
    }
    memcpy(to, from, n);
    to[n] = '\0';
}

} // namespace

char *xqvChooseColorArg(qvComponent parent, const char *name, const qvArg *args, int count)
{
    ColorState &state = colorState();
    if (!state.initialized) {
        // The custom slots start out white. This runs once, as a later pass would wipe the colours
        // kept from earlier dialogs.
        for (unsigned &c : state.custom) c = 0xFFFFFF;
        state.last = 0;
        state.initialized = true;
    }
    qvSetRealized(qvGetApplication());
    DialogObject object(parent, "ColorDialog", name, args, count);
    if (object.dialog == nullptr) return nullptr;
    // The caller's colour replaces the remembered one even if the dialog is then cancelled, so the
    // next call without SInitialColor starts from it.
    if (!empty(object.part().SInitialColor)) state.last = static_cast<unsigned>(qvColorNameToPixel(object.part().SInitialColor));
    qvWinDialogRequest request{};
    request.type = QV_DIALOG_COLOR;
    request.owner = ownerOf(parent);
    request.title = titleOf(object.dialog, QV_COLOR_SELECTION_TITLE);
    request.color = state.last;
    request.customColors = state.custom;
    char *answer = backend().runDialog(request);
    if (answer == nullptr) return nullptr;
    unsigned r = 0, g = 0, b = 0;
    // The answer must read as "#rrggbb". "#FF8000" gives r 255, g 128 and b 0, stored below as
    // 0x0080FF. Any other text ends the call with null and leaves state.last alone.
    const bool parsed = sscanf(answer, "#%2x%2x%2x", &r, &g, &b) == 3;
    free(answer);
    if (!parsed) return nullptr;
    state.last = r | (g << 8) | (b << 16);
    char buffer[QV_COLOR_NAME_SIZE];
    qvPixelToColorName(state.last, buffer);
    return xqvStrClone(buffer);
}

char *xqvChooseFontArg(qvComponent parent, const char *name, const qvArg *args, int count)
{
    FontState &state = fontState();
    DialogObject object(parent, "FontDialog", name, args, count);
    if (object.dialog == nullptr) return nullptr;
    const char *initial = object.part().SInitialFont;
    // The font is read from a name on the first call or when the caller gives one; otherwise the
    // last accepted font is used again. A first call without a name parses the empty string.
    if (state.first || !empty(initial)) {
        qvSetRealized(qvGetApplication());
        backend().dpi(nullptr, &state.dpi);
        // A dpi of zero or less would break the division that turns pixels back into points.
        if (state.dpi <= 0) state.dpi = 96;
        qvFontNameToLOGFONT(initial != nullptr ? initial : "", &state.font);
        state.first = false;
    }
    qvWinFont font{};
    snprintf(font.face, sizeof font.face, "%s", state.font.face_name);
    // Points become pixels: at 96 dpi a height of 12 gives 12 * 96 / 72 = 16, and the reverse step
    // after the dialog gives 12 again.
    font.height = qvWinMulDiv(static_cast<int>(state.font.height), state.dpi, 72);
    font.weight = static_cast<int>(state.font.weight);
    font.italic = state.font.italic != 0;
    qvWinDialogRequest request{};
    request.type = QV_DIALOG_FONT;
    request.owner = ownerOf(parent);
    request.title = titleOf(object.dialog, QV_FONT_SELECTION_TITLE);
    request.font = &font;
    char *answer = backend().runDialog(request);
    if (answer == nullptr) return nullptr;
    // The answer's text is not used; being non-null it only says that the user accepted. The
    // choice itself is read from font, which the request points to.
    free(answer);
    copyFace(state.font.face_name, font.face);
    state.font.height = qvWinMulDiv(font.height, 72, state.dpi);
    state.font.weight = font.weight;
    state.font.italic = font.italic ? 1 : 0;
    char buffer[QV_FONT_NAME_SIZE];
    qvLOGFONTToFontName(&state.font, buffer);
    return xqvStrClone(buffer);
}

char *xqvPopupFileSelectionBoxArg(qvComponent parent, const char *name, int mode, const qvArg *args, int count)
{
    qvSetRealized(qvGetApplication());
    DialogObject object(parent, "FileDialog", name, args, count);
    if (object.dialog == nullptr) return nullptr;
    qvDialogPart &d = object.part();
    qvWinDialogRequest request{};
    request.title = titleOf(object.dialog, mode == 2 ? QV_DIR_SELECTION_TITLE : mode == 1 ? QV_SAVE_TITLE : QV_OPEN_TITLE);
    // Mode 2 picks a folder and returns the answer as it comes, without filters or the checks
    // below. Mode 1 saves, and any other mode opens.
    if (mode == 2) {
        request.type = QV_DIALOG_FOLDER;
        request.initial = d.SInitialDir;
        return taken(backend().runDialog(request));
    }
    request.type = mode == 1 ? QV_DIALOG_SAVE_FILE : QV_DIALOG_OPEN_FILE;
    request.owner = ownerOf(parent);
    auto **patterns = static_cast<const char **>(d.LFileFilters);
    auto **types = static_cast<const char **>(d.LFileTypes);
    auto *index = static_cast<long *>(d.PFileFilterIndex);
    std::string filters;
    int numFilters = 0;
    // Builds "description|pattern" pairs joined by '|', for example "PostScript|*.ps|*.txt|*.txt"
    // when the second pattern has no description. The pattern list ends with null; LFileTypes, if
    // given, needs an entry, which may be null, for each pattern.
    for (; patterns != nullptr && patterns[numFilters] != nullptr; numFilters++) {
        const char *description = types != nullptr && types[numFilters] != nullptr ? types[numFilters] : patterns[numFilters];
        if (numFilters > 0) filters += '|';
        filters += std::string(description) + '|' + patterns[numFilters];
    }
    // The request keeps bare pointers into filters, initialName and chosen, so these locals must
    // outlive the loop and filters must not be changed after this point.
    request.filters = numFilters > 0 ? filters.c_str() : nullptr;
    const long start = index != nullptr ? *index : 0;
    // An index outside the list falls back to the first filter: with three filters, 2 is kept, but
    // 3 and -1 become 0.
    request.filterIndex = start > 0 && start < numFilters ? static_cast<int>(start) : 0;
    int chosen = request.filterIndex;
    request.chosenFilter = &chosen;
    // Only the last part of the initial name is used; the starting folder comes from SInitialDir
    // alone.
    const std::string initialName = baseOf(d.SInitialFileName);
    request.initialName = initialName.c_str();
    request.initial = !empty(d.SInitialDir) ? d.SInitialDir : nullptr;
    std::string path;
    for (;;) {
        char *answer = backend().runDialog(request);
        if (answer == nullptr) return nullptr;
        path = answer;
        free(answer);
        // The suffix has to be added before the checks, so that they test, and the overwrite
        // question names, the path that is returned.
        if (mode == 1 && numFilters > 0 && chosen >= 0 && chosen < numFilters) path = withFilterSuffix(path, patterns[chosen]);
        // A choice that breaks the dialog's rules shows the dialog again.
        if (d.bPathMustExist == 1 && !exists(folderOf(path), true)) continue;
        if (d.bFileMustExist == 1 && !exists(path, false)) continue;
        if (mode == 1 && d.bOverwritePrompt == 1 && exists(path, false) && !qvOverwritePrompt(parent, path.c_str())) continue;
        break;
    }
    // Reached only with an accepted path, so a cancelled dialog leaves the caller's filter index
    // unchanged.
    if (index != nullptr) *index = chosen;
    return xqvStrClone(path.c_str());
}
