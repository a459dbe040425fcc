#include <cstdio>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "matrix/matrix.h"

namespace {

// Reads a stream of doubles front to back in frames of 8 with a shift of 3
// and answers every frame's elements.
std::vector<double> framesOf(FILE *stream)
{
    qvDVector x = xdvalloc(8);
    std::vector<double> all;
    long n = dvfreadframe(x, 0, 8, 0, 1, stream);
    while (n > 0) {
        all.insert(all.end(), x->data, x->data + x->length);
        n = dvfreadnextframe(x, 3, 8, 0, 1, stream);
    }
    xdvfree(x);
    return all;
}

FILE *streamOf(double first, long count)
{
    FILE *stream = tmpfile();
    for (long i = 0; i < count; i++) {
        const double v = first + static_cast<double>(i);
        fwrite(&v, sizeof v, 1, stream);
    }
    rewind(stream);
    return stream;
}

} // namespace

// The kept frame is the reading thread's own: two threads reading streams of
// their own at once each get what one thread alone gets.
TEST(FrameThreads, ThreadsReadStreamsOfTheirOwn)
{
    constexpr long count = 3000;
    FILE *alone = streamOf(0.0, count);
    const std::vector<double> expectedA = framesOf(alone);
    fclose(alone);
    alone = streamOf(100000.0, count);
    const std::vector<double> expectedB = framesOf(alone);
    fclose(alone);

    FILE *a = streamOf(0.0, count);
    FILE *b = streamOf(100000.0, count);
    std::vector<double> gotA, gotB;
    std::thread first([&] { gotA = framesOf(a); });
    std::thread second([&] { gotB = framesOf(b); });
    first.join();
    second.join();
    fclose(a);
    fclose(b);
    EXPECT_EQ(gotA, expectedA);
    EXPECT_EQ(gotB, expectedB);
}
