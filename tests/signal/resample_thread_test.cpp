/*
 * Runs sampling-rate conversions on several threads while another thread keeps storing the shared
 * conversion parameters. The expected output is computed first, on one thread, and every later
 * result must equal it exactly. The setter stores the values it read at the start, so the right
 * answer does not change during the run.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "signal/filter.h"

namespace {

constexpr int threadCount = 3;

std::vector<double> converted(const std::vector<double> &input)
{
    qvDVector x = xdvalloc(static_cast<long>(input.size()));
    std::copy(input.begin(), input.end(), x->data);
    qvDVector y = xdvsfconv(x, 16000.0, 22050.0, nullptr);
    std::vector<double> out(y->data, y->data + y->length);
    xdvfree(x);
    xdvfree(y);
    return out;
}

} // namespace

// The program sets the conversion parameters on one thread while others
// convert: each conversion reads whole parameter sets, the same ones here,
// and gives the single-threaded answer.
TEST(ResampleThreads, ParametersSetWhileOthersConvert)
{
    qvSetMessageFlag(0);
    std::vector<double> input(800);
    for (size_t i = 0; i < input.size(); i++) input[i] = static_cast<double>((i * 37) % 101) / 101.0 - 0.5;
    double cutoff, sidelobe, transition, tolerance;
    long fftl;
    getsfcparam(&cutoff, &sidelobe, &transition, &tolerance, &fftl);
    const std::vector<double> expected = converted(input);

    std::atomic<bool> converting{true};
    std::thread setter([&] {
        while (converting) {
            setsfcparam(cutoff, sidelobe, transition, tolerance, fftl);
            setsfcframelength(30.0);
        }
    });
    std::vector<std::thread> converters;
    // Sized before the threads start: each one writes only its own element, and the outer vector
    // never reallocates under them.
    std::vector<std::vector<double>> results(threadCount);
    for (int t = 0; t < threadCount; t++) {
        converters.emplace_back([&, t] {
            for (int round = 0; round < 5; round++) results[t] = converted(input);
        });
    }
    // The converters are joined before the flag is cleared, so the setter is still storing while
    // they work; joining the setter first would wait forever.
    for (std::thread &converter : converters) converter.join();
    converting = false;
    setter.join();
    qvSetMessageFlag(1);
    for (const std::vector<double> &result : results) EXPECT_EQ(result, expected);
}
