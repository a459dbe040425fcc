/*
 * Fills the program's own variables from a table of option records, using default texts, a setup
 * file and the command line. _qvGetOptions stores the defaults, marks the options that the
 * arguments name, and reads the setup file for the unmarked ones. The arguments are applied only
 * afterwards, one at a time, through qvGetOptionValue, which also collects file names for
 * qvGetFile. Texts are stored by convertOptionValue, boolean arguments by setBoolean. The first
 * object _qvGetOptions makes becomes the current one, shared by error messages, the setup file
 * written at exit and the freeing at exit.
 */
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/optionText.h"
#include "base/qvAtomicFile.h"
#include "base/qvBase.h"
#include "base/qvFile.h"
#include "base/textLine.h"

// Where the values read from setup files came from: the files, as the
// reader's messages name them (a deque, so that the names stay where they
// are as more are added), and for each option the file and line that gave
// its value last.
struct _qvSetupOrigins {
    struct Origin {
        // Points into the files deque below, so it is valid as long as that deque lives. Null
        // means that no setup file has given this option a value, and then the line number has no
        // meaning.
        const std::string *file = nullptr;
        long line = 0;
    };
    std::deque<std::string> files;
    // Runs parallel to the option table: noteOrigin sizes it to num_option when it creates the
    // struct, so an option's index serves here unchanged.
    std::vector<Origin> of;
};

