/*
 * Checks functions that rearrange matrices: cropping, selecting, joining, transposing, taking
 * diagonals, shifting and taking moduli. Positions outside the source give zeros instead of an
 * error, even for offsets at the limits of long, while null operands and sizes that do not fit are
 * refused. Most cases give the imaginary part its own values or a copy of the real ones, to show
 * that both parts move together. Where an operation has a form that works in place and one that
 * returns a new matrix, both are exercised.
 */
#include <climits>

#include <gtest/gtest.h>

#include "tests/matrix/matrix_test_util.h"

TEST(MatrixCrop, CropsWithZerosOutsideTheSource)
{
    M a(makeMatrix({{1, 2, 3}, {4, 5, 6}}, {{-1, -2, -3}, {-4, -5, -6}}));
    // The arguments are first row, row count, first column and column count. Rows 1 and 2 and
    // columns -1 to 1 are taken, so the result starts with a zero column and ends with a zero row,
    // with 4 and 5 the only elements from the source.
    M c(xdmcrop(a, 1, 2, -1, 3));
    EXPECT_EQ(realRows(c), (Rows{{0, 4, 5}, {0, 0, 0}}));
    EXPECT_EQ(imagRows(c), (Rows{{0, -4, -5}, {0, 0, 0}}));
    M inside(xdmcrop(a, 0, 1, 1, 2));
    EXPECT_EQ(realRows(inside), (Rows{{2, 3}}));
    // Adding an index to LONG_MAX would overflow, so such offsets must be recognised as outside
    // without that sum.
    M far(xdmcrop(a, LONG_MAX, 2, LONG_MIN, 1));
    EXPECT_EQ(realRows(far), (Rows{{0}, {0}}));
    // A crop without rows is a valid matrix whose data pointer is null, unlike the null matrix
    // returned for a null source.
    M none(xdmcrop(a, 0, 0, 0, 2));
    EXPECT_EQ(none->data, nullptr);
    EXPECT_EQ(xdmcrop(nullptr, 0, 1, 0, 1), nullptr);
}

TEST(MatrixSelect, ExtractsRowsAndColumnsByIndex)
{
    M a(makeMatrix({{1, 2, 3}, {4, 5, 6}}));
    // Indices may come in any order and may repeat. Those outside the matrix, here 7 and -1, give
    // a column or row of zeros.
    L cols(makeIndex({2, 0, 7}));
    L rows(makeIndex({1, 1, -1}));
    M c(xdmextractcol(a, cols));
    EXPECT_EQ(realRows(c), (Rows{{3, 1, 0}, {6, 4, 0}}));
    M r(xdmextractrow(a, rows));
    EXPECT_EQ(realRows(r), (Rows{{4, 5, 6}, {4, 5, 6}, {0, 0, 0}}));
    M rc(xdmextractrowcol(a, rows, cols));
    EXPECT_EQ(realRows(rc), (Rows{{6, 4, 0}, {6, 4, 0}, {0, 0, 0}}));
    // One null index list means that all lines of that direction are kept, but two null lists give
    // no result.
    M onlyRows(xdmextractrowcol(a, rows, nullptr));
    EXPECT_EQ(realRows(onlyRows), realRows(r));
    EXPECT_EQ(xdmextractrowcol(a, nullptr, nullptr), nullptr);
    EXPECT_EQ(xdmextractcol(a, nullptr), nullptr);

    M z(makeMatrix({{1, 2}}, {{3, 4}}));
    L one(makeIndex({1}));
    M zc(xdmextractcol(z, one));
    EXPECT_EQ(imagRows(zc), (Rows{{4}}));
}

TEST(MatrixSelect, PicksOneElementPerLine)
{
    M a(makeMatrix({{1, 2, 3}, {4, 5, 6}}, {{10, 20, 30}, {40, 50, 60}}));
    // The entry at place j is the row to read in column j: row 1 of column 0 gives 4, row 0 of
    // columns 1 and 2 gives 2 and 3. The fourth entry has no column and gives 0.
    L idx(makeIndex({1, 0, 0, 0}));
    V col(xdmcolpick(a, idx));
    EXPECT_EQ(realOf(col), (Values{4, 2, 3, 0}));
    EXPECT_EQ(imagOf(col), (Values{40, 20, 30, 0}));
    // Here each entry is a column to read in the row of its place. Column 3 does not exist and
    // neither does a third row, so both give 0.
    L ridx(makeIndex({2, 3, 0}));
    V row(xdmrowpick(a, ridx));
    EXPECT_EQ(realOf(row), (Values{3, 0, 0}));
    EXPECT_EQ(xdmrowpick(a, nullptr), nullptr);
}

