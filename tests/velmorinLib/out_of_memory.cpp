// The engine API when memory runs out: every call answers false or null,
// synchronously and on a job's thread, and the process goes on, never
// ended through the library's exit, with what a thread keeps for its next
// calls still whole. Each road runs in a child of its own whose requests
// fail above a cap: the sanitizer's cap on single requests under
// AddressSanitizer, a limit of the address space otherwise.
//
// This program answers every failed request of a container with
// std::bad_alloc, as the C++ library does outside the sanitizer (which
// otherwise ends the process at once), so that the engine's containers fail
// as they do for applications, and so that what must not use operator new
// (the FFT records, which C callers make) shows it.
#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "api_test_util.h"
#include "signal/fftRecord.h"
#include "tests/support/kolvex_test_util.h"
#include "tests/support/replacedNew.h"
#include "velmorin/spectrogram/velmorinKolvexSpectrum.h"

namespace {

// Set on a thread whose every request of new is to fail.
thread_local bool newFailsHere = false;

} // namespace

void *newBlock(size_t size, size_t alignment) noexcept
{
    return newFailsHere ? nullptr : qvtest::mallocBlock(size, alignment);
}

namespace {

using namespace apitest;

// The megabytes above which requests fail, for the child about to start.
void capRequests(long megabytes)
{
#if defined(__SANITIZE_ADDRESS__)
    const std::string options = "allocator_may_return_null=1:max_allocation_size_mb=" + std::to_string(megabytes);
    setenv("ASAN_OPTIONS", options.c_str(), 1);
#else
    setenv("VELMORIN_TEST_CAP_MB", std::to_string(megabytes).c_str(), 1);
#endif
}

// In the child: the address space now used plus the cap.
void applyCap()
{
#if !defined(__SANITIZE_ADDRESS__)
    const char *text = getenv("VELMORIN_TEST_CAP_MB");
    FILE *status = fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (text == nullptr || status == nullptr || fscanf(status, "%lu", &pages) != 1) std::exit(3);
    fclose(status);
    const rlim_t bytes = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (std::atol(text) << 20);
    const rlimit limit{bytes, RLIM_INFINITY};
    setrlimit(RLIMIT_AS, &limit);
#endif
}

// In the child, once the capped calls are over: the address space free
// again, as for an application whose memory came back. (Under the
// sanitizer the cap is on single requests, which a short analysis stays
// under.) A limit of the address space would otherwise also refuse what
// the short analysis needs beside its data, such as its threads' stacks.
void liftCap()
{
#if !defined(__SANITIZE_ADDRESS__)
    const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
    setrlimit(RLIMIT_AS, &none);
#endif
}

struct Answers {
    int made = 0;   // calls that made their part
    int failed = 0; // calls that answered false or null
};

void count(Answers &a, bool made)
{
    made ? a.made++ : a.failed++;
}

// The road of analysis and synthesis on the caller's samples (which the
// engine uses in place), each step only after the one before made its
// part.
Answers synchronousRoad(unsigned long engineId, double seconds)
{
    Answers a;
    Engine engine = engineWith(engineId, "");
    Source source = sourceFor(engine.get(), engineId);
    Specgram specgram = specgramFor(engine.get(), engineId);
    Synth synth(_velmorinSynthInitialize(engine.get(), nullptr));
    if (engine == nullptr || source == nullptr || specgram == nullptr || synth == nullptr) return count(a, false), a;
    // Mapped, beside the allocator whose requests the cap fails.
    const std::vector<double> made = vowel(0.1);
    const long length = static_cast<long>(seconds * vowelRate);
    const size_t bytes = static_cast<size_t>(length) * sizeof(double);
    void *mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return count(a, false), a;
    const std::unique_ptr<void, std::function<void(void *)>> unmap(mapped, [bytes](void *p) { munmap(p, bytes); });
    double *x = static_cast<double *>(mapped);
    for (long i = 0; i < length; i++) x[i] = made[static_cast<size_t>(i) % made.size()];
    const bool analysed = velmorinSourceCompute(engine.get(), source.get(), x, length) != 0;
    count(a, analysed);
    if (!analysed) return a;
    const bool spectrum = velmorinSpecgramCompute(engine.get(), source.get(), specgram.get(), x, length) != 0;
    count(a, spectrum);
    if (!spectrum) return a;
    count(a, velmorinSynthCompute(engine.get(), source.get(), specgram.get(), synth.get(), 1.0, 1.0, 1.0) != 0);
    return a;
}

vzBool signalDone(VelmorinAsync async, vzCallbackType, void *, void *)
{
    velmorinAsyncSetEvent(async);
    return 1;
}

// The file read, then the F0 and the spectrogram as jobs: a job that runs
// out of memory still sends its done type, with its state left computing.
Answers asynchronousRoad(unsigned long engineId, const std::string &wav)
{
    Answers a;
    Engine engine = engineWith(engineId, "");
    if (engine == nullptr || !velmorinReadAudioFile(engine.get(), wav.c_str(), nullptr)) return count(a, false), a;
    Source source = sourceFor(engine.get(), engineId);
    Specgram specgram = specgramFor(engine.get(), engineId);
    if (engine == nullptr || source == nullptr || specgram == nullptr) return count(a, false), a;
    Async async(velmorinAsyncInitialize(engine.get(), VZ_CALLBACK_F0_DONE | VZ_CALLBACK_SPECGRAM_DONE, signalDone,
                                        nullptr));
    if (async == nullptr) return count(a, false), a;
    velmorinAsyncResetEvent(async.get());
    if (!velmorinSourceComputeF0Async(async.get(), source.get())) return count(a, false), a;
    velmorinAsyncWaitEvent(async.get());
    const bool f0 = velmorinSourceGetState(source.get()) == VZ_STATE_F0_COMPUTED;
    count(a, f0);
    if (!f0) return a;
    velmorinAsyncResetEvent(async.get());
    if (!velmorinSpecgramComputeAsync(async.get(), source.get(), specgram.get())) return count(a, false), a;
    velmorinAsyncWaitEvent(async.get());
    count(a, velmorinSpecgramGetState(specgram.get()) == VZ_STATE_SPECGRAM_COMPUTED);
    return a;
}

// After a failure the library still works: a short analysis that fits.
bool shortAnalysisWorks(unsigned long engineId)
{
    Engine engine = engineWith(engineId, "");
    Source source = sourceFor(engine.get(), engineId);
    std::vector<double> x = vowel(0.1);
    return source != nullptr &&
           velmorinSourceCompute(engine.get(), source.get(), x.data(), static_cast<long>(x.size())) != 0;
}

struct Case {
    const char *what;
    unsigned long engineId;
    bool async;
    double seconds; // of the caller's samples (a job reads a file of 3 s)
    long capMegabytes;
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.what;
}

class OutOfMemory : public testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite()
    {
        wav_ = new std::string(testing::TempDir() + "velmorin-out-of-memory.wav");
        writeWave(*wav_, vowel(3.0));
    }
    static void TearDownTestSuite()
    {
        std::remove(wav_->c_str());
        delete wav_;
    }
    static std::string *wav_;
};

