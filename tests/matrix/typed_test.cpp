/*
 * Runs the float, long and short variants of the matrix functions, and repeats the structural
 * checks for double with the same code. MatrixApi maps an element type to its prefixed functions,
 * which lets typed tests and owning pointers be written once as templates. The separate tests
 * cover what depends on the type: truncation, wrap-around, overflow, byte order, file width and
 * text format. Typed and TypedVector release their objects through the matching free function,
 * while sets are freed by hand.
 */
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>

#include <gtest/gtest.h>

#include "base/qvFile.h"
#include "tests/support/base_test_util.h"
#include "tests/matrix/matrix_test_util.h"
#include "vector/voperate.h"

// Float, long and short matrices and their files. Long is 64 bits here, so
// the most negative long is LONG_MIN; long files still hold 32-bit values.

namespace {

// Rows of plain values, which the test framework can compare and print.
template <class T>
using TRows = std::vector<std::vector<T>>;

// The public names of one element type, so that one body checks all four.
template <class T>
struct MatrixApi;

// The prefix is pasted into each name, so p = f turns x##p##malloc into xfmalloc. The members are
// constant function pointers, which also makes them usable as template arguments.
#define QV_TEST_MATRIX_API(p, T)                                 \
    template <>                                                  \
    struct MatrixApi<T> {                                        \
        static constexpr auto alloc = x##p##malloc;              \
        static constexpr auto rialloc = x##p##mrialloc;          \
        static constexpr auto free = x##p##mfree;                \
        static constexpr auto vfree = x##p##vfree;               \
        static constexpr auto transpose = x##p##mtranspose;      \
        static constexpr auto conjtranspose = x##p##mconjtranspose; \
        static constexpr auto cutcol = x##p##mcutcol;            \
        static constexpr auto pasterow = p##mpasterow;           \
        static constexpr auto hcat = x##p##mhcat;                \
        static constexpr auto crop = x##p##mcrop;                \
        static constexpr auto max = p##mmax;                     \
        static constexpr auto min = p##mmin;                     \
        static constexpr auto colmaxindex = x##p##mcolmaxindex;  \
        static constexpr auto shiftrow = p##mshiftrow;           \
        static constexpr auto vdiag = x##p##vdiag;               \
    };
// Expands the macro once per element type and so defines all the specialisations.
QV_VECTOR_TYPES(QV_TEST_MATRIX_API)
#undef QV_TEST_MATRIX_API

template <class T>
qvMatrixRecord<T> *typedMatrix(const TRows<T> &re, const TRows<T> &im = {})
{
    // The width comes from the first row, so there must be at least one row and all rows must have
    // the same length. A given imaginary part needs the same shape.
    const long rows = long(re.size()), cols = long(re[0].size());
    qvMatrixRecord<T> *a = im.empty() ? MatrixApi<T>::alloc(rows, cols) : MatrixApi<T>::rialloc(rows, cols);
    for (long i = 0; i < rows; i++) {
        for (long j = 0; j < cols; j++) {
            a->data[i][j] = re[size_t(i)][size_t(j)];
            if (!im.empty()) a->imag[i][j] = im[size_t(i)][size_t(j)];
        }
    }
    return a;
}

template <class T>
TRows<T> rowsOf(const qvMatrixRecord<T> *a, bool imag = false)
{
    // A missing part gives no rows at all, which keeps it distinct from a part that is all zeros.
    TRows<T> rows;
    T **part = imag ? a->imag : a->data;
    for (long i = 0; part != nullptr && i < a->row; i++) rows.emplace_back(part[i], part[i] + a->col);
    return rows;
}

// The free function is fixed by the element type at compile time, so a matrix cannot be released
// through another type's function.
template <class T>
using Typed = OwnedPtr<qvMatrixRecord<T>, MatrixApi<T>::free>;
template <class T>
using TypedVector = OwnedPtr<qvVectorRecord<T>, MatrixApi<T>::vfree>;

template <class T>
class TypedMatrix : public testing::Test {};
using MatrixElementTypes = testing::Types<double, float, long, short>;
TYPED_TEST_SUITE(TypedMatrix, MatrixElementTypes);

// The same small-integer data through every element type gives the double
// answers: shapes, cuts, pastes, searches.
TYPED_TEST(TypedMatrix, StructuralMembersMatchTheDoubleOnes)
{
    using T = TypeParam;
    using Api = MatrixApi<T>;
    Typed<T> a(typedMatrix<T>({{1, 2, 3, 4}, {5, 9, 7, 9}, {0, 1, 2, 3}}, {{1, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 3, 0}}));

    // Element (0, 0) has imaginary part 1 and becomes -1. The 3 x 4 input turns into 4 x 3.
    Typed<T> t(Api::conjtranspose(a));
    EXPECT_EQ(rowsOf<T>(t), (TRows<T>{{1, 5, 0}, {2, 9, 1}, {3, 7, 2}, {4, 9, 3}}));
    EXPECT_EQ(rowsOf<T>(t, true), (TRows<T>{{-1, 0, 0}, {0, -2, 0}, {0, 0, -3}, {0, 0, 0}}));

    // The arguments are the column, the first row and the length, so this takes rows 1 and 2 of
    // column 1.
    TypedVector<T> column(Api::cutcol(a, 1, 1, 2));
    EXPECT_EQ(std::vector<T>(column->data, column->data + column->length), (std::vector<T>{9, 1}));
    // Row 2 changes from {0, 1, 2, 3} to {0, 10, 3, 3}. The searches and cuts below rely on this
    // new content.
    EXPECT_EQ(Api::pasterow(a, 2, column, 1, 2, 1), 2);  // adds into elements 1 and 2 of row 2
    EXPECT_EQ(rowsOf<T>(a)[2], (std::vector<T>{0, 10, 3, 3}));

    long row = -1, col = -1;
    EXPECT_EQ(Api::max(a, &row, &col), T(10));
    EXPECT_EQ(row, 2);
    EXPECT_EQ(col, 1);
    EXPECT_EQ(Api::min(a, &row, &col), T(0));
    EXPECT_EQ(row, 2);
    EXPECT_EQ(col, 0);

    // Each entry is the row of a column's largest element. Column 1 gives 2 because of the pasted
    // 10.
    L maxRows(Api::colmaxindex(a));
    EXPECT_EQ(std::vector<long>(maxRows->data, maxRows->data + maxRows->length), (std::vector<long>{1, 2, 1, 1}));

    Typed<T> joined(Api::hcat(a, a));
    EXPECT_EQ(joined->col, 8);
    // One row from row 1 and two columns from column 3 span the seam: the last element of the left
    // copy and the first of the right.
    Typed<T> cropped(Api::crop(joined, 1, 1, 3, 2));
    EXPECT_EQ(rowsOf<T>(cropped), (TRows<T>{{9, 5}}));

    // The rows move down by one and the top row is cleared. The diagonal then reads 0 from the new
    // row, 2 from old row 0 and 7 from old row 1.
    Api::shiftrow(a, 1);
    EXPECT_EQ(rowsOf<T>(a)[0], (std::vector<T>{0, 0, 0, 0}));
    TypedVector<T> diagonal(Api::vdiag(a));
    EXPECT_EQ(std::vector<T>(diagonal->data, diagonal->data + diagonal->length), (std::vector<T>{0, 2, 7}));
}

TEST(TypedMatrixArithmetic, MagnitudesAndNegationFollowTheElementType)
{
    Typed<float> f(typedMatrix<float>({{3, -2}}, {{4, 0}}));
    // |3 + 4i| = 5 and |-2| = 2. The magnitudes are real, so the imaginary part is dropped.
    fmabs(f);
    EXPECT_EQ(rowsOf<float>(f), (TRows<float>{{5, 2}}));
    EXPECT_EQ(f->imag, nullptr);

    Typed<long> l(typedMatrix<long>({{1, -6}}, {{1, 8}}));
    Typed<long> lm(xlmabs(l));
    EXPECT_EQ(rowsOf<long>(lm), (TRows<long>{{1, 10}}));  // sqrt(2) truncated
    // The allocating form leaves its source unchanged.
    EXPECT_EQ(l->data[0][1], -6);
    // LONG_MIN has no positive counterpart in 64 bits, so its magnitude stays LONG_MIN.
    Typed<long> real(typedMatrix<long>({{LONG_MIN, -3}}));
    lmabs(real);
    EXPECT_EQ(rowsOf<long>(real), (TRows<long>{{LONG_MIN, 3}}));

    // |30000 + 30000i| = 42426.4: its low 16 bits read as a negative short.
    Typed<short> s(typedMatrix<short>({{30000}}, {{30000}}));
    smabs(s);
    EXPECT_EQ(s->data[0][0], short(42426 - 65536));

    Typed<long> c(typedMatrix<long>({{0}}, {{LONG_MIN}}));
    // Negating the most negative value gives the same value again, both for long and, below, for
    // short.
    lmconj(c);
    EXPECT_EQ(c->imag[0][0], LONG_MIN);
    Typed<short> sc(typedMatrix<short>({{0, 0}}, {{-32768, 5}}));
    smconj(sc);
    EXPECT_EQ(rowsOf<short>(sc, true), (TRows<short>{{-32768, -5}}));
}

TEST(TypedMatrixMake, RampsCountAndWrapByElementType)
{
    // The end need not be hit: steps of 3 from 0 stop at 9, which makes four rows.
    Typed<long> columns(xlminitcol(2, 0, 3, 10));
    EXPECT_EQ(rowsOf<long>(columns), (TRows<long>{{0, 0}, {3, 3}, {6, 6}, {9, 9}}));
    // A bad increment returns null here, while the double functions return a matrix without
    // elements.
    std::string err = stderrOf([] { EXPECT_EQ(xlminitcol(2, 10, 3, 0), nullptr); });
    EXPECT_NE(err.find("bad increment value"), std::string::npos);

    // The count follows from the unwrapped bounds, 40000 / 20000 + 1 = 3. Only the stored element
    // wraps, to -25536.
    Typed<short> wrapped(xsminitrow(1, 0, 20000, 40000));
    EXPECT_EQ(rowsOf<short>(wrapped), (TRows<short>{{0, 20000, short(40000 - 65536)}}));

    Typed<float> halves(xfminitrow(2, 0, 0.5f, 1));
    EXPECT_EQ(rowsOf<float>(halves), (TRows<float>{{0, 0.5f, 1}, {0, 0.5f, 1}}));

    Typed<float> pascal(xfmpascal(4));
    EXPECT_EQ(rowsOf<float>(pascal), (TRows<float>{{1, 1, 1, 1}, {1, 2, 3, 4}, {1, 3, 6, 10}, {1, 4, 10, 20}}));
    // C(50, 25) is about 1.3e14 and fits a float, so the infinity arises in an intermediate value.
    // The product 26 * ... * 50 is about 2e39, above the float limit of 3.4e38, whereas 25 * ... *
    // 48 is about 2e37.
    Typed<float> large(xfmpascal(26));
    EXPECT_TRUE(std::isinf(large->data[25][25]));
    EXPECT_TRUE(std::isfinite(large->data[24][24]));
}

TEST(TypedMatrixMake, FillsIdentitiesAndRefusals)
{
    std::string message = stderrOf([] { EXPECT_EQ(xlmeye(0, 2), nullptr); });
    EXPECT_EQ(message, "wrong value\n");
    Typed<short> zeros(xsmnums(2, 3, 0));
    EXPECT_EQ(rowsOf<short>(zeros), (TRows<short>(2, std::vector<short>(3, 0))));
    Typed<short> sevens(xsmalloc(2, 2));
    // Two zero counts select the whole matrix; the 7 is the value.
    smnums(sevens, 0, 0, 7);
    EXPECT_EQ(rowsOf<short>(sevens), (TRows<short>{{7, 7}, {7, 7}}));
    Typed<long> eye(xlmeye(2, 3));
    EXPECT_EQ(rowsOf<long>(eye), (TRows<long>{{1, 0, 0}, {0, 1, 0}}));
    Typed<float> both(xfmrinums(1, 2, 2.5f));
    EXPECT_EQ(rowsOf<float>(both, true), (TRows<float>{{2.5f, 2.5f}}));
}

TEST(TypedMatrixCopy, ColumnPasteFromAMatrixTakesTheSourceColumnSecond)
{
    Typed<float> a(xfmnums(4, 1, 0));
    Typed<float> b(typedMatrix<float>({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}));
    // After the source column 2 come the first target row 1, the length 3 and the mode 0 for
    // overwriting. The result is the number of elements pasted.
    EXPECT_EQ(fmpastefmcol(a, 0, b, 2, 1, 3, 0), 3);
    EXPECT_EQ(rowsOf<float>(a), (TRows<float>{{0}, {3}, {6}, {9}}));

    Typed<short> sa(typedMatrix<short>({{30000}, {1}}));
    Typed<short> sb(typedMatrix<short>({{30000}, {2}}));
    // 30000 + 30000 = 60000, which as a short is 60000 - 65536 = -5536.
    EXPECT_EQ(smpastesmcol(sa, 0, sb, 0, 0, 2, 1), 2);  // add mode wraps
    EXPECT_EQ(rowsOf<short>(sa), (TRows<short>{{-5536}, {3}}));
}

std::string fileBytes(const std::string &path)
{
    // Binary mode keeps the bytes untranslated, so sizes and byte order can be checked.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(TypedBinaryFile, ObjectsRoundTripInTheirOwnKindAndByteOrder)
{
    ScratchDir dir;
    const std::string path = dir / "x.bin";
    // The same flag goes to writer and reader, so both byte orders must survive a round trip.
    for (int swap : {0, 1}) {
        Typed<float> f(typedMatrix<float>({{1.5f, -2}, {3, 1e-3f}}));
        ASSERT_EQ(fmwritefile(path.c_str(), f, swap), QV_TRUE);
        EXPECT_EQ(fileBytes(path).size(), 16u);
        // The file has no header, so the reader is told the number of columns and derives the rows
        // from the file size: 16 bytes are 4 floats, or 2 rows of 2.
        Typed<float> fr(xfmreadfile(path.c_str(), 2, swap));
        ASSERT_NE(fr.p, nullptr);
        EXPECT_EQ(rowsOf<float>(fr), rowsOf<float>(f));

        // A long takes 4 bytes in the file, 12 for these three. The two limits are the outermost
        // values that survive this.
        Typed<long> l(typedMatrix<long>({{INT_MIN, INT_MAX, -1}}));
        ASSERT_EQ(lmwritefile(path.c_str(), l, swap), QV_TRUE);
        EXPECT_EQ(fileBytes(path).size(), 12u);
        Typed<long> lr(xlmreadfile(path.c_str(), 3, swap));
        ASSERT_NE(lr.p, nullptr);
        EXPECT_EQ(rowsOf<long>(lr), rowsOf<long>(l));

        TypedVector<short> s(xsvalloc(3));
        s->data[0] = 0x0102;
        s->data[1] = -32768;
        s->data[2] = 7;
        ASSERT_EQ(svwritefile(path.c_str(), s, swap), QV_TRUE);
        // For 0x0102 the unswapped file begins with the low byte 02, the swapped one with the high
        // byte 01.
        EXPECT_EQ(fileBytes(path).substr(0, 2), swap ? std::string("\x01\x02", 2) : std::string("\x02\x01", 2));
        TypedVector<short> sr(xsvreadfile(path.c_str(), 2, swap));  // from byte 2 on
        ASSERT_NE(sr.p, nullptr);
        EXPECT_EQ(std::vector<short>(sr->data, sr->data + sr->length), (std::vector<short>{-32768, 7}));
    }
}

TEST(TypedBinaryFile, SetsKeepTheirShapes)
{
    ScratchDir dir;
    const std::string path = dir / "set.bin";
    TypedVector<float> ramp(xfvinit(1, 1, 24));
    ASSERT_EQ(fvwritefile(path.c_str(), ramp, 0), QV_TRUE);
    // Two matrices of 3 columns share 24 numbers, so each gets 4 rows, and the second one starts
    // at 13.
    qvFMatrices set = xfmsreadfile(path.c_str(), 2, 3, 0);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->num_matrix, 2);
    EXPECT_EQ(set->matrix[1]->row, 4);
    EXPECT_EQ(set->matrix[1]->data[0][0], 13);
    ASSERT_EQ(fmswritefile(path.c_str(), set, 0), QV_TRUE);
    EXPECT_EQ(fileBytes(path).size(), 96u);
    xfmsfree(set);

    qvLVectors vectors = xlvsalloc(2);
    vectors->vector[0] = xlvinit(1, 1, 3);
    vectors->vector[1] = xlvinit(1, 1, 5);
    // Vectors in a file have a common length, the longest one, which is also the result. The
    // shorter vector is padded with zeros.
    EXPECT_EQ(lvswritefile(path.c_str(), vectors, 0), 5);
    xlvsfree(vectors);
    qvLVectors back = xlvsreadfile(path.c_str(), 2, 0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::vector<long>(back->vector[0]->data, back->vector[0]->data + 5), (std::vector<long>{1, 2, 3, 0, 0}));
    xlvsfree(back);

    // The last file holds 2 * 5 values of 4 bytes. These 40 bytes are 20 shorts, which do not
    // divide into rows of 3.
    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(xsmreadfile(path.c_str(), 3, 0), nullptr); }),
              "Wrong data format: " + path + "\n");  // 20 shorts in rows of 3
}

