/*
 * Checks the routines that copy, cut, paste and erase matrix lines and blocks. Targets are
 * prefilled with a marker such as 9 or 1, so an expected row shows both what was written and what
 * was left alone. Cuts move a line into a vector and pastes move a vector or matrix into a matrix;
 * their returned count is checked beside the contents. The tables build fresh operands for each
 * case, so no case depends on the one before it.
 */
#include <climits>

#include <gtest/gtest.h>

#include "tests/matrix/matrix_test_util.h"

namespace {

// 3 × 2: column 0 holds 1, 2, 3 and column 1 holds 4, 5, 6; imaginary parts
// are the real parts times 10.
qvDMatrix columns123456(bool complex)
{
    Rows re{{1, 4}, {2, 5}, {3, 6}};
    return complex ? makeMatrix(re, {{10, 40}, {20, 50}, {30, 60}}) : makeMatrix(re);
}

} // namespace

TEST(MatrixCopy, CopiesTheCommonBlock)
{
    // Neither shape contains the other: 2 × 3 against 3 × 2. Only the shared 2 × 2 block is
    // copied, so the source's row 5, 6 is dropped and the last destination column keeps its 9s.
    M dest(makeMatrix({{9, 9, 9}, {9, 9, 9}}, {{9, 9, 9}, {9, 9, 9}}));
    M src(makeMatrix({{1, 2}, {3, 4}, {5, 6}}));
    dmcopy(dest, src);
    EXPECT_EQ(realRows(dest), (Rows{{1, 2, 9}, {3, 4, 9}}));
    // A real source gives the complex destination zero imaginary parts.
    EXPECT_EQ(imagRows(dest), (Rows{{0, 0, 9}, {0, 0, 9}}));

    // In the other direction the imaginary parts 3 and 4 are dropped; a real destination does not
    // gain imaginary storage.
    M real(makeMatrix({{0, 0}}));
    M complex(makeMatrix({{1, 2}}, {{3, 4}}));
    dmcopy(real, complex);
    EXPECT_EQ(realRows(real), (Rows{{1, 2}}));
    EXPECT_EQ(real->imag, nullptr);
    // A null matrix on either side is accepted; these calls only have to return.
    dmcopy(nullptr, complex);
    dmcopy(real, nullptr);
}

TEST(MatrixCut, CutsZeroFillOutsideTheMatrix)
{
    // The row at start goes to v[0], and a length of 0 means the whole vector. The result counts
    // written elements, zeros included. With start −2 and length 5, rows −2 and −1 give two zeros
    // and rows 0 to 2 give 1, 2, 3. LONG_MIN guards the index arithmetic, because negating it
    // would overflow.
    struct Case {
        const char *what;
        long start, length;
        long result;
        Values re, im;
    } cases[] = {
        {"start above the matrix", -2, 5, 5, {0, 0, 1, 2, 3}, {0, 0, 10, 20, 30}},
        {"length clips the cut", 1, 2, 2, {2, 3, 9, 9, 9}, {20, 30, 9, 9, 9}},
        {"length of 0 fills the vector", 1, 0, 5, {2, 3, 0, 0, 0}, {20, 30, 0, 0, 0}},
        {"start past the matrix", 7, 3, 3, {0, 0, 0, 9, 9}, {0, 0, 0, 9, 9}},
        {"extreme start", LONG_MIN, 2, 2, {0, 0, 9, 9, 9}, {0, 0, 9, 9, 9}},
    };
    for (const auto &c : cases) {
        M a(columns123456(true));
        // The 9s tell a written zero from an element that was not touched.
        V v(makeVector({9, 9, 9, 9, 9}, {9, 9, 9, 9, 9}));
        EXPECT_EQ(dmcutcol(a, 0, c.start, c.length, v), c.result) << c.what;
        EXPECT_EQ(realOf(v), c.re) << c.what;
        EXPECT_EQ(imagOf(v), c.im) << c.what;
    }
}

TEST(MatrixCut, RowCutOfARealMatrixClearsTheVectorsImaginaryPart)
{
    M a(columns123456(false));
    V v(makeVector({9, 9, 9}, {9, 9, 9}));
    // Row 1 has only the two elements 2 and 5, yet the result is 3 because the zero fill of the
    // third element counts too.
    EXPECT_EQ(dmcutrow(a, 1, 0, 0, v), 3);
    EXPECT_EQ(realOf(v), (Values{2, 5, 0}));
    EXPECT_EQ(imagOf(v), (Values{0, 0, 0}));
}

