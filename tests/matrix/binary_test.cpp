/*
 * Writes vectors, matrices and sets of them to raw binary files and checks both the bytes on disk
 * and what the readers make of them. The files carry no shape, so a reader derives it from the
 * file size and the counts it is given, and much of the code tests when that division has to be
 * refused. A table of function pointers runs one round trip over the four element kinds. Each test
 * works in its own scratch directory, and those that expect failures at opening or writing switch
 * the global warning flag off and on again.
 */
#include <cstdint>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/qvFile.h"
#include "tests/support/base_test_util.h"
#include "tests/matrix/matrix_test_util.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A file that cannot be opened gives an empty vector, just as an empty file does.
Bytes fileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, so the file is flushed and closed before the function returns, and an
// existing file is replaced.
void writeBytes(const std::string &path, const Bytes &bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), long(bytes.size()));
}

// The file holds 1, 2, ... n, so the element at index k is k + 1 and a wrong offset shows in the
// value. A failed ASSERT_EQ leaves only this helper, not the test that called it.
void writeDoubles(const std::string &path, long n)
{
    qvDVector v = xdvinit(1, 1, double(n));
    ASSERT_EQ(dvwritefile(path.c_str(), v, 0), QV_TRUE);
    xdvfree(v);
}

// Every element's bytes reversed: what the swap flag does to a file.
Bytes swapped(const Bytes &bytes, size_t width)
{
    // A rest shorter than one element stays as it is. With width 2, the bytes 1 2 3 4 become 2 1 4
    // 3.
    Bytes result(bytes);
    for (size_t k = 0; k + width <= result.size(); k += width) std::reverse(result.begin() + long(k), result.begin() + long(k + width));
    return result;
}

// One row for each element kind, all with double in memory and width bytes an element in the file.
// The last int of each function is the swap flag. The long of readVector is a header size in
// bytes, that of readMatrix the column count, and readMatrices takes the number of matrices and
// then the columns.
struct Kind {
    const char *name;
    size_t width;
    qvBool (*writeVector)(const char *, qvDVector, int);
    qvDVector (*readVector)(const char *, long, int);
    qvBool (*writeMatrix)(const char *, qvDMatrix, int);
    qvDMatrix (*readMatrix)(const char *, long, int);
    qvBool (*writeMatrices)(const char *, qvDMatrices, int);
    qvDMatrices (*readMatrices)(const char *, long, long, int);
};

// The "long" kind is 4 bytes wide in the file even where the platform's long has 8.
const Kind kinds[] = {
    {"double", 8, dvwritefile, xdvreadfile, dmwritefile, xdmreadfile, dmswritefile, xdmsreadfile},
    {"float", 4, dvwritefloatfile, xdvreadfloatfile, dmwritefloatfile, xdmreadfloatfile, dmswritefloatfile,
     xdmsreadfloatfile},
    {"long", 4, dvwritelongfile, xdvreadlongfile, dmwritelongfile, xdmreadlongfile, dmswritelongfile,
     xdmsreadlongfile},
    {"short", 2, dvwriteshortfile, xdvreadshortfile, dmwriteshortfile, xdmreadshortfile, dmswriteshortfile,
     xdmsreadshortfile},
};

} // namespace