namespace {

// A buffer variable (kind QV_TYPE_STRING_A) is guaranteed this many bytes.
constexpr size_t bufferVariableSize = 192;

// Set by the first _qvGetOptions call that finds it null, and cleared by qvFreeOptions when that
// object goes. Objects made in between do not replace it.
qvOptions currentObject = nullptr;
// Empty until qvSetSetup is given a name. Code that dereferences it must test it first, as
// qvEqSetupFileName and qvWriteCurrentSetup do.
std::optional<std::string> setupFile;
// Belongs to the caller of qvSetHelpMessage and is read after each processed argument, so the
// variable must outlive the argument processing.
int *helpFlag = nullptr;
std::string helpMessage;
void *applicationInstance = nullptr;

// The low byte of a type is its kind; the byte above holds separate bits that qvEqOptionType
// tests. Comparing a raw type with a kind would fail as soon as one of those bits is set.
int kindOf(int type) { return type & 0xff; }

// The cast is unchecked: T must be the type that belongs to the option's kind, and value must not
// be null. Callers switch on the kind first.
template <class T>
T &variable(const qvOptionRec &option)
{
    return *static_cast<T *>(option.value);
}

// "-x" flips a boolean, "+x" leaves a 0 or 1 as it is (and makes anything
// else 0).
void setBoolean(const qvOptionRec &option, const char *arg)
{
    if (option.value == nullptr) return;
    int &value = variable<int>(option);
    const bool plus = arg[0] == '+';
    // A variable that holds 1 becomes 0 with "-x" and stays 1 with "+x". One that holds 0 becomes
    // 1 with "-x" and stays 0 with "+x". Since the result depends on the value already there,
    // defaults have to be stored before the arguments are applied.
    if (value == 1) {
        value = plus ? 1 : 0;
    } else {
        value = plus ? 0 : 1;
    }
}

// The words a switch takes, in any case, and what they mean.
constexpr struct {
    const char *word;
    bool on;
} switchWords[] = {{"true", true},   {"t", true},  {"yes", true}, {"on", true},   {"1", true},
                   {"false", false}, {"f", false}, {"no", false}, {"off", false}, {"0", false}};

// The alternative a default text selects: the one marked '@', else the first.
std::string chosenAlternative(const char *text)
{
    // Only an '@' at the start of an alternative is a mark. "@a|b" gives "a"; "a|@b|c" finds "|@",
    // starts at "b|c" and is cut at the next bar to "b"; "x@y" has no mark and comes back whole.
    const char *start = text;
    if (start[0] == '@') {
        ++start;
    } else if (const char *marked = strstr(text, "|@")) {
        start = marked + 2;
    }
    return std::string(start, strcspn(start, "|"));
}

void freeCurrentAtExit(void *data)
{
    qvFreeOptionsAndValues(static_cast<qvOptions>(data));
}

// Only an exit with status 0 saves the values, so a failed run leaves the file as it was. The name
// is dropped afterwards, which makes a later qvWriteCurrentSetup do nothing.
void writeSetupAtExit(int status)
{
    if (status == 0) qvWriteCurrentSetup();
    setupFile.reset();
}

// Takes ownership of the name, which must be a heap string. It stays in the array until qvGetFile
// hands it to the caller or qvFreeUntakenFiles frees it.
void addFile(qvOptions options, char *name)
{
    if (options->num_given_file >= options->files_capacity) {
        // The array grows in steps of 4, 12, 28 and so on; the added 4 gets it going from a
        // capacity of 0.
        const int capacity = options->files_capacity * 2 + 4;
        options->files = static_cast<char **>(
            xqvReallocArray(options->files, static_cast<size_t>(capacity), sizeof(char *)));
        // Reallocation leaves the new slots with indeterminate contents. They are set to null
        // because the slot is freed below before it is filled.
        for (int i = options->files_capacity; i < capacity; ++i) options->files[i] = nullptr;
        options->files_capacity = capacity;
    }
    char *&slot = options->files[options->num_given_file];
    _xqvFree(slot);
    slot = name;
    qvDebug(20, "getArgFile", "options->files[%d] = %s\n", options->num_given_file, name);
    ++options->num_given_file;
}

// The outcomes of one argument: the number of value arguments it used, or
// the end of processing because the usage was printed and qvExit returned
// (only an exit hook returns, and the exit callbacks may have freed the
// object by then, so nothing touches it afterwards).
constexpr int endedByExit = -1;

// Handles an argument that flagEq did not recognise. A lone "-" is kept literally as a file name,
// other words starting with '-' are unknown options, and everything else becomes a file name
// expanded by xqvGetExactName. An unmatched "+x" therefore counts as a file.
int getArgFile(qvOptions options, const char *arg)
{
    qvDebug(40, "getArgFile", "in\n");
    if (strcmp(arg, "-") == 0) {
        addFile(options, xqvStrClone(arg));
    } else if (arg[0] == '-') {
        // Only the exact value 1 turns the error off; the unknown option is then skipped without
        // using a following argument.
        if (options->ignore_unknown_option != 1) {
            qvOptionError("Unknown option %s", arg);
            return endedByExit;
        }
    } else {
        addFile(options, xqvGetExactName(arg));
    }
    return 0;
}

// Applies one recognised argument. A boolean uses no further argument and returns 0; the other
// kinds take the next argument and return 1.
int setOptionValue(qvOptions options, int index, int argc, const char *const *argv, int at)
{
    const qvOptionRec &option = options->option[index];
    int used = 0;
    if (kindOf(option.type) == QV_TYPE_BOOLEAN) {
        setBoolean(option, argv[at]);
    } else {
        // An option that stands last has no value argument, so null is passed. The conversion
        // answers -1 to that, as it does to an empty argument, and the usage is printed.
        used = convertOptionValue(&options->option[index], at + 1 < argc ? argv[at + 1] : nullptr, 0);
    }
    qvDebug(40, "setOptionValue", "done\n");
    if (used == -1) {
        qvUsage();
        return endedByExit;
    }
    return used;
}

// Has to run before the setup file is read, because readSetupFile leaves marked options alone. It
// starts at 1, since argv[0] is the program and not an option.
void markGivenOptions(qvOptions options, int argc, const char *const *argv)
{
    for (int i = 1; i < argc; ++i) {
        const int index = flagEq(options, argv[i]);
        if (index >= 0) options->given_flag[index] = 1;
    }
}

// The path to use for a setup-file name: the set setup file when the base
// names agree, expanded to an absolute path.
std::string setupPath(const char *filename, const char *traceName)
{
    const char *name = filename;
    if (qvEqSetupFileName(filename)) {
        name = setupFile->c_str();
        qvDebug(80, traceName, "filename = %s, qv_setup_file = %s\n", filename, name);
    }
    // The expanded name is a heap string that this function owns, so it is copied into the result
    // before it is freed.
    char *exact = xqvGetExactName(name);
    std::string path(exact);
    _xqvFree(exact);
    return path;
}

// A key must match exactly, including case. If two options share a key, the earlier one in the
// table gets the value.
int findOptionByKey(qvOptions options, const std::string &key)
{
    for (int j = 0; j < options->num_option; ++j) {
        qvDebug(100, "qvReadSetup", "j = %d\n", j);
        if (qv::optionKey(options->option[j]) == key) return j;
    }
    return -1;
}

// A problem of one setup-file line, "program: file:line: ..." (the program's
// name when there is a current options object).
void reportSetupLine(const char *shown, long line, const std::string &what)
{
    const qvOptions current = currentObject;
    const char *program = current != nullptr && current->progname != nullptr ? current->progname : nullptr;
    qvWarning("%s%s%s:%ld: %s\n", program != nullptr ? program : "", program != nullptr ? ": " : "", shown, line,
              what.c_str());
}

// Whether the option's kind stores a setup-file text as written: for a
// number kind the whole text a number that fits, a switch word, a buffer's
// value within its size. Texts and characters take anything.
bool kindStores(const qvOptionRec &option, const std::string &text)
{
    double number = 0.0;
    switch (kindOf(option.type)) {
    case QV_TYPE_BOOLEAN: {
        int on = 0;
        return qvParseSwitchWord(text.c_str(), &on) == 1;
    }
    case QV_TYPE_INT:
    case QV_TYPE_SHORT:
    case QV_TYPE_LONG:
    case QV_TYPE_LONG2:
    case QV_TYPE_FLOAT:
    case QV_TYPE_DOUBLE:
        // The strict check has to come before the conversion, which uses atoi and its relatives:
        // those would read "12abc" as 12, while qvParseOptionNumber refuses it because text is
        // left over.
        return qvParseOptionNumber(&option, text.c_str(), &number) == 1;
    case QV_TYPE_STRING_A:
        // Strictly less, because the closing null needs a byte too: 191 characters fit in the 192
        // bytes, 192 do not.
        return text.size() < bufferVariableSize;
    default:
        return true;
    }
}

// What a value of the option's kind must be, as a refusal says it.
std::string kindTakes(const qvOptionRec &option)
{
    switch (kindOf(option.type)) {
    case QV_TYPE_BOOLEAN:
        return QV_SWITCH_WORDS_TEXT;
    case QV_TYPE_INT:
        return qv::formatText("a whole number from %d to %d", INT_MIN, INT_MAX);
    case QV_TYPE_SHORT:
        return qv::formatText("a whole number from %d to %d", SHRT_MIN, SHRT_MAX);
    case QV_TYPE_LONG:
    case QV_TYPE_LONG2:
        return "a whole number";
    case QV_TYPE_FLOAT:
    case QV_TYPE_DOUBLE:
        return "a number";
    case QV_TYPE_STRING_A:
        return qv::formatText("at most %zu characters", bufferVariableSize - 1);
    default:
        // Kinds that take any text have nothing to describe. The empty result makes readSetupFile
        // leave out the bracketed hint.
        return "";
    }
}

// Whether the option takes a setup-file text: its kind stores it and the
// options' judge, when there is one, takes it. Otherwise what it takes: the
// judge's words when it refused, else the kind's.
bool takesSetupText(qvOptions options, const qvOptionRec &option, const std::string &text, std::string &accepted)
{
    // Starts as an empty string so that a judge that refuses without writing a reason is noticed,
    // and the kind's own description is used instead.
    char judged[256] = "";
    const bool judgeTakes =
        options->judge == nullptr || options->judge(&option, text.c_str(), judged, sizeof judged) != 0;
    // Both must agree: a judge that accepts a text cannot get it past a kind that is unable to
    // store it. The output text is written only on refusal.
    if (judgeTakes && kindStores(option, text)) return true;
    accepted = !judgeTakes && judged[0] != '\0' ? std::string(judged) : kindTakes(option);
    return false;
}

// The option's value came from this line of the file (as messages name it).
void noteOrigin(qvOptions options, int index, const char *shown, long line)
{
    // Created on the first value that a setup file gives, so options never set from a file carry
    // no such record. qvFreeOptions deletes it.
    if (options->origins == nullptr) {
        options->origins = new _qvSetupOrigins;
        options->origins->of.resize(static_cast<size_t>(options->num_option));
    }
    _qvSetupOrigins &origins = *options->origins;
    // Consecutive lines of one file share a single name entry, as only the last entry is compared.
    // Reading A, then B, then A again stores three names.
    if (origins.files.empty() || origins.files.back() != shown) origins.files.emplace_back(shown);
    origins.of[static_cast<size_t>(index)] = {&origins.files.back(), line};
}

// A refused value does not stop the reading; the remaining lines are still applied. qvReadSetup
// turns these outcomes into 0, 1 and -1.
enum class SetupRead { notOpened, read, refused };

// Reads a setup file: a line of an unknown key is passed over, a value its
// option cannot store leaves the option as it was; each is reported with the
// file (named as `shown`) and the line. A key without a value changes
// nothing and is no mistake.
SetupRead readSetupFile(const std::string &path, const char *shown, qvOptions options)
{
    const char *name = "qvReadSetup";
    FILE *stream = qvIsFile(path.c_str()) ? qvOpenFile(path.c_str(), "r") : nullptr;
    if (stream == nullptr) {
        qvDebug(80, name, "can't open %s\n", path.c_str());
        return SetupRead::notOpened;
    }
    SetupRead outcome = SetupRead::read;
    std::string line;
    std::string key;
    std::string value;
    qv::LinePosition position;
    // No setting needs a long line: a longer one (or a stream without line
    // ends) ends the reading.
    constexpr size_t longestLine = 65536;
    bool firstLine = true;
    while (qv::readLogicalLine(stream, line, longestLine, position)) {
        if (line.size() >= longestLine) {
            reportSetupLine(shown, position.first,
                            qv::formatText("a line longer than %zu bytes; the rest is ignored", longestLine));
            break;
        }
        // A byte order mark can only stand at the very start of the file, so only the first line
        // is stripped of it. Otherwise the mark would become part of the first key, which would
        // then match no option.
        const std::string_view text = firstLine ? qv::withoutByteOrderMark(line) : std::string_view(line);
        firstLine = false;
        // A mark alone on its line (before a comment or an empty line) leaves nothing.
        if (text.find_first_not_of(" \t") == std::string_view::npos) continue;
        qv::splitNameValue(text, key, value);
        qvDebug(100, name, "name = %s, value = %s\n", key.c_str(), value.c_str());
        // Searched before the empty-value test below, so an unknown key is reported even when
        // nothing follows it.
        const int j = findOptionByKey(options, key);
        if (j < 0) {
            reportSetupLine(shown, position.first, "unknown key " + key + "; the line is ignored");
            continue;
        }
        // A key alone on its line (the writer's line for an empty text, or a
        // value left out) keeps the option as it was, whatever its kind.
        if (value.empty()) continue;
        qvOptionRec &option = options->option[j];
        std::string accepted;
        // An option named on the command line keeps its default here, and the argument is applied
        // to that. With a default of False and True in the file, "-x" turns False into True; had
        // the file's value been stored first, "-x" would have flipped it back to False.
        if (options->given_flag[j] == 1) {
            // This also holds for files read later through qvReadSetup: the marks stay set for the
            // life of the object.
            qvDebug(80, name, "%s: already updated\n", key.c_str());
        } else if (option.value != nullptr &&
                   !takesSetupText(options, option, chosenAlternative(value.c_str()), accepted)) {
            const std::string takes = accepted.empty() ? "" : " (" + accepted + ")";
            reportSetupLine(shown, position.first, "wrong value for " + key + ": " + value + takes);
            outcome = SetupRead::refused;
        } else {
            qvDebug(100, name, "call qvConvertOptionValue\n");
            // The value still contains its alternatives; the conversion picks the marked one
            // again, the same text that was checked above. Options without a variable arrive here
            // unchecked, and nothing is stored for them.
            qvConvertOptionValue(&option, value.c_str());
            noteOrigin(options, j, shown, position.first);
        }
    }
    qvCloseFile(stream);
    return outcome;
}

// Writes the value of one option as a setup-file line expects it.
void writeSetupValue(const qvOptionRec &option, FILE *stream)
{
    switch (kindOf(option.type)) {
    case QV_TYPE_BOOLEAN:
        fputs(variable<int>(option) == 1 ? "True" : "False", stream);
        break;
    case QV_TYPE_STRING:
    case QV_TYPE_STRING_A: {
        const char *text = kindOf(option.type) == QV_TYPE_STRING ? variable<char *>(option)
                                                                 : static_cast<char *>(option.value);
        if (text == nullptr || text[0] == '\0') {
            // An empty text is written as blanks after the key. On reading, a key without a value
            // leaves the option as it was, so an empty text does not override a default that is
            // not empty.
            fputs("  ", stream);
        } else {
            qvFPutLine(text, stream);
        }
        break;
    }
    case QV_TYPE_INT:
        fprintf(stream, "%d", variable<int>(option));
        break;
    case QV_TYPE_SHORT:
        fprintf(stream, "%d", variable<short>(option));
        break;
    case QV_TYPE_LONG:
    case QV_TYPE_LONG2:
        fprintf(stream, "%ld", variable<long>(option));
        break;
    case QV_TYPE_FLOAT:
        fprintf(stream, "%f", variable<float>(option));
        break;
    case QV_TYPE_DOUBLE:
        fprintf(stream, "%f", variable<double>(option));
        break;
    case QV_TYPE_CHAR: {
        // Escaped, so that '#', quotes and backslashes read back as themselves.
        const char text[2] = {variable<char>(option), '\0'};
        qvFPutLine(text, stream);
        break;
    }
    default:
        break;
    }
}

// Shared by xqvAllocOptions, which uses the caller's table in place, and xqvCopyOptions, which
// gets its own. Even in a copy the value pointers lead to the same program variables, so two
// objects made from one table share their values.
qvOptions allocOptions(int num_option, qvOptionRec *option, bool copy)
{
    auto *options = static_cast<qvOptions>(xqvMallocArray(1, sizeof(struct _qvOptions)));
    *options = {};
    options->section = 1;
    options->num_option = num_option > 0 ? num_option : 0;
    options->option = option;
    if (copy && options->num_option > 0 && option != nullptr) {
        options->option = static_cast<qvOptionRec *>(
            xqvMallocArray(static_cast<size_t>(options->num_option), sizeof(qvOptionRec)));
        memcpy(options->option, option, sizeof(qvOptionRec) * static_cast<size_t>(options->num_option));
        // Records that the table belongs to this object. qvFreeOptions frees the table only when
        // this is 1; a caller's table must outlive the object.
        options->option_alloc_flag = 1;
    }
    // Without a table the count is forced to 0, so the loops over num_option never touch the null
    // pointer.
    if (options->option == nullptr) options->num_option = 0;
    // At least one flag is allocated, so an object without options does not ask for an array of
    // size zero.
    const size_t flags = options->num_option > 0 ? static_cast<size_t>(options->num_option) : 1;
    options->given_flag = static_cast<int *>(xqvMallocArray(flags, sizeof(int)));
    memset(options->given_flag, 0, flags * sizeof(int));
    // Argument processing starts after the program name in argv[0].
    options->arg_index = 1;
    return options;
}

} // namespace

