/*
 * Prints vectors and matrices as text and reads columns of numbers back from text files. Output
 * goes through printElement with a format that TextFormat chooses for the element type. Input is
 * loaded whole by readText, split by TextLines and handed line by line by forEachNumber to a small
 * function, and the four readers differ mainly in how that function treats a line without a
 * number. Vectors pass through pullForHost before their elements are printed, and the readers that
 * fill an existing vector hold a HostWrite while they do so.
 */
#include "matrix/mtext.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "base/qvFile.h"
#include "matrix/mstream.h"
#include "vector/vmath.h"

namespace qv {

namespace {

// Number formats of an element type: vector dump lines, matrix and set
// elements, column dumps, text file lines, and the reading of a word.
template <class T>
struct TextFormat;

template <>
struct TextFormat<double> {
    static constexpr const char *vectorLine = "%.12f";
    static constexpr const char *element = "%.12f";
    static constexpr const char *column = "%.12f";
    static constexpr const char *fileLine = "%.12f";
    // Only the start of the word has to be a number: "3.5abc" reads as 3.5.
    static bool parse(const char *word, double &value) { return sscanf(word, "%lf", &value) == 1; }
};

template <>
struct TextFormat<float> {
    // Vector dumps show more digits than the other float formats: 0.1f prints as 0.100000001490
    // here and as 0.100000 with "%f".
    static constexpr const char *vectorLine = "%.12f";
    static constexpr const char *element = "%f";
    static constexpr const char *column = "%f";
    static constexpr const char *fileLine = "%f";
    // sscanf needs "%f" for a float target; "%lf" would store a double into it.
    static bool parse(const char *word, float &value) { return sscanf(word, "%f", &value) == 1; }
};

template <>
struct TextFormat<long> {
    static constexpr const char *vectorLine = "%ld";
    static constexpr const char *element = "%ld";
    static constexpr const char *column = "%ld";
    static constexpr const char *fileLine = "%ld";
    static bool parse(const char *word, long &value) { return sscanf(word, "%ld", &value) == 1; }
};

// Shorts print as the int they promote to, and read through an int whose low
// 16 bits they keep.
template <>
struct TextFormat<short> {
    static constexpr const char *vectorLine = "%d";
    static constexpr const char *element = "%d";
    static constexpr const char *column = "%d";
    static constexpr const char *fileLine = "%d";
    static bool parse(const char *word, short &value)
    {
        int read = 0;
        if (sscanf(word, "%d", &read) != 1) return false;
        // 70000 becomes 4464, that is 70000 − 65536.
        value = static_cast<short>(read);
        return true;
    }
};

FILE *orStandardOutput(FILE *stream)
{
    // A null stream means the library's standard output, or the C one when the library has none
    // set.
    if (stream != nullptr) return stream;
    return qvGetStdout() != nullptr ? qvGetStdout() : stdout;
}

// One element in a format, complex as "re + imi" or "re - |im|i", then the end text.
template <class T>
void printElement(FILE *stream, const char *format, T re, const std::type_identity_t<T> *im, const char *end)
{
    fprintf(stream, format, re);
    // The type of im is kept out of template deduction, so a caller can pass a bare nullptr for a
    // real element.
    if (im != nullptr) {
        fputs(*im < 0 ? " - " : " + ", stream);
        fprintf(stream, format, element::absolute(*im));
        fputc('i', stream);
    }
    fputs(end, stream);
}

// All of a stream, read once. False when the stream could not be read.
bool readAll(FILE *stream, std::string &text)
{
    char chunk[8192];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, stream)) > 0) text.append(chunk, n);
    // fread returns 0 both at the end and on an error; only ferror tells them apart.
    return ferror(stream) == 0;
}

// The logical lines of a text in memory, with the word in one column of
// each. Two readers walk the text side by side, one logical line per call:
// column 0 tells whether a line is left, the other reader gives the word.
class TextLines {
public:
    // A column that does not fit an int becomes −1, where a cast could turn 4294967296 into column
    // 0. Both streams read straight from the text's buffer, so the text must outlive this object
    // and stay unchanged.
    TextLines(std::string &text, long column)
        : column_(column >= 0 && column <= INT_MAX ? int(column) : -1),
          lines_(open(text)),
          words_(open(text))
    {
    }
    ~TextLines()
    {
        if (lines_ != nullptr) fclose(lines_);
        if (words_ != nullptr) fclose(words_);
    }
    TextLines(const TextLines &) = delete;
    TextLines &operator=(const TextLines &) = delete;