TEST(BinaryFile, EveryKindRoundTripsInBothByteOrders)
{
    ScratchDir dir;
    // The values fit the narrowest kind, -32768 being the lowest short, so one list serves all
    // four.
    const Values values{-3, 0, 7, 12345, -32768, 1.5};  // 1.5 rounds to 2 as an integer
    for (const Kind &kind : kinds) {
        // The first letter of the name marks the integer kinds, so a new row in the table must
        // keep to this.
        const bool integer = kind.name[0] == 'l' || kind.name[0] == 's';
        Values expected = values;
        if (integer) expected.back() = 2;
        const std::string host = dir / (std::string(kind.name) + ".host");
        const std::string swap = dir / (std::string(kind.name) + ".swap");
        V x(makeVector(values));
        ASSERT_EQ(kind.writeVector(host.c_str(), x, 0), QV_TRUE) << kind.name;
        ASSERT_EQ(kind.writeVector(swap.c_str(), x, 1), QV_TRUE) << kind.name;
        EXPECT_EQ(fileBytes(host).size(), values.size() * kind.width) << kind.name;
        // Comparing the two files byte by byte pins the layout on disk. A round trip alone would
        // also pass if writer and reader both ignored the flag.
        EXPECT_EQ(fileBytes(swap), swapped(fileBytes(host), kind.width)) << kind.name;
        for (int flag : {0, 1}) {
            // The flag has to match the one the file was written with, since nothing in the file
            // records its byte order.
            V back(kind.readVector((flag ? swap : host).c_str(), 0, flag));
            ASSERT_NE(back.p, nullptr) << kind.name;
            EXPECT_EQ(realOf(back), expected) << kind.name << " swap " << flag;
        }

        M a(makeMatrix({{1, 2, 3}, {4, 5, 6}}));
        ASSERT_EQ(kind.writeMatrix(swap.c_str(), a, 1), QV_TRUE);
        // Six elements in three columns make two rows.
        M b(kind.readMatrix(swap.c_str(), 3, 1));
        EXPECT_EQ(realRows(b), realRows(a)) << kind.name;

        qvDMatrices set = xdmsalloc(2);
        set->matrix[0] = makeMatrix({{1, 2, 3}, {4, 5, 6}});
        // This member is 3 by 2 but has six elements like the first, which is all the writer asks
        // for. The file keeps no shapes, so it comes back as 2 by 3 with its elements in the same
        // row order.
        set->matrix[1] = makeMatrix({{7, 8}, {9, 10}, {11, 12}});
        ASSERT_EQ(kind.writeMatrices(host.c_str(), set, 0), QV_TRUE);
        qvDMatrices read = kind.readMatrices(host.c_str(), 2, 3, 0);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(realRows(read->matrix[0]), (Rows{{1, 2, 3}, {4, 5, 6}})) << kind.name;
        EXPECT_EQ(realRows(read->matrix[1]), (Rows{{7, 8, 9}, {10, 11, 12}})) << kind.name;
        xdmsfree(read);
        xdmsfree(set);
    }
}

TEST(BinaryFile, ShortsAreRoundedHalvesUpAndSwappedHighByteFirst)
{
    ScratchDir dir;
    V x(makeVector({1.5, -1.5, 2.4999, 258}));
    ASSERT_EQ(dvwriteshortfile((dir / "s").c_str(), x, 1), QV_TRUE);
    // Halves go up, not away from zero: 1.5 gives 2 but -1.5 gives -1, which is ff ff. 258 is
    // 0x0102, and its bytes 1, 2 show the high byte in front, as the swap flag gives on a
    // little-endian host.
    EXPECT_EQ(fileBytes(dir / "s"), (Bytes{0, 2, 0xff, 0xff, 0, 2, 1, 2}));
}

TEST(BinaryFile, EmptyVectorMakesAnEmptyFileThatReadsAsNothing)
{
    ScratchDir dir;
    V empty(xdvalloc(0));
    EXPECT_EQ(dvwritefile((dir / "e").c_str(), empty, 0), QV_TRUE);
    EXPECT_EQ(fileBytes(dir / "e").size(), 0u);
    // Reading an empty file gives null just as a missing one does, so an empty vector can be
    // written but does not come back as one.
    EXPECT_EQ(xdvreadfile((dir / "e").c_str(), 0, 0), nullptr);
    EXPECT_EQ(xdmreadfile((dir / "e").c_str(), 1, 0), nullptr);
    EXPECT_EQ(xdvreadfile((dir / "missing").c_str(), 0, 0), nullptr);
}