namespace qv {

qvOptions currentOptions() { return currentObject; }
const std::string &helpText() { return helpMessage; }

// Finds one item of a '|' list without copying it: in "a|b|c", index 1 drops "a|" and returns "b".
// An empty item, as in "a||c", still counts and gives true. The view points into the list, so it
// must not outlive it.
bool listItem(const char *list, int index, std::string_view &item)
{
    if (list == nullptr || list[0] == '\0' || index < 0) return false;
    std::string_view rest(list);
    for (int i = 0; i < index; ++i) {
        const size_t bar = rest.find('|');
        if (bar == std::string_view::npos) return false;
        rest.remove_prefix(bar + 1);
    }
    item = rest.substr(0, rest.find('|'));
    return true;
}

// The first item of the label is the key in setup files, for reading and writing alike. An option
// without a label gives an empty text, and qvWriteSetup skips it.
std::string optionKey(const qvOptionRec &option)
{
    char *key = xqvGetOptionLabel(&option, 0);
    std::string text = key != nullptr ? key : "";
    _xqvFree(key);
    return text;
}

// Gives the value as text for display. False means that there is no variable or that the kind is
// unknown; a null string still succeeds, with an empty text.
bool optionValueText(const qvOptionRec &option, std::string &text)
{
    text.clear();
    if (option.value == nullptr) return false;
    char number[64];
    switch (kindOf(option.type)) {
    case QV_TYPE_BOOLEAN:
        text = variable<int>(option) != 0 ? "True" : "False";
        return true;
    case QV_TYPE_STRING:
        if (const char *s = variable<char *>(option)) text = s;
        return true;
    case QV_TYPE_STRING_A:
        text = static_cast<const char *>(option.value);
        return true;
    case QV_TYPE_INT:
        snprintf(number, sizeof number, "%d", variable<int>(option));
        break;
    case QV_TYPE_SHORT:
        snprintf(number, sizeof number, "%d", variable<short>(option));
        break;
    case QV_TYPE_LONG:
    case QV_TYPE_LONG2:
        snprintf(number, sizeof number, "%ld", variable<long>(option));
        break;
    case QV_TYPE_FLOAT:
    case QV_TYPE_DOUBLE: {
        const double value = kindOf(option.type) == QV_TYPE_FLOAT ? variable<float>(option)
                                                                  : variable<double>(option);
        text = formatText("%f", value);
        // Trailing zeros go, but one digit stays behind the point.
        if (const size_t point = text.find('.'); point != std::string::npos) {
            const size_t last = text.find_last_not_of('0');
            // "2.500000" has its last nonzero digit at 2 and is cut to "2.5". In "3.000000" the
            // last character that is not '0' is the point itself, at 1, so the position after it
            // wins and "3.0" remains.
            text.resize(std::max(last, point + 1) + 1);
        }
        return true;
    }
    case QV_TYPE_CHAR:
        text = std::string(1, variable<char>(option));
        return true;
    default:
        qvWarning("Unknown option data type.\n");
        return false;
    }
    text = number;
    return true;
}

std::string formatText(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = vformatText(format, args);
    va_end(args);
    return text;
}

std::string vformatText(const char *format, va_list args)
{
    va_list copy;
    // The first vsnprintf only measures and uses up its argument list, so it works on a copy. The
    // second call, which writes, still needs the original.
    va_copy(copy, args);
    const int length = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0) return {};
    std::string text(static_cast<size_t>(length), '\0');
    // The size includes the closing null, which lands on the string's own terminator. Without the
    // added 1 the last character would be cut off.
    vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

} // namespace qv

