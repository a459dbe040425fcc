/*
 * Checks the layout of double matrices and the functions that create, fill and convert them. Sizes
 * and element pointers are read straight from the record, while makeMatrix, realRows and imagRows
 * build inputs and turn results into comparable rows. A non-null imag pointer marks a matrix as
 * complex, so several tests look at the pointer as well as the values. Refused input shows in the
 * returned pointer, the sizes left behind or the exact text on stderr.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "tests/matrix/matrix_test_util.h"

TEST(MatrixStorage, RowsLieBackToBackInOneBlock)
{
    M a(xdmalloc(3, 4));
    ASSERT_NE(a->data, nullptr);
    EXPECT_EQ(a->row, 3);
    EXPECT_EQ(a->col, 4);
    EXPECT_EQ(a->imag, nullptr);
    // The rows start at offsets 0, 4 and 8 from data[0], so all 12 elements can be walked from
    // there.
    for (long i = 0; i < 3; i++) EXPECT_EQ(a->data[i], a->data[0] + i * 4);

    M c(xdmrialloc(2, 5));
    ASSERT_NE(c->imag, nullptr);
    EXPECT_EQ(c->imag[1], c->imag[0] + 5);
}

TEST(MatrixStorage, EmptySizesKeepTheirSizesWithoutElementStorage)
{
    // A negative size is kept just like a zero one, so the null data pointer, not row * col, tells
    // that there is nothing to read.
    for (auto [row, col] : {std::pair{0L, 5L}, {3L, 0L}, {-2L, 4L}}) {
        M a(xdmalloc(row, col));
        EXPECT_EQ(a->row, row);
        EXPECT_EQ(a->col, col);
        EXPECT_EQ(a->data, nullptr);
    }
    // An empty complex matrix still counts as complex.
    M c(xdmrialloc(0, 0));
    EXPECT_EQ(c->data, nullptr);
    EXPECT_NE(c->imag, nullptr);
    M copy(xdmclone(c));
    EXPECT_NE(copy->imag, nullptr);
    EXPECT_EQ(xdmclone(nullptr), nullptr);
    xdmfree(nullptr);
}

TEST(MatrixStorage, CloneCopiesBothParts)
{
    M a(makeMatrix({{1, 2}, {3, 4}}, {{5, 6}, {7, 8}}));
    M b(xdmclone(a));
    EXPECT_NE(b->data, a->data);
    EXPECT_EQ(realRows(b), realRows(a));
    EXPECT_EQ(imagRows(b), imagRows(a));
}

TEST(MatrixStorage, SetsOwnTheirMembers)
{
    qvDMatrices set = xdmsalloc(3);
    EXPECT_EQ(set->num_matrix, 3);
    for (long i = 0; i < 3; i++) EXPECT_EQ(set->matrix[i], nullptr);
    // The set takes over these bare pointers. Slot 1 stays null, so xdmsfree has to cope with
    // gaps.
    set->matrix[0] = xdmalloc(2, 2);
    set->matrix[2] = xdmrialloc(1, 3);
    xdmsfree(set);  // the sanitizer reports any member left behind

    qvDMatrices none = xdmsalloc(0);
    EXPECT_EQ(none->num_matrix, 0);
    EXPECT_EQ(none->matrix[0], nullptr);
    xdmsfree(none);
    xdmsfree(nullptr);
}

TEST(MatrixFill, NumsClipTheBlockToTheMatrix)
{
    // A count of zero or less selects the full extent and a larger one is cut back: 0 x 9 fills
    // this 3 x 4 matrix completely.
    struct Case {
        long rows, cols;
        Rows expected;
    } cases[] = {
        {2, 2, {{7, 7, 1, 1}, {7, 7, 1, 1}, {1, 1, 1, 1}}},
        {0, 9, {{7, 7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}}},
        {3, -1, {{7, 7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}}},
        {1, 4, {{7, 7, 7, 7}, {1, 1, 1, 1}, {1, 1, 1, 1}}},
    };
    for (const auto &c : cases) {
        M a(makeMatrix({{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}}));
        dmnums(a, c.rows, c.cols, 7);
        EXPECT_EQ(realRows(a), c.expected) << c.rows << " x " << c.cols;
    }
}

TEST(MatrixFill, InumsGivesARealMatrixAnImaginaryBlock)
{
    M a(makeMatrix({{1, 2}, {3, 4}}));
    dminums(a, 1, 2, 5);
    ASSERT_NE(a->imag, nullptr);
    EXPECT_EQ(a->imag[0][0], 5);
    EXPECT_EQ(a->imag[0][1], 5);
    EXPECT_EQ(realRows(a), (Rows{{1, 2}, {3, 4}}));
}

TEST(MatrixFill, AllocatingFillsRefuseEmptySizes)
{
    // The unary plus turns each lambda into a plain function pointer. Without it the three have
    // different types and the list has no common element type.
    for (auto make : {+[] { return xdmnums(3, 0, 1.0); }, +[] { return xdmrinums(0, 2, 1.0); },
                      +[] { return xdmeye(-1, 2); }}) {
        qvDMatrix a = nullptr;
        EXPECT_EQ(stderrOf([&] { a = make(); }), "wrong value\n");
        EXPECT_EQ(a, nullptr);
    }
    M a(xdmrinums(2, 1, 1.5));
    EXPECT_EQ(realRows(a), (Rows{{1.5}, {1.5}}));
    EXPECT_EQ(imagRows(a), (Rows{{1.5}, {1.5}}));
}

TEST(MatrixFill, EyeOfAnyShape)
{
    M a(xdmeye(2, 3));
    EXPECT_EQ(realRows(a), (Rows{{1, 0, 0}, {0, 1, 0}}));
    EXPECT_EQ(a->imag, nullptr);

    M c(makeMatrix({{5, 5}, {5, 5}, {5, 5}}, {{5, 5}, {5, 5}, {5, 5}}));
    // The old imaginary part is zeroed but stays allocated, so the matrix remains complex.
    dmeye(c);
    EXPECT_EQ(realRows(c), (Rows{{1, 0}, {0, 1}, {0, 0}}));
    EXPECT_EQ(imagRows(c), (Rows{{0, 0}, {0, 0}, {0, 0}}));
}

TEST(MatrixFill, RampsRepeatInEveryRowOrColumn)
{
    // The arguments are repeats, start, increment and end, with the end included: (1 - 0) / 0.5 +
    // 1 = 3 columns.
    M rows(xdminitrow(2, 0, 0.5, 1));
    EXPECT_EQ(realRows(rows), (Rows{{0, 0.5, 1}, {0, 0.5, 1}}));
    M cols(xdminitcol(2, 1, 2, 5));
    EXPECT_EQ(realRows(cols), (Rows{{1, 1}, {3, 3}, {5, 5}}));
    // An increment of 0 takes end as the count: every element is start.
    M flat(xdminitrow(1, 4, 0, 3));
    EXPECT_EQ(realRows(flat), (Rows{{4, 4, 4}}));
    // No columns asked for: the sizes stay, without elements.
    M none(xdminitcol(0, 0, 1, 3));
    EXPECT_EQ(none->row, 4);
    EXPECT_EQ(none->data, nullptr);
}

TEST(MatrixFill, RampWithABadIncrementIsEmpty)
{
    // n rows of no columns (row form), no rows of n columns (column form).
    struct {
        qvDMatrix (*make)(long, double, double, double);
        double increment, end;
        long row, col;
    } cases[] = {{xdminitrow, -1, 1, 2, 0}, {xdminitrow, 1, -1, 2, 0},
                 {xdminitcol, -1, 1, 0, 2}, {xdminitcol, 1, -1, 0, 2}};
    // From 0, a step of -1 cannot reach 1, nor a step of 1 reach -1. Unlike the refused sizes
    // above, this returns a record, not null.
    for (const auto &c : cases) {
        qvDMatrix made = nullptr;
        EXPECT_EQ(stderrOf([&] { made = c.make(2, 0, c.increment, c.end); }), "bad increment value\n");
        M a(made);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(a->row, c.row);
        EXPECT_EQ(a->col, c.col);
        EXPECT_EQ(a->data, nullptr);
        EXPECT_EQ(a->imag, nullptr);
    }
}

TEST(MatrixImag, ImagRiswapAndRealMoveParts)
{
    M c(makeMatrix({{1, 2}}, {{3, 4}}));
    dmimag(c);
    EXPECT_EQ(c->imag, nullptr);
    EXPECT_EQ(realRows(c), (Rows{{3, 4}}));

    M r(makeMatrix({{1, 2}}));
    dmimag(r);
    EXPECT_EQ(realRows(r), (Rows{{0, 0}}));

    M s(makeMatrix({{1, 2}}));
    // A real matrix has a zero imaginary part, so the swap has to allocate one. The second swap
    // leaves it in place, filled with zeros.
    dmriswap(s);
    EXPECT_EQ(realRows(s), (Rows{{0, 0}}));
    EXPECT_EQ(imagRows(s), (Rows{{1, 2}}));
    dmriswap(s);
    EXPECT_EQ(realRows(s), (Rows{{1, 2}}));
    EXPECT_EQ(imagRows(s), (Rows{{0, 0}}));

    dmreal(s);
    EXPECT_EQ(s->imag, nullptr);
    dmialloc(s);
    EXPECT_NE(s->imag, nullptr);
    dmifree(s);
    EXPECT_EQ(s->imag, nullptr);
}

TEST(MatrixImag, SetDataDescribesCallerStorage)
{
    double block[6] = {1, 2, 3, 4, 5, 6};
    double *rows[2] = {block, block + 3};
    // The record and its elements live on the stack, so they must not go to xdmfree.
    _qvDMatrix a{};
    dmsetdata(&a, rows, 2, 3);
    EXPECT_EQ(a.row, 2);
    EXPECT_EQ(a.col, 3);
    EXPECT_EQ(a.data[1][2], 6);
    EXPECT_EQ(a.imag, nullptr);
    // Negative sizes become 0 here, whereas xdmalloc keeps them.
    dmsetdata(&a, nullptr, -1, -5);
    EXPECT_EQ(a.row, 0);
    EXPECT_EQ(a.col, 0);
    dmsetdata(nullptr, rows, 2, 3);
}

TEST(MatrixMake, DiagonalsOfVectors)
{
    V v(makeVector({1, 2}, {3, 4}));
    M d(xdmmakediag(v));
    EXPECT_EQ(realRows(d), (Rows{{1, 0}, {0, 2}}));
    EXPECT_EQ(imagRows(d), (Rows{{3, 0}, {0, 4}}));

    V w(makeVector({1, 2}));
    // An offset k makes the order length + |k|. Two elements at -1 give 3 x 3 with element i at (i
    // + 1, i); at 2 they give 4 x 4 with element i at (i, i + 2).
    M below(xdmmakesubdiag(w, -1));
    EXPECT_EQ(realRows(below), (Rows{{0, 0, 0}, {1, 0, 0}, {0, 2, 0}}));
    M above(xdmmakesubdiag(w, 2));
    EXPECT_EQ(realRows(above), (Rows{{0, 0, 1, 0}, {0, 0, 0, 2}, {0, 0, 0, 0}, {0, 0, 0, 0}}));
    EXPECT_EQ(above->imag, nullptr);

    V empty(xdvalloc(0));
    EXPECT_EQ(xdmmakediag(empty), nullptr);
    EXPECT_EQ(xdmmakesubdiag(nullptr, 1), nullptr);
}

TEST(MatrixMake, PermutationPutsOneOnePerRow)
{
    L p(makeIndex({2, 0, 1}));
    M a(xdmmakeperm(p));
    EXPECT_EQ(realRows(a), (Rows{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}));
    // The matrix permutes a vector's elements as the index vector says.
    V x(makeVector({10, 20, 30}));
    V y(xdvmvtimes(a, x));
    EXPECT_EQ(realOf(y), (Values{30, 10, 20}));

    // Neither 5 nor -1 is a column of a 2 x 2 matrix, so both rows stay zero.
    L bad(makeIndex({5, -1}));
    M b(xdmmakeperm(bad));
    EXPECT_EQ(realRows(b), (Rows{{0, 0}, {0, 0}}));
    L none(xlvalloc(0));
    M c(xdmmakeperm(none));
    EXPECT_EQ(c->data, nullptr);
    EXPECT_EQ(xdmmakeperm(nullptr), nullptr);
}

TEST(MatrixMake, PascalHoldsBinomialCoefficients)
{
    M a(xdmpascal(4));
    EXPECT_EQ(realRows(a), (Rows{{1, 1, 1, 1}, {1, 2, 3, 4}, {1, 3, 6, 10}, {1, 4, 10, 20}}));
    // C(58, 29) is about 3.0e16, above 2^53, where a double no longer holds each integer; hence
    // the comparison within a few units in the last place.
    M big(xdmpascal(30));
    EXPECT_DOUBLE_EQ(big->data[29][29], 30067266499541040.0);  // C(58, 29)
    EXPECT_DOUBLE_EQ(big->data[20][3], 1771.0);                 // C(23, 3)
    M none(xdmpascal(-2));
    EXPECT_EQ(none->row, -2);
    EXPECT_EQ(none->data, nullptr);
}