TEST(BinaryFile, MatrixShapeComesFromTheColumnCount)
{
    ScratchDir dir;
    const std::string path = dir / "twenty";
    writeDoubles(path, 20);
    M a(xdmreadfile(path.c_str(), 4, 0));
    ASSERT_NE(a.p, nullptr);
    // The row count is the element count over the columns, 20 / 4.
    EXPECT_EQ(a->row, 5);
    EXPECT_EQ(realRows(a)[0], (Values{1, 2, 3, 4}));
    qvDMatrix wrong = nullptr;
    // 20 is not a multiple of 3, so the file is refused rather than cut to six rows. stderrOf
    // hands back the printed text, which is why the result leaves the lambda through a captured
    // variable.
    EXPECT_EQ(stderrOf([&] { wrong = xdmreadfile(path.c_str(), 3, 0); }), "Wrong data format: " + path + "\n");
    EXPECT_EQ(wrong, nullptr);
    EXPECT_EQ(xdmreadfile(path.c_str(), 0, 0), nullptr);

    // Bytes past the last whole element are ignored.
    Bytes bytes = fileBytes(path);
    // 17 bytes are two doubles and one byte over.
    bytes.resize(17);
    writeBytes(path, bytes);
    V two(xdvreadfile(path.c_str(), 0, 0));
    EXPECT_EQ(realOf(two), (Values{1, 2}));
}

TEST(BinaryFile, MatrixSetsShareOneElementCount)
{
    ScratchDir dir;
    const std::string path = dir / "set";
    writeDoubles(path, 24);
    qvDMatrices set = xdmsreadfile(path.c_str(), 2, 3, 0);
    ASSERT_NE(set, nullptr);
    // 24 elements over 2 matrices of 3 columns leave 4 rows each. The second matrix starts at
    // element 12, whose value is 13.
    EXPECT_EQ(set->matrix[1]->row, 4);
    EXPECT_EQ(set->matrix[1]->data[0][0], 13);
    xdmsfree(set);
    // Each pair has one number that divides 24 and one that does not, 3 but not 5 and 2 but not 5,
    // so checking only one of the two would let a pair through.
    for (auto [num, col] : {std::pair{5L, 3L}, {2L, 5L}}) {
        qvDMatrices wrong = nullptr;
        EXPECT_EQ(stderrOf([&] { wrong = xdmsreadfile(path.c_str(), num, col, 0); }), "Wrong data format: " + path + "\n");
        EXPECT_EQ(wrong, nullptr);
    }
    EXPECT_EQ(xdmsreadfile(path.c_str(), 0, 3, 0), nullptr);

    // A member of another element count, or a missing one, makes no file.
    qvDMatrices uneven = xdmsalloc(2);
    // The second member is still missing at the first write. Later it has 4 elements against the
    // first one's 6.
    uneven->matrix[0] = xdmnums(2, 3, 1);
    const std::string none = dir / "none";
    EXPECT_EQ(dmswritefile(none.c_str(), uneven, 0), QV_FALSE);
    uneven->matrix[1] = xdmnums(2, 2, 1);
    EXPECT_EQ(dmswritefile(none.c_str(), uneven, 0), QV_FALSE);
    EXPECT_FALSE(qvIsExist(none.c_str()));
    xdmsfree(uneven);
    qvDMatrices empty = xdmsalloc(0);
    // A set without members is a failure, unlike an empty vector, which writes an empty file and
    // succeeds.
    EXPECT_EQ(dmswritefile(none.c_str(), empty, 0), QV_FALSE);
    xdmsfree(empty);
}

TEST(BinaryFile, VectorSetsArePaddedToTheLongestMember)
{
    ScratchDir dir;
    const std::string path = dir / "vectors";
    qvDVectors set = xdvsalloc(3);
    set->vector[0] = makeVector({1, 2, 3});
    set->vector[2] = makeVector({4, 5, 6, 7, 8});
    // The missing middle member is written as an empty one.
    EXPECT_EQ(dvswritefile(path.c_str(), set, 0), 5);
    EXPECT_EQ(fileBytes(path).size(), 15 * sizeof(double));
    qvDVectors back = xdvsreadfile(path.c_str(), 3, 0);
    ASSERT_NE(back, nullptr);
    // The zeros used as padding cannot be told from data, so the original lengths are lost on
    // reading.
    EXPECT_EQ(realOf(back->vector[0]), (Values{1, 2, 3, 0, 0}));
    EXPECT_EQ(realOf(back->vector[1]), (Values{0, 0, 0, 0, 0}));
    EXPECT_EQ(realOf(back->vector[2]), (Values{4, 5, 6, 7, 8}));
    xdvsfree(back);
    qvDVectors wrong = nullptr;
    // 15 elements cannot be shared between 2 vectors.
    EXPECT_EQ(stderrOf([&] { wrong = xdvsreadfile(path.c_str(), 2, 0); }), "Wrong data format: " + path + "\n");
    EXPECT_EQ(wrong, nullptr);
    xdvsfree(set);

    qvDVectors empty = xdvsalloc(0);
    EXPECT_EQ(dvswritefile(path.c_str(), empty, 0), 0);
    xdvsfree(empty);
}