TEST(MatrixJoin, ConcatenationKeepsRealPartsAndChecksSizes)
{
    // The imaginary part of a is there to show that joining drops it.
    M a(makeMatrix({{1, 2}, {3, 4}}, {{9, 9}, {9, 9}}));
    M b(makeMatrix({{5}, {6}}));
    M h(xdmhcat(a, b));
    EXPECT_EQ(realRows(h), (Rows{{1, 2, 5}, {3, 4, 6}}));
    EXPECT_EQ(h->imag, nullptr);
    // Stacking needs equal column counts, here 2 and 1, just as joining side by side needs equal
    // row counts.
    EXPECT_EQ(xdmvcat(a, b), nullptr);

    M c(makeMatrix({{7, 8}}));
    M v(xdmvcat(a, c));
    EXPECT_EQ(realRows(v), (Rows{{1, 2}, {3, 4}, {7, 8}}));
    EXPECT_EQ(xdmhcat(a, c), nullptr);

    // An operand without elements adds nothing.
    M empty(xdmalloc(2, 0));
    M he(xdmhcat(empty, b));
    EXPECT_EQ(realRows(he), (Rows{{5}, {6}}));
}

TEST(MatrixTranspose, InPlaceOnlyForSquareMatrices)
{
    M a(makeMatrix({{1, 2, 3}, {4, 5, 6}}));
    // A 2 by 3 matrix cannot keep its shape when transposed in place, so it is refused and left
    // unchanged.
    EXPECT_EQ(dmtranspose(a), QV_FALSE);
    EXPECT_EQ(realRows(a), (Rows{{1, 2, 3}, {4, 5, 6}}));
    EXPECT_EQ(dmtranspose(nullptr), QV_FALSE);

    M s(makeMatrix({{1, 2}, {3, 4}}, {{5, 6}, {7, 8}}));
    EXPECT_EQ(dmtranspose(s), QV_TRUE);
    EXPECT_EQ(realRows(s), (Rows{{1, 3}, {2, 4}}));
    EXPECT_EQ(imagRows(s), (Rows{{5, 7}, {6, 8}}));
    // Works on the matrix already transposed above, so the elements return to their first places
    // with the imaginary signs reversed. dmconj then restores the starting matrix.
    EXPECT_EQ(dmconjtranspose(s), QV_TRUE);
    EXPECT_EQ(realRows(s), (Rows{{1, 2}, {3, 4}}));
    EXPECT_EQ(imagRows(s), (Rows{{-5, -6}, {-7, -8}}));
    dmconj(s);
    EXPECT_EQ(imagRows(s), (Rows{{5, 6}, {7, 8}}));
}

TEST(MatrixTranspose, NewTransposeOfEveryShape)
{
    // Larger than one tile, so that partial tiles at both edges are covered.
    for (auto [rows, cols] : {std::pair{2L, 3L}, {37L, 70L}, {1L, 1L}}) {
        M a(xdmrialloc(rows, cols));
        for (long i = 0; i < rows; i++) {
            for (long j = 0; j < cols; j++) {
                // With fewer than 1000 columns each element gets its own value, so a misplaced one
                // cannot go unnoticed.
                a->data[i][j] = double(i * 1000 + j);
                a->imag[i][j] = double(-i - j);
            }
        }
        M t(xdmtranspose(a));
        M h(xdmconjtranspose(a));
        ASSERT_EQ(t->row, cols);
        ASSERT_EQ(t->col, rows);
        for (long i = 0; i < rows; i++) {
            for (long j = 0; j < cols; j++) {
                ASSERT_EQ(t->data[j][i], a->data[i][j]);
                ASSERT_EQ(t->imag[j][i], a->imag[i][j]);
                ASSERT_EQ(h->imag[j][i], -a->imag[i][j]);
            }
        }
    }
    // The shape is swapped even when there are no elements to move.
    M empty(xdmalloc(0, 3));
    M te(xdmtranspose(empty));
    EXPECT_EQ(te->row, 3);
    EXPECT_EQ(te->col, 0);
}