TEST(TypedTextFile, FormatsOfEveryType)
{
    TypedVector<float> f(xfvalloc(2));
    f->data[0] = 0.5f;
    f->data[1] = 1;
    // The vector starts out real, so the imaginary part has to be allocated before its elements
    // are set.
    fvialloc(f);
    f->imag[0] = -2;
    f->imag[1] = 0;
    EXPECT_EQ(printed([&](FILE *fp) { fvfdump(f, fp); }),
              "0.500000000000 - 2.000000000000i\n1.000000000000 + 0.000000000000i\n\n");

    Typed<float> fm(typedMatrix<float>({{0.25f, 1}}));
    // Float matrices print 6 decimals, whereas the float vector dump above prints 12.
    EXPECT_EQ(printed([&](FILE *fp) { fmdump(fm, fp); }), "0.250000  1.000000  \n\n");
    Typed<long> lm(typedMatrix<long>({{-3, 4}}, {{-1, 2}}));
    EXPECT_EQ(printed([&](FILE *fp) { lmdump(lm, fp); }), "-3 - 1i  4 + 2i  \n\n");
    TypedVector<short> s(xsvinit(-1, 2, 3));
    TypedVector<short> t(xsvinit(5, 1, 7));
    // The cast gives the terminating null the same pointer type as the other arguments, since a
    // variable argument list does not convert it.
    EXPECT_EQ(printed([&](FILE *fp) { svdumpcolumns(fp, s.p, t.p, (qvSVector) nullptr); }), "-1 5 \n1 6 \n3 7 \n");
    EXPECT_EQ(printed([&](FILE *fp) { svfdump(s, fp); }), "-1\n1\n3\n\n");
}