TEST(BinaryFile, VectorReaderSkipsAHeader)
{
    ScratchDir dir;
    const std::string path = dir / "header";
    // The filler byte differs from the first sample's bytes, so a reader that did not skip the
    // header would not find 0 there.
    Bytes bytes(44, 0xee);
    for (int k = 0; k < 500; k++) {
        // The low byte goes first, which is host order on a little-endian machine and suits the
        // swap flag 0 below. 499 is 0x01f3 and is stored as f3 01.
        bytes.push_back(static_cast<unsigned char>(k & 0xff));
        bytes.push_back(static_cast<unsigned char>(k >> 8));
    }
    writeBytes(path, bytes);
    V samples(xdvreadshortfile(path.c_str(), 44, 0));
    ASSERT_EQ(samples->length, 500);
    EXPECT_EQ(samples->data[0], 0);
    EXPECT_EQ(samples->data[499], 499);
    // The file is 44 + 500 * 2 = 1044 bytes long, so a header of that size leaves no element and
    // the reader gives null.
    EXPECT_EQ(xdvreadshortfile(path.c_str(), 1044, 0), nullptr);
}

TEST(BinaryFile, UnwritablePathsAreFailures)
{
    ScratchDir dir;
    const std::string path = dir / "no/such/dir";
    V x(makeVector({1}));
    M a(makeMatrix({{1}}));
    qvDVectors set = xdvsalloc(1);
    set->vector[0] = makeVector({1, 2});
    qvSetWarningFlag(0);
    EXPECT_EQ(dvwritefile(path.c_str(), x, 0), QV_FALSE);
    EXPECT_EQ(dmwritefile(path.c_str(), a, 0), QV_FALSE);
    // Failure is -1 here because this writer returns a length, and 0 is already the answer for an
    // empty set.
    EXPECT_EQ(dvswritefile(path.c_str(), set, 0), -1);
    // A full device loses the data at the latest when the file is closed.
    if (qvIsExist("/dev/full")) {
        // This device can be opened but refuses the data for lack of space, so it reaches a
        // failure that the missing directory above cannot.
        EXPECT_EQ(dvwritefile("/dev/full", x, 0), QV_FALSE);
        EXPECT_EQ(dvswritefile("/dev/full", set, 0), -1);
    }
    qvSetWarningFlag(1);
    xdvsfree(set);
}

TEST(BinaryFile, ElementCountsOfLargeFilesAreNotCutTo32Bits)
{
    // (2^32 + 3) shorts: not a multiple of 3 columns, although the count cut
    // to 32 bits (3) would be. A sparse file takes no space.
    ScratchDir dir;
    const std::string path = dir / "large";
    // 4294967299 leaves a remainder of 1 when divided by 3. Cut to 32 bits it would be 3, one full
    // row, and the file would be accepted. The shift needs a long of 64 bits.
    const long shorts = (1L << 32) + 3;
    FILE *fp = fopen(path.c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    // Two bytes for each short. The stream is closed before the test may be skipped.
    const bool sized = ftruncate(fileno(fp), shorts * 2) == 0;
    fclose(fp);
    if (!sized) GTEST_SKIP() << "the file system cannot hold a sparse 8 GB file";
    qvDMatrix a = nullptr;
    EXPECT_EQ(stderrOf([&] { a = xdmreadshortfile(path.c_str(), 3, 0); }), "Wrong data format: " + path + "\n");
    EXPECT_EQ(a, nullptr);
}