qvOptions xqvAllocOptions(int num_option, qvOptionRec *option)
{
    return allocOptions(num_option, option, false);
}

qvOptions xqvCopyOptions(int num_option, qvOptionRec *option)
{
    return allocOptions(num_option, option, true);
}

qvOptions xqvInitOptions(int num_option, qvOptionRec *option)
{
    qvOptions options = xqvCopyOptions(num_option, option);
    initOptions(options);
    return options;
}

// Passes init flag 1, which keeps the conversion from freeing static texts. A null or empty
// default empties the text kinds but leaves numbers, booleans and characters as the program
// initialised them.
void initOptions(qvOptions options)
{
    if (options == nullptr) return;
    for (int i = 0; i < options->num_option; ++i) {
        convertOptionValue(&options->option[i], options->option[i].def_value, 1);
    }
    qvDebug(40, "initOptions", "done\n");
}

qvOptions _qvGetOptions(int argc, const char *const *argv, int num_option, qvOptionRec *option,
                        int num_file, const char *const *file_label)
{
    const char *name = "_qvGetOptions";
    // The table is used in place, so the caller's records must stay valid until the object is
    // freed. The same goes for file_label, of which only the pointer is kept.
    qvOptions options = allocOptions(num_option, option, false);
    if (argc > 0 && argv != nullptr) options->progname = xqvGetBaseName(argv[0]);
    // One expected file with no label counts as no expected file, and a negative count becomes 0.
    // qvCheckNumFile compares against this adjusted number.
    const bool noLabel = file_label == nullptr || file_label[0] == nullptr || file_label[0][0] == '\0';
    options->num_file = num_file == 1 && noLabel ? 0 : std::max(num_file, 0);
    options->file_label = file_label;

    initOptions(options);
    if (argv != nullptr) markGivenOptions(options, argc, argv);

    if (currentObject == nullptr) {
        currentObject = options;
        // The callback frees the object together with its string values at exit. It is registered
        // only for the current object; the others are left to their callers.
        qvAddExitCallback(freeCurrentAtExit, options);
    }

    qvDebug(50, name, "qv_setup_file = %s\n", setupFile ? setupFile->c_str() : "");
    if (setupFile) {
        // A return of -1 counts as success here: the file was opened and some value was refused.
        // The shipped file is tried only when the set one could not be opened.
        if (qvReadSetup(setupFile->c_str(), options)) {
            qvDebug(50, name, "qvReadSetup OK: %s\n", setupFile->c_str());
        } else if (const char *base = qvGetBaseName(setupFile->c_str())) {
            // A setup file shipped next to the program.
            const std::string shipped = std::string(qvGetDefaultDir()) + '/' + base;
            // Calls the reader directly, because qvReadSetup would see that the base names agree
            // and go back to the set setup file.
            readSetupFile(shipped, shipped.c_str(), options);
        }
    }
    return options;
}