TEST(MatrixCut, CutFromPlacesAtAnOffsetAndAdds)
{
    // Here voff is the vector index that receives the row at start. Copying counts the zeros it
    // writes, adding counts only positions that exist in the matrix. From row 2 at offset 1, a
    // copy fills v[1] to v[4] and returns 4, while an add changes only v[1] to 1 + 3 and returns
    // 1. With offset −2, rows 0 and 1 fall before the vector, so v[0] gets row 2.
    struct Case {
        const char *what;
        long start, length, voff;
        int add;
        long result;
        Values re, im;
    } cases[] = {
        {"copy at an offset", 0, 0, 2, 0, 3, {1, 1, 1, 2, 3}, {1, 1, 10, 20, 30}},
        {"copy past the matrix writes zeros", 2, 0, 1, 0, 4, {1, 3, 0, 0, 0}, {1, 30, 0, 0, 0}},
        {"add skips positions outside the matrix", 2, 0, 1, 1, 1, {1, 4, 1, 1, 1}, {1, 31, 1, 1, 1}},
        {"negative offset skips the targets before the vector", 0, 4, -2, 0, 2, {3, 0, 1, 1, 1}, {30, 0, 1, 1, 1}},
        {"offset past the vector", 0, 0, 6, 0, 0, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}},
    };
    for (const auto &c : cases) {
        M a(columns123456(true));
        V v(makeVector({1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}));
        EXPECT_EQ(dmcutcolfrom(a, 0, c.start, c.length, v, c.voff, c.add), c.result) << c.what;
        EXPECT_EQ(realOf(v), c.re) << c.what;
        EXPECT_EQ(imagOf(v), c.im) << c.what;
    }
    // Adding a real matrix leaves the imaginary parts alone.
    M real(columns123456(false));
    V v(makeVector({1, 1}, {1, 1}));
    EXPECT_EQ(dmcutrowfrom(real, 0, 0, 0, v, 0, 1), 2);
    EXPECT_EQ(realOf(v), (Values{2, 5}));
    EXPECT_EQ(imagOf(v), (Values{1, 1}));
}

TEST(MatrixCut, AllocatingCutsCheckTheLine)
{
    M a(columns123456(true));
    // Rows 1 and 2 exist and row 3 does not, hence the closing zero.
    V col(xdmcutcol(a, 1, 1, 3));
    EXPECT_EQ(realOf(col), (Values{5, 6, 0}));
    EXPECT_EQ(imagOf(col), (Values{50, 60, 0}));
    V row(xdmcutrow(a, 2, -1, 3));
    EXPECT_EQ(realOf(row), (Values{0, 3, 6}));
    // A line index outside the matrix gives null, unlike a start outside it, which gives zeros.
    // Column 2 and row 3 are the first invalid ones.
    EXPECT_EQ(xdmcutcol(a, 2, 0, 3), nullptr);
    EXPECT_EQ(xdmcutcol(a, -1, 0, 3), nullptr);
    EXPECT_EQ(xdmcutrow(a, 3, 0, 3), nullptr);
    // There is no vector here to take a length from, so length 0 gives null.
    EXPECT_EQ(xdmcutrow(a, 0, 0, 0), nullptr);
    EXPECT_EQ(xdmcutrow(nullptr, 0, 0, 2), nullptr);
}