TEST(TypedTextFile, WrittenAndReadBack)
{
    ScratchDir dir;
    const std::string path = dir / "x.txt";
    TypedVector<long> l(xlvinit(-2, 3, 7));
    ASSERT_EQ(lvwritetxt(path.c_str(), l), QV_TRUE);
    EXPECT_EQ(fileBytes(path), "-2\n1\n4\n7\n");
    TypedVector<long> back(xlvreadtxt(path.c_str(), 0));
    ASSERT_NE(back.p, nullptr);
    EXPECT_EQ(std::vector<long>(back->data, back->data + back->length), (std::vector<long>{-2, 1, 4, 7}));

    // The ramp stops at 0.75 because the next step, 1.25, would pass the end.
    TypedVector<float> f(xfvinit(0.25f, 0.5f, 1));
    ASSERT_EQ(fvwritetxt(path.c_str(), f), QV_TRUE);
    EXPECT_EQ(fileBytes(path), "0.250000\n0.750000\n");

    std::ofstream(path) << "70000\nabc\n12\n";
    TypedVector<short> s(xsvalloc(3));
    std::fill(s->data, s->data + 3, short(9));
    // 70000 wraps to 4464, and the unreadable "abc" leaves the old 9 in its place. The data reader
    // below skips that line and returns two elements.
    ASSERT_EQ(svreadtxt(path.c_str(), 0, s), QV_TRUE);
    EXPECT_EQ(std::vector<short>(s->data, s->data + 3), (std::vector<short>{short(70000 - 65536), 9, 12}));
    TypedVector<short> data(xsvreaddatatxt(path.c_str()));
    ASSERT_NE(data.p, nullptr);
    EXPECT_EQ(std::vector<short>(data->data, data->data + data->length), (std::vector<short>{4464, 12}));
}

TEST(TypedLevel, FloatLimitWarnsAndScales)
{
    // The arguments are start, increment and end, so the vector is just {-40000, 10000} and its
    // largest magnitude is 40000.
    TypedVector<float> x(xfvinit(-40000, 50000, 10000));
    float largest = 0;
    // Exceeding the limit scales the whole vector by 32767 / 40000. The returned level is the one
    // from before the scaling.
    EXPECT_EQ(stderrOf([&] { largest = fvlimitabsmax(x, 32767); }),
              "power is too big: 40000.000000\nexecute normalization\n");
    EXPECT_EQ(largest, 40000);
    EXPECT_FLOAT_EQ(x->data[0], -32767);
    EXPECT_FLOAT_EQ(fvabsmax(x), 32767);
    // This also returns the old level, 32767, after scaling the largest magnitude to 1.
    EXPECT_EQ(fvscaleabsmax(x, 1), 32767);
    EXPECT_FLOAT_EQ(x->data[0], -1);
}

} // namespace