std::string *OutOfMemory::wav_ = nullptr;

TEST_P(OutOfMemory, CallsAnswerFalseAndTheProcessGoesOn)
{
    const Case &c = GetParam();
    const std::string wav = *wav_;
    capRequests(c.capMegabytes);
    // Exit status 0: some call failed, none ended the process, and a short
    // analysis afterwards works; 1 when nothing failed (the cap missed), 2
    // when the short analysis failed.
    EXPECT_EXIT(
        {
            applyCap();
            const Answers a = c.async ? asynchronousRoad(c.engineId, wav) : synchronousRoad(c.engineId, c.seconds);
            std::fprintf(stderr, "made %d, failed %d\n", a.made, a.failed);
            if (a.failed == 0) std::exit(1);
            liftCap();
            std::exit(shortAnalysisWorks(c.engineId) ? 0 : 2);
        },
        testing::ExitedWithCode(0), testing::Not(testing::HasSubstr("Can't")))
        << c.what;
}

// The caps fail the first generation's wavelet analysis (1 MB), the second
// generation's copies of 10 s of samples (1 MB) or its spectrogram (8 MB),
// and the jobs' F0 or spectrogram.
INSTANTIATE_TEST_SUITE_P(Roads, OutOfMemory,
                         testing::Values(Case{"first generation, 1 MB", VZ_ENGINE_LX2_B, false, 3.0, 1},
                                         Case{"second generation, 1 MB", VZ_ENGINE_EXP4TEST, false, 10.0, 1},
                                         Case{"second generation, 8 MB", VZ_ENGINE_EXP4TEST, false, 3.0, 8},
                                         Case{"first generation as jobs, 1 MB", VZ_ENGINE_LX2_B, true, 0.0, 1},
                                         Case{"second generation as jobs, 8 MB", VZ_ENGINE_EXP4TEST, true, 0.0, 8}),
                         [](const testing::TestParamInfo<Case> &info) { return std::to_string(info.index); });