TEST(MatrixPaste, VectorPastesFollowTheTargetAndSource)
{
    // start is the target row and voff the source index; count 0 takes what the vector holds from
    // voff on. With count 4 and voff 2, copying writes 3, 0, 0, 0, but adding changes only row 0,
    // to 9 + 3 = 12, and returns 1.
    struct Case {
        const char *what;
        long start, count, voff;
        int add;
        long result;
        Values column;
    } cases[] = {
        {"count 0 pastes the rest of the vector", 2, 0, 0, 0, 2, {9, 9, 1, 2}},
        {"source past its end writes zeros", 0, 4, 2, 0, 4, {3, 0, 0, 0}},
        {"add skips source positions outside", 0, 4, 2, 1, 1, {12, 9, 9, 9}},
        {"negative start skips rows above", -1, 3, 0, 0, 2, {2, 3, 9, 9}},
        {"offset before the vector writes zeros", 0, 3, -1, 0, 3, {0, 1, 2, 9}},
        {"add with the offset beyond the vector", 0, 0, 5, 1, 0, {9, 9, 9, 9}},
        {"add with a count beyond the vector", 0, 3, 5, 1, 0, {9, 9, 9, 9}},
    };
    for (const auto &c : cases) {
        M a(makeMatrix({{9, 9}, {9, 9}, {9, 9}, {9, 9}}));
        V v(makeVector({1, 2, 3}));
        EXPECT_EQ(dmpastecolfrom(a, 0, c.start, c.count, v, c.voff, c.add), c.result) << c.what;
        Values column;
        for (long i = 0; i < 4; i++) column.push_back(a->data[i][0]);
        EXPECT_EQ(column, c.column) << c.what;
        for (long i = 0; i < 4; i++) EXPECT_EQ(a->data[i][1], 9) << c.what;
    }

    M a(makeMatrix({{0, 0}, {0, 0}, {0, 0}, {0, 0}}));
    V v(makeVector({1, 2, 3}));
    // Only rows 2 and 3 remain below the start, so the vector's 3 is cut off.
    EXPECT_EQ(dmpastecol(a, 1, v, 2, 0, 0), 2);
    EXPECT_EQ(realRows(a), (Rows{{0, 0}, {0, 0}, {0, 1}, {0, 2}}));
    // Column 2 and row 4 are one past the end: nothing is written, as the next comparison of the
    // whole matrix confirms.
    EXPECT_EQ(dmpastecol(a, 2, v, 0, 0, 0), 0);
    EXPECT_EQ(dmpasterow(a, 4, v, 0, 0, 0), 0);
    EXPECT_EQ(dmpasterow(a, 3, v, 1, 0, 1), 1);
    EXPECT_EQ(realRows(a), (Rows{{0, 0}, {0, 0}, {0, 1}, {0, 3}}));
}

TEST(MatrixPaste, ImaginaryPartsMoveOnlyBetweenComplexLines)
{
    M a(makeMatrix({{0, 0, 0}}, {{7, 7, 7}}));
    V real(makeVector({1, 2}));
    // The third element is zero fill for the real part, yet the imaginary 7s stay, even in copy
    // mode.
    EXPECT_EQ(dmpasterow(a, 0, real, 0, 3, 0), 3);
    EXPECT_EQ(realRows(a), (Rows{{1, 2, 0}}));
    EXPECT_EQ(imagRows(a), (Rows{{7, 7, 7}}));

    V complex(makeVector({1, 2}, {3, 4}));
    EXPECT_EQ(dmpasterowfrom(a, 0, 1, 2, complex, 0, 0), 2);
    EXPECT_EQ(realRows(a), (Rows{{1, 1, 2}}));
    EXPECT_EQ(imagRows(a), (Rows{{7, 3, 4}}));
    // The source has two elements for three targets, so the third column keeps 2 and 4i. The
    // others become 1 + 1, 1 + 2 and 7 + 3, 3 + 4.
    EXPECT_EQ(dmpasterowfrom(a, 0, 0, 3, complex, 0, 1), 2);
    EXPECT_EQ(realRows(a), (Rows{{2, 3, 2}}));
    EXPECT_EQ(imagRows(a), (Rows{{10, 7, 4}}));
}