void qvFreeOptions(qvOptions options)
{
    if (options == nullptr) return;
    if (options == currentObject) {
        currentObject = nullptr;
        // The exit callback still holds this pointer. Left registered, it would free the object a
        // second time at exit.
        qvRemoveExitCallback(freeCurrentAtExit, options);
    }
    if (options->option_alloc_flag == 1) _xqvFree(options->option);
    delete options->origins;
    _xqvFree(options->progname);
    // Only the array: the collected names are the caller's, whether qvGetFile
    // handed them out or the caller took them from the array.
    _xqvFree(options->files);
    _xqvFree(options->given_flag);
    _xqvFree(options);
}

// With a nonzero flag, the string variables are freed as well, so they must hold heap texts, as
// initOptions and the conversion leave them. This comes first because qvFreeOptions may release
// the table that the loop walks through.
void qvFreeOptionsEx(qvOptions options, int flag)
{
    if (options == nullptr) return;
    if (flag != 0) {
        for (int i = 0; i < options->num_option; ++i) {
            const qvOptionRec &option = options->option[i];
            if (kindOf(option.type) == QV_TYPE_STRING && option.value != nullptr) {
                xqvFree(variable<char *>(option));
            }
        }
    }
    qvFreeOptions(options);
}

void qvFreeOptionsAndValues(qvOptions options)
{
    qvFreeOptionsEx(options, 1);
}

int qvGetNumOptions(qvOptions options)
{
    return options != nullptr ? options->num_option : -1;
}

qvOptionRec *qvGetOptionTable(qvOptions options)
{
    return options != nullptr ? options->option : nullptr;
}

void qvIgnoreUnknownOption(qvOptions options, int flag)
{
    if (options != nullptr) options->ignore_unknown_option = flag;
}

void qvSetManualSection(qvOptions options, int section)
{
    if (options != nullptr) options->section = section;
}

// Returns the index of the first option whose flag or subflag equals the argument, or -1. With '+'
// only the first character may differ, so "+grid" finds "-grid", provided the type is a boolean
// with no bits set above the kind.
int flagEq(qvOptions options, const char *arg)
{
    qvDebug(40, "flagEq", "flag = %s\n", arg != nullptr ? arg : "");
    if (options == nullptr || arg == nullptr) return -1;
    auto same = [](const char *form, const char *text) {
        return form != nullptr && strcmp(form, text) == 0;
    };
    // "+x" names a plain boolean "-x": compare what follows the first character.
    auto samePlus = [](const char *form, const char *text) {
        return form != nullptr && form[0] != '\0' && strcmp(form + 1, text + 1) == 0;
    };
    for (int i = 0; i < options->num_option; ++i) {
        const qvOptionRec &option = options->option[i];
        if (same(option.flag, arg) || same(option.subflag, arg)) return i;
        if (arg[0] == '+' && option.type == QV_TYPE_BOOLEAN &&
            (samePlus(option.flag, arg) || samePlus(option.subflag, arg))) {
            return i;
        }
    }
    return -1;
}

// Writes the result only when the word is known, so a caller may pass the option's own variable
// and keep its old value on failure.
int qvParseSwitchWord(const char *text, int *on)
{
    if (text == nullptr || on == nullptr) return 0;
    for (const auto &entry : switchWords) {
        if (qvStrCaseCmp(text, entry.word) == 0) {
            *on = entry.on ? 1 : 0;
            return 1;
        }
    }
    return 0;
}