TEST(MatrixDiagonal, KeepsOrReadsOneDiagonal)
{
    const Rows a3{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    struct Case {
        // Diagonal d holds the elements at column = row + d: 1 gives 2 and 6, -2 gives only 7.
        // LONG_MIN is a case of its own because its negative does not fit in a long.
        long d;
        Rows kept;
        Values diagonal;
    } cases[] = {
        {0, {{1, 0, 0}, {0, 5, 0}, {0, 0, 9}}, {1, 5, 9}},
        {1, {{0, 2, 0}, {0, 0, 6}, {0, 0, 0}}, {2, 6}},
        {-2, {{0, 0, 0}, {0, 0, 0}, {7, 0, 0}}, {7}},
        {3, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {}},
        {LONG_MIN, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {}},
    };
    for (const auto &c : cases) {
        // Both parts hold the same numbers, so one expected value serves for both.
        M a(makeMatrix(a3, a3));
        M kept(xdmsubdiag(a, c.d));
        EXPECT_EQ(realRows(kept), c.kept) << c.d;
        EXPECT_EQ(imagRows(kept), c.kept) << c.d;
        V diagonal(xdvsubdiag(a, c.d));
        EXPECT_EQ(realOf(diagonal), c.diagonal) << c.d;
        EXPECT_EQ(imagOf(diagonal), c.diagonal) << c.d;
    }
    // The main diagonal of a 2 by 3 matrix has as many elements as the shorter side, 2.
    M wide(makeMatrix({{1, 2, 3}, {4, 5, 6}}));
    V main(xdvdiag(wide));
    EXPECT_EQ(realOf(main), (Values{1, 5}));
    dmdiag(wide);
    EXPECT_EQ(realRows(wide), (Rows{{1, 0, 0}, {0, 5, 0}}));
    EXPECT_EQ(xdvdiag(nullptr), nullptr);
    EXPECT_EQ(xdmdiag(nullptr), nullptr);
}

TEST(MatrixShift, ShiftsFillWithZeros)
{
    const Rows a23{{1, 2, 3}, {4, 5, 6}};
    // A positive s moves columns right or rows down, a negative one left or up: -1 turns 1, 2, 3
    // into 2, 3, 0. A shift by the full size or more clears the matrix, and that includes the
    // limits of long.
    struct Case {
        bool columns;
        long s;
        Rows expected;
    } cases[] = {
        {true, -1, {{2, 3, 0}, {5, 6, 0}}},
        {true, 1, {{0, 1, 2}, {0, 4, 5}}},
        {true, 0, {{1, 2, 3}, {4, 5, 6}}},
        {true, 3, {{0, 0, 0}, {0, 0, 0}}},
        {true, LONG_MIN, {{0, 0, 0}, {0, 0, 0}}},
        {false, 1, {{0, 0, 0}, {1, 2, 3}}},
        {false, -1, {{4, 5, 6}, {0, 0, 0}}},
        {false, LONG_MAX, {{0, 0, 0}, {0, 0, 0}}},
    };
    for (const auto &c : cases) {
        M a(makeMatrix(a23, a23));
        if (c.columns) {
            dmshiftcol(a, c.s);
        } else {
            dmshiftrow(a, c.s);
        }
        EXPECT_EQ(realRows(a), c.expected) << c.columns << " " << c.s;
        EXPECT_EQ(imagRows(a), c.expected) << c.columns << " " << c.s;
    }
}

TEST(MatrixAbs, ModulusMakesTheMatrixReal)
{
    // The moduli are whole numbers: 3+4i gives 5, -2i gives 2 and -5+12i gives 13.
    M a(makeMatrix({{3, -1}, {0, -5}}, {{4, 0}, {-2, 12}}));
    M copy(xdmabs(a));
    EXPECT_EQ(realRows(copy), (Rows{{5, 1}, {2, 13}}));
    EXPECT_EQ(copy->imag, nullptr);
    // The form that returns a new matrix must leave its operand complex.
    EXPECT_NE(a->imag, nullptr);
    M r(makeMatrix({{-1.5, 2}}));
    dmabs(r);
    EXPECT_EQ(realRows(r), (Rows{{1.5, 2}}));
}