TEST(MatrixPaste, MatrixLinesAndBlocks)
{
    M b(makeMatrix({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}));

    M a(xdmnums(4, 4, 0));
    // Count 0 from row 1 copies the two rows left and stops there.
    EXPECT_EQ(dmpastedmcolfrom(a, 0, 0, 0, b, 2, 1, 0), 2);
    EXPECT_EQ(realRows(a), (Rows{{6, 0, 0, 0}, {9, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}));
    EXPECT_EQ(dmpastedmcol(a, 3, b, 1, 3, 0, 0), 3);
    EXPECT_EQ(dmpastedmrow(a, 3, b, 2, 2, 0, 1), 2);
    EXPECT_EQ(dmpastedmrowfrom(a, 2, -1, 3, b, 0, 0, 0), 2);
    // Column 3 first receives 1, 4, 7 from row 1 down; the adding paste then puts 8 on the 7. Row
    // 2 starts at −1, so it loses b's 1 and takes 2, 3.
    EXPECT_EQ(realRows(a), (Rows{{6, 0, 0, 0}, {9, 0, 0, 1}, {2, 3, 0, 4}, {0, 0, 7, 15}}));
    EXPECT_EQ(dmpastedmcol(a, 4, b, 0, 0, 0, 0), 0);
    EXPECT_EQ(dmpastedmcol(a, 0, b, 0, 0, 3, 0), 0);

    M c(xdmnums(3, 4, 0));
    // From row 1, column 2 there is room for 2 × 2, so b is clipped to its upper left block.
    EXPECT_EQ(dmpastedm(c, 1, 2, b, 0, 0, 0), 4);
    EXPECT_EQ(realRows(c), (Rows{{0, 0, 0, 0}, {0, 0, 1, 2}, {0, 0, 4, 5}}));
    // A block reaching past the source writes zeros there (copy mode) and
    // skips it (add mode).
    EXPECT_EQ(dmpastedmfrom(c, 0, 0, 2, 2, b, 2, 2, 0), 4);
    EXPECT_EQ(realRows(c), (Rows{{9, 0, 0, 0}, {0, 0, 1, 2}, {0, 0, 4, 5}}));
    // Only b's corner 9 lies inside the source, so one element is added and its neighbours keep
    // their values.
    EXPECT_EQ(dmpastedmfrom(c, 1, 1, 2, 2, b, 2, 2, 1), 1);
    EXPECT_EQ(realRows(c), (Rows{{9, 0, 0, 0}, {0, 9, 1, 2}, {0, 0, 4, 5}}));
    EXPECT_EQ(dmpastedmfrom(c, -5, -5, 0, 0, b, 0, 0, 0), 0);
}

TEST(MatrixErase, ClearsARangeOrEverythingElse)
{
    // column is a mask with 1 where an element was erased. Length 0 reaches to the end, and offset
    // −1 with length 2 covers only row 0. Under inverse, a range over all rows erases nothing and
    // a range outside the matrix erases everything.
    struct Case {
        long offset, length;
        int inverse;
        Values column;
    } cases[] = {
        {1, 2, 0, {0, 1, 1, 0}},
        {1, 2, 1, {1, 0, 0, 1}},
        {2, 0, 0, {0, 0, 1, 1}},
        {-1, 2, 0, {1, 0, 0, 0}},
        {-2, 9, 1, {0, 0, 0, 0}},
        {5, 1, 1, {1, 1, 1, 1}},
    };
    for (const auto &c : cases) {
        M a(xdmnums(4, 2, 1));
        dmerasecol(a, 0, c.offset, c.length, c.inverse);
        // Column erasing leaves the other columns; inverse fills the rest.
        Values column;
        for (long i = 0; i < 4; i++) {
            column.push_back(1 - a->data[i][0]);
            EXPECT_EQ(a->data[i][1], 1);
        }
        EXPECT_EQ(column, c.column) << c.offset << " " << c.length << " " << c.inverse;
    }
    M a(makeMatrix({{1, 2, 3, 4}}, {{1, 1, 1, 1}}));
    // Erasing works on a copy, so a is unchanged below. Only the real parts are cleared; the
    // imaginary 1s stay.
    M b(xdmeraserow(a, 0, 1, 2, 0));
    EXPECT_EQ(realRows(b), (Rows{{1, 0, 0, 4}}));
    EXPECT_EQ(imagRows(b), (Rows{{1, 1, 1, 1}}));
    EXPECT_EQ(realRows(a), (Rows{{1, 2, 3, 4}}));
    M c(xdmerasecol(a, 2, 0, 0, 0));
    EXPECT_EQ(realRows(c), (Rows{{1, 2, 0, 4}}));
    // Row 1 does not exist, so the call has no effect.
    dmeraserow(a, 1, 0, 0, 0);
    EXPECT_EQ(realRows(a), (Rows{{1, 2, 3, 4}}));
}