// Returns how many value arguments were used: 1 for most kinds, 0 for a boolean, and -1 when the
// text is missing or refused. With init_flag 0 the old string is freed, so a string variable must
// by then hold null or a heap text; initOptions brings it into that state.
int convertOptionValue(qvOptionRec *option, const char *value, int init_flag)
{
    const char *name = "convertOptionValue";
    if (option == nullptr) return -1;
    qvDebug(40, name, "in\n");
    const int kind = kindOf(option->type);
    if (value == nullptr || value[0] == '\0') {
        qvDebug(40, name, "value is NULL\n");
        if (option->value != nullptr) {
            if (kind == QV_TYPE_STRING) {
                char *&text = variable<char *>(*option);
                // Defaults never free: the earlier value is the program's static text.
                if (init_flag == 0) _xqvFree(text);
                text = nullptr;
            } else if (kind == QV_TYPE_STRING_A) {
                static_cast<char *>(option->value)[0] = '\0';
            }
        }
        return -1;
    }
    qvDebug(40, name, "value = %s\n", value);
    // Makes a separate copy of the chosen alternative before anything is stored. The old string
    // can then be freed even if the value passed in is that very string.
    const std::string text = chosenAlternative(value);
    qvDebug(60, name, "string = %s\n", text.c_str());
    // An option without a variable still reports its value argument as used; otherwise the next
    // call would take that argument for a file name or an option.
    if (option->value == nullptr) return kind == QV_TYPE_BOOLEAN ? 0 : 1;

    int result = 1;
    switch (kind) {
    case QV_TYPE_BOOLEAN:
        if (qvParseSwitchWord(text.c_str(), &variable<int>(*option)) == 0) return -1;
        result = 0;
        break;
    case QV_TYPE_STRING: {
        char *&stored = variable<char *>(*option);
        if (init_flag == 0) _xqvFree(stored);
        stored = xqvStrClone(text.c_str());
        qvDebug(40, name, "QV_TYPE_STRING: init_flag = %d, value = %s\n", init_flag, stored);
        break;
    }
    case QV_TYPE_INT:
        variable<int>(*option) = atoi(text.c_str());
        break;
    case QV_TYPE_SHORT:
        variable<short>(*option) = static_cast<short>(atoi(text.c_str()));
        break;
    case QV_TYPE_LONG:
    case QV_TYPE_LONG2:
        variable<long>(*option) = atol(text.c_str());
        qvDebug(40, name, "QV_TYPE_LONG: string = %s, value = %ld\n", text.c_str(),
                variable<long>(*option));
        break;
    case QV_TYPE_FLOAT:
        variable<float>(*option) = static_cast<float>(atof(text.c_str()));
        break;
    case QV_TYPE_DOUBLE:
        variable<double>(*option) = atof(text.c_str());
        break;
    case QV_TYPE_CHAR:
        variable<char>(*option) = text[0];
        break;
    case QV_TYPE_STRING_A:
        // The program's buffer holds 191 characters; a longer value would
        // name another file, so it is refused rather than cut.
        if (text.size() >= bufferVariableSize) {
            qvWarning("%s: value longer than %d characters: %s\n",
                      option->flag != nullptr ? option->flag : "option",
                      static_cast<int>(bufferVariableSize) - 1, text.c_str());
            return -1;
        }
        memcpy(option->value, text.c_str(), text.size() + 1);
        break;
    default:
        qvWarning("Unknown option data type.\n");
        return -1;
    }
    qvDebug(40, name, "done\n");
    return result;
}

int qvConvertOptionValue(qvOptionRec *option, const char *value)
{
    return convertOptionValue(option, value, 0);
}

// Accepts a text only if all of it is one number that the option's kind can hold, and writes the
// number only then. Kinds that are not numeric always give 0.
int qvParseOptionNumber(const qvOptionRec *option, const char *text, double *value)
{
    if (option == nullptr || text == nullptr || value == nullptr) return 0;
    // strtol and its relatives skip leading white space, so " 5" has to be refused here by hand.
    if (text[0] == '\0' || std::isspace(static_cast<unsigned char>(text[0]))) return 0;
    char *end = nullptr;
    // The conversions set errno on overflow but do not clear it on success, so an older error
    // would otherwise refuse a good number.
    errno = 0;
    double number = 0.0;
    switch (const int kind = kindOf(option->type)) {
    case QV_TYPE_INT:
    case QV_TYPE_SHORT:
    case QV_TYPE_LONG:
    case QV_TYPE_LONG2: {
        const long whole = strtol(text, &end, 10);
        // strtol works in long, which on many platforms is wider than int: 3000000000 would
        // convert without an error there and has to be caught by the range test.
        if (kind == QV_TYPE_INT && (whole < INT_MIN || whole > INT_MAX)) return 0;
        if (kind == QV_TYPE_SHORT && (whole < SHRT_MIN || whole > SHRT_MAX)) return 0;
        number = static_cast<double>(whole);
        break;
    }
    case QV_TYPE_FLOAT:
        number = strtof(text, &end);
        break;
    case QV_TYPE_DOUBLE:
        number = strtod(text, &end);
        break;
    default:
        return 0;
    }
    // The end pointer must have reached the closing null. For "abc" nothing is converted and it
    // still points at 'a'; for "7px" it points at 'p'. Both are refused.
    if (errno != 0 || *end != '\0') return 0;
    *value = number;
    return 1;
}