    // False when no line is left; word is null for a line without the column.
    bool next(const char *&word)
    {
        // Both readers must advance once per call, or the word would come from a different line
        // than the one just found.
        if (lines_ == nullptr || words_ == nullptr || qvFGetNColumn(first_, sizeof first_, 0, lines_) == -1) {
            return false;
        }
        word = qvFGetNColumn(word_, sizeof word_, column_, words_) != -1 ? word_ : nullptr;
        return true;
    }

private:
    // An empty text gets no stream, and next then reports at once that no line is left.
    static FILE *open(std::string &text) { return text.empty() ? nullptr : fmemopen(text.data(), text.size(), "r"); }

    int column_;
    FILE *lines_;
    FILE *words_;
    char first_[192];
    // The word that next hands out points here and is overwritten by the following call.
    char word_[192];
};

// The text of a file read once, or false after "Can't open file" when it
// cannot be opened, or when it cannot be read.
bool readText(const char *path, std::string &text)
{
    FILE *fp = qvOpenFile(path, "r");
    if (fp == nullptr) {
        fprintf(stderr, "Can't open file: %s\n", path != nullptr ? path : "");
        return false;
    }
    const bool read = readAll(fp, text);
    qvCloseFile(fp);
    return read;
}

// Calls take(value, parsed) for every logical line of a file, with the
// number in the column, until take returns false.
template <class T, class F>
bool forEachNumber(const char *path, long column, F take)
{
    // Declared before the line reader, so it is destroyed after it.
    std::string text;
    if (!readText(path, text)) return false;
    TextLines lines(text, column);
    const char *word;
    while (lines.next(word)) {
        T value{};
        const bool parsed = word != nullptr && TextFormat<T>::parse(word, value);
        if (!take(value, parsed)) break;
    }
    // An empty file or an early stop by take still counts as success; only a failed readText gives
    // false.
    return true;
}

template <class T>
qvVectorRecord<T> *vectorOf(const std::vector<T> &values)
{
    // A file without values therefore gives null, just as an unreadable one does.
    if (values.empty()) return nullptr;
    qvVectorRecord<T> *x = VectorStorage<T>::alloc(nullptr, static_cast<long>(values.size()), false);
    if (x != nullptr) std::copy(values.begin(), values.end(), x->data);
    return x;
}

} // namespace

template <class T>
void TextFile<T>::dumpVector(Vector *x, FILE *stream)
{
    if (x == nullptr) return;
    stream = orStandardOutput(stream);
    pullForHost(x);
    for (long k = 0; k < x->length; k++) {
        printElement(stream, TextFormat<T>::vectorLine, x->data[k], x->imag != nullptr ? &x->imag[k] : nullptr, "\n");
    }
    fputc('\n', stream);
}

template <class T>
void TextFile<T>::dumpMatrix(const Matrix *a, FILE *stream)
{
    if (a == nullptr) return;
    stream = orStandardOutput(stream);
    // A matrix without elements skips the rows and prints just the closing empty line.
    for (long i = 0; hasElements(a) && i < a->row; i++) {
        for (long j = 0; j < a->col; j++) {
            printElement(stream, TextFormat<T>::element, a->data[i][j], isComplex(a) ? &a->imag[i][j] : nullptr, "  ");
        }
        fputc('\n', stream);
    }
    fputc('\n', stream);
}

template <class T>
void TextFile<T>::dumpVectors(VectorSet *set, FILE *stream)
{
    if (set == nullptr || set->num_vector < 1) return;
    stream = orStandardOutput(stream);
    const auto members = std::span(set->vector, static_cast<size_t>(set->num_vector));
    // The first pass finds the longest vector, the second prints that many rows. With lengths 3
    // and 1, the second column shows 0 in the last two rows. A null member prints as a real column
    // of zeros, and a short complex one is padded with 0 + 0i.
    long rows = 0;
    for (Vector *x : members) {
        if (x == nullptr) continue;
        pullForHost(x);
        rows = std::max(rows, x->length);
    }
    const T zero = 0;
    for (long i = 0; i < rows; i++) {
        for (const Vector *x : members) {
            const bool inside = x != nullptr && i < x->length;
            const bool complex = x != nullptr && x->imag != nullptr;
            printElement(stream, TextFormat<T>::element, inside ? x->data[i] : zero,
                         complex ? (inside ? &x->imag[i] : &zero) : nullptr, "  ");
        }
        fputc('\n', stream);
    }
    fputc('\n', stream);
}