// The FFT records under the engine, and under C callers of the signal
// library, follow the allocation rule and never operator new's: with the
// exit flag at 0 they are made, reset and copied on a thread whose every
// new fails, and transform right (an impulse has a flat spectrum).
TEST(OutOfMemoryFFTRecords, RecordsAndTablesAreTheAllocatorsAlone)
{
    qvSetMallocExitFlag(0);
    bool threw = false;
    std::vector<double> spectrum(16, 0.0);
    std::thread([&] {
        newFailsHere = true;
        try {
            qvFFTRec *rec = qvInitFFT(3, 64);
            qvFFTRec *copy = qvCopyFFT(rec);
            if (qvResetFFT(rec, 4) == 1 && copy != nullptr) {
                spectrum[0] = 1.0;
                execRealFFT(rec, spectrum.data(), 0);
            }
            qvFreeFFT(copy);
            qvFreeFFT(rec);
        } catch (const std::bad_alloc &) {
            threw = true;
        }
        newFailsHere = false;
    }).join();
    qvSetMallocExitFlag(1);
    EXPECT_FALSE(threw);
    // [X0, X8, Re X1, Im X1, ...]: every bin 1.
    for (size_t k = 0; k < spectrum.size(); k++) EXPECT_EQ(spectrum[k], k < 2 || k % 2 == 0 ? 1.0 : 0.0) << k;
}

// Each thread keeps the analysis windows it made for the next frames. One
// whose values could not be had is made again when asked for next, never
// taken with the values it lacks: the windowed segments then equal those
// of a thread that never failed. The calls run on threads of their own,
// whose kept windows start empty.
TEST(OutOfMemoryKeptWindows, AWindowThatFailedIsMadeAgain)
{
    using namespace kolvextest;
    constexpr long length = 512;
    const Vector x = vectorOf(voicedSignal(200.0, 16000.0, 4000));
    const auto segments = [&](bool failFirst) {
        std::vector<double> values;
        std::thread([&] {
            const Vector pre = filled(length, 0.0), post = filled(length, 0.0);
            const auto segment = [&] {
                return tbKolvexGetWindowedSegment(x.get(), 0.1, 200.0, 1.0, 16000.0, QV_TRUE, QV_TRUE, 9, pre.get(), 0,
                                                  post.get(), 0, length);
            };
            if (failFirst) {
                newFailsHere = true;
                EXPECT_THROW(segment(), std::bad_alloc);
                newFailsHere = false;
            }
            EXPECT_EQ(segment(), QV_TRUE);
            values = valuesOf(pre.get());
            const std::vector<double> postValues = valuesOf(post.get());
            values.insert(values.end(), postValues.begin(), postValues.end());
        }).join();
        return values;
    };
    EXPECT_EQ(segments(true), segments(false));
}

} // namespace