// Processes the argument at arg_index and returns it, or null when there are none left, the usage
// ended the run or the help was shown. A caller can therefore loop until null, as
// qvGetOptionsValue does.
const char *qvGetOptionValue(int argc, const char *const *argv, qvOptions options)
{
    if (argc <= 0 || argv == nullptr || options == nullptr || options->arg_index >= argc) return nullptr;
    qvDebug(40, "qvGetOptionValue", "in: argc = %d, i = %d\n", argc, options->arg_index);
    const int at = options->arg_index;
    const char *arg = argv[at];
    if (arg == nullptr) return nullptr;
    const int index = flagEq(options, arg);
    const int used = index >= 0 ? setOptionValue(options, index, argc, argv, at) : getArgFile(options, arg);
    // The object may already be freed at this point, so arg_index must not be updated.
    if (used == endedByExit) return nullptr;
    // For "-n 5" at index 1, one value argument was used and the index moves to 3; for a boolean
    // or a file name it moves to 2.
    options->arg_index = at + 1 + used;
    // Tested after each argument, so the help appears as soon as the option tied to the help flag
    // is reached, before later arguments are processed.
    if (!helpMessage.empty() && helpFlag != nullptr && *helpFlag == 1) {
        qvPrintHelpAndUsage("%s", helpMessage.c_str());
        return nullptr;
    }
    return arg;
}

void qvGetOptionsValue(int argc, const char *const *argv, qvOptions options)
{
    if (options == nullptr) return;
    // The null test comes last on purpose: once a call returns null the loop ends without reading
    // arg_index again, as the object may be gone.
    while (options->arg_index < argc && qvGetOptionValue(argc, argv, options) != nullptr) {
    }
    qvDebug(40, "qvGetOptionsValue", "qvGetOptionValue done\n");
}

void qvSetOptionsFromArgs(int argc, const char *const *argv, qvOptions options)
{
    if (argc <= 0 || argv == nullptr || options == nullptr) return;
    // Unlike qvGetOptionsValue, this starts at index 0, passes over words it does not know and
    // neither collects files nor moves arg_index. A missing or refused value prints no usage.
    for (int i = 0; i < argc; ++i) {
        if (argv[i] == nullptr) continue;
        const int index = flagEq(options, argv[i]);
        if (index < 0) continue;
        qvOptionRec &option = options->option[index];
        if (kindOf(option.type) == QV_TYPE_BOOLEAN) {
            setBoolean(option, argv[i]);
        } else if (convertOptionValue(&option, i + 1 < argc ? argv[i + 1] : nullptr, 0) == 1) {
            ++i;
        }
        qvDebug(40, "setOptionValue", "done\n");
    }
}

void qvCheckNumFile(qvOptions options)
{
    if (options == nullptr || options->num_given_file == options->num_file) return;
    qvOptionError(options->num_given_file < options->num_file ? "Not enough files." : "Too many files.");
}

// Hands out the collected names in the order they were given, one per call, then null. Each name
// returned belongs to the caller, since file_index has moved past it and qvFreeUntakenFiles starts
// from there.
const char *qvGetFile(qvOptions options)
{
    if (options == nullptr || options->files == nullptr) return nullptr;
    qvDebug(20, "qvGetFile", "options->file_index = %d, options->num_file = %d\n", options->file_index,
            options->num_file);
    if (options->file_index >= options->num_given_file) return nullptr;
    return options->files[options->file_index++];
}

void qvFreeUntakenFiles(qvOptions options)
{
    if (options == nullptr || options->files == nullptr) return;
    for (int i = options->file_index; i < options->num_given_file; ++i) {
        _xqvFree(options->files[i]);
        options->files[i] = nullptr;
    }
    // Marks the freed names as taken, so a later qvGetFile returns null instead of continuing at
    // an emptied slot.
    options->file_index = std::max(options->file_index, options->num_given_file);
}

void qvOptionError(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string message = qv::vformatText(format, args);
    va_end(args);
    // With a current object the usage follows the message; without one there is no table to
    // describe, so the program ends with status 1.
    if (currentObject != nullptr) {
        if (currentObject->progname != nullptr) qvMessage("%s: %s\n", currentObject->progname, message.c_str());
        qvUsage();
    } else {
        qvMessage("%s\n", message.c_str());
        qvExit(1);
    }
}

void qvSetSetup(const char *filename)
{
    const char *name = "qvSetSetup";
    // Cleared first, so a null or empty name switches the setup file off. The exit function may
    // still be registered from an earlier call, but it then finds no file to write.
    setupFile.reset();
    if (filename == nullptr || filename[0] == '\0') return;
    qvDebug(20, name, "filename = %s\n", filename);
    const size_t length = strlen(filename);
    const bool endsWithSeparator = filename[length - 1] == '/' || filename[length - 1] == '\\';
    if (qvIsFullPath(filename) || endsWithSeparator) {
        setupFile = filename;
    } else {
        const char *base = qvGetBaseName(filename);
        const char *appdir = qvGetApplicationDir(nullptr);
        // Only the base name of a relative path is kept: "conf/app.rc" becomes app.rc in the
        // application directory. Full paths and names ending in a separator are used as given.
        setupFile = std::string(appdir) + '/' + base;
        qvDebug(100, name, "size = %d, appdir = %s, basename = %s\n", static_cast<int>(setupFile->size()),
                appdir, base);
    }
    qvDebug(80, name, "qv_setup_file = %s\n", setupFile->c_str());
    qvSetExitSetupFunc(writeSetupAtExit);
}

// Compares base names only, so "/a/app.rc" and "/b/app.rc" count as the same. setupPath relies on
// this to send any such name to the set setup file.
int qvEqSetupFileName(const char *filename)
{
    if (!setupFile || filename == nullptr) return 0;
    const char *mine = qvGetBaseName(setupFile->c_str());
    const char *theirs = qvGetBaseName(filename);
    return mine != nullptr && theirs != nullptr && strcmp(mine, theirs) == 0 ? 1 : 0;
}

// Returns 0 when the file cannot be opened or an argument is missing, 1 when it was read, and -1
// when it was read but at least one value was refused. Unknown keys do not change the result.
int qvReadSetup(const char *filename, qvOptions options)
{
    qvDebug(80, "qvReadSetup", "filename = %s\n", filename != nullptr ? filename : "");
    if (filename == nullptr || filename[0] == '\0' || options == nullptr) return 0;
    const std::string path = setupPath(filename, "qvReadSetup");
    // Messages name the file as the caller did, unless the set setup file stood in for it.
    const char *shown = qvEqSetupFileName(filename) ? path.c_str() : filename;
    switch (readSetupFile(path, shown, options)) {
    case SetupRead::notOpened:
        return 0;
    case SetupRead::read:
        return 1;
    case SetupRead::refused:
        break;
    }
    return -1;
}