template <class T>
void TextFile<T>::dumpColumns(FILE *stream, Vector *const *vectors, long count)
{
    // Without this test rows would stay at LONG_MAX and the loop would print empty lines almost
    // without end.
    if (count < 1) return;
    stream = orStandardOutput(stream);
    // The shortest vector sets the number of rows, so lengths 5 and 3 give three. No vector may be
    // null here, and only real parts are printed.
    long rows = LONG_MAX;
    for (long k = 0; k < count; k++) {
        pullForHost(vectors[k]);
        rows = std::min(rows, vectors[k]->length);
    }
    for (long i = 0; i < rows; i++) {
        for (long k = 0; k < count; k++) printElement(stream, TextFormat<T>::column, vectors[k]->data[i], nullptr, " ");
        fputc('\n', stream);
    }
}

template <class T>
qvBool TextFile<T>::write(const char *path, Vector *x)
{
    // Tested before the output file is opened, so a null vector leaves the target alone.
    if (x == nullptr) return QV_FALSE;
    OutputFile file(path);
    FILE *fp = file.get();
    if (fp == nullptr) return QV_FALSE;
    pullForHost(x);
    for (long k = 0; k < x->length; k++) printElement(fp, TextFormat<T>::fileLine, x->data[k], nullptr, "\n");
    // finish runs first, so an empty vector still commits an empty file although the result is
    // false.
    return file.finish(true) && x->length > 0;
}

template <class T>
qvBool TextFile<T>::readColumn(const char *path, long column, Vector *x)
{
    if (x == nullptr) return QV_FALSE;
    HostWrite<T> hostWrite(x);
    // k counts lines, not numbers. If the second of three lines has no number, element 1 keeps its
    // old value and element 2 takes the third line. Elements beyond the last line also stay as
    // they were.
    long k = 0;
    return forEachNumber<T>(path, column, [x, &k](T value, bool parsed) {
        if (k >= x->length) return false;
        if (parsed) x->data[k] = value;
        return ++k < x->length;
    });
}

template <class T>
qvBool TextFile<T>::readData(const char *path, Vector *x)
{
    if (x == nullptr) return QV_FALSE;
    HostWrite<T> hostWrite(x);
    // Here k counts numbers only, so lines without one leave no gap: 4, a word, then 6 read into
    // four elements give 4, 6, 0, 0. A failed read leaves the vector unchanged.
    long k = 0;
    const bool read = forEachNumber<T>(path, 0, [x, &k](T value, bool parsed) {
        if (parsed && k < x->length) x->data[k++] = value;
        return k < x->length;
    });
    if (read) std::fill(x->data + k, x->data + x->length, T(0));
    return read;
}

template <class T>
auto TextFile<T>::readColumnNew(const char *path, long column) -> Vector *
{
    std::vector<T> values;
    const bool read = forEachNumber<T>(path, column, [&values](T value, bool parsed) {
        // A line without a number keeps its place as 0, so 4, a word, then 6 give 4, 0, 6.
        values.push_back(parsed ? value : T(0));
        return true;
    });
    return read ? vectorOf(values) : nullptr;
}

template <class T>
auto TextFile<T>::readDataNew(const char *path) -> Vector *
{
    std::vector<T> values;
    const bool read = forEachNumber<T>(path, 0, [&values](T value, bool parsed) {
        // Lines without a number are dropped, so the same input gives 4, 6.
        if (parsed) values.push_back(value);
        return true;
    });
    return read ? vectorOf(values) : nullptr;
}

template struct TextFile<double>;
template struct TextFile<float>;
template struct TextFile<long>;
template struct TextFile<short>;

} // namespace qv

namespace {

template <class T>
void dumpColumnList(FILE *stream, va_list args)
{
    // The arguments must all be vector pointers of this element type, ended by a null pointer of
    // that type, as nothing else marks the end. A list that starts with the null prints nothing.
    std::vector<qvVectorRecord<T> *> vectors;
    while (qvVectorRecord<T> *x = va_arg(args, qvVectorRecord<T> *)) vectors.push_back(x);
    qv::TextFile<T>::dumpColumns(stream, vectors.data(), static_cast<long>(vectors.size()));
}

} // namespace

// va_start and va_end must be in the same function, so the wrapper holds both and the template
// only walks the list.
#define QV_DUMP_COLUMNS(p, T)                 \
    void p##vdumpcolumns(FILE *stream, ...)   \
    {                                         \
        va_list args;                         \
        va_start(args, stream);               \
        dumpColumnList<T>(stream, args);      \
        va_end(args);                         \
    }
QV_VECTOR_TYPES(QV_DUMP_COLUMNS)
#undef QV_DUMP_COLUMNS