void qvSetOptionJudge(qvOptions options, qvOptionJudgeFunc judge)
{
    if (options != nullptr) options->judge = judge;
}

long qvGetOptionSetupLine(qvOptions options, int index, const char **file)
{
    if (file != nullptr) *file = nullptr;
    if (options == nullptr || options->origins == nullptr || index < 0 || index >= options->num_option) return 0;
    const _qvSetupOrigins::Origin &origin = options->origins->of[static_cast<size_t>(index)];
    if (origin.file == nullptr) return 0;
    if (file != nullptr) *file = origin.file->c_str();
    return origin.line;
}

// Writes one "key value" line per option in table order and returns 1 only when the commit
// succeeds. Options without a key or a variable are left out.
int qvWriteSetup(const char *filename, qvOptions options)
{
    const char *name = "qvWriteSetup";
    if (filename == nullptr || filename[0] == '\0' || options == nullptr) return 0;
    const std::string path = setupPath(filename, name);
    qvDebug(40, name, "exactname = %s\n", path.c_str());
    qv::AtomicFile file;
    if (!file.open(path.c_str(), qvGetStdout())) {
        qvMessage("Can't open setup file: %s\n", path.c_str());
        return 0;
    }
    FILE *stream = file.stream();
    for (int i = 0; i < options->num_option; ++i) {
        const qvOptionRec &option = options->option[i];
        const std::string key = qv::optionKey(option);
        // Without a variable there is no value to keep.
        if (key.empty() || option.value == nullptr) continue;
        fprintf(stream, "%s ", key.c_str());
        writeSetupValue(option, stream);
        fputc('\n', stream);
    }
    const bool written = file.commit();
    if (!written) qvMessage("Can't write setup file: %s: %s\n", path.c_str(), std::strerror(file.error()));
    qvDebug(40, name, "done\n");
    return written ? 1 : 0;
}

int qvWriteCurrentSetup(void)
{
    // Without a set setup file there is nothing to do. A missing current object is handled by
    // qvWriteSetup, which returns 0 for null options.
    if (!setupFile) return 0;
    return qvWriteSetup(setupFile->c_str(), currentObject);
}

int qvGetOptionValueString(const qvOptionRec *option, char *buf, int size)
{
    if (option == nullptr || buf == nullptr || size < 1) return 0;
    std::string text;
    if (!qv::optionValueText(*option, text)) return 0;
    qvStrCopy(buf, size, text.c_str());
    return 1;
}

// Index 0 and up picks that alternative; a negative index picks the marked one, or the first if
// none is marked. For "a|@b", index 1 and index -1 both give "b", without the mark. The result is
// a new string that the caller frees.
char *xqvCutOptionValue(const char *text, int index)
{
    std::string_view item;
    if (index >= 0) {
        if (!qv::listItem(text, index, item)) return nullptr;
        if (!item.empty() && item[0] == '@') item.remove_prefix(1);
    } else {
        if (!qv::listItem(text, 0, item)) return nullptr;
        std::string_view candidate;
        for (int i = 0; qv::listItem(text, i, candidate); ++i) {
            if (!candidate.empty() && candidate[0] == '@') {
                item = candidate.substr(1);
                break;
            }
        }
        if (!item.empty() && item[0] == '@') item.remove_prefix(1);
    }
    return xqvStrClone(std::string(item).c_str());
}

// Item 0 of the label is the setup-file key and item 1 the caption. For "w|Width", index 1 gives
// "Width"; for plain "Width" it gives the same word again. Other missing items give null, and the
// caller frees a result.
char *xqvGetOptionLabel(const qvOptionRec *option, int index)
{
    if (option == nullptr) return nullptr;
    std::string_view item;
    if (!qv::listItem(option->label, index, item)) {
        // A label without '|' serves as the caption too.
        if (index != 1 || option->label == nullptr || option->label[0] == '\0' ||
            strchr(option->label, '|') != nullptr) {
            return nullptr;
        }
        item = option->label;
    }
    char *label = xqvStrClone(std::string(item).c_str());
    qvDebug(50, "xqvGetOptionLabel", "label = %s\n", label);
    return label;
}

// A mask with a kind in its low byte compares kinds and ignores the upper bits, with QV_TYPE_LONG2
// answering to QV_TYPE_LONG. A mask without a kind asks whether the type shares at least one bit
// of the second byte.
int qvEqOptionType(int type, int mask)
{
    const int maskKind = kindOf(mask);
    if (maskKind != 0) {
        const int kind = kindOf(type);
        return (kind == QV_TYPE_LONG2 ? maskKind == QV_TYPE_LONG : kind == maskKind) ? 1 : 0;
    }
    return (type & mask & 0xff00) != 0 ? 1 : 0;
}

// Returns the length of the formatted message, or -1 when a null format clears it. An empty
// message turns off the help test in qvGetOptionValue, whatever the flag holds.
int qvSetHelpMessage(int *help_flag, const char *format, ...)
{
    helpFlag = help_flag;
    if (format == nullptr) {
        helpMessage.clear();
        return -1;
    }
    va_list args;
    va_start(args, format);
    helpMessage = qv::vformatText(format, args);
    va_end(args);
    return static_cast<int>(helpMessage.size());
}

const char *qvGetHelpMessage(void)
{
    // The pointer leads into the stored message, so it is valid only until the next
    // qvSetHelpMessage call. With no message set it is an empty string, not null.
    return helpMessage.c_str();
}

void qvSetApplicationInstance(void *instance)
{
    applicationInstance = instance;
}

void *qvGetApplicationInstance(void)
{
    return applicationInstance;
}
